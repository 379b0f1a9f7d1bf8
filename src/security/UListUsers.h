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

// The logged-in user and the last administrator are kept (a message says why).
bool UserDeletionAllowed(TDM &dm, const AppState &state, int userId);
// Deletes a user and his access rights (not committed).
void RemoveUser(TDM &dm, int userId);
