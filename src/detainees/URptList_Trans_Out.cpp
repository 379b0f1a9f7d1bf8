/*
 * Lays out transfer handover cards as one right-to-left Arabic report. Every card's detainee lines
 * are flattened into a single row list, and rows are grouped by card index, so each card prints as
 * its own group: a header, its lines and a footer. Each element's value lambda captures copies of
 * cards and rows and finds its card and line from the context's row. The page header carries the
 * administration heading, and each group footer shows the card's total and the signature and note
 * boxes.
 */
#include "URptList_Trans_Out.h"

#include "AppState.h"
#include "ArabicForms.h"
#include "Clock.h"
#include "Formats.h"
#include "TextUtil.h"

namespace TfrmRptList_Trans_Out {

namespace {

// Shorthand for rpt::arabicFont, with bold off unless asked for.
QFont arabic(double points, bool bold = false)
{
    return rpt::arabicFont(points, bold);
}

using rpt::text;

} // namespace

rpt::Report build(const std::vector<TransferCard> &cards, const AppState &state)
{
    // One row per detainee line, its card kept beside it.
    std::vector<std::pair<size_t, size_t>> rows;
    // Each pair is (card index, line index). Cards with 2 and 1 lines give (0,0), (0,1), (1,0). A
    // card with no lines gives no row, so it is never printed.
    for (size_t c = 0; c < cards.size(); ++c)
        for (size_t l = 0; l < cards[c].lines.size(); ++l)
            rows.push_back({c, l});

    rpt::Report r;
    r.title = QStringLiteral("Etat des transferts");
    r.rowCount = int(rows.size());
    // Consecutive rows with the same card index form one group. The lambda keeps its own copy of
    // rows because the report uses it after build returns.
    r.groupKey = [rows](int row) { return QString::number(rows[size_t(row)].first); };
    const double w = r.bandWidth();
    const Qt::Alignment start = Qt::AlignLeft | Qt::AlignVCenter; // the right side, in a band read from the right
    const Qt::Alignment centre = Qt::AlignCenter;
    // Columns from the right: counter, number, name, amount, effects.
    const double x[] = {0, 40, 120, 320, 430, 700};

    rpt::Band header{rpt::Band::PageHeader, 112, {}};
    // The band takes the height that addAdministrationHeading returns, replacing the 112 it was
    // built with.
    header.height = rpt::addAdministrationHeading(header, w, state.ArabicEstablishmentName);

    rpt::Band cardHead{rpt::Band::GroupHeader, 72, {}};
    cardHead.rightToLeft = true;
    rpt::Element title;
    // Wrapped when the destination makes it longer than the line: it is never cut.
    title.rect = QRectF(0, 4, w, 32);
    title.font = arabic(18, true);
    title.align = start | Qt::AlignTop;
    title.wrap = true;
    // The card is reached from the context's row through rows, and its label ends the heading.
    title.value = [cards, rows](const rpt::Context &c) {
        return QStringLiteral("بطاقة تستيم أغراض و أموال المحبوسين المحولين الخارجين إلى ") + QStringLiteral("مؤسسة  ") + QStringLiteral(":")
               + cards[rows[size_t(c.row)].first].label;
    };
    cardHead.elements.push_back(title);
    // The grey heading strip spans all five columns, 700 points wide.
    cardHead.elements.push_back(rpt::box(QRectF(0, 42, x[5], 28), QColor(0xD9, 0xD9, 0xD9)));
    const QStringList headings{QStringLiteral("ر/ت"), QStringLiteral("رقم القيد"), QStringLiteral("إسم و لقب المحبوس"), QStringLiteral("المبلغ المالي"),
                               QStringLiteral("الأغراض المسلمة يوم التحويل")};
    // Each heading fills the space between two bounds; heading 2, for example, spans 120 to 320,
    // which is 200 wide.
    for (int c = 0; c < 5; ++c) {
        cardHead.elements.push_back(text(QRectF(x[c], 42, x[c + 1] - x[c], 28), headings[c], arabic(10, true), centre));
        // The strip's separators.
        cardHead.elements.push_back(rpt::box(QRectF(x[c + 1], 42, 0, 28)));
    }

    rpt::Band line{rpt::Band::Detail, 26, {}};
    line.rightToLeft = true;
    // Wrapped fields are inset 4 points on each side and 3 from the top. Other fields fill the
    // whole 26-point line, centred. For column 4 the rect starts at 434 and is 262 wide.
    const auto field = [&](int c, std::function<QString(const CardLine &, const rpt::Context &)> value, const QFont &f, bool wrap) {
        rpt::Element e;
        e.rect = wrap ? QRectF(x[c] + 4, 3, x[c + 1] - x[c] - 8, 20) : QRectF(x[c], 0, x[c + 1] - x[c], 26);
        e.font = f;
        e.align = wrap ? (Qt::AlignLeft | Qt::AlignTop) : centre;
        e.wrap = wrap;
        e.value = [cards, rows, value](const rpt::Context &ctx) {
            const auto &[card, l] = rows[size_t(ctx.row)];
            return value(cards[card].lines[l], ctx);
        };
        line.elements.push_back(e);
    };
    const QFont plain = arabic(11);
    // The counter restarts for each card: rows 5 and 6 of a group whose first row is 5 print 1 and
    // 2.
    field(0, [](const CardLine &, const rpt::Context &c) { return QString::number(c.row - c.groupFirst + 1); }, plain, false);
    field(1, [](const CardLine &l, const rpt::Context &) { return l.number; }, plain, false);
    field(2, [](const CardLine &l, const rpt::Context &) { return l.name; }, arabic(14), false);
    field(3, [](const CardLine &l, const rpt::Context &) { return Formats::formatMoney(l.amount); }, plain, false);
    // The effects wrap: the line grows with them, so that none is cut off.
    field(4, [](const CardLine &l, const rpt::Context &) { return l.effects.trimmed(); }, plain, true);
    // Vertical rules the line's whole height, and its bottom rule.
    for (double at : x)
        line.elements.push_back(rpt::verticalRule(at));
    line.elements.push_back(rpt::rule(QRectF(0, 0, x[5], 0)));

    // The footer is 200 high because its lowest element, the second check line, ends at 196.
    rpt::Band cardFoot{rpt::Band::GroupFooter, 200, {}};
    cardFoot.rightToLeft = true;
    cardFoot.elements.push_back(rpt::rule(QRectF(0, 0, x[5], 0)));
    cardFoot.elements.push_back(rpt::box(QRectF(0, 10, 320, 30)));
    rpt::Element total;
    total.rect = QRectF(6, 10, 308, 30);
    total.font = arabic(13, true);
    total.align = start;
    // Every row of a group maps to the same card, so the group's first row is used to find the
    // card whose total() is shown.
    total.value = [cards, rows](const rpt::Context &c) {
        return QStringLiteral("المجموع العام ") + QStringLiteral(":") + QStringLiteral(" ")
               + Formats::formatMoney(cards[rows[size_t(c.groupFirst)].first].total());
    };
    cardFoot.elements.push_back(total);
    // The date is computed once, when the report is built, so every card shows the same date.
    const QString date = DateTextToYMD(Formats::formatDate(Clock::today()));
    cardFoot.elements.push_back(text(QRectF(w - 320, 50, 320, 20), state.ArabicTownName + QStringLiteral(" في ") + date, arabic(12), start));
    cardFoot.elements.push_back(text(QRectF(0, 80, 300, 20), QStringLiteral("كتابة ضبط المحاسبة"), arabic(12, true), centre));
    cardFoot.elements.push_back(text(QRectF(w - 300, 80, 300, 20), QStringLiteral("تأشيرة كاتب ضبط المستلم"), arabic(12, true), centre));
    cardFoot.elements.push_back(text(QRectF(0, 130, w, 20), QStringLiteral("ملاحظة") + QStringLiteral(" : ") + QStringLiteral("إكشط على العبارة المناسبة"),
                                     arabic(11), start));
    // There are two check lines, at 156 and 178: each has a 12-point box at x 20 and its text from
    // x 40.
    for (const auto &[y, label] : {std::pair{156.0, QStringLiteral("المبلغ سلم نقدا")},
                                   std::pair{178.0, QStringLiteral("المباغ سيرسل لكم لاحقا عن طرف صك الخزينة العمومية")}}) {
        cardFoot.elements.push_back(rpt::box(QRectF(20, y + 3, 12, 12)));
        cardFoot.elements.push_back(text(QRectF(40, y, w - 40, 18), label, arabic(11), start));
    }

    // The bands are listed page header, group header, detail, group footer.
    r.bands = {header, cardHead, line, cardFoot};
    return r;
}

} // namespace TfrmRptList_Trans_Out
