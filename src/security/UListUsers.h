#pragma once

#include "UBaseForms.h"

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

// Removes a user and his access rights; refuses (with a message, returning
// false) the logged-in user and the last administrator.
bool DeleteUser(TDM &dm, const AppState &state, int userId);
bool UserDeletionAllowed(TDM &dm, const AppState &state, int userId);
