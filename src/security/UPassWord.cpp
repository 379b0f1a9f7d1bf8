/*
 * The login window. Building it clears IsBlocked, calls Credentials::EnsureFirstAdministrator and
 * prefills the login. OK stores the typed login in AppState and checks the pair through
 * Credentials. An accepted user is let in unless blocked, and supervisors and administrators pass
 * even when blocked. An error while reading the users shows the message and closes the window. The
 * third wrong pair closes it too. The status bar shows today's date, the fiscal year, the
 * application title and the database path.
 */
#include "UPassWord.h"

#include "AppState.h"
#include "Clock.h"
#include "Credentials.h"
#include "Formats.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmPassWord::TfrmPassWord(TDM &dm, AppState &state, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_state(state)
{
    setObjectName(QStringLiteral("frmPassWord"));
    setWindowTitle(state.NetworkEdition ? QStringLiteral("Mot de passe - NT") : QStringLiteral("Mot de passe - MN"));

    edUserId = new QLineEdit(this);
    edUserId->setObjectName(QStringLiteral("edUserId"));
    edUserId->setMaxLength(20); // the length of a login
    ForceUpperCase(edUserId);
    edPassword = UpperCaseField(this, "edPassword", 10, true);

    btnOk = new QPushButton(QStringLiteral("OK    "), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmPassWord::onOk);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPassWord::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Utilisateur"), edUserId);
    form->addRow(QStringLiteral("Mot de passe"), edPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The panels go into m_panels in order: date (0), fiscal year (1) and title (2). The path
    // follows as index 3, which is what statusPanel(i) indexes.
    for (const QString &text : {Formats::formatDate(Clock::today()), QString::number(state.FiscalYear), state.AppTitle}) {
        auto *panel = new QLabel(text, status);
        status->addWidget(panel);
        m_panels << panel;
    }
    // The database path takes the rest of the bar, shortened in the middle when it must be.
    m_panels << ElidedLabel(state.DatabasePath, status);
    status->addWidget(m_panels.last(), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(status);
    setFixedWidth(420);

    // Opening
    m_state.IsBlocked = false;
    Credentials::EnsureFirstAdministrator(m_dm, m_state);
    // A stored login that is empty or only blanks falls back to MANAGER. Any other stored login is
    // shown as is, untrimmed.
    edUserId->setText(m_state.CurrentLogin.trimmed().isEmpty() ? QStringLiteral("MANAGER") : m_state.CurrentLogin);
    // Focus goes to the password, since the login is usually already filled in.
    edPassword->setFocus();
}

void TfrmPassWord::onOk()
{
    // The login is kept before the check, so even a failed attempt is what the next opening of
    // this window shows.
    m_state.CurrentLogin = edUserId->text();
    bool accepted = false;
    try {
        accepted = Credentials::CheckCredentials(m_dm, m_state, edUserId->text(), edPassword->text());
    } catch (const AppError &e) {
        // The users cannot be read: nobody logs in.
        ShowErrorBox(e.message());
        // This calls the override, so CurrentUserId is also set to -1.
        reject();
        return;
    }
    if (accepted) {
        // Only a simple user can be stopped by IsBlocked. He stays in the dialog after the message
        // and may log in as someone else.
        if (m_state.IsSupervisor || m_state.IsAdministrator || !m_state.IsBlocked) {
            accept();
            return;
        }
        ShowInfoBox(m_state.CurrentUserName + QStringLiteral(" ") + m_state.CurrentUserFirstName
                    + QStringLiteral(" : Utilisateur bloqué ") + QStringLiteral("par l'administrateur !"));
        return;
    }
    ShowInfoBox(QStringLiteral("Combinaison Utilisateur et Mot de Passe incorrecte !"));
    // The third wrong pair closes through the base QDialog::reject, so the override's reset of
    // CurrentUserId does not run on this path.
    if (++Credentials::LoginFailures() >= 3)
        QDialog::reject();
}

void TfrmPassWord::reject()
{
    // -1 tells the caller that nobody is logged in.
    m_state.CurrentUserId = -1;
    QDialog::reject();
}
