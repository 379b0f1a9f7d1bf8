/*
 * Lays out the printed ledger in four bands. The title holds the establishment, the period and
 * account captions and the column headings; the detail band is evaluated once per result row; the
 * summary shows the final balance text; and the page footer carries a rule and the page number.
 * The account, period and balance captions arrive as ready strings, and only the rows are read
 * field by field.
 */
#include "URptHistorique.h"

#include "AppState.h"
#include "Formats.h"

namespace TfrmRptHistorique {

namespace {

using rpt::text;

QFont sans(double points, bool bold = false)
{
    return rpt::font(QStringLiteral("Liberation Sans"), points, bold);
}

} // namespace

rpt::Report RptHistorique(const fb::ResultSet &lines, const QString &lCompte, const QString &lblMois, const QString &lSolde1,
                          const AppState &state)
{
    rpt::Report r;
    r.title = QStringLiteral("Historique");
    r.rowCount = int(lines.rows.size());
    const double w = r.bandWidth();
    // Columns: number, date, label, receipts, expenses, balance.
    const double x[] = {0, 40, 120, w - 330, w - 220, w - 110, w};
    const QStringList heads{QStringLiteral("No"), QStringLiteral("Date"), QStringLiteral("Libellé"), QStringLiteral("Recettes "),
                            QStringLiteral("Dépenses "), QStringLiteral("Solde ")};

    rpt::Band title{rpt::Band::Title, 150, {}};
    title.elements.push_back(text(QRectF(0, 0, w, 18), state.EstablishmentName.trimmed(), sans(10, true)));
    title.elements.push_back(text(QRectF(0, 24, w, 30), QStringLiteral("HISTORIQUE"), sans(18, true), Qt::AlignCenter));
    title.elements.push_back(text(QRectF(0, 58, w, 20), lblMois, sans(10), Qt::AlignCenter));
    title.elements.push_back(text(QRectF(0, 84, w, 26), lCompte, sans(14, true)));
    title.elements.push_back(rpt::box(QRectF(0, 122, w, 24), QColor(229, 229, 229)));
    for (int c = 0; c < 6; ++c)
        title.elements.push_back(text(QRectF(x[c] + 3, 122, x[c + 1] - x[c] - 6, 24), heads[c], sans(9, true), c >= 3 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter)));

    // Looks up a column by name in the current row. It keeps a reference to lines, so the result
    // set must outlive every evaluation of the report's values.
    const auto field = [&lines](const rpt::Context &c, const char *name) {
        return lines.rows[size_t(c.row)][size_t(lines.indexOf(QLatin1String(name)))];
    };
    // A row without DATE_MVT is treated as the opening line: its date cell stays blank and the
    // whole row prints bold.
    const auto opening = [field](const rpt::Context &c) { return field(c, "DATE_MVT").isNull(); };
    rpt::Band detail{rpt::Band::Detail, 18, {}};
    for (int col = 0; col < 6; ++col) {
        rpt::Element e;
        e.rect = QRectF(x[col] + 3, 0, x[col + 1] - x[col] - 6, 18);
        e.align = col >= 3 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter);
        e.value = [col, field](const rpt::Context &c) -> QString {
            switch (col) {
            // Rows are numbered from 1 in print order, and the opening row counts.
            case 0: return QString::number(c.row + 1);
            case 1: {
                const fb::Value d = field(c, "DATE_MVT");
                return d.isNull() ? QString() : Formats::formatDate(d.toDate());
            }
            case 2: return field(c, "LIBELLE").toString().trimmed();
            case 3:
            case 4: {
                // A zero amount is left blank.
                const Money m = field(c, col == 3 ? "MT_REC" : "MT_DEP").toMoney();
                return m.isZero() ? QString() : Formats::formatMoney(m);
            }
            // The balance is always printed, even when it is zero.
            default: return Formats::formatMoney(field(c, "MT_SLD").toMoney());
            }
        };
        // The balance column is bold on every row, and the other columns only on the opening row.
        e.fontFor = [col, opening](const rpt::Context &c) { return sans(9, col == 5 || opening(c)); };
        detail.elements.push_back(e);
    }

    rpt::Band summary{rpt::Band::Summary, 34, {}};
    // The grey box spans the three amount columns, and lSolde1 is right-aligned across the
    // expenses and balance columns.
    summary.elements.push_back(rpt::box(QRectF(x[3], 8, w - x[3], 22), QColor(229, 229, 229)));
    summary.elements.push_back(text(QRectF(x[3] + 6, 8, 100, 22), QStringLiteral("Solde : "), sans(10, true)));
    summary.elements.push_back(text(QRectF(x[4], 8, w - x[4] - 6, 22), lSolde1, sans(10, true), Qt::AlignRight | Qt::AlignVCenter));

    rpt::Band footer{rpt::Band::PageFooter, 22, {}};
    footer.elements.push_back(rpt::rule(QRectF(0, 2, w, 0)));
    footer.elements.push_back(rpt::pageNumber(QRectF(0, 4, w, 16), sans(8), Qt::AlignRight | Qt::AlignVCenter));

    r.bands = {title, detail, summary, footer};
    return r;
}

} // namespace TfrmRptHistorique
