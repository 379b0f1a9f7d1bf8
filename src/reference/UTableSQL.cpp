/*
 * Edits the single label of a row in a table whose table, id and label names are given at
 * construction. The names pass through fb::sqlName before they are pasted into the INSERT and
 * UPDATE text, and a label column ending in _AR turns the field into an Arabic one and keeps the
 * label as unicode instead of ASCII.
 */
#include "UTableSQL.h"

#include "AppState.h"
#include "SqlText.h"
#include "UDM.h"
#include "UHelpers.h"

#include <QFormLayout>
#include <QLineEdit>

TfrmTable::TfrmTable(TDM &dm, AppState &state, const QString &object, const QString &table, const QString &idColumn,
                     const QString &labelColumn, const QString &title, QWidget *parent)
    : TRecordWindow(dm, state, parent), m_table(fb::sqlName(table)), m_idColumn(fb::sqlName(idColumn)),
      m_labelColumn(fb::sqlName(labelColumn))
{
    setObjectName(QStringLiteral("frmTable"));
    setWindowTitle(QStringLiteral("Fiche ") + title);
    accessObject = object;
    gated = false;
    navigator = false;
    // This window offers no delete and no navigator.
    hasDelete = false;
    fieldPanel = true;
    idField = idColumn;
    // New ids come from GEN_ID_TABLE, whatever table is edited.
    generator = QStringLiteral("GEN_ID_TABLE");
    sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ") + labelColumn;
    auto *panel = new QWidget(this);
    edLib = new QLineEdit(panel);
    edLib->setObjectName(QStringLiteral("edLib"));
    edLib->setMaxLength(40);
    ForceUpperCase(edLib);
    if (labelColumn.endsWith(QLatin1String("_AR")))
        MakeArabicField(edLib);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Libellé : "), edLib);
    layoutWindow(panel);
    resize(460, 150);
}

void TfrmTable::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    edLib->setText(row[size_t(rows.indexOf(m_labelColumn))].toString());
}

void TfrmTable::clearFields()
{
    edLib->clear();
}

QWidget *TfrmTable::focusOnAdd() const
{
    return edLib;
}

QWidget *TfrmTable::focusOnEdit() const
{
    return edLib;
}

QList<QWidget *> TfrmTable::fields() const
{
    return {edLib};
}

bool TfrmTable::checks()
{
    // The label is cut to 40 characters before the empty test; only an empty label is refused, and
    // duplicates are not looked for.
    edLib->setText(edLib->text().left(40));
    if (edLib->text().isEmpty())
        return refuse(QStringLiteral("Le libellé est obligatoire !"), edLib);
    return true;
}

fb::Value TfrmTable::labelValue() const
{
    // Arabic labels are UTF8; the others go into ASCII columns.
    return m_labelColumn.endsWith(QLatin1String("_AR")) ? fb::Value(edLib->text()) : fb::ascii(edLib->text());
}

void TfrmTable::insertRow(int id)
{
    // The id and label are bound to the fixed names ID_TABLE and MyLib, whatever the columns are
    // called.
    dm().MAIN_DB.execute(QStringLiteral("INSERT INTO ") + m_table + QStringLiteral("      (") + m_idColumn + QStringLiteral(", ")
                             + m_labelColumn + QStringLiteral(") ") + QStringLiteral("VALUES(:ID_TABLE, :MyLib)"),
                         {{"ID_TABLE", id}, {"MyLib", labelValue()}});
}

void TfrmTable::updateRow(int id)
{
    dm().MAIN_DB.execute(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + m_labelColumn
                             + QStringLiteral("=:myLib WHERE ") + m_idColumn + QStringLiteral("=:ID_TABLE"),
                         {{"ID_TABLE", id}, {"myLib", labelValue()}});
}
