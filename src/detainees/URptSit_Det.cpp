/*
 * Lays out the per-detainee statement as a report. The title band holds the establishment name,
 * the heading, the period, the detainee and a grey strip of column headings. The detail band
 * prints one row per statement line. The summary shows the last running balance, and the page
 * footer shows the page number. Detail cells read from a copy of the lines captured in each
 * element's lambda, indexed by the context's row.
 */
#include "URptSit_Det.h"

#include "AppState.h"
#include "Formats.h"

namespace TfrmRptSit_Det {

namespace {

using rpt::text;

// A zero amount leaves its cell empty instead of printing a zero.
QString amountOrBlank(Money m)
{
    return m.isZero() ? QString() : Formats::formatMoney(m);
}

} // namespace

rpt::Report build(const StatementResult &s, const QString &detainee, const QString &period)
{
    rpt::Report r;
    r.title = QStringLiteral("Situation par client");
    r.rowCount = int(s.lines.size());
    const double w = r.bandWidth();
    const QFont plain = rpt::font(QStringLiteral("Liberation Sans"), 9);
    const QFont bold = rpt::font(QStringLiteral("Liberation Sans"), 9, true);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    // Columns: No, Date, Libellé, Débit, Crédit, Solde.
    const double x[] = {0, 44, 130, w - 336, w - 224, w - 112};
    const double width[] = {40, 82, w - 336 - 134, 108, 108, 108};

    rpt::Band title{rpt::Band::Title, 120, {}};
    title.elements.push_back(text(QRectF(0, 0, w / 2, 18), appState().EstablishmentName, rpt::font(QStringLiteral("Liberation Sans"), 10, true)));
    title.elements.push_back(text(QRectF(0, 24, w, 26), QStringLiteral("SITUATION PAR DETENU"),
                                  rpt::font(QStringLiteral("Liberation Sans"), 14, true), centre));
    title.elements.push_back(text(QRectF(0, 50, w, 18), period, plain, centre));
    title.elements.push_back(text(QRectF(0, 72, w, 20), QStringLiteral("Détenu : ") + detainee, rpt::font(QStringLiteral("Liberation Sans"), 10, true)));
    title.elements.push_back(rpt::box(QRectF(0, 96, w, 22), QColor(0xE5, 0xE5, 0xE5), Qt::transparent));
    const QStringList headings{QStringLiteral("No"), QStringLiteral("Date"), QStringLiteral("Libellé"), QStringLiteral("Débit "),
                               QStringLiteral("Crédit "), QStringLiteral("Solde ")};
    // Amount headings are right-aligned, No and Date are centred, and Libellé is left-aligned,
    // matching the detail cells.
    for (int c = 0; c < 6; ++c)
        title.elements.push_back(text(QRectF(x[c], 96, width[c], 22), headings[c], bold, c >= 3 ? right : (c < 2 ? centre : Qt::AlignLeft | Qt::AlignVCenter)));

    rpt::Band detail{rpt::Band::Detail, 18, {}};
    // The lines are held by value so the lambdas do not refer back to s once build returns.
    const std::vector<StatementLine> lines = s.lines;
    const auto field = [&](int c, std::function<QString(const StatementLine &, int)> value, Qt::Alignment a) {
        rpt::Element e;
        e.rect = QRectF(x[c], 0, width[c], 18);
        e.align = a;
        e.value = [lines, value](const rpt::Context &ctx) { return value(lines[size_t(ctx.row)], ctx.row); };
        // The opening line in bold, the others regular.
        e.fontFor = [lines, plain, bold](const rpt::Context &ctx) { return lines[size_t(ctx.row)].opening() ? bold : plain; };
        detail.elements.push_back(e);
    };
    // The number is row + 1 across the whole report, so the opening line counts as 1.
    field(0, [](const StatementLine &, int row) { return QString::number(row + 1); }, centre);
    // A line without a valid date prints an empty date cell.
    field(1, [](const StatementLine &l, int) { return l.date.isValid() ? Formats::formatDate(l.date) : QString(); }, centre);
    field(2, [](const StatementLine &l, int) { return l.label; }, Qt::AlignLeft | Qt::AlignVCenter);
    field(3, [](const StatementLine &l, int) { return amountOrBlank(l.debit); }, right);
    field(4, [](const StatementLine &l, int) { return amountOrBlank(l.credit); }, right);
    field(5, [](const StatementLine &l, int) { return Formats::formatMoney(l.balance); }, right);

    rpt::Band summary{rpt::Band::Summary, 44, {}};
    summary.elements.push_back(rpt::box(QRectF(w - 260, 10, 260, 26), QColor(0xE5, 0xE5, 0xE5)));
    // An empty statement shows Money()'s default value as its balance.
    const Money last = s.lines.empty() ? Money() : s.lines.back().balance;
    summary.elements.push_back(text(QRectF(w - 252, 10, 244, 26), QStringLiteral("Solde : ") + Formats::formatMoney(last).trimmed(),
                                    rpt::font(QStringLiteral("Liberation Sans"), 10, true), right));

    rpt::Band footer{rpt::Band::PageFooter, 20, {}};
    footer.elements.push_back(rpt::pageNumber(QRectF(0, 2, w, 18), plain, centre));

    r.bands = {title, detail, summary, footer};
    return r;
}

} // namespace TfrmRptSit_Det
