/*
 * A two-tab dialog for the supervisor password. The first tab checks the typed text through
 * matches, both after each pause in typing (compareNow, which shows the change tab on a match) and
 * on OK (accept, or a count of failures). The second tab writes a new hash, or an empty value, to
 * the main settings file; AppState is not touched, so the running program keeps the old password.
 */
#include "UAwalProto.h"

#include "AppState.h"
#include "Credentials.h"
#include "IniFile.h"
#include "Passwords.h"
#include "UHelpers.h"
#include "UiServices.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>


TfrmAwalProto::TfrmAwalProto(AppState &state, QWidget *parent)
    : QDialog(parent), m_state(state)
{
    setObjectName(QStringLiteral("frmAwalProto"));
    setWindowTitle(QStringLiteral("Mot de passe"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("tsPassword"));
    edPassword = UpperCaseField(first, "edPassword", 10, true);
    btnOk = new QPushButton(QStringLiteral("OK"), first);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    auto *f1 = new QFormLayout(first);
    f1->addRow(QStringLiteral("Mot de passe"), edPassword);
    f1->addRow(QString(), btnOk);

    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("tsChange"));
    edNewPW = UpperCaseField(second, "edNewPW", 10, false);
    edNewPW1 = UpperCaseField(second, "edNewPW1", 10, false);
    btnChange = new QPushButton(QStringLiteral("Changer"), second);
    btnChange->setObjectName(QStringLiteral("btnChange"));
    auto *f2 = new QFormLayout(second);
    f2->addRow(QStringLiteral("Nouveau mot de passe"), edNewPW);
    f2->addRow(QStringLiteral("Confirmer"), edNewPW1);
    f2->addRow(QString(), btnChange);

    PageControl1->addTab(first, QStringLiteral("Mot de passe"));
    PageControl1->addTab(second, QStringLiteral("Changement du mot de passe"));
    PageControl1->setCurrentIndex(0);
    // The change tab starts visible only when no supervisor password is configured, since the
    // empty text then already matches.
    PageControl1->setTabVisible(1, m_state.SupervisorPasswordHash.isEmpty());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    setFixedSize(420, 170);

    // Checking a salted hash takes a noticeable moment: compare once typing pauses.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(TypingPauseMs);
    connect(m_typing, &QTimer::timeout, this, &TfrmAwalProto::compareNow);
    // Each change restarts the single-shot timer, so compareNow runs once, TypingPauseMs after the
    // last keystroke.
    connect(edPassword, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    for (QLineEdit *e : {edNewPW, edNewPW1})
        connect(e, &QLineEdit::textEdited, e, [e](const QString &text) {
            // Leading and trailing spaces are stripped as the new password is typed.
            if (text.trimmed() != text)
                e->setText(text.trimmed());
        });
    connect(btnOk, &QPushButton::clicked, this, &TfrmAwalProto::onOk);
    connect(btnChange, &QPushButton::clicked, this, &TfrmAwalProto::onChange);
    // The password is typed at once.
    setFocusProxy(PageControl1);
    first->setFocusProxy(edPassword);
    edPassword->setFocus();
}

bool TfrmAwalProto::changeTabVisible() const
{
    return PageControl1->isTabVisible(1);
}

void TfrmAwalProto::setCheckOnly(bool checkOnly)
{
    m_checkOnly = checkOnly;
    PageControl1->setTabVisible(1, !checkOnly && m_state.SupervisorPasswordHash.isEmpty());
}

bool TfrmAwalProto::matches(const QString &text) const
{
    // In check-only mode with no configured password, the supervisor's login hash is asked for
    // instead of accepting the empty text.
    if (m_checkOnly && m_state.SupervisorPasswordHash.isEmpty())
        return VerifyPassword(m_state.SupervisorLoginHash, text);
    return Credentials::IsSupervisorPassword(m_state, text);
}

void TfrmAwalProto::compareNow()
{
    m_typing->stop();
    // Each comparison can hide the tab again: a wrong text or check-only mode keeps it closed.
    PageControl1->setTabVisible(1, !m_checkOnly && matches(edPassword->text()));
}

void TfrmAwalProto::onOk()
{
    if (matches(edPassword->text())) {
        accept();
        return;
    }
    ++m_failures;
    ShowInfoBox(QStringLiteral("Mot de passe Incorrect !"));
    // The fourth wrong password closes the dialog as rejected; the first three only warn.
    if (m_failures > 3) {
        reject();
        return;
    }
    edPassword->setFocus();
}

void TfrmAwalProto::onChange()
{
    if (edNewPW->text() != edNewPW1->text()) {
        ShowInfoBox(QStringLiteral("Les mots de passe sont différents !"));
        edNewPW->setFocus();
        return;
    }
    // An empty new password removes the password and needs its own confirmation; answering No
    // returns to the field.
    if (edNewPW->text().isEmpty()
        && ShowMessageDialog(QStringLiteral("Etes-vous sûr de vouloir supprimer le mot de passe ?"), Msg::Confirmation, Msg::YesNo)
               == Msg::mrNo) {
        edNewPW->setFocus();
        return;
    }
    if (ShowMessageDialog(QStringLiteral("Confirmer le changement du mot de passe ?"), Msg::Confirmation, Msg::YesNo) != Msg::mrYes)
        return;
    // An empty entry is stored as empty, which IsSupervisorPassword then treats as unconfigured.
    const QString stored = edNewPW->text().isEmpty() ? QString() : HashPassword(edNewPW->text());
    // The settings file is written with owner-only access.
    IniFile(m_state.MainSettingsFile, IniFile::Access::OwnerOnly).writeString(QLatin1String(Config::Section), QLatin1String(Config::SupervisorPasswordKey), stored);
    ShowInfoBox(QStringLiteral("Le mot de passe sera effectif au prochain démarrage !"));
    PageControl1->setCurrentIndex(0);
    accept();
}
