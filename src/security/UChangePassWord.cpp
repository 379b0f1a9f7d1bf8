/*
 * A dialog in which the logged-in user gives his old password and then the new one twice. OK trims
 * the three fields and checks that the two new entries match. It then checks the old password
 * through Credentials and stores the new one for CurrentUserId. Each wrong old password raises a
 * failure counter held by Credentials, and the third failure closes the dialog as rejected. When
 * the new password equals the old one, or the session is the supervisor's, nothing is stored but
 * the dialog is still accepted.
 */
#include "UChangePassWord.h"

#include "AppState.h"
#include "Credentials.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


TfrmChangePassWord::TfrmChangePassWord(TDM &dm, AppState &state, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_state(state)
{
    setObjectName(QStringLiteral("frmChangePassWord"));
    setWindowTitle(QStringLiteral("Changement du Mot de passe"));
    // The old password is not masked, but both new entries are, so the second entry is the only
    // check on what was typed.
    edOldPW = UpperCaseField(this, "edOldPW", 10, false);
    edNewPW = UpperCaseField(this, "edNewPW", 10, true);
    edNewPW1 = UpperCaseField(this, "edNewPW1", 10, true);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmChangePassWord::onOk);
    // Annuler closes the dialog without touching the failure counter.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Ancien mot de passe"), edOldPW);
    form->addRow(QStringLiteral("Nouveau mot de passe"), edNewPW);
    form->addRow(QStringLiteral("Retapez le nouveau mot"), edNewPW1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedWidth(380);
}

void TfrmChangePassWord::onOk()
{
    // The trimmed text is written back into each field, so the comparison, the check and the
    // stored value all use the same text the user now sees.
    for (QLineEdit *e : {edOldPW, edNewPW, edNewPW1})
        e->setText(e->text().trimmed());
    // The match is tested before the old password is checked, so a slip between the two new
    // entries never counts as a failure.
    if (edNewPW->text() != edNewPW1->text()) {
        ShowInfoBox(QStringLiteral("Vous n'avez pas saisi le même mot de passe !"));
        edNewPW->setFocus();
        return;
    }
    if (!Credentials::CheckOldPassword(m_dm, m_state, m_state.CurrentLogin, edOldPW->text())) {
        ShowInfoBox(QStringLiteral("Mot de Passe incorrect !"));
        // The counter is raised in place through the returned reference. With two earlier failures
        // this one brings it to 3 and rejects; below 3 the dialog stays open for another try.
        if (++Credentials::PasswordChangeFailures() >= 3)
            reject();
        return;
    }
    // The supervisor's combination has no row of its own: nobody's password is changed for it.
    if (edOldPW->text() != edNewPW->text() && !m_state.IsSupervisor) {
        Credentials::SetPassword(m_dm, m_state.CurrentUserId, edNewPW->text());
        auto info = ui().openInfos(QStringLiteral("Le mot de passe a été modifié."), false);
        ui().pause(1000);
    }
    // Every path that passes the old-password check ends accepted, whether or not a new password
    // was stored.
    accept();
}
