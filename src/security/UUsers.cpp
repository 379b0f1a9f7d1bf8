/*
 * Builds the users record window on top of TRecordWindow. The constructor hands the base window
 * its query, key field, id generator and a delete check, then builds the field panel. The
 * overrides fill the fields from a fetched row, clear them, check them and write them. The base
 * window sets the order: checks runs first, then insertRow or updateRow inside one transaction,
 * with a new id from the generator only when inserting. edPW is never filled from the database,
 * and what is typed there is stored only through HashPassword.
 */
#include "UUsers.h"

#include "AppState.h"
#include "Passwords.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UListUsers.h"
#include "UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmUsers::TfrmUsers(TDM &dm, AppState &state, QWidget *parent)
    : TRecordWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmUsers"));
    setWindowTitle(QStringLiteral("Fiche Utilisateur"));
    accessObject = QStringLiteral("mnUsers");
    sql = QStringLiteral("SELECT * FROM T_USERS ORDER BY NOM, PRENOM");
    idField = QStringLiteral("ID_USER");
    generator = QStringLiteral("GEN_ID_USERS");
    // deleteRecord asks this before it asks the clerk for confirmation, and a false answer ends
    // the delete with no message from the base. Any explanation to the clerk is left to
    // UserDeletionAllowed.
    deletableBeforeAsking = [this](int id) { return UserDeletionAllowed(this->dm(), this->state(), id); };
    navigator = false;
    savePromptText = QStringLiteral("Voulez-vous enregistrer les modifications apportées à l'utilisateur ?");
    // With clearAfterDelete, Delete blanks the fields after the refetch instead of showing the row
    // that Requery falls back on.
    clearAfterDelete = true;
    btnAdd->setToolTip(QStringLiteral("Saisir un nouvel utilisateur"));
    btnEdit->setToolTip(QStringLiteral("Modifier les informations"));
    btnDelete->setToolTip(QStringLiteral("Retirer l'utilisateur"));
    btnMenu->setToolTip(QStringLiteral("Afficher le menu contextuel"));
    btnMenu->setDefault(true);
    btnClose->setToolTip(QStringLiteral("Fermer cet écran"));

    auto *panel = new QWidget(this);
    // The lengths given here (40, 15 and 10) cap what checks later trims and uppercases.
    auto field = [panel](const char *name, int max) { return UpperCaseField(panel, name, max, false); };
    edNom = field("edNom", 40);
    edPrenom = field("edPrenom", 40);
    cmbType = new QComboBox(panel);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    // The combo index is what TYPE_USER stores: 0 for MANAGER and 1 for SIMPLE USER. Index -1,
    // meaning no choice, is refused by checks.
    cmbType->addItems({QStringLiteral("MANAGER"), QStringLiteral("SIMPLE USER")});
    edUserId = field("edUserId", 15);
    edPW = field("edPW", 10);
    edPW->setStyleSheet(QStringLiteral("color: grey; font-weight: bold;"));
    chkEmptyPW = new QCheckBox(QStringLiteral("Mot de passe vide"), panel);
    chkEmptyPW->setObjectName(QStringLiteral("chkEmptyPW"));
    cbBloquer = new QCheckBox(QStringLiteral("Bloquer"), panel);
    cbBloquer->setObjectName(QStringLiteral("cbBloquer"));
    auto *form = new QFormLayout(panel);
    form->addRow(QStringLiteral("Nom : "), edNom);
    form->addRow(QStringLiteral("Prénom : "), edPrenom);
    form->addRow(QStringLiteral("Type : "), cmbType);
    form->addRow(QStringLiteral("Code Utilisat. : "), edUserId);
    form->addRow(QStringLiteral("Mot de passe : "), edPW);
    form->addRow(QStringLiteral("(Max. 10 car)"), chkEmptyPW);
    form->addRow(QString(), cbBloquer);
    layoutWindow(panel);
    setFixedSize(520, 300);
}

void TfrmUsers::displayRow(const fb::ResultSet &rows, const std::vector<fb::Value> &row)
{
    // Each column is looked up by name in the result on every call, so every name used below must
    // be a column of the SELECT * query.
    auto v = [&](const char *f) { return row[size_t(rows.indexOf(QLatin1String(f)))]; };
    edNom->setText(v("NOM").toString());
    edPrenom->setText(v("PRENOM").toString());
    edUserId->setText(v("USER_ID").toString().trimmed());
    // The password field is always shown empty. On Edit an empty field keeps the stored password
    // (see updateRow).
    edPW->clear();
    chkEmptyPW->setChecked(false);
    // A NULL TYPE_USER shows no choice (-1); any other stored number becomes the combo index as it
    // is.
    cmbType->setCurrentIndex(v("TYPE_USER").isNull() ? -1 : v("TYPE_USER").toInt());
    // Only a stored 1 ticks the box; any other value shows the user as not blocked.
    cbBloquer->setChecked(v("IS_BLOQUED").toInt() == 1);
}

void TfrmUsers::clearFields()
{
    for (QLineEdit *e : {edNom, edPrenom, edUserId, edPW})
        e->clear();
    cmbType->setCurrentIndex(-1);
    chkEmptyPW->setChecked(false);
    cbBloquer->setChecked(false);
}

QWidget *TfrmUsers::focusOnAdd() const
{
    return edNom;
}

QList<QWidget *> TfrmUsers::fields() const
{
    return {edNom, edPrenom, cmbType, edUserId, edPW, chkEmptyPW, cbBloquer};
}

bool TfrmUsers::checks()
{
    // Name and code are normalised inside the fields themselves before they are tested, so what
    // gets saved is the trimmed, uppercased text.
    edNom->setText(edNom->text().trimmed().toUpper());
    if (edNom->text().isEmpty())
        return refuse(QStringLiteral("Le Nom de l'utilisateur est manquant !"), edNom, Msg::Warning);
    edUserId->setText(edUserId->text().trimmed().toUpper());
    if (edUserId->text().isEmpty())
        return refuse(QStringLiteral("Le Code Utilisateur est manquant !"), edUserId, Msg::Warning);
    // The duplicate test fetches every row that has this user code. When inserting, any match is a
    // duplicate. When editing, only a match whose ID_USER differs from shownId counts, so saving a
    // user again with his own code passes.
    fb::Query q(dm().MAIN_DB, QStringLiteral("SELECT ID_USER, USER_ID FROM T_USERS WHERE USER_ID=:USER_ID"));
    q.bind(QStringLiteral("USER_ID"), fb::ascii(edUserId->text()));
    q.exec();
    bool duplicate = false;
    // Example: editing ID 7 with code "ABC" held only by ID 7 leaves duplicate false; if ID 9 also
    // holds "ABC", duplicate becomes true. Once it is true it stays true.
    while (q.next())
        duplicate = duplicate || mode() == Inserting || q.value(0).toInt() != shownId;
    if (duplicate)
        return refuse(QStringLiteral("Ce Code Utilisateur existe déjà !"), edUserId, Msg::Warning);
    // The password is also trimmed and uppercased, so the hash is always taken of the uppercase
    // form.
    edPW->setText(edPW->text().trimmed().toUpper());
    if (cmbType->currentIndex() < 0)
        return refuse(QStringLiteral("Le type d'Utilisateur est manquant !"), cmbType, Msg::Warning);
    // The rule check receives -1 for a new user or the shown id otherwise, the chosen type index,
    // and whether the password is about to change (something typed or the empty-password box
    // ticked). A non-empty result is shown as the refusal, with focus on the type box.
    const QString refusal = UserManagementRefusal(dm(), state(), mode() == Inserting ? -1 : shownId, cmbType->currentIndex(),
                                                  !edPW->text().isEmpty() || chkEmptyPW->isChecked());
    if (!refusal.isEmpty())
        return refuse(refusal, cmbType, Msg::Warning);
    return true;
}

void TfrmUsers::insertRow(int id)
{
    // The plain PW column is always written empty and ACCESS starts at 0. An empty password field
    // is hashed as it is, so a new user with nothing typed gets the hash of the empty text.
    dm().MAIN_DB.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, NOM, PRENOM, IS_BLOQUED, USER_ID, PW, PW_HASH, TYPE_USER, ACCESS) "
                                        "VALUES (:ID_USER, :NOM, :PRENOM, :IS_BLOQUED, :USER_ID, '', :PW_HASH, :TYPE_USER, 0)"),
                         {{"ID_USER", id},
                          {"NOM", fb::ascii(edNom->text())},
                          {"PRENOM", fb::ascii(edPrenom->text().trimmed())},
                          {"IS_BLOQUED", cbBloquer->isChecked() ? 1 : 0},
                          {"USER_ID", fb::ascii(edUserId->text())},
                          {"PW_HASH", HashPassword(edPW->text())},
                          {"TYPE_USER", cmbType->currentIndex()}});
}

void TfrmUsers::updateRow(int id)
{
    // This statement leaves PW and PW_HASH untouched. The second statement below runs inside the
    // same transaction that Save opened.
    dm().MAIN_DB.execute(QStringLiteral("UPDATE T_USERS SET NOM=:NOM, PRENOM=:PRENOM, USER_ID=:USER_ID, TYPE_USER=:TYPE_USER, "
                                        "IS_BLOQUED=:IS_BLOQUED WHERE ID_USER=:ID_USER"),
                         {{"ID_USER", id},
                          {"NOM", fb::ascii(edNom->text())},
                          {"PRENOM", fb::ascii(edPrenom->text().trimmed())},
                          {"USER_ID", fb::ascii(edUserId->text())},
                          {"TYPE_USER", cmbType->currentIndex()},
                          {"IS_BLOQUED", cbBloquer->isChecked() ? 1 : 0}});
    // The password changes only when one is typed, or when it is to be emptied.
    if (!edPW->text().isEmpty() || chkEmptyPW->isChecked())
        dm().MAIN_DB.execute(QStringLiteral("UPDATE T_USERS SET PW='', PW_HASH=:PW_HASH WHERE ID_USER=:ID_USER"),
                             {{"ID_USER", id}, {"PW_HASH", HashPassword(edPW->text())}});
}

void TfrmUsers::deleteRow(int id)
{
    // Removal goes through RemoveUser instead of the base window's deleteSql. It runs inside the
    // transaction that deleteRecord opens.
    RemoveUser(dm(), id);
}
