/*
 * Edits one T_WIL row: a code of up to two characters and an upper-case label. checks refuses an
 * empty code, a code already held by another wilaya (naming that wilaya in the message) and an
 * empty label, in that order; insertRow and updateRow then write both fields as ASCII.
 */
#include "UWilaya.h"

#include "UDM.h"
#include "UHelpers.h"

#include <QFormLayout>
#include <QLineEdit>

TfrmWilaya::TfrmWilaya(TDM &dm, AppState &state, QWidget *parent)
    : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmWilaya"));
    setWindowTitle(QStringLiteral("Fiche Wilaya"));
    accessObject = QStringLiteral("mnWilaya");
    sql = QStringLiteral("SELECT * FROM T_WIL ORDER BY LIBELLE");
    idField = QStringLiteral("ID_WIL");
    // Wilaya ids come from their own generator, GEN_ID_WIL, not GEN_ID_TABLE.
    generator = QStringLiteral("GEN_ID_WIL");
    navigator = false;
    fieldPanel = true;
    // Shared with the list window, so both refuse the same deletions.
    inUseSql = QLatin1String(WilayaInUseSql);
    deleteSql = QStringLiteral("DELETE FROM T_WIL WHERE ID_WIL=:ID_WIL");
    mnNew->setText(QStringLiteral("&Nouvelle"));
    auto *panel = new QWidget(this);
    edCode = new QLineEdit(panel);
    edCode->setObjectName(QStringLiteral("edCode"));
    // The code field is limited to two characters and, unlike the label, is not forced to upper
    // case.
    edCode->setMaxLength(2);
    edLib = new QLineEdit(panel);
    edLib->setObjectName(QStringLiteral("edLib"));
    edLib->setMaxLength(40);
    ForceUpperCase(edLib);
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Code : "), edCode);
    form->addRow(QStringLiteral("Libellé : "), edLib);
    layoutWindow(panel);
    resize(480, 160);
}

void TfrmWilaya::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    edCode->setText(row[size_t(rows.indexOf(QStringLiteral("CODE")))].toString());
    edLib->setText(row[size_t(rows.indexOf(QStringLiteral("LIBELLE")))].toString());
}

void TfrmWilaya::clearFields()
{
    edCode->clear();
    edLib->clear();
}

bool TfrmWilaya::checks()
{
    if (edCode->text().isEmpty())
        return refuse(QStringLiteral("Le code wilaya est manquant !"), edCode);
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT ID_WIL, CODE, LIBELLE FROM T_WIL WHERE CODE=:CODE AND ID_WIL<>:ID_WIL"));
    // When editing, the shown row is left out; otherwise -1 is bound, so any row with this code
    // clashes. Editing the row with ID_WIL 7 and code 16 ignores row 7 itself but still finds
    // another row coded 16.
    q.bind({{"CODE", fb::ascii(edCode->text())}, {"ID_WIL", mode() == Editing ? shownId : -1}});
    q.exec();
    if (q.next()) {
        // The clashing wilaya's code and label go into the refusal, so the user sees which one
        // holds the code.
        const QString other = q.value(1).toString() + QStringLiteral(" - ") + q.value(2).toString();
        q.close();
        return refuse(QStringLiteral("Le code wilaya existe déjà !\r\rWilaya : ") + other, edCode);
    }
    if (edLib->text().isEmpty())
        return refuse(QStringLiteral("Le libellé de la wilaya est est manquant !"), edLib);
    return true;
}

void TfrmWilaya::insertRow(int id)
{
    dm().MAIN_DB.execute(QStringLiteral("INSERT INTO T_WIL (ID_WIL, CODE, LIBELLE) VALUES (:ID_WIL, :CODE, :LIBELLE)"),
                         {{"ID_WIL", id}, {"CODE", fb::ascii(edCode->text())}, {"LIBELLE", fb::ascii(edLib->text())}});
}

void TfrmWilaya::updateRow(int id)
{
    dm().MAIN_DB.execute(QStringLiteral("UPDATE T_WIL SET CODE=:CODE, LIBELLE=:LIBELLE WHERE ID_WIL=:ID_WIL"),
                         {{"ID_WIL", id}, {"CODE", fb::ascii(edCode->text())}, {"LIBELLE", fb::ascii(edLib->text())}});
}
