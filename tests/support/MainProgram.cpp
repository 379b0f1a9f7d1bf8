/*
 * Builds the main window and the data module on the shared AppState the way the entry point does.
 * The year database is opened only when start-up reports Ready, and the login window's answers are
 * put into the script before the window is shown. The destructor scripts the closing backup
 * question and then closes the window.
 */
#include "MainProgram.h"

#include "UPassWord.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

MainProgram::MainProgram(const QString &home, ScriptedUi &ui, std::optional<QString> password, const QString &login) : m_ui(ui)
{
    state.AppTitle = QStringLiteral("Tavrel  - 1.0.0.1");
    main = std::make_unique<TfrmMain>(state, home, QStringLiteral("gestion-detenus"));
    ui.menuNames = [this]() { return main->menuObjectNames(); };
    dm = std::make_unique<TDM>(state, false);
    // Any other start-up outcome leaves the year closed, but the data module is still handed to
    // the window just below.
    if (main->startup().status == StartupOutcome::Ready)
        dm->OpenYearDatabase();
    main->setDataModule(dm.get());
    if (password)
        ui.expectModal(QStringLiteral("frmPassWord"), [this, login, pw = *password](QDialog *d) {
            auto *w = static_cast<TfrmPassWord *>(d);
            QVERIFY(main->shortcutsSuspended());
            if (!login.isEmpty())
                w->edUserId->setText(login);
            w->edPassword->setText(pw);
            w->btnOk->click();
        });
    main->show();
}

MainProgram::~MainProgram()
{
    if (!main)
        return;
    // The question is expected only while the window is visible and would ask it; set backupAnswer
    // before destruction to choose the reply.
    if (main->isVisible() && main->asksBackupOnClose())
        m_ui.expectMessage(Msg::Confirmation, QStringLiteral("Voulez-vous faire une sauvegarde ?"), backupAnswer);
    main->close();
}

QStringList MainProgram::visibleMenuItems() const
{
    QStringList out;
    for (const QString &name : main->menuObjectNames())
        if (main->menuItem(name)->isVisible())
            out << name;
    return out;
}
