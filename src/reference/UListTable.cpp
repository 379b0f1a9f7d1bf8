/*
 * Lists a table made of an id and one label, named at construction, and opens TfrmTable on a row
 * with the same names. Keys typed in the grid build a prefix filter: eventFilter collects them,
 * setFilter stores the text, shows it in status panels 3 and 4 and calls Requery, and filterRows
 * drops rows whose label does not start with it.
 */
#include "UListTable.h"

#include "AppState.h"
#include "SqlText.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UTableSQL.h"
#include "UiServices.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {
// Upper case for A to Z only.
QString upperAscii(const QString &text)
{
    // Only a to z shift by 32 into A to Z; accented letters such as é keep their case, so the
    // filter matches them only as typed.
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}
} // namespace

TfrmListTable::TfrmListTable(TDM &dm, AppState &state, const QString &object, const QString &table, const QString &idColumn,
                             const QString &labelColumn, const QString &title, QWidget *parent)
    : TListWindow(dm, state, parent), m_object(object), m_table(fb::sqlName(table)), m_idColumn(fb::sqlName(idColumn)),
      m_labelColumn(fb::sqlName(labelColumn)), m_title(title)
{
    setObjectName(QStringLiteral("frmListTable"));
    setWindowTitle(title);
    accessObject = object;
    rememberPlacement = true;
    idField = idColumn;
    // Table and column names pass through fb::sqlName before they are pasted into the SQL.
    sql = QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" ORDER BY ") + m_labelColumn;
    countPanel = 2;
    countWord = QStringLiteral(" Enregs");
    enterOpens = true;
    deleteSql = QStringLiteral("DELETE FROM ") + m_table + QStringLiteral(" WHERE ") + m_idColumn + QStringLiteral("=:") + m_idColumn;
    // btnEdit is the base window's btnModif under a new name and tooltip, not a second button.
    btnEdit = btnModif;
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setToolTip(QStringLiteral("Modifier les informations"));
    addColumns({GridColumn{idColumn, QStringLiteral("Code"), 60, Qt::AlignCenter, {}, {}, {}},
                GridColumn{labelColumn, QStringLiteral("Libellé"), 300, Qt::AlignRight | Qt::AlignVCenter, ArabicFont(16), {}, {}}});
    layoutWindow();
    resize(420, 400);
    statusPanel(1)->setText(QString::number(state.FiscalYear));
}

void TfrmListTable::resizeEvent(QResizeEvent *event)
{
    TListWindow::resizeEvent(event);
    // The label column takes what is left after 88 pixels, never under 40: at 420 pixels wide it
    // gets 332.
    grdList->setColumnWidth(1, std::max(40, width() - 88));
}

void TfrmListTable::openRecord(int id)
{
    openRecordWindow<TfrmTable>(id, m_object, m_table, m_idColumn, m_labelColumn, m_title);
}

void TfrmListTable::filterRows(fb::ResultSet &rows) const
{
    if (m_filter.isEmpty())
        return;
    const int col = rows.indexOf(m_labelColumn);
    const QString wanted = upperAscii(m_filter);
    // Keeps a row only when its label's first characters, as many as the filter has, fold to the
    // same text: filter "al" becomes "AL", keeps "Alger" and drops "Oran".
    std::erase_if(rows.rows, [&](const std::vector<fb::Value> &row) {
        return upperAscii(row[size_t(col)].toString().left(int(m_filter.size()))) != wanted;
    });
}

void TfrmListTable::setFilter(const QString &text)
{
    m_filter = text;
    statusPanel(3)->setText(m_filter.isEmpty() ? QString() : QStringLiteral("Filtre ..."));
    statusPanel(4)->setText(m_filter);
    Requery();
}

bool TfrmListTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdList && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Backspace is consumed even when the filter is already empty, so it never reaches the
        // grid.
        if (key->key() == Qt::Key_Backspace) {
            if (!m_filter.isEmpty())
                setFilter(m_filter.left(m_filter.size() - 1));
            return true;
        }
        const QString text = key->text();
        // A single character whose code is above that of '0', typed without Ctrl, extends the
        // filter; space, '0' and the ASCII signs before it fall through.
        if (text.size() == 1 && text[0].unicode() > '0' && !(key->modifiers() & Qt::ControlModifier)) {
            setFilter(m_filter + text);
            return true;
        }
        // These keys go to the window's keyPressEvent instead of the grid, so Escape can clear the
        // filter first.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            keyPressEvent(key);
            return true;
        }
    }
    return TListWindow::eventFilter(watched, event);
}

void TfrmListTable::keyPressEvent(QKeyEvent *event)
{
    // A first Escape only clears an active filter; with no filter set, the base window handles it.
    if (event->key() == Qt::Key_Escape && !m_filter.isEmpty()) {
        setFilter(QString());
        return;
    }
    TListWindow::keyPressEvent(event);
}

void TfrmListTable::DeleteRow()
{
    guardWrite();
    const int id = currentId();
    if (model->rowCount() == 0)
        return;
    // Both questions must be answered Yes; any other answer leaves the row in place.
    if (ShowMessageDialog(QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::Warning, Msg::YesNo) != Msg::mrYes
        || ShowMessageDialog(QStringLiteral("Confirmez la suppression définitive de cet enregistrement ?"), Msg::Confirmation, Msg::YesNo)
               != Msg::mrYes)
        return;
    {
        fb::Transaction transaction(dm().MAIN_DB);
        dm().MAIN_DB.execute(deleteSql, {{m_idColumn, id}});
        dm().CommitOrRestore(transaction);
    }
    Requery();
}
