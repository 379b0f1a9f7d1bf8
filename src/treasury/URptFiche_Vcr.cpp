/*
 * Builds the deposit sheet as a landscape report of three bands, each holding two identical copies
 * side by side with a double cut line between them. The title band carries the fixed heading, the
 * establishment's name and town, today's date and the amount passed in. The detail band prints one
 * line per entry of lines, and the summary band totals those lines. Preview reads the transfer's
 * lines through DepositSheetLines and hands the built report to PreviewReport.
 */
#include "URptFiche_Vcr.h"

#include "AppState.h"
#include "Clock.h"
#include "Formats.h"
#include "UPreview.h"

#include <QFontMetricsF>

namespace TfrmRptFiche_Vcr {

namespace {

using rpt::box;
using rpt::text;

QFont plain(double points = 9)
{
    return rpt::font(QStringLiteral("Liberation Sans"), points);
}

QFont bold(double points = 9)
{
    return rpt::font(QStringLiteral("Liberation Sans"), points, true);
}

// A light grey filled box placed behind the section headings.
rpt::Element strip(const QRectF &r)
{
    return rpt::box(r, QColor(0xD9, 0xD9, 0xD9));
}

// A label and, right after it, its value in bold.
void labelled(std::vector<rpt::Element> &out, double x, double y, const QString &label, const QString &value, double width = 0)
{
    const QFont f = plain(10);
    // The value starts right after the label's measured width plus 2 points. With a width, the
    // value is right-aligned to end at x + width; without one it gets a left-aligned box 300
    // points wide. Example: a 120-point label with width 388 leaves a value box of 388 - 122 = 266
    // points.
    const double w = QFontMetricsF(f).horizontalAdvance(label) + 2;
    out.push_back(text(QRectF(x, y, w, 18), label, f));
    out.push_back(text(QRectF(x + w, y, width > 0 ? width - w : 300, 18), value, bold(10), width > 0 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter)));
}

// The double cut line between the copies, the band's whole height.
void cutLine(rpt::Band &band, double middle)
{
    // The two rules stand 2 points either side of the middle, inside the 24-point gap between the
    // copies.
    for (double x : {middle - 2, middle + 2})
        band.elements.push_back(rpt::verticalRule(x));
}

} // namespace

rpt::Report RptFiche_Vcr(const std::vector<SheetLine> &lines, Money amount, const AppState &state)
{
    rpt::Report r;
    r.title = QStringLiteral("Fiche de versement");
    r.orientation = QPageLayout::Landscape;
    // The report prints one detail band per sheet line, and ctx.row later indexes lines with that
    // row.
    r.rowCount = int(lines.size());
    const double w = r.bandWidth();
    // Example: a band width of 800 gives middle 400 and copies 388 wide, starting at 0 and at 412.
    const double middle = w / 2;
    const double gap = 12;
    const double copyWidth = middle - gap;
    const double lefts[] = {0, middle + gap};
    // Columns of the denomination lines, within a copy.
    const double cols[] = {0, copyWidth * 0.5, copyWidth * 0.7, copyWidth};
    // The cash line and the TOTAL line print this same text, and the cheque line always prints
    // 0.00.
    const QString money = Formats::formatMoney(amount).trimmed();
    const QString today = Formats::formatDate(Clock::today());
    // The summary's total sums the lines' amounts, while the title figures use amount instead.
    Money total;
    for (const SheetLine &l : lines)
        total += l.amount;

    rpt::Band title{rpt::Band::Title, 350, {}};
    rpt::Band detail{rpt::Band::Detail, 18, {}};
    rpt::Band summary{rpt::Band::Summary, 26, {}};
    // Both passes push into the same three bands, so each band holds the elements of both copies,
    // offset by the copy's left edge.
    for (const double x : lefts) {
        auto &t = title.elements;
        const auto centred = [&](double y, const QString &s, const QFont &f) { t.push_back(text(QRectF(x, y, copyWidth, 18), s, f, Qt::AlignCenter)); };
        centred(0, QStringLiteral("TRESORERIE  DE LA WILAYA DE DUZI-RURAD"), plain(10));
        centred(18, QStringLiteral("FICHE DES DEPOTS PARTICULIERS"), plain(10));
        centred(38, QStringLiteral("FICHE DE VERSEMENT"), bold(12));
        t.push_back(strip(QRectF(x, 62, copyWidth, 18)));
        t.push_back(text(QRectF(x + 4, 62, copyWidth - 8, 18), QStringLiteral("CADRE  A REMPLIR PAR LA PARTIE VERSANTE"), bold(9)));
        labelled(t, x, 86, QStringLiteral("DATE : "), today);
        labelled(t, x + copyWidth * 0.55, 86, QStringLiteral("N° PARTICULIER : "), QStringLiteral("674/69"));
        labelled(t, x, 106, QStringLiteral("AU NOM DE : "), state.EstablishmentName.trimmed());
        labelled(t, x, 126, QStringLiteral("DE "), state.EstablishmentTown.trimmed());
        labelled(t, x, 148, QStringLiteral("MONTANT VERSE EN ESPECE : "), money, copyWidth);
        labelled(t, x, 168, QStringLiteral("MONTANT VERSE PAR CHEQUE : "), QStringLiteral("0.00"), copyWidth);
        t.push_back(rpt::rule(QRectF(x + copyWidth * 0.55, 188, copyWidth * 0.45, 0)));
        labelled(t, x, 192, QStringLiteral("TO T A L : "), money, copyWidth);
        labelled(t, x, 214, QStringLiteral("VERSE PAR : "), QStringLiteral("Greffier Comptable - ERR DUZI-RURAD"));
        labelled(t, x, 234, QStringLiteral("MOTIF : "), QStringLiteral("ALIMENTATION  DU  COMPTE"));
        t.push_back(text(QRectF(x + copyWidth * 0.7, 234, copyWidth * 0.3, 18), QStringLiteral("SIGNATURE"),
                         rpt::font(QStringLiteral("Liberation Sans"), 10, true, false, true), Qt::AlignCenter));
        t.push_back(strip(QRectF(x, 262, copyWidth, 18)));
        t.push_back(text(QRectF(x + 4, 262, copyWidth - 8, 18), QStringLiteral("CASE RESERVEE AU SERVICE"), bold(9)));
        t.push_back(text(QRectF(x, 284, copyWidth, 18), QStringLiteral("COMPTE COLLECTIF"), plain(10)));
        t.push_back(strip(QRectF(x, 306, copyWidth, 18)));
        const double third = copyWidth / 3;
        t.push_back(text(QRectF(x, 306, third, 18), QStringLiteral("VERRIFICATION  SERVICE"), bold(8), Qt::AlignCenter));
        t.push_back(text(QRectF(x + third, 306, third, 18), QStringLiteral("VERIFICATION  CAISSE"), bold(8), Qt::AlignCenter));
        t.push_back(text(QRectF(x + 2 * third, 306, third, 18), QStringLiteral("INTERET"), bold(8), Qt::AlignCenter));
        t.push_back(strip(QRectF(x, 330, copyWidth, 20)));
        const QStringList heads{QStringLiteral("ESPECES"), QStringLiteral("NOMBRE"), QStringLiteral("MONTANT")};
        for (int c = 0; c < 3; ++c)
            t.push_back(text(QRectF(x + cols[c], 330, cols[c + 1] - cols[c], 20), heads[c], bold(9), Qt::AlignCenter));

        // One boxed line per denomination, in bold when something was counted.
        for (int c = 0; c < 3; ++c) {
            detail.elements.push_back(box(QRectF(x + cols[c], 0, cols[c + 1] - cols[c], 18)));
            rpt::Element e;
            e.rect = QRectF(x + cols[c] + 4, 0, cols[c + 1] - cols[c] - 8, 18);
            e.align = c == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : c == 1 ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter);
            // lines is captured by value because these lambdas stay in the returned report after
            // this call ends, and the parameter is only a reference.
            e.value = [lines, c](const rpt::Context &ctx) {
                const SheetLine &l = lines[size_t(ctx.row)];
                return c == 0 ? l.label : c == 1 ? QString::number(l.count) : Formats::formatMoney(l.amount).trimmed();
            };
            e.fontFor = [lines](const rpt::Context &ctx) {
                const SheetLine &l = lines[size_t(ctx.row)];
                return l.count != 0 || !l.amount.isZero() ? bold(9) : plain(9);
            };
            detail.elements.push_back(e);
        }
        // In the summary only the amount column is boxed; TOTAL is right-aligned in the count
        // column and stops 6 points short of that box.
        summary.elements.push_back(box(QRectF(x + cols[2], 0, cols[3] - cols[2], 22)));
        summary.elements.push_back(text(QRectF(x + cols[1], 0, cols[2] - cols[1] - 6, 22), QStringLiteral("TOTAL "), bold(10),
                                        Qt::AlignRight | Qt::AlignVCenter));
        summary.elements.push_back(text(QRectF(x + cols[2] + 4, 0, cols[3] - cols[2] - 8, 22), Formats::formatMoney(total).trimmed(), bold(10),
                                        Qt::AlignRight | Qt::AlignVCenter));
    }
    // Every band gets the cut line, so it runs beside the title, each detail line and the summary.
    for (rpt::Band *b : {&title, &detail, &summary})
        cutLine(*b, middle);
    r.bands = {title, detail, summary};
    return r;
}

void Preview(TDM &dm, const AppState &state, int transfer, Money amount, QWidget *parent)
{
    // The lines are read from the database at preview time, while the amount comes from the caller
    // and not from those lines.
    PreviewReport(RptFiche_Vcr(DepositSheetLines(dm, transfer), amount, state), parent);
}

} // namespace TfrmRptFiche_Vcr
