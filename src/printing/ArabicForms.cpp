/*
 * Builds the Arabic parts of printed reports: a font with fallback families, and a right-to-left
 * heading band of fixed lines, two centred titles then three lines at the reading start, returning
 * the height it fills.
 */
#include "ArabicForms.h"

namespace rpt {

QFont arabicFont(double points, bool bold)
{
    QFont f = rpt::font(QStringLiteral("Noto Sans Arabic"), points, bold);
    // The list of families lets a glyph missing from one family be drawn by the next.
    f.setFamilies({QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic"), QStringLiteral("DejaVu Sans")});
    return f;
}

double addAdministrationHeading(Band &band, double width, const QString &establishmentLine)
{
    const Qt::Alignment start = Qt::AlignLeft | Qt::AlignVCenter; // the right side, in a band read from the right
    band.rightToLeft = true;
    band.elements.push_back(text(QRectF(0, 0, width, 28), QStringLiteral("الجمهورية الجزائرية الديمقراطية الشعبية"), arabicFont(18), Qt::AlignCenter));
    band.elements.push_back(text(QRectF(0, 28, width, 28), QStringLiteral("وزارة العــــدل"), arabicFont(18), Qt::AlignCenter));
    band.elements.push_back(text(QRectF(0, 60, width, 17), QStringLiteral("المديرية العامة الإدارة السجون و إعادة الإدماج"), arabicFont(12), start));
    band.elements.push_back(text(QRectF(0, 77, width, 17), establishmentLine, arabicFont(12), start));
    band.elements.push_back(text(QRectF(0, 94, width, 17), QStringLiteral("كتابة ضبط المحاسبة"), arabicFont(12), start));
    // The band's height: the last line starts at 94 and is 17 high, ending at 111, plus one point.
    return 112;
}

} // namespace rpt
