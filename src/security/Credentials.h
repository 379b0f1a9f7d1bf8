#pragma once

#include <QString>

class TDM;
struct AppState;

// The login rules, without windows.
namespace Credentials {

// Refusals over the whole run of the program (never reset while it runs).
int &LoginFailures();
int &PasswordChangeFailures();
void ResetFailureCounters(); // for tests

// Creates the first administrator "MANAGER" (empty password) in an empty T_USERS.
void EnsureFirstAdministrator(TDM &dm, AppState &state);

// The login check: the supervisor combination, or a row whose login equals
// the typed one exactly and whose password hash matches. Sets the current user.
bool CheckCredentials(TDM &dm, AppState &state, const QString &login, const QString &password);

// The password change window's check of the old password (its own supervisor
// password; administrator only for "MANAGER"; blocking not read).
bool CheckOldPassword(TDM &dm, AppState &state, const QString &login, const QString &password);

// Stores the new password of a user as a salted hash.
void SetPassword(TDM &dm, int userId, const QString &password);

// Whether the text is the configured supervisor password (an unconfigured one
// is matched by the empty text).
bool IsSupervisorPassword(const AppState &state, const QString &text);

inline constexpr char SupervisorLogin[] = "MANAGER";

} // namespace Credentials
