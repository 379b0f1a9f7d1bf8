/*
 * Declares the password-change dialog. Its edits and buttons are public, and it holds references
 * to the data module and application state, which must outlive it.
 */
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TDM;
struct AppState;

// The logged-in user replaces his password.
class TfrmChangePassWord : public QDialog
{
    Q_OBJECT
public:
    TfrmChangePassWord(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QLineEdit *edOldPW = nullptr;
    QLineEdit *edNewPW = nullptr;
    QLineEdit *edNewPW1 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void onOk();

    TDM &m_dm;
    AppState &m_state;
};
