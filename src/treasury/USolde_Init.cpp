/*
 * Edits the opening cash-box and treasury amounts stored in F_SOLDE_INIT through the generic
 * record window. The STATUT column serves both as the row key and as a lock: only a row whose
 * status is TypedStatus may be changed. Any other status is refused three times over: in
 * editAllowed for the shown row, in checks against the stored row, and again in updateRow inside
 * the save. Saving empties the table and inserts a single typed row, so insert and update follow
 * one path and the table keeps at most one row. Adding is hidden, and Modifier stays available
 * even when no row exists yet.
 */
#include "USolde_Init.h"

#include "AppState.h"
#include "Errors.h"
#include "MoneyEdit.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The status of the stored row (the typed one when there is none).
int storedStatus(TDM &dm)
{
    // Reads only the first row. An empty table gives a null value, so a fresh table counts as
    // typed and can be edited.
    const fb::Value v = dm.MAIN_DB.selectValue(QStringLiteral("SELECT FIRST 1 STATUT FROM F_SOLDE_INIT"));
    return v.isNull() ? TfrmSolde_Init::TypedStatus : v.toInt();
}

} // namespace

QString TfrmSolde_Init::lockedRefusal()
{
    return QStringLiteral("Ces soldes sont générés par la clôture de l'exercie !\rModification impossible.");
}

TfrmSolde_Init::TfrmSolde_Init(TDM &dm, AppState &state, QWidget *parent) : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmSolde_Init"));
    setWindowTitle(QStringLiteral("Solde initial"));
    // The status column is what the base window uses as the row id.
    sql = QStringLiteral("SELECT * FROM F_SOLDE_INIT");
    idField = QStringLiteral("STATUT");
    accessObject = QStringLiteral("mnSldInit");
    gated = false;
    shortcuts = false;
    showMode = false;
    navigator = false;
    hasDelete = false;
    fieldPanel = true;
    promptKind = Msg::Warning;
    savePromptText = QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?");
    savePromptStays = true;

    auto *panel = new QWidget(this);
    edMtCaisse = new TMoneyEdit(panel);
    edMtCaisse->setObjectName(QStringLiteral("edMtCaisse"));
    edMtTresor = new TMoneyEdit(panel);
    edMtTresor->setObjectName(QStringLiteral("edMtTresor"));
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Caisse : "), edMtCaisse);
    form->addRow(QStringLiteral("Tresor : "), edMtTresor);
    layoutWindow(panel);

    // Browsing and Editing only.
    btnAdd->hide();
    mnNew->setVisible(false);
    btnEdit->setObjectName(QStringLiteral("btnModif"));
    btnEdit->setToolTip(QStringLiteral("Modifier les informations"));
    btnClose->setToolTip(QStringLiteral("Fermer cet écran"));
    resize(360, 170);
}

void TfrmSolde_Init::prepare()
{
    // The status panels are filled before the base prepare loads and shows the row.
    statusPanel(0)->setText(state().DatabaseUser);
    statusPanel(1)->setText(QString::number(state().FiscalYear));
    TRecordWindow::prepare();
}

void TfrmSolde_Init::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    // Columns are looked up by name, so the column order of SELECT * does not matter.
    auto v = [&](const char *f) { return row[size_t(rows.indexOf(QLatin1String(f)))]; };
    // Remembers the shown row's status, which editAllowed checks.
    m_status = v("STATUT").toInt();
    edMtCaisse->setValue(v("MT_CAISSE").toMoney());
    edMtTresor->setValue(v("MT_TRESOR").toMoney());
}

void TfrmSolde_Init::clearFields()
{
    // With no row shown, the status counts as typed, so Modifier can create the first row.
    m_status = TypedStatus;
    edMtCaisse->setValue(Money());
    edMtTresor->setValue(Money());
}

QWidget *TfrmSolde_Init::focusOnEdit() const
{
    return edMtCaisse;
}

QList<QWidget *> TfrmSolde_Init::fields() const
{
    return {edMtCaisse, edMtTresor};
}

void TfrmSolde_Init::applyControlRule()
{
    TRecordWindow::applyControlRule();
    // Modifier also with no row yet: the first save makes it.
    btnEdit->setEnabled(mode() == Browsing);
    mnModify->setEnabled(btnEdit->isEnabled());
}

bool TfrmSolde_Init::editAllowed()
{
    // Judges by the status loaded with the shown row. checks and updateRow read the database
    // again.
    if (m_status == TypedStatus)
        return true;
    ShowInfoBox(lockedRefusal());
    return false;
}

bool TfrmSolde_Init::checks()
{
    // Reads the stored row rather than m_status, so a row that became locked after it was shown is
    // also refused.
    if (storedStatus(dm()) != TypedStatus) {
        ShowInfoBox(lockedRefusal());
        return false;
    }
    // Refused only when the edit yields no amount at all. Each refusal puts focus on the field at
    // fault.
    if (!edMtCaisse->value())
        return refuse(QStringLiteral("Le montant de la caisse est incorrect !"), edMtCaisse);
    if (!edMtTresor->value())
        return refuse(QStringLiteral("Le montant du tresor est incorrect !"), edMtTresor);
    return true;
}

void TfrmSolde_Init::insertRow(int id)
{
    // Inserting and updating both rewrite the whole table, so the id is not used.
    updateRow(id);
}

void TfrmSolde_Init::updateRow(int)
{
    // Checked again in the transaction: a row the closing marked is never replaced.
    if (storedStatus(dm()) != TypedStatus)
        throw AppError(lockedRefusal());
    // Deleting every row before the insert keeps the table to one row, and the new row's status is
    // always TypedStatus.
    dm().MAIN_DB.execute(QStringLiteral("DELETE FROM F_SOLDE_INIT"));
    dm().MAIN_DB.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (:STATUT, :MT_CAISSE, :MT_TRESOR)"),
                         {{"STATUT", TypedStatus}, {"MT_CAISSE", edMtCaisse->value().value_or(Money())}, {"MT_TRESOR", edMtTresor->value().value_or(Money())}});
}
