#pragma once

#include "UBaseForms.h"

#include <optional>

// List of the users.
class TfrmListUsers : public TListWindow
{
    Q_OBJECT
public:
    TfrmListUsers(TDM &dm, AppState &state, QWidget *parent = nullptr);
    void DeleteRow() override;

protected:
    void openRecord(int id) override;
};

// The logged-in user and the last administrator are kept, and a simple user
// deletes no administrator (a message says why).
bool UserDeletionAllowed(TDM &dm, const AppState &state, int userId);
// What a user who is neither an administrator nor the supervisor may not do,
// whatever his rights on the users' windows: change, block or delete an
// administrator's account, make anyone an administrator, set the password of
// another existing user. targetId: the account (-1: a new one); newType: the
// type it is given, if any. Returns the refusal, or nothing when allowed.
QString UserManagementRefusal(TDM &dm, const AppState &state, int targetId, std::optional<int> newType, bool setsPassword);
// Deletes a user and his access rights (not committed).
void RemoveUser(TDM &dm, int userId);
