#pragma once

#include "Treasury.h"

#include <QTableWidget>

class QLabel;

// The notes and coins counted in a cash-box movement or a fund transfer: one
// line per denomination; only the "Nombre" column is typed into, and Enter
// goes down it (from the last line back to the first).
class TMoneyGrid : public QTableWidget
{
    Q_OBJECT
public:
    enum Column { ColNo, ColLabel, ColCount, ColId, ColValue };
    static constexpr int LineHeight = 23;

    explicit TMoneyGrid(QWidget *parent = nullptr);

    // Reads the denominations and makes one line for each.
    void load(TDM &dm);
    const std::vector<Denomination> &denominations() const { return m_denominations; }
    // The height a window needs to show every line, given what else it holds.
    int windowHeight(int rest = 207) const;

    void clearCounts();
    void showCounts(const QHash<int, int> &byDenomination);
    QStringList counts() const;
    void setCount(int line, const QString &text);
    // Browsing: read-only, whole lines selected. Editing: the counts can be typed.
    void setEditable(bool editable);
    bool editable() const { return m_editable; }
    // The count of every line, checked; the first bad line becomes current.
    Breakdown::Check check();
    // The running total of the lines that hold a count above zero.
    Money runningTotal() const;

Q_SIGNALS:
    // After each count entered (Enter), with the running total.
    void totalChanged(Money total);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void moveDown();

    std::vector<Denomination> m_denominations;
    bool m_editable = false;
};

// The total beside the amount: green bold figures in a black box.
QLabel *NewTotalLabel(QWidget *parent);
// Shows an amount in it (empty: nothing).
void ShowTotal(QLabel *label, std::optional<Money> amount);

// Shows why the movement or transfer of that id may not be changed or deleted
// (its id shared, or the row gone); true when it may.
bool ChangeAllowed(TDM &dm, const QString &table, int id);
