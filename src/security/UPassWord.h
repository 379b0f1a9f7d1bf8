/*
 * Declares the login dialog: public edits and buttons, status-bar labels reached by index through
 * statusPanel, and a reject override that also clears the current user id.
 */
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TDM;
struct AppState;

// The login window.
class TfrmPassWord : public QDialog
{
    Q_OBJECT
public:
    TfrmPassWord(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QLineEdit *edUserId = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *statusPanel(int i) const { return m_panels.at(i); }

    // "Annuler" and Esc.
    void reject() override;

private:
    void onOk();

    TDM &m_dm;
    AppState &m_state;
    QList<QLabel *> m_panels;
};
