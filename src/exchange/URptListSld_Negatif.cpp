/*
 * Builds a report from the preview lines of a canteen import. Lines without a registration number
 * are dropped, and the rest are numbered from 1 and printed with their number, name and final
 * balance under headings repeated on each page. The title band carries the establishment's name
 * and town, and the footer a page number.
 */
#include "URptListSld_Negatif.h"

#include "AppState.h"
#include "ArabicForms.h"
#include "Formats.h"

namespace TfrmRptListSld_Negatif {

rpt::Report build(const std::vector<Canteen::Import::PreviewLine> &all, const AppState &state)
{
    // A line without a registration number is not printed.
    std::vector<Canteen::Import::PreviewLine> lines;
    for (const auto &l : all)
        if (!l.number.trimmed().isEmpty())
            lines.push_back(l);

    rpt::Report r;
    r.title = QStringLiteral("Liste des détenus avec Solde Négatif");
    // rowCount is the filtered count, and each detail row reads lines at ctx.row. The counter
    // therefore runs 1..n, and dropped lines take no number.
    r.rowCount = int(lines.size());
    const double w = r.bandWidth();
    const QFont plain = rpt::font(QStringLiteral("Liberation Sans"), 9);
    const QFont bold = rpt::font(QStringLiteral("Liberation Sans"), 9, true);
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Columns: counter, number, name, final balance, remarks.
    const double x[] = {0, 40, 130, 400, 520, w};

    rpt::Band title{rpt::Band::Title, 70, {}};
    title.elements.push_back(rpt::text(QRectF(0, 0, w, 20), state.EstablishmentName + QStringLiteral(", ") + state.EstablishmentTown,
                                       rpt::font(QStringLiteral("Liberation Sans"), 10, true)));
    title.elements.push_back(rpt::text(QRectF(0, 30, w, 30), QStringLiteral("Liste des détenus avec Solde Négatif"),
                                       rpt::font(QStringLiteral("Liberation Sans"), 14, true, false, true), centre));

    // The column headings on every page.
    rpt::Band header{rpt::Band::PageHeader, 24, {}};
    header.elements.push_back(rpt::box(QRectF(0, 0, w, 24), QColor(0xD9, 0xD9, 0xD9)));
    const QStringList headings{QStringLiteral("N°"), QStringLiteral("N° Ecrou"), QStringLiteral("Nom"), QStringLiteral("Solde Final  "),
                               QStringLiteral("Observations")};
    for (int c = 0; c < 5; ++c)
        header.elements.push_back(rpt::text(QRectF(x[c], 0, x[c + 1] - x[c], 24), headings[c], bold, centre));

    rpt::Band detail{rpt::Band::Detail, 24, {}};
    const auto field = [&](int c, std::function<QString(const Canteen::Import::PreviewLine &, int)> value, const QFont &f, Qt::Alignment align) {
        rpt::Element e;
        // The text sits 3 units inside each column edge, clear of the vertical rules.
        e.rect = QRectF(x[c] + 3, 0, x[c + 1] - x[c] - 6, 24);
        e.font = f;
        e.align = align;
        // lines is captured by value, so each element keeps its own copy and can still read it
        // after build returns.
        e.value = [lines, value](const rpt::Context &ctx) { return value(lines[size_t(ctx.row)], ctx.row); };
        detail.elements.push_back(e);
    };
    field(0, [](const Canteen::Import::PreviewLine &, int row) { return QString::number(row + 1); }, plain, centre);
    field(1, [](const Canteen::Import::PreviewLine &l, int) { return l.number; }, bold, centre);
    field(2, [](const Canteen::Import::PreviewLine &l, int) { return l.name; }, rpt::arabicFont(11, true), Qt::AlignRight | Qt::AlignVCenter);
    field(3, [](const Canteen::Import::PreviewLine &l, int) { return Formats::formatMoney(l.balance()); }, bold, right);
    // A rule at each of the six edges, plus one under the row, draws the grid of every detail
    // line.
    for (double at : x)
        detail.elements.push_back(rpt::verticalRule(at));
    detail.elements.push_back(rpt::rule(QRectF(0, 24, w, 0)));

    rpt::Band footer{rpt::Band::PageFooter, 20, {}};
    footer.elements.push_back(rpt::pageNumber(QRectF(0, 2, w, 18), plain, centre, QStringLiteral("Page : %1")));

    r.bands = {title, header, detail, footer};
    return r;
}

} // namespace TfrmRptListSld_Negatif
