// The main window: rights on the menus, sections, shortcuts, commands, and the access-rights window.
#include "Application.h"
#include "ClearingComboBox.h"
#include "Clock.h"
#include "Errors.h"
#include "IniFile.h"
#include "MainProgram.h"
#include "Passwords.h"
#include "Pause.h"
#include "UAwalProto.h"
#include "UCalendar.h"
#include "UChangeYear.h"
#include "UGetPeriode.h"
#include "UListWilaya.h"
#include "UPassWord.h"
#include "UPreview.h"
#include "USecure.h"
#include "UWilaya.h"
#include "YearFixture.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// Qt Test fixture for the main window. init() rebuilds the same temporary home before every slot.
// Each slot then builds a MainProgram from that folder, a ScriptedUi, a password and a login.
// Expected modal dialogs and messages are queued on the ScriptedUi before the call that raises
// them.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // m_home lives as long as the test object, so every slot shares one folder. The trailing slash
    // lets callers append relative names such as "Data/...".
    QString folder() const { return m_home.path() + QLatin1Char('/'); }

    // A year with two users: ALI (simple, "P1") and CHEF (administrator, "P2").
    void prepareHome()
    {
        // mkpath also succeeds when the folder already exists, so this is harmless from the second
        // test on.
        QDir().mkpath(folder() + QStringLiteral("Data"));
        // The file name carries the calendar year; in 2025 it is Data/ORN_DB_2025.FDB.
        const QString db = folder() + QStringLiteral("Data/ORN_DB_%1.FDB").arg(QDate::currentDate().year());
        // Every test starts on this year alone (a change of year leaves its year behind).
        for (const QString &year : QDir(folder() + QStringLiteral("Data")).entryList({QStringLiteral("ORN_DB_*")}, QDir::Files))
            QFile::remove(folder() + QStringLiteral("Data/") + year);
        // A settings file written by an earlier test keeps its EXER. Rewriting EXER to the current
        // year makes the program open the year whose file is copied below.
        if (QFile::exists(folder() + QStringLiteral("gestion-detenus.INI")))
            IniFile(folder() + QStringLiteral("gestion-detenus.INI"), IniFile::Access::OwnerOnly)
                .writeInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), QDate::currentDate().year());
        // QFile::copy fails when the target exists. The loop above therefore removes every
        // ORN_DB_* file before the template is copied in.
        QVERIFY(QFile::copy(YearFixture::templatePath(), db));
        // Drops a settings file left inside Data by an earlier test, so each run starts without
        // one.
        QFile::remove(folder() + QStringLiteral("Data/gestion-detenus.INI"));
        // A separate attachment, opened and used before any MainProgram exists, prepares the users
        // directly in the copied file.
        fb::Connection c;
        fb::ConnectParams p;
        p.path = db;
        c.open(p);
        // The two inserts below write a hashed password into this column, so it must exist first.
        c.execute(QStringLiteral("ALTER TABLE T_USERS ADD PW_HASH VARCHAR(128) CHARACTER SET ASCII"));
        c.commit();
        // PW stays empty and only PW_HASH holds the password. ACCESS 1 and IS_BLOQUED 0 are the
        // same for both rows; TYPE_USER 1 is ALI and 0 is CHEF.
        const QString insert = QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, PW_HASH, ACCESS, IS_BLOQUED, NOM, PRENOM, TYPE_USER) "
                                              "VALUES (:ID, :U, '', :H, 1, 0, :N, 'X', :T)");
        // ALI gets ID_USER 2 and CHEF gets 3. These are the ids the tests pass to rights() and
        // compare with CurrentUserId.
        c.execute(insert, {{"ID", 2}, {"U", "ALI"}, {"H", HashPassword(QStringLiteral("P1"))}, {"N", "BENALI"}, {"T", 1}});
        c.execute(insert, {{"ID", 3}, {"U", "CHEF"}, {"H", HashPassword(QStringLiteral("P2"))}, {"N", "ADMIN"}, {"T", 0}});
        // Committing makes the users visible to the program's own attachment when it logs in.
        c.commit();
    }

    // Builds a map from OBJECT_NAME to TYPE_ACCES for one user, read through the program's own
    // connection. The checks below show 2 gives read and write, 1 read only, and 0 hides the item.
    // If a name appears twice, QMap::insert keeps the last row fetched.
    static QMap<QString, int> rights(TDM &dm, int user)
    {
        QMap<QString, int> out;
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT OBJECT_NAME, TYPE_ACCES FROM T_SECUR WHERE ID_USER=:U"));
        q.bind(QStringLiteral("U"), user);
        for (const auto &row : q.fetchAll().rows)
            out.insert(row[0].toString(), row[1].toInt());
        return out;
    }

    // Scans the grid top to bottom for the row whose name column matches, such as "MNLISTDET".
    // Rows without an item in that column are skipped. Returns -1 when nothing matches, which
    // callers pass straight on as a row index.
    static int rowOf(QTableWidget *grid, const QString &objectName)
    {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, TfrmSecure::ColName) && grid->item(r, TfrmSecure::ColName)->text() == objectName)
                return r;
        return -1;
    }

    // Key clicks only reach the window's shortcuts once it is the active window. QTRY_COMPARE
    // polls up to its default timeout for the window system to agree. A failure there ends only
    // this helper, and the calling test carries on.
    static void activate(QWidget *w)
    {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QTRY_COMPARE(QApplication::activeWindow(), w);
    }

private Q_SLOTS:
    // Runs once before all slots. With pauses disabled, accessRightsWindow still reads the total
    // pause time asked for from ui.pausedMs.
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    // Runs before every slot, so each test starts on a fresh year file holding the same two users.
    void init() { prepareHome(); }

    // The first login of a user who has no rights rows creates them. A simple user gets 2
    // everywhere except the security, supervisor-password and users items, which get 0. An
    // administrator gets 2 on every row.
    void newUsersGetTheirDefaultRights()
    {
        ScriptedUi ui;
        {
            // The inner scope destroys this program before CHEF's program opens the same folder.
            MainProgram p(folder(), ui, QStringLiteral("P1"), QStringLiteral("ALI"));
            QVERIFY(!p.main->terminated());
            const auto r = rights(*p.dm, 2);
            // Every menu item but separators and the three items kept out of the rights.
            int items = 0;
            // Each comparison adds 0 or 1. Separators (caption "-") and items with a positive tag
            // are left out, so one rights row is expected for every other menu item.
            for (const MenuObject &o : MenuObjects(p.main->menuBar()))
                items += o.caption != QLatin1String("-") && o.tag <= 0;
            QCOMPARE(r.size(), items);
            for (auto it = r.begin(); it != r.end(); ++it)
                QCOMPARE(it.value(), (it.key() == QLatin1String("MNSECURE") || it.key() == QLatin1String("MNSUPERPW")
                                      || it.key() == QLatin1String("MNUSERS")) ? 0 : 2);
            // The close item has no rights row at all.
            QVERIFY(!r.contains(QStringLiteral("MNCLOSE")));
            // Visibility follows the rows just created. The SQL console item stays hidden for the
            // simple user even though it is not one of the three names given 0 above.
            QVERIFY(!p.main->menuItem(QStringLiteral("mnSecure"))->isVisible());
            QVERIFY(p.main->menuItem(QStringLiteral("mnListDet"))->isVisible());
            QVERIFY(!p.main->menuItem(QStringLiteral("mnSQL"))->isVisible());
            QVERIFY(!p.main->menuItem(QStringLiteral("mnSuperPW"))->isVisible());
            // The tree layout is stored with each row. The top-level "Detenu" has TV_LEVEL 1 and a
            // null NUM_ORD, while its child has level 2 and a positive order. The stored
            // descriptions are unaccented.
            const fb::ResultSet rs = fb::Query(p.dm->MAIN_DB, QStringLiteral("SELECT OBJECT_DESC, TV_LEVEL, NB_CHILD, OBJECT_TYPE, NUM_ORD FROM T_SECUR "
                                                                             "WHERE ID_USER=2 AND OBJECT_NAME IN ('MNDETENU', 'MNSIT_DET')")).fetchAll();
            QCOMPARE(rs.rows.size(), size_t(2));
            QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("Detenu"));
            QCOMPARE(rs.rows[0][1].toInt(), 1);
            QVERIFY(rs.rows[0][4].isNull());
            QCOMPARE(rs.rows[1][0].toString(), QStringLiteral("Situation detenu"));
            QCOMPARE(rs.rows[1][1].toInt(), 2);
            QVERIFY(rs.rows[1][4].toInt() > 0);
        }
        {
            // CHEF's rows are created on his own login. Being an administrator, every one of them
            // is 2, including security, which therefore shows.
            MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
            for (int right : rights(*p.dm, 3))
                QCOMPARE(right, 2);
            QVERIFY(p.main->menuItem(QStringLiteral("mnSecure"))->isVisible());
        }
        VERIFY_UI(ui);
    }

    // The balance-check item sits directly after the balance update in the same drop-down and is
    // governed by its own rights row.
    void theBalanceCheckItemFollowsTheRights()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P1"), QStringLiteral("ALI"));
        // Right after the update of the balances, with its rights row from the sweep.
        const QList<QAction *> items = p.main->menuItem(QStringLiteral("mnMAJ_Solde"))->associatedObjects().isEmpty()
                                           ? QList<QAction *>()
                                           : qobject_cast<QMenu *>(p.main->menuItem(QStringLiteral("mnMAJ_Solde"))->associatedObjects().first())->actions();
        // The first associated object of the update item is taken as its menu. If it has none, the
        // list is empty, indexOf gives -1, and the next check fails instead of indexing out of
        // range.
        const qsizetype at = items.indexOf(p.main->menuItem(QStringLiteral("mnMAJ_Solde")));
        QVERIFY(at >= 0 && at + 1 < items.size());
        QCOMPARE(items[at + 1]->objectName(), QStringLiteral("mnCtrlSoldes"));
        QCOMPARE(items[at + 1]->text(), QStringLiteral("Contrôle des soldes"));
        // A value of 2 means the sweep at login created this row with full rights.
        QCOMPARE(rights(*p.dm, 2).value(QStringLiteral("MNCTRLSOLDES")), 2);
        QVERIFY(p.main->menuItem(QStringLiteral("mnCtrlSoldes"))->isVisible());
        // Writing the row is not enough on its own. The window changes only after ApplyMenuRights
        // reads the rights again, following the commit.
        p.dm->MAIN_DB.execute(QStringLiteral("UPDATE T_SECUR SET TYPE_ACCES=0 WHERE ID_USER=2 AND OBJECT_NAME='MNCTRLSOLDES'"));
        p.dm->CommitOrRestore();
        p.main->ApplyMenuRights();
        QVERIFY(!p.main->menuItem(QStringLiteral("mnCtrlSoldes"))->isVisible());
        VERIFY_UI(ui);
    }

    // Taking away the right to a menu item hides that item only. Its tool button still runs the
    // same named command.
    void aHiddenItemsToolButtonStillRuns()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P1"), QStringLiteral("ALI"));
        p.dm->MAIN_DB.execute(QStringLiteral("UPDATE T_SECUR SET TYPE_ACCES=0 WHERE ID_USER=2 AND OBJECT_NAME='MNDEP_TELEX'"));
        p.dm->CommitOrRestore();
        p.main->ApplyMenuRights();
        // Only the targeted item hides. Its neighbour mnDep_Medic keeps its right of 2 and stays
        // visible.
        QVERIFY(!p.main->menuItem(QStringLiteral("mnDep_Telex"))->isVisible());
        QVERIFY(p.main->menuItem(QStringLiteral("mnDep_Medic"))->isVisible());
        int runs = 0;
        // setCommand swaps the handler behind the command name. The button reaches the same
        // handler, so the counter shows the button really ran it.
        p.main->setCommand(QStringLiteral("mnDep_Telex"), [&runs]() { ++runs; });
        auto *button = p.main->findChild<QToolButton *>(QStringLiteral("btnDep_Telex"));
        QCOMPARE(button->toolTip(), QStringLiteral("Dépenses Téléx/Télégrammes"));
        button->click();
        QCOMPARE(runs, 1);
        VERIFY_UI(ui);
    }

    // Esc is handled in two steps. The first press hides an open section without asking. The next
    // press asks whether to quit.
    void escapeHidesASectionBeforeAsking()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
        // No section is shown right after login.
        QVERIFY(!p.main->AnySectionVisible());
        p.main->findChild<QPushButton *>(QStringLiteral("btnComptes"))->click();
        QFrame *comptes = p.main->section(QStringLiteral("pnlCompte"));
        QVERIFY(comptes->isVisible());
        // The section opens at a fixed place in the window.
        QCOMPARE(comptes->pos(), QPoint(380, 64));
        p.main->findChild<QPushButton *>(QStringLiteral("btnDetenus"))->click();
        // Only one section is shown at a time: opening Détenus hides Comptes.
        QVERIFY(!comptes->isVisible());
        QVERIFY(p.main->section(QStringLiteral("pnlDetenu"))->isVisible());
        // Activation is needed so the Escape key reaches the window's own handling.
        activate(p.main.get());
        QTest::keyClick(p.main.get(), Qt::Key_Escape);
        QVERIFY(!p.main->AnySectionVisible());
        // The answer No is scripted before the key press because the confirmation is modal and
        // shown from inside the keyClick.
        ui.expectMessage(Msg::Confirmation, QStringLiteral("Quitter l'application ?"), Msg::mrNo);
        QTest::keyClick(p.main.get(), Qt::Key_Escape);
        QVERIFY(p.main->isVisible());
        VERIFY_UI(ui);

        // Esc in an open drop-down of the menu bar closes the drop-down only.
        for (int attempt = 0; attempt < 6; ++attempt) {
            // Repeated opens of the Fichier drop-down check that its Esc never reaches the window.
            // No quit confirmation is scripted here, so one appearing would be unexpected.
            QMenu *fichier = p.main->menuItem(QStringLiteral("mnFichier"))->menu();
            QVERIFY(fichier);
            // The drop-down opens at window point (10, 25), converted to screen coordinates.
            fichier->popup(p.main->mapToGlobal(QPoint(10, 25)));
            QTRY_VERIFY(fichier->isVisible());
            QTest::keyClick(fichier, Qt::Key_Escape);
            QTRY_VERIFY(!fichier->isVisible());
            QVERIFY(p.main->isVisible());
        }
        VERIFY_UI(ui);
    }

    // Ctrl+Shift+S opens the SQL console only after a supervisor password check, unless the
    // current user is the supervisor.
    void sqlShortcutAsksOthersForTheSupervisorPassword()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P1"), QStringLiteral("ALI"));
        int opened = 0;
        // Replacing openSqlConsole with a counter shows whether a password check let the console
        // through without opening a real one.
        p.main->openSqlConsole = [&opened]() { ++opened; };
        activate(p.main.get());
        // A wrong password, then Esc: nothing opens.
        ui.expectModal(QStringLiteral("frmAwalProto"), [&ui](QDialog *d) {
            // Everything in this lambda runs while the password dialog is modal. The dialog opens
            // without its tab for changing the password.
            auto *w = static_cast<TfrmAwalProto *>(d);
            QVERIFY(!w->changeTabVisible());
            // The wrong-password message appears from inside the click, so it is queued before the
            // click.
            ui.expectMessage(Msg::Information, QStringLiteral("Mot de passe Incorrect !"));
            w->edPassword->setText(QStringLiteral("FAUX"));
            w->btnOk->click();
            // After the failed try, the dialog is rejected, as Esc would do, and the counter stays
            // at 0.
            w->reject();
        });
        QTest::keyClick(p.main.get(), Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(opened, 0);
        // With no supervisor password configured, the supervisor's login password is asked.
        ui.expectModal(QStringLiteral("frmAwalProto"), [](QDialog *d) {
            // Here the click accepts the password, so the console opens once.
            auto *w = static_cast<TfrmAwalProto *>(d);
            w->edPassword->setText(QStringLiteral("/KAVIM/"));
            w->btnOk->click();
        });
        // Activation is restored because the modal dialog took it.
        activate(p.main.get());
        QTest::keyClick(p.main.get(), Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(opened, 1);
        // The supervisor passes at once.
        p.state.IsSupervisor = true;
        // No dialog is scripted for this press, so the supervisor must pass without one.
        activate(p.main.get());
        QTest::keyClick(p.main.get(), Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(opened, 2);
        VERIFY_UI(ui);
    }

    void forcedLogOffClosesTheWindowsOfTheUser()
    {
        ScriptedUi ui;
        {
            // ALI may only read the wilayas.
            MainProgram first(folder(), ui, QStringLiteral("P1"), QStringLiteral("ALI"));
            // In this first scope ALI's wilaya right drops to 1, read only. The scope closes
            // before the administrator's program opens the same file.
            first.dm->MAIN_DB.execute(QStringLiteral("UPDATE T_SECUR SET TYPE_ACCES=1 WHERE ID_USER=2 AND OBJECT_NAME='MNWILAYA'"));
            first.dm->CommitOrRestore();
        }
        MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
        // QPointer turns null if the record dialog is deleted. The later check then holds whether
        // that dialog was deleted or only hidden.
        QPointer<QDialog> record;
        // The administrator is editing a wilaya when the log-off comes; ALI logs in next.
        ui.expectModal(QStringLiteral("frmListWilaya"), [&](QDialog *list) {
            // The list opens the record, and the record is put in edit mode with a changed name.
            // The log-off then arrives from inside both modal loops, and the login dialog it
            // raises is scripted before ForcedLogOff is called.
            ui.expectModal(QStringLiteral("frmWilaya"), [&](QDialog *d) {
                record = d;
                auto *w = static_cast<TfrmWilaya *>(d);
                w->Edit();
                w->edLib->setText(QStringLiteral("NON ENREGISTRE"));
                ui.expectModal(QStringLiteral("frmPassWord"), [](QDialog *login) {
                    auto *l = static_cast<TfrmPassWord *>(login);
                    l->edUserId->setText(QStringLiteral("ALI"));
                    l->edPassword->setText(QStringLiteral("P1"));
                    l->btnOk->click();
                });
                // Both modal loops must unwind, without saving the edit, before ALI's login takes
                // effect.
                p.main->ForcedLogOff();
            });
            // Opens the list's current row, which raises the record dialog scripted above.
            static_cast<TListWindow *>(list)->OpenRow();
        });
        p.main->menuItem(QStringLiteral("mnWilaya"))->trigger();
        // QTRY polls because the login completes only after the nested loops have returned.
        QTRY_COMPARE(p.state.CurrentLogin, QStringLiteral("ALI"));
        QVERIFY(record.isNull() || !record->isVisible());
        // After the log-off, no dialog other than the main window may still be visible.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(w == p.main.get() || !w->isVisible() || !qobject_cast<QDialog *>(w), qPrintable(w->objectName()));
        // The edited name was never written, and the connection holds no open write.
        QCOMPARE(p.dm->MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL WHERE LIBELLE='NON ENREGISTRE'")).toInt(), 0);
        QVERIFY(!p.dm->MAIN_DB.hasPendingWrites());
        // ALI's rights are those in force.
        QCOMPARE(p.state.CurrentUserId, 2);
        // Rights now come from ALI's rows: 1 grants read and withholds write on mnWilaya.
        QVERIFY(p.dm->HasReadAccess(QStringLiteral("mnWilaya"), p.state.CurrentUserId));
        QVERIFY(!p.dm->HasWriteAccess(QStringLiteral("mnWilaya"), p.state.CurrentUserId));
        QVERIFY(!p.main->menuItem(QStringLiteral("mnSecure"))->isVisible());
        VERIFY_UI(ui);
    }

    // A lost attachment is reported once by the command that meets it. The next command reopens
    // the year before it runs.
    void theNextCommandReopensALostYear()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
        int wilayas = 0;
        // The command reads T_WIL through the program's connection. That shows the connection
        // works again after reconnecting.
        p.main->setCommand(QStringLiteral("mnDep_Telex"), [&]() {
            wilayas = p.dm->MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt();
        });
        // The attachment is cut from another one (an administrator, a server restart).
        const int id = p.dm->MAIN_DB.selectValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt();
        {
            // In Firebird, deleting an attachment's row in MON$ATTACHMENTS from another attachment
            // disconnects it.
            fb::Connection admin;
            admin.open(p.dm->connectParams(p.state.DatabasePath));
            admin.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"), {{"ID", id}});
            admin.commit();
        }
        // The first command finds the loss: one French message, the year is marked closed.
        ui.expectMessage(Msg::Error, fb::kindMessage(fb::ErrorKind::Connection));
        // runCommand may pass the connection error on. If it does, it must be of kind Connection,
        // and it is caught here.
        try {
            p.main->runCommand(QStringLiteral("mnDep_Telex"));
        } catch (const fb::Error &e) {
            QCOMPARE(e.kind(), fb::ErrorKind::Connection);
        }
        // QTRY polls until the program has marked the year closed.
        QTRY_VERIFY(!p.state.DatabaseConnected);
        // Gives queued events 100 ms so that any further message would appear before the check.
        QTest::qWait(100);
        VERIFY_UI(ui);
        // The next one opens the year again and runs.
        p.main->runCommand(QStringLiteral("mnDep_Telex"));
        QVERIFY(p.state.DatabaseConnected);
        // The template year holds 48 wilaya rows. Seeing them shows the reopened connection
        // reached the right file.
        QCOMPARE(wilayas, 48);
        VERIFY_UI(ui);
    }

    // Each window is opened twice, first from its menu item and then from its tool button. Both
    // routes must show the same dialog and title.
    void detaineeWindowsOpenFromTheirMenuItemsAndToolButtons()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
        for (int i = 0; i < 2; ++i) {
            ui.expectModal(QStringLiteral("frmEntrant"), [](QDialog *d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("Fiche Entrée - Entrant"));
                d->close();
            });
            if (i == 0)
                p.main->menuItem(QStringLiteral("mnEntrant"))->trigger();
            else
                p.main->findChild<QToolButton *>(QStringLiteral("btnEntrant"))->click();
        }
        // The account windows, from their menu items and tool buttons.
        const QList<std::tuple<const char *, const char *, const char *, QString>> accounts{
            {"mnListRec", "btnListRec", "frmListRec", QStringLiteral("Listing des Recettes")},
            {"mnListDep", "btnListDep", "frmListDep", QStringLiteral("Listing des Dépenses")},
            {"mnDep_Medic", "btnDep_Medic", "frmDep", QStringLiteral("Dépense : Visite médicale")},
            {"mnRec_Mandat", "btnRec_Mandat", "frmRecette", QStringLiteral("Recette : Mandat")},
            {"mnSit_Det", "btnSit_Det", "frmSit_Det", QStringLiteral("Situation Détenu")},
            {"mnSortie_Tr", "btnSortie_Tr", "frmSortie", QStringLiteral("Fiche Sortie - Libération")},
            {"mnListSortie", "btnListSortie", "frmListSortie", QStringLiteral("Sortis de détenus")},
            {"mnRecap_Det", "btnRecap_Det", "frmRecap_Det", QStringLiteral("Détenus")},
            {"mnVrs_C", "btnVrs_C", "frmRetrait_Verse_C", QStringLiteral("Versement - Caisse")},
            {"mnRetrait_C", "btnRetrait_C", "frmRetrait_Verse_C", QStringLiteral("Retrait - Caisse")},
            {"mnVrs_T", "btnVrs_T", "frmRetrait_Verse_T", QStringLiteral("Versement - Tresor")},
            {"mnRetrait_T", "btnRetrait_T", "frmRetrait_Verse_T", QStringLiteral("Retrait - Tresor")},
            {"mnTransFonds", "btnTransFonds", "frmMvt_Fonds", QStringLiteral("Transfert de fonds")},
            {"mnSoldeCpt", "btnSoldeCpt", "frmSolde_Comptes", QStringLiteral("Soldes des Comptes")},
            {"mnHistorique", "btnHistorique", "frmHistorique", QStringLiteral("Historique")}};
        // Each tuple names the menu item, the tool button, the dialog name and the expected title.
        // Two entries share a dialog name but differ in title.
        for (const auto &[item, button, window, caption] : accounts)
            for (int i = 0; i < 2; ++i) {
                // The init-capture copies caption into the lambda. The lambda runs later from
                // inside trigger or click, and in C++17 a structured binding cannot be captured
                // directly.
                ui.expectModal(QLatin1String(window), [caption = caption](QDialog *d) {
                    QCOMPARE(d->windowTitle(), caption);
                    d->close();
                });
                if (i == 0)
                    p.main->menuItem(QLatin1String(item))->trigger();
                else
                    p.main->findChild<QToolButton *>(QLatin1String(button))->click();
            }
        // The monthly recap: the period dialog, then the preview.
        ui.expectModal(QStringLiteral("frmGetPeriode"), [](QDialog *d) {
            // The recap runs only from its tool button. A period dialog comes first, then a
            // preview, so they are queued in that order.
            auto *period = static_cast<TfrmGetPeriode *>(d);
            QCOMPARE(period->lReport->text(), QStringLiteral("Impression de la Récap. Mensuelle"));
            // The establishment choice is disabled for this report.
            QVERIFY(!period->cmbEtab->isEnabled());
            // The period is given as DD/MM/YYYY text: 01/01 to 31/01 of the current year.
            period->DateDeb->setText(QStringLiteral("01/01/%1").arg(QDate::currentDate().year()));
            period->DateFin->setText(QStringLiteral("31/01/%1").arg(QDate::currentDate().year()));
            period->Ok();
        });
        ui.expectModal(QStringLiteral("frmPreview"), [](QDialog *d) {
            // January of the fixture year fits on one page. The preview is then rejected.
            QCOMPARE(static_cast<TfrmPreview *>(d)->pages().pages.size(), size_t(1));
            d->reject();
        });
        p.main->findChild<QToolButton *>(QStringLiteral("btnPrintRecapMens"))->click();
        // The detainee list likewise.
        for (int i = 0; i < 2; ++i) {
            ui.expectModal(QStringLiteral("frmListDet"), [](QDialog *d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("Détenus"));
                d->reject();
            });
            if (i == 0)
                p.main->menuItem(QStringLiteral("mnListDet"))->trigger();
            else
                p.main->findChild<QToolButton *>(QStringLiteral("btnListDet"))->click();
        }
        VERIFY_UI(ui);
    }

    // A change of year copies the user's rights from the year being left. It then asks for the
    // login again against the new year.
    void aChangeOfYearLogsInAgainWithTheNewYearsRights()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P1"), QStringLiteral("ALI"));
        // FiscalYear is the year currently open. In the fixture it equals the calendar year.
        const int year = p.state.FiscalYear;
        QVERIFY(p.main->menuItem(QStringLiteral("mnListDet"))->isVisible());
        // His rights in this year: no detainee list.
        p.dm->MAIN_DB.execute(QStringLiteral("UPDATE T_SECUR SET TYPE_ACCES=0 WHERE ID_USER=2 AND OBJECT_NAME='MNLISTDET'"));
        // Committed so that the copy into the new year carries the 0 on MNLISTDET.
        p.dm->MAIN_DB.commit();
        // The clock is fixed at 5 January of the next year, 08:00. The scope guard puts the real
        // clock back even when a check fails early.
        Clock::setFixed(QDateTime(QDate(year + 1, 1, 5), QTime(8, 0)));
        const auto clock = qScopeGuard([] { Clock::setFixed(QDateTime()); });
        ui.expectModal(QStringLiteral("frmChangeYear"), [year](QDialog *d) {
            // The change-year dialog is set to year+1 and confirmed. The login dialog queued next
            // appears afterwards.
            auto *w = static_cast<TfrmChangeYear *>(d);
            w->setYear(year + 1);
            w->Ok();
        });
        // His password of the year before opens the new one.
        ui.expectModal(QStringLiteral("frmPassWord"), [](QDialog *d) {
            auto *w = static_cast<TfrmPassWord *>(d);
            w->edUserId->setText(QStringLiteral("ALI"));
            w->edPassword->setText(QStringLiteral("P1"));
            w->btnOk->click();
        });
        // One command drives both dialogs in the order they were queued.
        p.main->runCommand(QStringLiteral("mnChangeYear"));
        QCOMPARE(p.state.FiscalYear, year + 1);
        QVERIFY(!p.main->terminated());
        // The year label shows the new year as plain digits.
        QCOMPARE(p.main->lExer->text(), QString::number(year + 1));
        QCOMPARE(p.state.CurrentLogin, QStringLiteral("ALI"));
        // The rights of the new year keep ALI's 0 on the detainee list, so the item stays hidden.
        QVERIFY(!p.main->menuItem(QStringLiteral("mnListDet"))->isVisible());
        // The new year gets its own file beside the old one.
        QVERIFY(QFile::exists(folder() + QStringLiteral("Data/ORN_DB_%1.FDB").arg(year + 1)));
        VERIFY_UI(ui);
    }

    // Closing asks about a backup. Cancel keeps the window and its year. Yes writes a backup whose
    // folder depends on the weekday.
    void closingAsksForABackup()
    {
        ScriptedUi ui;
        {
            MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
            // Cancel: the window stays, its year open at once.
            ui.expectMessage(Msg::Confirmation, QStringLiteral("Voulez-vous faire une sauvegarde ?"), Msg::mrCancel);
            // close() returns false when the question is cancelled.
            QVERIFY(!p.main->close());
            QVERIFY(p.main->isVisible() && p.state.DatabaseConnected);
            QVERIFY(p.dm->MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt() > 0);
            // Yes on a Monday: the Monday folder's backup.
            QDate monday(p.state.FiscalYear, 1, 1);
            // Moves forward from 1 January to the first Monday. If 1 January is a Wednesday, five
            // steps give 6 January.
            while (monday.dayOfWeek() != Qt::Monday)
                monday = monday.addDays(1);
            // The clock is set to that Monday at 18:00. With backupAnswer set to Yes, the backup
            // happens when the program closes at the end of this scope.
            Clock::setFixed(QDateTime(monday, QTime(18, 0)));
            p.backupAnswer = Msg::mrYes;
        }
        // The clock is reset only after the scope, since the backup ran during destruction.
        Clock::setFixed(QDateTime());
        // The backup lands in the Monday folder under Data.
        QVERIFY(QFile::exists(folder() + QStringLiteral("Data/Lundi/VORTAN_0.fbk")));
        VERIFY_UI(ui);
    }

    // The status bar and an empty date field both take today from Clock, not from the system date.
    void todayComesFromTheClock()
    {
        // 3 February of the current year is used, so day and month differ and a swapped order
        // would show.
        const QDate day(QDate::currentDate().year(), 2, 3);
        Clock::setFixed(QDateTime(day, QTime(8, 30)));
        const auto clock = qScopeGuard([] { Clock::setFixed(QDateTime()); });
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
        // Panel 0 shows the date as DD/MM/YYYY, so 3 February reads "03/02/...".
        QCOMPARE(p.main->statusPanel(0)->text(), QStringLiteral("03/02/%1").arg(day.year()));
        // An empty date field opens the calendar on that day.
        QWidget host;
        // The field and button are owned by host and are destroyed with it at the end of the test.
        auto *field = new QLineEdit(&host);
        auto *button = new QToolButton(&host);
        // AttachCalendar makes the button open the calendar for this field.
        AttachCalendar(field, button);
        ui.expectModal(QStringLiteral("frmCalendar"), [day](QDialog *d) {
            // With the field empty, the calendar opens on the clock's day. OK then writes that day
            // into the field.
            QCOMPARE(static_cast<TfrmCalendar *>(d)->selectedDate(), day);
            static_cast<TfrmCalendar *>(d)->btnOk->click();
        });
        button->click();
        QCOMPARE(field->text(), QStringLiteral("03/02/%1").arg(day.year()));
        VERIFY_UI(ui);
    }

    // Checks the main window's fixed look: menus, section buttons, status panels, labels, tool
    // buttons and a painted background.
    void theFrameAClerkSees()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
        // The window is resized to 990×673 so positions can be checked against known sizes.
        p.main->resize(990, 673);
        QStringList menus;
        for (QAction *a : p.main->menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, QStringList({"&Fichier", "Détenu", "Recettes", "Dépenses", "Comptes", "Outils", "A propos ..."}));
        QStringList sections;
        for (const char *name : {"btnDetenus", "btnRecettes", "btnDepenses", "btnComptes", "btnQuitter"})
            sections << p.main->findChild<QPushButton *>(QLatin1String(name))->text();
        QCOMPARE(sections, QStringList({"Détenus", "Recettes", "Dépenses", "Comptes", "Quitter l'application"}));
        QCOMPARE(p.main->statusPanel(4)->text(), QStringLiteral("CHEF"));
        QCOMPARE(p.main->statusPanel(5)->text(), QStringLiteral("MONO"));
        QCOMPARE(p.main->lClient->text(), QStringLiteral("ETABLISSEMENT PENITENTIAIRE"));
        // lExer is centred horizontally. A label 90 wide sits at x = (990 − 90) / 2 = 450.
        QCOMPARE(p.main->lExer->x(), (p.main->width() - p.main->lExer->width()) / 2);
        // lExer sits 255 pixels above the bottom edge: 673 − 255 = 418.
        QCOMPARE(p.main->lExer->y(), p.main->height() - 255);
        // 27 tool buttons, each with its own picture of 32 pixels and its hint.
        QSet<QByteArray> pictures;
        int toolButtons = 0;
        // Only children named "btn..." count, which leaves out tool buttons belonging to other
        // widgets.
        for (const QToolButton *b : p.main->findChildren<QToolButton *>()) {
            if (!b->objectName().startsWith(QLatin1String("btn")))
                continue;
            ++toolButtons;
            // Each counted button is 42×42 with a hint and no text.
            QVERIFY2(b->size() == QSize(42, 42) && !b->toolTip().isEmpty() && b->text().isEmpty(), qPrintable(b->objectName()));
            QCOMPARE(b->iconSize(), QSize(32, 32));
            const QImage picture = b->icon().pixmap(32, 32).toImage();
            QVERIFY2(!picture.isNull() && picture.size() == QSize(32, 32), qPrintable(b->objectName()));
            // The raw bytes of each 32×32 picture go into a set. A set of 27 therefore means no
            // two buttons share a picture.
            pictures.insert(QByteArray(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()));
        }
        QCOMPARE(toolButtons, 27);
        QCOMPARE(pictures.size(), 27);
        QVERIFY(!QApplication::windowIcon().isNull());
        const QImage shot = p.main->grab().toImage();
        QVERIFY(!shot.isNull());
        QSet<QRgb> colours;
        // Sampling every 7th pixel in both directions is enough to count distinct colours.
        for (int y = 0; y < shot.height(); y += 7)
            for (int x = 0; x < shot.width(); x += 7)
                colours.insert(shot.pixel(x, y));
        QVERIFY(colours.size() > 10); // a painted frame, not a blank one
        // The screenshot is kept in the temporary folder for inspection.
        shot.save(QDir::temp().filePath(QStringLiteral("gestion-detenus-main.png")));
        VERIFY_UI(ui);
    }

    // The about box, the background picture, F5, F6 and F8 each run from the main window.
    void commandsOfTheMainWindow()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
        // The about box.
        ui.expectModal(QStringLiteral("frmSplashEx"), [](QDialog *d) {
            // The about box shows the client and network values seen in the status panels, and Esc
            // closes it.
            QCOMPARE(d->windowTitle(), QStringLiteral("A propos ..."));
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("lVersion"))->text(), QStringLiteral("Version : Tavrel  - 1.0.0.1"));
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("lClientAbout"))->text(), QStringLiteral("Client : ETABLISSEMENT PENITENTIAIRE"));
            QCOMPARE(d->findChild<QLabel *>(QStringLiteral("lNetwork"))->text(), QStringLiteral("Network : MONO"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        p.main->menuItem(QStringLiteral("mnAPropos"))->trigger();
        // The background picture: a file that is not a bitmap, then a bitmap, then back to the built-in one.
        const QString bad = folder() + QStringLiteral("faux.bmp");
        // A file with a .bmp name that holds text, not a bitmap.
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("pas une image");
        f.close();
        // Reads IMAGE from PARAMS afresh on each call, so it reflects the latest write.
        const auto image = [&]() { return IniFile(p.state.WindowSettingsFile).readString(QStringLiteral("PARAMS"), QStringLiteral("IMAGE")); };
        // The scripted file dialog returns this path. A rejected file leaves IMAGE unchanged.
        ui.expectOpenFile(bad);
        ui.expectMessage(Msg::Warning, QStringLiteral("Format d'image incorrect !"));
        p.main->menuItem(QStringLiteral("mnChangerImage"))->trigger();
        QCOMPARE(image(), QString());
        // A real 16×8 bitmap. It is accepted, its name alone is stored, and it is copied into
        // DataFolder.
        QImage picture(16, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(folder() + QStringLiteral("fond.bmp"), "BMP"));
        ui.expectOpenFile(folder() + QStringLiteral("fond.bmp"));
        ui.expectMessage(Msg::Information, QStringLiteral("L'image sera active au prochain démarrage du programme"));
        p.main->menuItem(QStringLiteral("mnChangerImage"))->trigger();
        QCOMPARE(image(), QStringLiteral("fond.bmp"));
        QVERIFY(QFile::exists(p.state.DataFolder + QStringLiteral("fond.bmp")));
        ui.expectMessage(Msg::Information, QStringLiteral("L'image sera active au prochain démarrage du programme"));
        // Restoring the built-in picture clears IMAGE. The message says it takes effect at the
        // next start.
        p.main->menuItem(QStringLiteral("mnRestaurerImage"))->trigger();
        QCOMPARE(image(), QString());
        // No calculator on the PATH.
        const QByteArray path = qgetenv("PATH");
        // PATH is pointed at the temporary folder so the calculator cannot be found. The original
        // PATH is put back right after F5.
        qputenv("PATH", m_home.path().toLocal8Bit());
        activate(p.main.get());
        ui.expectMessage(Msg::Error, QStringLiteral("Le fichier : 'Calc.exe' est introuvable."));
        QTest::keyClick(p.main.get(), Qt::Key_F5);
        qputenv("PATH", path);
        // F8 and F10 do nothing.
        QTest::keyClick(p.main.get(), Qt::Key_F8);
        // F6 opens the calendar without a modal loop, once.
        QTest::keyClick(p.main.get(), Qt::Key_F6);
        // F6 opens the calendar as a child without a modal loop, so the test carries on while it
        // is shown.
        QVERIFY(p.main->calendarWindow() && p.main->calendarWindow()->isVisible());
        TfrmCalendar *calendar = p.main->calendarWindow();
        // Activation goes back to the main window so that the second F6 reaches it.
        activate(p.main.get());
        // A second F6 reuses the open calendar rather than making another.
        QTest::keyClick(p.main.get(), Qt::Key_F6);
        QCOMPARE(p.main->calendarWindow(), calendar);
        QCOMPARE(p.main->findChildren<TfrmCalendar *>().size(), 1);
        // reject closes the one calendar child.
        calendar->reject();
        VERIFY_UI(ui);
    }

    // The access-rights window lists a chosen user's rows under the menu's own captions. It
    // toggles rights, saves, cancels, filters and resets, and it refuses every change to a user
    // without write on security.
    void accessRightsWindow()
    {
        ScriptedUi ui;
        MainProgram p(folder(), ui, QStringLiteral("P2"), QStringLiteral("CHEF"));
        TDM &dm = *p.dm;
        // The window receives the current menu items through this callback and builds its rows
        // from them.
        auto menu = [&p]() { return MenuObjects(p.main->menuBar()); };
        {
            TfrmSecure w(dm, p.state, menu);
            w.show();
            QVERIFY(w.writeAllowed());
            QCOMPARE(w.windowTitle(), QStringLiteral("Gestion de la sécurité"));
            // With no user remembered yet, none is chosen.
            QCOMPARE(w.chosenUser(), -1);
            QCOMPARE(w.cmbUser->count(), 2);
            // Each entry is the user's NOM and PRENOM joined by two spaces.
            QCOMPARE(w.cmbUser->itemText(0), QStringLiteral("ADMIN  X"));
            QCOMPARE(w.cmbUser->itemText(1), QStringLiteral("BENALI  X"));
            // Save and Cancel stay disabled until a right changes.
            QVERIFY(!w.btnSave->isEnabled() && !w.btnCancel->isEnabled());
            QVERIFY(!w.mnUsersUpdate->isEnabled());
            w.chooseUser(2);
            QTableWidget *g = w.grdSecure;
            // The grid holds one row per rights row of ALI, plus one more.
            QCOMPARE(g->rowCount(), rights(dm, 2).size() + 1);
            QCOMPARE(g->horizontalHeaderItem(TfrmSecure::ColModule)->text(), QStringLiteral("Module"));
            // The id and child-count columns are kept but hidden.
            QVERIFY(g->isColumnHidden(TfrmSecure::ColId) && g->isColumnHidden(TfrmSecure::ColChildren));
            const int listDet = rowOf(g, QStringLiteral("MNLISTDET"));
            // The menu's captions as written in the menu, in a column wide enough to read them.
            QCOMPARE(g->item(listDet, TfrmSecure::ColModule)->text(), QStringLiteral("    Listing des détenus"));
            // A level-1 caption has no indent, while the level-2 detainee list has four leading
            // spaces. The grid shows the accented menu caption, where the stored description is
            // unaccented.
            QCOMPARE(g->item(rowOf(g, QStringLiteral("MNDETENU")), TfrmSecure::ColModule)->text(), QStringLiteral("Détenu"));
            QCOMPARE(rights(dm, 2).value(QStringLiteral("MNLISTDET"), -1), 2);
            QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT OBJECT_DESC FROM T_SECUR WHERE ID_USER=2 AND OBJECT_NAME='MNLISTDET'")).toString(),
                     QStringLiteral("Listing des detenus"));
            // The Module column takes whatever width the viewport leaves after the number, read
            // and write columns.
            const int others = g->columnWidth(TfrmSecure::ColNum) + g->columnWidth(TfrmSecure::ColRead) + g->columnWidth(TfrmSecure::ColWrite);
            QCOMPARE(g->columnWidth(TfrmSecure::ColModule), g->viewport()->width() - others);
            // That width must fit at least the longest expected indented caption.
            QVERIFY(g->columnWidth(TfrmSecure::ColModule) >= g->fontMetrics().horizontalAdvance(QStringLiteral("          Gestion des utilisateurs")));
            // ALI's right of 0 on security shows as NON.
            QCOMPARE(g->item(rowOf(g, QStringLiteral("MNSECURE")), TfrmSecure::ColRead)->text(), QStringLiteral("NON"));

            // Withdrawing read withdraws write; write alone is saved as no right.
            w.ChangeRight(listDet, TfrmSecure::ColRead);
            // On a row at 2, withdrawing read also clears write, and Save becomes enabled.
            QCOMPARE(g->item(listDet, TfrmSecure::ColRead)->text(), QStringLiteral("NON"));
            QCOMPARE(g->item(listDet, TfrmSecure::ColWrite)->text(), QStringLiteral("NON"));
            QVERIFY(w.btnSave->isEnabled());
            // Write can then be set again while read stays NON.
            w.ChangeRight(listDet, TfrmSecure::ColWrite);
            QCOMPARE(g->item(listDet, TfrmSecure::ColWrite)->text(), QStringLiteral("OUI"));
            const int medic = rowOf(g, QStringLiteral("MNDEP_MEDIC"));
            // On the medic row, at 2, only write is cleared, leaving read.
            w.ChangeRight(medic, TfrmSecure::ColWrite);
            // Saving maps read plus write to 2 and read alone to 1. Write alone, as on the
            // detainee list, is saved as 0.
            w.Save();
            QCOMPARE(rights(dm, 2).value(QStringLiteral("MNLISTDET")), 0);
            QCOMPARE(rights(dm, 2).value(QStringLiteral("MNDEP_MEDIC")), 1);
            QVERIFY(!w.btnSave->isEnabled());

            // The security window of an administrator: two confirmations.
            // (A report right written by another program is not the menu's to remove.)
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_NAME, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                                              "VALUES (9999, 3, 'REP_SIT_DET', 1, 1, 0, 2)"));
            // The extra report row for CHEF is committed before he is chosen. It must survive the
            // menu rows being built for him.
            dm.CommitOrRestore();
            w.chooseUser(3);
            QCOMPARE(rights(dm, 3).value(QStringLiteral("REP_SIT_DET"), -1), 1);
            const int secure = rowOf(g, QStringLiteral("MNSECURE"));
            const QString warning = QStringLiteral("Vous êtes en train de retirer les droits de sécurité pour un utilisateur de type \"MANAGER\" !"
                                                   "\r\rSi vous continuer, cet utilisateur n'aura plus la possibilité de contrôler les accés "
                                                   "aux différents modules d'BREVANT !\r\rEtes-vous sûr de vouloir continuer ?");
            const QString confirm = QStringLiteral("Confirmer la modification de l'accés au module de sécurité.\r\rConfirmer ?");
            ui.expectMessage(Msg::Warning, warning, Msg::mrNo);
            // Answering No to the first warning leaves write unchanged.
            w.ChangeRight(secure, TfrmSecure::ColWrite);
            ui.expectMessage(Msg::Warning, warning, Msg::mrYes);
            ui.expectMessage(Msg::Confirmation, confirm, Msg::mrNo);
            // Yes to the warning but No to the confirmation still leaves the cell at OUI. Only two
            // Yes answers change it.
            w.ChangeRight(secure, TfrmSecure::ColWrite);
            QCOMPARE(g->item(secure, TfrmSecure::ColWrite)->text(), QStringLiteral("OUI"));
            ui.expectMessage(Msg::Warning, warning, Msg::mrYes);
            ui.expectMessage(Msg::Confirmation, confirm, Msg::mrYes);
            w.ChangeRight(secure, TfrmSecure::ColWrite);
            QCOMPARE(g->item(secure, TfrmSecure::ColWrite)->text(), QStringLiteral("NON"));
            // Cancelling reloads the saved rights, so security's write shows OUI again.
            w.CancelChanges();
            QCOMPARE(g->item(rowOf(g, QStringLiteral("MNSECURE")), TfrmSecure::ColWrite)->text(), QStringLiteral("OUI"));

            // "Rapports" shows only report rows: the program creates none.
            w.cmbObject->setCurrentIndex(2);
            // Filter index 2 keeps report rows only. CHEF has the one inserted above, plus the
            // extra row, giving 2.
            w.ShowUserRights(3);
            QCOMPARE(g->rowCount(), 2);
            // The filter is set back to index 0 for the reset below.
            w.cmbObject->setCurrentIndex(0);

            // Reset: two questions, then everyone's rows go and the chosen user's come back at once.
            ui.expectMessage(Msg::Warning, QStringLiteral("Etes-vous sûr de vouloir réinitialiser le système de sécurité ?"), Msg::mrYes);
            // Both questions of the reset are answered Yes.
            ui.expectMessage(Msg::Confirmation, QStringLiteral("Confirmer la réinitialisation du système de sécurité ?"), Msg::mrYes);
            // The log and pause total are cleared so only the reset's own output is counted.
            ui.infoLog.clear();
            ui.pausedMs = 0;
            w.Reset();
            // The scripted UI logs two progress texts, then the closing of the progress display.
            QCOMPARE(ui.infoLog, QStringList({"Réinitialisation en cours ...", "Réinitialisation terminée !", "[closed]"}));
            // The reset asks for 2000 ms of pauses in total, recorded even with pauses disabled.
            QCOMPARE(ui.pausedMs, 2000);
            // ALI's rows are gone. CHEF's come back at once with an administrator's default of 2.
            QVERIFY(rights(dm, 2).isEmpty());
            QCOMPARE(rights(dm, 3).value(QStringLiteral("MNLISTDET")), 2);
            // Accepting closes the window and stores the chosen user (3) in the window settings
            // file.
            w.accept();
        }
        // The chosen user and filter are remembered.
        QCOMPARE(IniFile(p.state.WindowSettingsFile).readInteger(QStringLiteral("SEC"), QStringLiteral("ID_USER"), 0), 3);
        {
            // A new window reads the stored user and fills the grid when shown.
            TfrmSecure again(dm, p.state, menu);
            again.show();
            QCOMPARE(again.chosenUser(), 3);
            QVERIFY(again.grdSecure->rowCount() > 1);
        }
        // Without the write right: every changing command gives the security alert.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_SECUR SET TYPE_ACCES=1 WHERE ID_USER=3 AND OBJECT_NAME='MNSECURE'"));
        // After the commit, OpenSecurity(3) reloads CHEF's rights, so a new window sees read only
        // on security.
        dm.CommitOrRestore();
        dm.OpenSecurity(3);
        TfrmSecure ro(dm, p.state, menu);
        ro.show();
        // With only 1 on MNSECURE, writeAllowed() is false.
        QVERIFY(!ro.writeAllowed());
        const QString alert = QStringLiteral("Alerte de sécurité : Ecriture non autorisée !");
        // Four alerts are queued, one for each call below. Each call shows its alert and then
        // throws SilentAbort.
        for (int i = 0; i < 4; ++i)
            ui.expectMessage(Msg::Error, alert);
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ro.Save());
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ro.ChangeRight(1, TfrmSecure::ColRead));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ro.Reset());
        // Even opening the user drop-down counts as a change and is refused.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ro.cmbUser->showPopup());
        VERIFY_UI(ui);
    }
};

// TApplication must exist before any widget is made. qExec runs each private slot with init()
// before it.
int main(int argc, char **argv)
{
    // The application object is built from the command-line arguments before the test object.
    TApplication app(argc, argv);
    TestMainWindow test;
    // qExec also receives the arguments, so QtTest options given on the command line apply.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainwindow.moc"
