/*
 * Builds a one-page Arabic monthly recap from MonthlyRecap figures. A fixed table of lines is laid
 * out in a single right-to-left title band whose height is known only after the loop has placed
 * every line. A summary band follows with the town, today's date and the signing office. Each
 * table line pairs a text with an amount, and some open a section whose grey side heading
 * stretches over the lines that follow, up to the next heading or the next line outside any
 * section.
 */
#include "URptRecap_Periodique.h"

#include "AppState.h"
#include "ArabicForms.h"
#include "Clock.h"
#include "Formats.h"
#include "Labels.h"

namespace TfrmRptRecap_Periodique {

namespace {

using rpt::arabicFont;
using rpt::box;
using rpt::text;

struct RecapLine
{
    QString heading; // the section's side heading, on its first line
    QString label;
    Money amount;
    // total fills the line with light grey and makes its fonts bold; largest adds 10 points of
    // height and raises the fonts to 15 and 12 points, and only the last entry sets it.
    bool total = false;
    bool largest = false;
};


} // namespace

QString title()
{
    return QStringLiteral("الوضعية الشهرية لتسير أموال المحبوسين بالعملة الوطنية");
}

rpt::Report RptRecap_Periodique(const MonthlyRecap::Figures &f, const QDate &start, const QDate &end, const AppState &state)
{
    using MonthlyRecap::WeekReserve;
    // Order matters here: outside() refers to indices 0, 14 and the last entry by position, and
    // sections run by position, so inserting an entry shifts both.
    const std::vector<RecapLine> lines{
        {QString(), QStringLiteral("الرصيد الباقي نهاية شهر الفـــــارط"), f.CS + f.TR, false, false},
        {QStringLiteral("الإيــــــــــــرادات"), QStringLiteral("الداخلــــــــــون"), f.RecIn, false, false},
        {QString(), QStringLiteral("القادمـــــون من التحويــــل"), f.RecTrIn, false, false},
        {QString(), QStringLiteral("الحـــــــولات البريديـــــــة"), f.RecMdt, false, false},
        {QString(), QStringLiteral("المبالغ الناتجة عن العمل التربوي"), f.RecTrav, false, false},
        {QString(), QStringLiteral("إيــــــرادات مختلفــــــة"), f.RecDivers, false, false},
        {QString(), QStringLiteral("مجمــــــوع الإيـــــــرادات"), f.TotRec, true, false},
        {QStringLiteral("المصاريـــــــــف"), QStringLiteral("المفـــــــرج عنهــــــم"), f.DepOut, false, false},
        {QString(), QStringLiteral("المحولـــــــــون"), f.DepTrOut, false, false},
        {QString(), QStringLiteral("مشتريـــــات من محـــل البيــــــع "), f.DepCantine, false, false},
        {QString(), QStringLiteral("مصارف العلاج"), f.DepMedic, false, false},
        {QString(), QStringLiteral("إشتــــراك في الجرائــــد"), f.DepJrn, false, false},
        {QString(), QStringLiteral("مصارف مختلفــــــة"), f.DepDivers, false, false},
        {QString(), QStringLiteral("مجمــــــوع المصـــــاريــــــــف"), f.TotDep, true, false},
        {QString(), QStringLiteral("الرصيــــد ال جديـــــد"), f.newBalance(), true, false},
        {QStringLiteral("تفصيل المبالغ المحفوظة بصندوق المؤسسة"), QStringLiteral("المبالغ الخاصة بالمحكوم عليهم المفرج عنهم خلال أسبوع"), WeekReserve, false, false},
        {QString(), QStringLiteral("المبالغ التقديرية للمتهمين الذين قد يقرج عنهم خلال أسبوع"), f.cashRest(), false, false},
        {QString(), QStringLiteral("المجمــــــــوع"), f.CS, true, false},
        {QStringLiteral("حســــــاب الخزينـــــــة العموميـــــــة"), QStringLiteral("الرصيد الموجود في الخزينة نهاية الشهـــــر المنصــــرم"), f.TR, false, false},
        {QString(), QStringLiteral("المبالغ المحسوبـــة من الخزينة خلال الشهـر"), f.RetTR, false, false},
        {QString(), QStringLiteral("المبالغ المودعة بالخزينــة خلال الشهــر"), f.VrsTR, false, false},
        {QString(), QStringLiteral("الرصيــــد الجديـــــــد"), f.treasuryNewBalance(), true, false},
        {QString(), QStringLiteral("المجمـــــــوع العــــــام"), f.generalTotal(), true, true},
    };

    rpt::Report r;
    r.title = QStringLiteral("Récap. Mensuelle");
    const double w = r.bandWidth();
    const Qt::Alignment start_ = Qt::AlignLeft | Qt::AlignVCenter; // the right side, in a band read from the right

    // One page: the heading, then the block, in one band read from the right.
    rpt::Band block{rpt::Band::Title, 0, {}};
    // The administration heading returns the y below it. The title and period lines follow, and
    // adding 84 leaves 16 points under the period line (36 + 32 + 16).
    double y = rpt::addAdministrationHeading(block, w, state.ArabicEstablishmentName) + 8;
    block.elements.push_back(text(QRectF(0, y, w, 34), title(), arabicFont(18, true), Qt::AlignCenter));
    block.elements.push_back(text(QRectF(0, y + 36, w, 32), MonthlyRecap::periodLine(start, end), arabicFont(16, true), Qt::AlignCenter));
    y += 84;

    // One block of boxed lines: from the right, the section's heading, the line's text, the amount.
    block.rightToLeft = true;
    // Example: a band width of 540 leaves 200 points for the line text between the 190-point
    // heading column and the 150-point amount column.
    const double headingWidth = 190, amountWidth = 150, lineHeight = 26;
    const double textWidth = w - headingWidth - amountWidth;
    const QColor headingGrey(223, 223, 223), totalGrey(242, 242, 242);
    // The lines outside any section take the heading's column too.
    const auto outside = [&](size_t i) { return i == 0 || i == 14 || i == lines.size() - 1; };
    for (size_t i = 0; i < lines.size(); ++i) {
        const RecapLine &l = lines[i];
        const double h = l.largest ? lineHeight + 10 : lineHeight;
        // Lines outside any section start at 0 and cover the heading column; section lines start
        // after that column so the side heading fits beside them.
        const double textStart = outside(i) ? 0 : headingWidth;
        const QColor fill = l.total ? totalGrey : QColor(Qt::white);
        block.elements.push_back(box(QRectF(textStart, y, headingWidth + textWidth - textStart, h), fill));
        block.elements.push_back(box(QRectF(headingWidth + textWidth, y, amountWidth, h), fill));
        const QFont font = arabicFont(l.largest ? 15 : 12, l.total);
        block.elements.push_back(text(QRectF(textStart + 8, y, headingWidth + textWidth - textStart - 16, h), l.label, font, start_));
        rpt::Element amount = text(QRectF(headingWidth + textWidth + 8, y, amountWidth - 16, h), Formats::formatMoney(l.amount).trimmed(),
                                   rpt::font(QStringLiteral("Liberation Sans"), l.largest ? 12 : 10, l.total));
        // The amounts stand in the left-hand column, aligned on their right.
        amount.align = Qt::AlignLeft | Qt::AlignVCenter;
        block.elements.push_back(amount);
        if (!l.heading.isEmpty()) {
            // The section's side heading spans its lines.
            size_t last = i;
            while (last + 1 < lines.size() && lines[last + 1].heading.isEmpty() && !outside(last + 1))
                ++last;
            // lineHeight is enough here because the only taller line is the last one, which lies
            // outside every section.
            const double sectionHeight = lineHeight * double(last - i + 1);
            block.elements.push_back(box(QRectF(0, y, headingWidth, sectionHeight), headingGrey));
            // A long heading goes on two lines within its section.
            rpt::Element heading = text(QRectF(6, y, headingWidth - 12, sectionHeight), l.heading, arabicFont(11, true), Qt::AlignCenter);
            heading.wrap = true;
            block.elements.push_back(heading);
        }
        y += h;
    }
    // The band's height is set only now, from the bottom of the last line plus 10.
    block.height = y + 10;

    // Place and date (today), and the signature heading.
    rpt::Band foot{rpt::Band::Summary, 90, {}};
    foot.rightToLeft = true;
    const QDate today = Clock::today();
    // The day is zero-padded to two digits, so 5 becomes 05, and month() - 1 indexes the month
    // names from 0.
    const QString date = state.ArabicTownName + QStringLiteral(" في ") + QStringLiteral("%1").arg(today.day(), 2, 10, QLatin1Char('0')) + QLatin1Char(' ')
                         + Labels::ArabicMonthNames().at(today.month() - 1) + QLatin1Char(' ') + QString::number(today.year());
    foot.elements.push_back(text(QRectF(w - 360, 20, 360, 22), date, arabicFont(12), Qt::AlignCenter));
    foot.elements.push_back(text(QRectF(w - 360, 50, 360, 22), QStringLiteral("كتابة ضبط المحاسبة"), arabicFont(13, true), Qt::AlignCenter));

    r.bands = {block, foot};
    return r;
}

} // namespace TfrmRptRecap_Periodique
