/*
 * A table of cash denominations where a count is typed for each: number, label and count show,
 * while the denomination id and value sit in hidden columns. load fills one row per denomination
 * from Breakdown::denominations, keeping m_denominations parallel to the rows, and sizes the
 * widget to show them all. setEditable switches between typing counts and selecting rows. Enter,
 * whether pressed while moving or while typing a cell, moves to the next line and emits
 * totalChanged with the running total; check hands the typed texts to Breakdown::check. Free
 * helpers make and fill the total label and ask whether a row may be changed.
 */
#include "MoneyGrid.h"

#include "Formats.h"
#include "UiServices.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>

TMoneyGrid::TMoneyGrid(QWidget *parent) : QTableWidget(parent)
{
    setObjectName(QStringLiteral("grdMoney"));
    setColumnCount(5);
    setHorizontalHeaderLabels({QStringLiteral("N°"), QStringLiteral("Désignation"), QStringLiteral("Nombre"), QString(), QString()});
    // "Nombre" keeps its title readable whatever the style's header font.
    const int widths[] = {30, 290, std::max(55, horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Nombre")) + 14)};
    for (int c = 0; c < 3; ++c)
        setColumnWidth(c, widths[c]);
    setColumnHidden(ColId, true);
    setColumnHidden(ColValue, true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(LineHeight - 1);
    horizontalHeader()->setFixedHeight(LineHeight - 1);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Runs before any row exists, so it only sets the triggers and selection; load applies the
    // flags again per row.
    setEditable(false);
}

void TMoneyGrid::load(TDM &dm)
{
    m_denominations = Breakdown::denominations(dm);
    setRowCount(int(m_denominations.size()));
    QFont bold = font();
    bold.setBold(true);
    for (int r = 0; r < rowCount(); ++r) {
        // Row r and m_denominations[r] describe the same denomination, which showCounts,
        // runningTotal and check rely on.
        const Denomination &d = m_denominations[size_t(r)];
        auto fixed = [](const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            return item;
        };
        auto *no = fixed(QString::number(r + 1));
        no->setTextAlignment(Qt::AlignCenter);
        setItem(r, ColNo, no);
        auto *label = fixed(d.label);
        label->setBackground(QColor(234, 234, 234));
        setItem(r, ColLabel, label);
        // Left with default flags here; setEditable at the end of load sets them for the current
        // mode.
        auto *count = new QTableWidgetItem;
        count->setFont(bold);
        count->setTextAlignment(Qt::AlignCenter);
        setItem(r, ColCount, count);
        setItem(r, ColId, fixed(QString::number(d.id)));
        setItem(r, ColValue, fixed(QString::number(d.value)));
    }
    // Every line shows, without scrolling.
    setFixedSize(columnWidth(ColNo) + columnWidth(ColLabel) + columnWidth(ColCount) + 2 * frameWidth(), LineHeight * (rowCount() + 1) + 2 * frameWidth());
    setEditable(m_editable);
}

int TMoneyGrid::windowHeight(int rest) const
{
    // At least what the window's own layout needs to show the grid whole.
    const int layoutHeight = window()->layout() ? window()->layout()->totalSizeHint().height() : 0;
    // rest is the height the window needs beyond the grid's lines; without a layout only the
    // grid's own height counts.
    return std::max(LineHeight * (rowCount() + 1) + rest, layoutHeight);
}

void TMoneyGrid::clearCounts()
{
    // Assumes load has run, since every row's count item is dereferenced.
    for (int r = 0; r < rowCount(); ++r)
        item(r, ColCount)->setText(QString());
}

void TMoneyGrid::showCounts(const QHash<int, int> &byDenomination)
{
    // Cleared first so a denomination missing from the hash shows blank rather than an earlier
    // count.
    clearCounts();
    for (int r = 0; r < rowCount(); ++r)
        if (const auto n = byDenomination.constFind(m_denominations[size_t(r)].id); n != byDenomination.constEnd())
            item(r, ColCount)->setText(QString::number(*n));
}

QStringList TMoneyGrid::counts() const
{
    QStringList out;
    // One text per row in row order, empty where nothing is typed.
    for (int r = 0; r < rowCount(); ++r)
        out << item(r, ColCount)->text();
    return out;
}

void TMoneyGrid::setCount(int line, const QString &text)
{
    item(line, ColCount)->setText(text);
}

void TMoneyGrid::setEditable(bool editable)
{
    m_editable = editable;
    if (editable) {
        setSelectionBehavior(QAbstractItemView::SelectItems);
        setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                        | QAbstractItemView::SelectedClicked);
    } else {
        // An open editor is closed before the triggers are removed.
        if (state() == QAbstractItemView::EditingState)
            closePersistentEditor(currentItem());
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        // The current row is selected again so row selection shows where the cursor is.
        if (currentRow() >= 0)
            selectRow(currentRow());
    }
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the count column changes flags; the other columns stay read-only in both modes.
    for (int r = 0; r < rowCount(); ++r) {
        QTableWidgetItem *count = item(r, ColCount);
        count->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable) : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
}

Breakdown::Check TMoneyGrid::check()
{
    const Breakdown::Check c = Breakdown::check(m_denominations, counts());
    // The cursor goes to the first line Check reports, so the user lands on the count to fix.
    if (c.badLine >= 0)
        setCurrentCell(c.badLine, ColCount);
    return c;
}

Money TMoneyGrid::runningTotal() const
{
    // Lines whose count is not a whole number above zero are left out until Save checks them.
    Money total;
    const QStringList typed = counts();
    for (int r = 0; r < rowCount(); ++r) {
        bool whole = false;
        const int n = typed[r].trimmed().toInt(&whole);
        // A count counts only from 1 up to Breakdown::MaxCount: "3" on a 50 line adds 150, while
        // "0", "-2" or "abc" add nothing.
        if (whole && n > 0 && n <= Breakdown::MaxCount)
            total += Money::fromInt(m_denominations[size_t(r)].value) * n;
    }
    return total;
}

void TMoneyGrid::moveDown()
{
    if (rowCount() == 0)
        return;
    // Wraps from the last row to the first; with no current row, max gives 0 and the move lands on
    // row 1.
    const int next = (std::max(currentRow(), 0) + 1) % rowCount();
    setCurrentCell(next, ColCount);
    Q_EMIT totalChanged(runningTotal());
}

void TMoneyGrid::keyPressEvent(QKeyEvent *event)
{
    // While a cell is being typed, Enter goes to the editor instead, and closeEditor makes the
    // move, so one key press never moves twice.
    if (m_editable && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != QAbstractItemView::EditingState) {
        moveDown();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TMoneyGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base call comes first so the typed text is in the item before moveDown computes the
    // total.
    QTableWidget::closeEditor(editor, hint);
    // Enter in a cell being typed: the count is kept and the next line's comes.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveDown();
}

QLabel *NewTotalLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("lTotal"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(120);
    label->setStyleSheet(QStringLiteral("QLabel { background: black; color: lime; font-weight: bold; padding: 2px 6px; }"));
    return label;
}

void ShowTotal(QLabel *label, std::optional<Money> amount)
{
    // No amount blanks the label instead of showing zero.
    label->setText(amount ? Formats::formatMoney(*amount) : QString());
}

bool ChangeAllowed(TDM &dm, const QString &table, int id)
{
    // An empty refusal means the change may go ahead; otherwise the refusal is shown and false
    // returned.
    const QString refusal = SharedIdRefusal(dm, table, id);
    if (refusal.isEmpty())
        return true;
    ShowInfoBox(refusal);
    return false;
}
