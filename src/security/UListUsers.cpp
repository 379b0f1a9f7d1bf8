/*
 * The users list window and the rules that guard user management. UserManagementRefusal gives the
 * message for what a user who is neither administrator nor supervisor may not do.
 * UserDeletionAllowed uses it, adds the rules that keep the current user and the last
 * administrator, and shows the message on refusal. RemoveUser deletes the rows without committing.
 * TfrmListUsers sets up a TListWindow with its query and columns, passes UserDeletionAllowed as
 * its deletion check, opens TfrmUsers for a record, and requeries after each deletion, whether the
 * deletion succeeds or throws.
 */
#include "UListUsers.h"

#include "AppState.h"
#include "UDM.h"
#include "UUsers.h"
#include "UiServices.h"

#include <QTableView>

QString UserManagementRefusal(TDM &dm, const AppState &st, int targetId, std::optional<int> newType, bool setsPassword)
{
    // A supervisor or administrator is never refused, and the database is not read at all.
    if (st.IsSupervisor || st.IsAdministrator)
        return {};
    // A new account (-1) has no row to read, so only the type and password rules apply to it.
    if (targetId >= 0) {
        const fb::Value type = dm.MAIN_DB.selectValue(QStringLiteral("SELECT TYPE_USER FROM T_USERS WHERE ID_USER=:ID_USER"),
                                                      {{"ID_USER", targetId}});
        // TYPE_USER 0 is the administrator type. A missing row reads as null and does not count as
        // an administrator.
        if (!type.isNull() && type.toInt() == 0)
            return QStringLiteral("Seul un administrateur peut modifier, bloquer ou supprimer le compte d'un administrateur !");
    }
    if (newType && *newType == 0)
        return QStringLiteral("Seul un administrateur peut donner le type MANAGER à un utilisateur !");
    // A user may set his own password, and a password may be set on a new account (-1).
    if (setsPassword && targetId >= 0 && targetId != st.CurrentUserId)
        return QStringLiteral("Seul un administrateur peut changer le mot de passe d'un autre utilisateur !");
    return {};
}

bool UserDeletionAllowed(TDM &dm, const AppState &st, int userId)
{
    if (const QString refusal = UserManagementRefusal(dm, st, userId, std::nullopt, false); !refusal.isEmpty()) {
        ShowInfoBox(refusal);
        return false;
    }
    // The program must stay usable: the user at the keyboard and the last
    // administrator are kept.
    if (userId == st.CurrentUserId && !st.IsSupervisor) {
        ShowInfoBox(QStringLiteral("Vous ne pouvez pas supprimer l'utilisateur connecté !"));
        return false;
    }
    const int type = dm.MAIN_DB.selectValue(QStringLiteral("SELECT TYPE_USER FROM T_USERS WHERE ID_USER=:ID_USER"),
                                            {{"ID_USER", userId}}).toInt();
    // Example: with two administrators the count is 2 and either one may be deleted. With one left
    // the count is 1, so deleting him is refused.
    const int admins = dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_USERS WHERE TYPE_USER=0")).toInt();
    if (type == 0 && admins <= 1) {
        ShowInfoBox(QStringLiteral("Impossible de supprimer le dernier administrateur !"));
        return false;
    }
    return true;
}

// The user's T_SECUR rows are deleted before his T_USERS row. The caller commits both.
void RemoveUser(TDM &dm, int userId)
{
    // His access rights go with him.
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_SECUR WHERE ID_USER=:ID_USER"), {{"ID_USER", userId}});
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_USERS WHERE ID_USER=:ID_USER"), {{"ID_USER", userId}});
}

TfrmListUsers::TfrmListUsers(TDM &dm, AppState &state, QWidget *parent)
    : TListWindow(dm, state, parent)
{
    setObjectName(QStringLiteral("frmListUsers"));
    setWindowTitle(QStringLiteral("Utilisateurs"));
    accessObject = QStringLiteral("mnUsers");
    sql = QStringLiteral("SELECT * FROM T_USERS ORDER BY NOM, PRENOM");
    idField = QStringLiteral("ID_USER");
    guardOpen = true;
    titleSort = false;
    countPanel = -1;
    // Every other row gets a light grey background.
    model->setEvenRowColour(QColor(0xF5, 0xF5, 0xF5));
    grdList->setStyleSheet(QStringLiteral("QTableView { selection-background-color: rgb(0, 0, 128); selection-color: white; }"));
    addColumns({GridColumn{QStringLiteral("NOM"), QStringLiteral("Nom"), 150, Qt::AlignLeft | Qt::AlignVCenter, {}, {}, {}},
                GridColumn{QStringLiteral("PRENOM"), QStringLiteral("Prénom"), 130, Qt::AlignLeft | Qt::AlignVCenter, {}, {}, {}},
                GridColumn{QStringLiteral("USER_ID"), QStringLiteral("USER_ID"), 110, Qt::AlignLeft | Qt::AlignVCenter, {}, {}, {}}});
    // The base window's deletion check is bound to this window's data module and state, and a
    // false result stops the deletion.
    deletableBeforeAsking = [this](int id) { return UserDeletionAllowed(this->dm(), this->state(), id); };
    layoutWindow();
    setFixedWidth(450);
    resize(450, 380);
}

void TfrmListUsers::openRecord(int id)
{
    openRecordWindow<TfrmUsers>(id);
}

void TfrmListUsers::DeleteRow()
{
    // The write check comes before the empty-list test, so a user without the right is refused
    // even on an empty list.
    guardWrite();
    if (model->rowCount() == 0)
        return;
    try {
        // The lambda does the actual removal for the id the base window passes.
        deleteRecord(currentId(), {}, [this](int id) { RemoveUser(dm(), id); });
    } catch (...) {
        Requery();
        throw;
    }
    Requery();
}
