/*
 * Checks credentials for the login and password-change windows through one routine, check, whose
 * variant chooses which supervisor hash applies and which flags it sets. A supervisor match is
 * tried first; otherwise the login must be non-empty ASCII, and a T_USERS row with a matching
 * password fills the current user in AppState. The failure counters live here and are handed out
 * by reference so callers can count.
 */
#include "Credentials.h"

#include "AppState.h"
#include "Passwords.h"
#include "TextUtil.h"
#include "UDM.h"
#include "UiServices.h"

namespace Credentials {

namespace {

int g_loginFailures = 0;
int g_changeFailures = 0;

enum class Variant { Login, PasswordChange };

bool check(TDM &dm, AppState &st, const QString &login, const QString &password, Variant variant)
{
    BusyCursor busy;
    // IsSupervisor is cleared on every call, IsAdministrator only for a login check; a
    // password-change check keeps the administrator flag unless it grants it.
    st.IsSupervisor = false;
    if (variant == Variant::Login)
        st.IsAdministrator = false;
    const QString &supervisorHash = variant == Variant::Login ? st.SupervisorLoginHash : st.SupervisorChangeHash;
    if (login == QLatin1String(SupervisorLogin) && VerifyPassword(supervisorHash, password)) {
        st.IsSupervisor = true;
        if (variant == Variant::PasswordChange)
            st.IsAdministrator = true;
        return true;
    }
    // Logins are ASCII: a login that is not can match no row.
    const auto folded = FoldToAscii(login);
    // Refuses an empty login, and any login that folding changes or cannot fold, before the
    // database is asked.
    if (!folded || *folded != login || login.isEmpty())
        return false;

    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT * FROM T_USERS WHERE USER_ID=:MyUser"));
    q.bind(QStringLiteral("MyUser"), login);
    q.exec();
    bool accepted = false;
    while (!accepted && q.next()) {
        // A row counts only when its password matches: a wrong password leaves
        // the current user as it was.
        const bool legacy = q.value(QStringLiteral("PW_HASH")).isNull(); // written by an older copy, still in clear
        // A row with a null PW_HASH is compared in clear against PW; otherwise the hash is
        // verified; both stored values are trimmed first.
        const bool passwordOk = legacy ? q.value(QStringLiteral("PW")).toString().trimmed() == password
                                       : VerifyPassword(q.value(QStringLiteral("PW_HASH")).toString().trimmed(), password);
        if (!passwordOk)
            continue;
        st.CurrentUserId = q.value(QStringLiteral("ID_USER")).toInt();
        st.CurrentUserType = q.value(QStringLiteral("TYPE_USER")).toInt();
        st.CurrentUserName = q.value(QStringLiteral("NOM")).toString();
        st.CurrentUserFirstName = q.value(QStringLiteral("PRENOM")).toString();
        if (variant == Variant::Login)
            st.IsBlocked = q.value(QStringLiteral("IS_BLOQUED")).toInt() == 1;
        // The row is accepted only when its USER_ID, trimmed, equals the typed login exactly:
        // stored "ALI " matches "ALI", but case is not folded.
        accepted = q.value(QStringLiteral("USER_ID")).toString().trimmed() == login;
    }
    q.close();
    if (accepted) {
        // A login check makes a TYPE_USER 0 user administrator; a password-change check does so
        // only for the MANAGER login.
        if (variant == Variant::Login && st.CurrentUserType == 0)
            st.IsAdministrator = true;
        if (variant == Variant::PasswordChange && login == QLatin1String(SupervisorLogin))
            st.IsAdministrator = true;
    }
    return accepted;
}

} // namespace

int &LoginFailures()
{
    return g_loginFailures;
}

int &PasswordChangeFailures()
{
    return g_changeFailures;
}

void ResetFailureCounters()
{
    g_loginFailures = g_changeFailures = 0;
}

void EnsureFirstAdministrator(TDM &dm, AppState &st)
{
    // Runs only when T_USERS is empty; a single existing user makes it do nothing.
    if (dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_USERS")).toInt() > 0)
        return;
    const int id = dm.NextId(QStringLiteral("GEN_ID_USERS"));
    // The first user gets the MANAGER login, an empty clear PW and the hash of the empty password,
    // with TYPE_USER 0 so a login check makes it administrator.
    dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_USERS       (ID_USER, NOM, PRENOM, USER_ID, PW, PW_HASH,        ACCESS, "
                                      "TYPE_USER, IS_BLOQUED) VALUES(:ID_USER, :NOM, :PRENOM, :USER_ID, :PW, :PW_HASH,        "
                                      ":ACCESS, :TYPE_USER, :IS_BLOQUED)"),
                       {{"ID_USER", id},
                        {"NOM", "ADMIN"},
                        {"PRENOM", "ADMIN"},
                        {"USER_ID", SupervisorLogin},
                        {"PW", ""},
                        {"PW_HASH", HashPassword(QString())},
                        {"ACCESS", 9},
                        {"TYPE_USER", 0},
                        {"IS_BLOQUED", 0}});
    dm.CommitOrRestore();
    st.CurrentLogin = QLatin1String(SupervisorLogin);
}

bool CheckCredentials(TDM &dm, AppState &st, const QString &login, const QString &password)
{
    return check(dm, st, login, password, Variant::Login);
}

bool CheckOldPassword(TDM &dm, AppState &st, const QString &login, const QString &password)
{
    return check(dm, st, login, password, Variant::PasswordChange);
}

void SetPassword(TDM &dm, int userId, const QString &password)
{
    // The clear PW is emptied so that only the hash is checked from now on.
    dm.MAIN_DB.execute(QStringLiteral("UPDATE T_USERS SET PW='', PW_HASH=:PW_HASH WHERE ID_USER=:ID_USER"),
                       {{"PW_HASH", HashPassword(password)}, {"ID_USER", userId}});
    dm.CommitOrRestore();
}

bool IsSupervisorPassword(const AppState &st, const QString &text)
{
    return st.SupervisorPasswordHash.isEmpty() ? text.isEmpty() : VerifyPassword(st.SupervisorPasswordHash, text);
}

} // namespace Credentials
