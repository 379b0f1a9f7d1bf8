// The network edition against a real Firebird server on 127.0.0.1.
#include "AdminCommands.h"
#include "Clock.h"
#include "IniFile.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "Admission.h"
#include "Backup.h"
#include "Exits.h"
#include "SqlText.h"
#include "Statement.h"
#include "UChangeYear.h"
#include "UConnect.h"
#include "UWilaya.h"
#include "YearFixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextStream>
#include <QtTest>

// Each test works in its own timestamped folder on the test server, usually on a 2019 year created
// there, and checks through MON$ATTACHMENTS that the attachment travels over TCPv4.
class TestServer : public QObject
{
    Q_OBJECT

    QString m_server;   // host/port
    // Base folder; freshFolder makes a subfolder per test.
    QString m_folder;   // a folder the server can write
    // Password used in every state built by networkState.
    QString m_password;

    // Fills the caller's state for network-edition year 2019. An empty remote gives a path with no
    // host, which the client configuration sends to the test server.
    void networkState(AppState &st, const QString &folder, const QString &remote)
    {
        st.NetworkEdition = true;
        st.FiscalYear = 2019;
        st.DatabasePassword = m_password;
        st.DataFolder = folder;
        st.DatabaseFolder = folder;
        st.RemoteServerAddress = remote;
        // Called last, after the year, folders and address are set.
        st.updateDatabasePath();
    }

    // Name plus millisecond clock plus a trailing slash. The mkpath result is not checked; the
    // open permissions let the server write there.
    QString freshFolder(const char *name)
    {
        const QString f = m_folder + QLatin1Char('/') + QLatin1String(name) + QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char('/');
        QDir().mkpath(f);
        QFile(f).setPermissions(QFileDevice::Permissions(0x7777));
        return f;
    }

    // A year database created by the server in the folder, reached through it.
    void createOnServer(ScriptedUi &ui, AppState &st, const QString &folder)
    {
        networkState(st, folder, m_server);
        TDM creator(st, false);
        // The creating TDM is destroyed on return, so its attachment is closed before the caller
        // opens its own.
        creator.CreateDatabase(st.DatabasePath);
        // Cleared so a test reads only its own messages, not those logged by the creation.
        ui.infoLog.clear();
    }

    // Asks the server how the current attachment arrived. TCPv4 shows that even a host-less path
    // went through the server. The value is trimmed so it compares equal to the bare name.
    static QString protocol(TDM &dm)
    {
        return dm.MAIN_DB.selectValue(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                                     "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
            .toString()
            .trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = qEnvironmentVariable("FBTEST_SERVER");
        m_folder = qEnvironmentVariable("FBTEST_DATABASES");
        m_password = qEnvironmentVariable("FBTEST_PASSWORD", QStringLiteral("quillsand"));
        QVERIFY2(!m_server.isEmpty() && !m_folder.isEmpty(),
                 "FBTEST_SERVER and FBTEST_DATABASES must name the test server (scripts/test.sh starts it)");
        // A path without a host goes to this server's port, as "Local" does on a workstation.
        if (qEnvironmentVariableIsSet("FBTEST_CLIENT_CONF"))
            qputenv("FIREBIRD", qgetenv("FBTEST_CLIENT_CONF"));
        YearFixture::prepareEngineEnvironment();
        // Pauses are turned off for the whole run, apart from tests that count them through the
        // scripted UI.
        SetPausesEnabled(false);
    }

    void connectionDialogToTheServer()
    {
        ScriptedUi ui;
        AppState st;
        const QString folder = freshFolder("connect");
        createOnServer(ui, st, folder);
        st.MainSettingsFile = folder + QStringLiteral("gestion-detenus.INI");
        // Points the state away from any real folder, so the year is reached only through what is
        // typed in the dialog.
        st.DatabaseRoot = QStringLiteral("/nowhere/");
        // Cleared so the address checked after OK can only come from the dialog.
        st.RemoteServerAddress.clear();
        TDM dm(st, false);
        TfrmConnect w(dm, st);
        // Index 1 is the server choice; index 0, used below, is "Local".
        w.cmbServer->setCurrentIndex(1);
        // The spaces must be trimmed: both the path and RemoteServerAddress end up with the bare
        // address.
        w.edAdrIP->setText(QStringLiteral(" 127.0.0.1 "));
        w.edPath->setText(folder);
        // The year list is indexed from 2000, so 2019 is index 19.
        w.cmbExer->setCurrentIndex(2019 - 2000);
        // The address answers the echo request and the test connection succeeds.
        ui.expectMessage(Msg::Information, QStringLiteral("Brevant peut se connecter à cette base de données."));
        // The connection test must succeed before OK is enabled.
        w.btnConnect->click();
        QVERIFY(w.btnOk->isEnabled());
        // Built as host, colon, folder and year file name.
        const QString path = QStringLiteral("127.0.0.1:") + folder + QStringLiteral("ORN_DB_2019.FDB");
        w.btnOk->click();
        QCOMPARE(st.DatabasePath, path);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(st.DatabaseConnected);
        QCOMPARE(st.RemoteServerAddress, QStringLiteral("127.0.0.1"));
        QCOMPARE(protocol(dm), QStringLiteral("TCPv4"));
        QVERIFY(ui.infoLog.contains(QStringLiteral("Vous êtes connecté à la base de données : ") + path));

        // "Local" in the network edition: a missing year is created by the server.
        TfrmConnect local(dm, st);
        local.cmbServer->setCurrentIndex(0);
        local.edPath->setText(folder);
        local.cmbExer->setCurrentIndex(2022 - 2000);
        local.Connect();
        QCOMPARE(local.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(folder + QStringLiteral("ORN_DB_2022.FDB")));
        QCOMPARE(st.FiscalYear, 2022);
        // The stored path has no host, yet the next check still sees TCPv4.
        QCOMPARE(dm.MAIN_DB.params().path, folder + QStringLiteral("ORN_DB_2022.FDB"));
        QCOMPARE(protocol(dm), QStringLiteral("TCPv4"));
        VERIFY_UI(ui);
    }

    void localPathGoesThroughServer()
    {
        // "Local" in the network edition: a missing year database is created by the server.
        ScriptedUi ui;
        AppState st;
        // No remote address, so the host-less path is used and the year is created on first
        // connection.
        networkState(st, freshFolder("local"), QString());
        TDM dm(st, true);
        QVERIFY(st.DatabaseConnected);
        QVERIFY(QFile::exists(st.DatabasePath));
        QCOMPARE(protocol(dm), QStringLiteral("TCPv4"));
        // A freshly created year already holds its 48 T_WIL rows.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt(), 48);
        // The creation notice is the first message logged.
        QCOMPARE(ui.infoLog.value(0), QStringLiteral("Création de la base de données ..."));
        VERIFY_UI(ui);
    }

    void aChangeOfYearThroughTheServer()
    {
        // The server creates and fills the new year; the program names it once whole.
        ScriptedUi ui;
        AppState st;
        networkState(st, freshFolder("years"), QString());
        TDM dm(st, true);
        // One detainee at zero, followed by a single receipt of 75.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, DATE_IN, SOLDE_INIT, NEW_SOLDE, ID_ETAB) "
                                          "VALUES (1, 0, 'E1', 'NOM', 'اسم', '2019-02-01', 0, 0, 1)"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (1, 0, 1, '2019-02-01', 75)"));
        dm.MAIN_DB.commit();
        // Fixed clock for the year change; the scope guard restores the real clock when the test
        // returns, including on a failed check.
        Clock::setFixed(QDateTime(QDate(2020, 1, 3), QTime(8, 0)));
        const auto clock = qScopeGuard([] { Clock::setFixed(QDateTime()); });
        TfrmChangeYear w(dm, st);
        w.setYear(2020);
        w.Ok();
        QCOMPARE(st.FiscalYear, 2020);
        QVERIFY(st.DatabaseConnected);
        QCOMPARE(protocol(dm), QStringLiteral("TCPv4"));
        // The *.FDB* pattern would also catch suffixed leftovers; only the two year files may
        // remain.
        QCOMPARE(QDir(st.DataFolder).entryList({QStringLiteral("*.FDB*")}, QDir::Files),
                 (QStringList{QStringLiteral("ORN_DB_2019.FDB"), QStringLiteral("ORN_DB_2020.FDB")}));
        // The 2020 balance carries over the 75 received in 2019.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=1")).toMoney(), Money::fromInt(75));
        // The carry-over is written as exactly one receipt with that note.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE NOTA='REPORT SOLDE FIN EXER'")).toInt(), 1);
    }

    void backupAndRestoreThroughTheServer()
    {
        ScriptedUi ui;
        AppState st;
        const QString folder = freshFolder("backup");
        networkState(st, folder, QString());
        // Temporary files go to the same folder the server can write.
        st.TempFolder = folder;
        TDM dm(st, true);
        // A marker row that exists only in the backup, since it is deleted right after.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_WIL (ID_WIL, CODE, LIBELLE) VALUES (99, '99', 'SAUVEGARDE')"));
        dm.MAIN_DB.commit();
        const QString file = folder + QStringLiteral("copie.fbk");
        const Backup::Outcome made = Backup::backup(dm, file);
        QVERIFY2(made.ok, qPrintable(made.message));
        QVERIFY(st.DatabaseConnected);
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_WIL WHERE ID_WIL=99"));
        dm.MAIN_DB.commit();
        // Another workstation attached: refused, nothing changed.
        {
            fb::Connection other;
            other.open(dm.connectParams(st.DatabasePath));
            // A query on the extra attachment, so another workstation is attached when the restore
            // is tried.
            other.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL"));
            const Backup::Outcome refused = Backup::restore(dm, file);
            QVERIFY(!refused.ok);
            QVERIFY(refused.message.startsWith(QStringLiteral("D'autres postes sont connectés")));
            // The refused restore left the database as it was, without the marker.
            QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL WHERE ID_WIL=99")).toInt(), 0);
        }
        // Alone: done, the program back on the restored year through the server.
        const Backup::Outcome restored = Backup::restore(dm, file);
        QVERIFY2(restored.ok, qPrintable(restored.message));
        QVERIFY(st.DatabaseConnected);
        QCOMPARE(protocol(dm), QStringLiteral("TCPv4"));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL WHERE ID_WIL=99")).toInt(), 1);
        // The kept copy is a database again.
        const QStringList kept = QDir(folder).entryList({QStringLiteral("ORN_DB_2019.FDB.avant-restauration-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        fb::Connection old;
        old.open(dm.connectParams(folder + kept.first()));
        // The kept copy opens as a database and holds the pre-restore state, without the marker.
        QCOMPARE(old.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL WHERE ID_WIL=99")).toInt(), 0);
        old.close();
        // No working files from the restore or its verification are left behind.
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.restauration"), QStringLiteral("verification-*")}, QDir::Files).size(), 0);
    }

    void updateConflictBetweenTwoWorkstations()
    {
        ScriptedUi ui;
        AppState st;
        createOnServer(ui, st, freshFolder("conflict"));
        st.CurrentLogin = QStringLiteral("MANAGER");
        st.CurrentUserId = 1;
        TDM dm(st, true);
        QVERIFY(st.DatabaseConnected);
        // The scripted UI reports mnWilaya as the only menu name.
        ui.menuNames = [] { return QStringList{QStringLiteral("mnWilaya")}; };
        // The first workstation changes Oran and has not saved yet.
        fb::Connection first;
        first.open(dm.connectParams(st.DatabasePath));
        // Left uncommitted, so the first connection keeps holding row 31.
        first.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='ORAN PREMIER' WHERE ID_WIL=31"));

        // The second one saves the same wilaya: it waits a few seconds, then
        // is told in French, and keeps what was typed.
        TfrmWilaya w(dm, st);
        w.shownId = 31;
        w.show();
        w.Edit();
        w.edLib->setText(QStringLiteral("ORAN SECOND"));
        // Times the save, to check it waited about the lock timeout before failing.
        QElapsedTimer waited;
        waited.start();
        try {
            w.Save();
            QFAIL("a save went through a row that another workstation holds");
        } catch (const fb::Error &e) {
            QCOMPARE(e.kind(), fb::ErrorKind::Conflict);
            // The French conflict text, a carriage return, then the server's own text, which must
            // not be empty.
            QVERIFY2(e.message().startsWith(fb::kindMessage(fb::ErrorKind::Conflict) + QLatin1Char('\r')) && !e.engineText().isEmpty(),
                     qPrintable(e.message()));
        }
        // With a timeout of 5 seconds, for example, the save must fail after 4000 ms and before
        // 15000 ms.
        QVERIFY(waited.elapsed() >= (fb::Connection::LockTimeoutSeconds - 1) * 1000);
        QVERIFY(waited.elapsed() < (fb::Connection::LockTimeoutSeconds + 10) * 1000);
        QCOMPARE(w.mode(), TRecordWindow::Editing);
        QCOMPARE(w.edLib->text(), QStringLiteral("ORAN SECOND"));
        // The failed save left nothing pending on the window's connection.
        QVERIFY(!dm.MAIN_DB.hasPendingWrites());

        // The first workstation's work is whole once saved; the second then saves again.
        first.commit();
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT LIBELLE FROM T_WIL WHERE ID_WIL=31")).toString(), QStringLiteral("ORAN PREMIER"));
        // The same window saves again with the text it kept and returns to browsing.
        QVERIFY(w.Save());
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        QCOMPARE(first.selectValue(QStringLiteral("SELECT LIBELLE FROM T_WIL WHERE ID_WIL=31")).toString(), QStringLiteral("ORAN SECOND"));
        VERIFY_UI(ui);
    }

    void twoWorkstationsSaveOneExit()
    {
        ScriptedUi ui;
        AppState st;
        createOnServer(ui, st, freshFolder("exit"));
        // Two attachments to the same year, one per workstation.
        TDM first(st, true), second(st, true);
        {
            AdmissionEntry e;
            e.number = QStringLiteral("X1");
            e.arabicName = QStringLiteral("سجين");
            e.entryDate = QDate(2019, 1, 10);
            e.openingBalance = Money::fromInt(250);
            fb::Transaction t(first.MAIN_DB);
            Admission::insert(first, 1, e, QStringLiteral("A"), QDate(2019, 1, 10));
            t.commit();
        }
        // The first workstation holds the detainee (its save under way); the second waits, then is told.
        first.MAIN_DB.selectValue(QStringLiteral("SELECT ID_DET FROM T_DETENU WHERE ID_DET=1 WITH LOCK"));
        try {
            Exits::save(second, -1, ExitEntry{1, 0, QDate(2019, 5, 2), -1}, -1);
            QFAIL("two exits were saved at once");
        } catch (const fb::Error &e) {
            QCOMPARE(e.kind(), fb::ErrorKind::Conflict);
        }
        // The first workstation's exit goes through.
        Exits::save(first, -1, ExitEntry{1, 0, QDate(2019, 5, 2), -1}, -1);
        // Tried again, the second finds the exit.
        try {
            // On retry the lock is gone, and the application's own check refuses a second exit.
            Exits::save(second, -1, ExitEntry{1, 1, QDate(2019, 5, 3), 1}, -1);
            QFAIL("a second exit was saved");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Ce détenu a déjà une sortie enregistrée !"));
        }
        QCOMPARE(second.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_SORTIE")).toInt(), 1);
        QCOMPARE(second.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE TYPE_DEP IN (6, 7)")).toInt(), 1);
        // The balance is back to zero, so the 250 was paid out once.
        QCOMPARE(second.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=1")).toMoney(), Money());
        VERIFY_UI(ui);
    }

    void subcommandsThroughTheServer()
    {
        ScriptedUi ui;
        // An installation of the network edition whose last connection was to the server.
        const QString home = freshFolder("admin");
        {
            // A settings file marking the network edition, with the password and the server
            // address of the last connection.
            IniFile settings(home + QStringLiteral("gestion-detenus.INI"), IniFile::Access::OwnerOnly);
            settings.writeInteger(QLatin1String(Config::Section), QLatin1String(Config::NetworkKey), 1);
            settings.writeString(QLatin1String(Config::Section), QLatin1String(Config::DbPasswordKey), m_password);
            settings.writeInteger(QStringLiteral("PARAM"), QStringLiteral("SERVER"), 1);
            settings.writeString(QStringLiteral("PARAM"), QStringLiteral("IP_ADR"), m_server);
        }
        QDir().mkpath(home + QStringLiteral("Data"));
        QFile(home + QStringLiteral("Data")).setPermissions(QFileDevice::Permissions(0x7777));
        AppState st;
        // The year is created in the Data subfolder of the installation.
        createOnServer(ui, st, home + QStringLiteral("Data/"));
        // Runs one subcommand with the installation folder as home. Stdout and stderr are joined
        // into *output, and the exit code is returned.
        const auto run = [&home](const QStringList &arguments, QString *output) {
            QString out, err;
            QTextStream o(&out), e(&err);
            const int code = AdminCommands::run(arguments, home, QStringLiteral("gestion-detenus"), o, e);
            // Flushed so the strings hold everything written before they are read.
            o.flush();
            e.flush();
            *output = out + err;
            return code;
        };
        QString said;
        QCOMPARE(run({QStringLiteral("check-balances"), QStringLiteral("--year"), QStringLiteral("2019")}, &said), 0);
        QVERIFY2(said.contains(QStringLiteral("Tous les soldes sont justes.")), qPrintable(said));
        QCOMPARE(run({QStringLiteral("verify"), QStringLiteral("--year"), QStringLiteral("2019")}, &said), 0);
        // Another workstation attached: the server will not validate; the clerk is told to close the program.
        {
            TDM other(st, true);
            // Exit code 2 when another workstation is attached.
            QCOMPARE(run({QStringLiteral("verify"), QStringLiteral("--year"), QStringLiteral("2019")}, &said), 2);
            QVERIFY2(said.contains(QStringLiteral("fermez le programme sur tous les postes")), qPrintable(said));
            // The check itself works beside it.
            QCOMPARE(run({QStringLiteral("check-balances"), QStringLiteral("--year"), QStringLiteral("2019")}, &said), 0);
        }
        // A statement from the command line while another workstation's statement window holds its lines.
        {
            TDM workstation(st, true);
            // Detainee 2 (A2) gets a receipt of 40 and an expense of 5, so its statement shows
            // 35.00. Detainee 1 gets 100.
            for (const char *sql : {"INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM_AR, NEW_SOLDE, ID_ETAB) VALUES (1, 0, 'B1', 'أحمد', 0, -1)",
                                    "INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM_AR, NEW_SOLDE, ID_ETAB) VALUES (2, 0, 'A2', 'بشير', 0, -1)",
                                    "INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (1, 1, 1, '2019-02-01', 100)",
                                    "INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (2, 1, 2, '2019-02-01', 40)",
                                    "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (3, 1, 2, '2019-03-01', 5)"})
                workstation.MAIN_DB.execute(QString::fromUtf8(sql));
            // Committed before the statement is built, so the command-line run sees these rows.
            workstation.CommitOrRestore();
            // The window's statement for login ALI fills a table named after that login.
            DetaineeStatement::build(workstation, QStringLiteral("ALI"), 1, QDate(2019, 1, 1), QDate(2019, 12, 31));
            const QString windowTable = fb::sqlName(DetaineeStatement::tableName(QStringLiteral("ALI")));
            const auto lines = [&workstation](const QString &table) {
                return workstation.MAIN_DB.selectValue(QStringLiteral("SELECT LIST(NUM || ':' || MT_SLD, ' ') FROM ") + table).toString();
            };
            // Captured so the command-line report can be shown not to alter the window's lines.
            const QString before = lines(windowTable);
            QVERIFY(!before.isEmpty());
            const QString pdf = home + QStringLiteral("situation.pdf");
            // The report for A2 runs on its own attachment.
            QCOMPARE(run({QStringLiteral("report"), QStringLiteral("statement"), QStringLiteral("--detainee"), QStringLiteral("A2"), QStringLiteral("--from"),
                          QStringLiteral("01/01/2019"), QStringLiteral("--to"), QStringLiteral("31/12/2019"), QStringLiteral("--pdf"), pdf,
                          QStringLiteral("--year"), QStringLiteral("2019")},
                         &said),
                     0);
            QVERIFY2(said.contains(QStringLiteral("Rapport écrit : ") + pdf) && QFileInfo(pdf).size() > 0, qPrintable(said));
            workstation.MAIN_DB.commit(); // a fresh snapshot to read the other attachment's lines
            // The window's lines are unchanged after the report.
            QCOMPARE(lines(windowTable), before);
            const QString commandTable = fb::sqlName(DetaineeStatement::tableName(QLatin1String(AdminCommands::CommandLineLogin)));
            // The command-line login writes to a table of its own, so the two statements do not
            // share lines.
            QVERIFY(commandTable != windowTable);
            // 40 received minus 5 spent gives 35.00.
            QVERIFY2(lines(commandTable).contains(QStringLiteral("35.00")), qPrintable(lines(commandTable)));
        }
        ui.infoLog.clear();
        VERIFY_UI(ui);
    }

    void cutAttachmentIsAnnouncedAndReopened()
    {
        ScriptedUi ui;
        AppState st;
        createOnServer(ui, st, freshFolder("cut"));
        TDM dm(st, true);
        QVERIFY(st.DatabaseConnected);
        // Counts how often the connection reports its loss.
        QSignalSpy lost(&dm.MAIN_DB, &fb::Connection::connectionLost);
        const int id = dm.MAIN_DB.selectValue(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt();
        {
            fb::Connection admin;
            admin.open(dm.connectParams(st.DatabasePath));
            // Deleting the row in MON$ATTACHMENTS cuts that attachment on the server.
            admin.execute(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"), {{"ID", id}});
            admin.commit();
        }
        // The listener of the cut attachment may be the first to find the loss,
        // in the event loop: nothing leaves the loop, the message comes once.
        ui.expectMessage(Msg::Error, fb::kindMessage(fb::ErrorKind::Connection));
        // Gives the event loop time, so the listener may be the first to find the loss.
        QTest::qWait(500);
        // Two tries: each must fail, and neither may reopen the connection or repeat the message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL"));
                QFAIL("a lost attachment answered");
            } catch (const fb::Error &e) {
                // The first try fails with a connection error; a later one may fail because the
                // connection is already closed.
                QVERIFY2(e.kind() == fb::ErrorKind::Connection || !dm.MAIN_DB.isOpen(), qPrintable(e.message()));
            }
        }
        QVERIFY(!st.DatabaseConnected);
        QVERIFY(dm.connectionLost());
        QVERIFY(!dm.MAIN_DB.isOpen());
        QCOMPARE(lost.count(), 1);
        QTest::qWait(200); // the message comes once the operation has ended, once
        VERIFY_UI(ui);

        // After an explicit reconnect the state is connected again and queries answer.
        QVERIFY(dm.Reconnect());
        QVERIFY(st.DatabaseConnected);
        QVERIFY(!dm.connectionLost());
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt(), 48);
        VERIFY_UI(ui);
    }

    void disconnectEvent()
    {
        ScriptedUi ui;
        AppState st;
        const QString folder = freshFolder("events");
        createOnServer(ui, st, folder);
        // Reset so the pauses taken during the notice can be totalled.
        ui.pausedMs = 0;
        // The user this TDM acts as, matched against the third column of the log-off rows.
        st.CurrentUserId = 5;
        TDM dm(st, true);
        QVERIFY(st.DatabaseConnected);
        // Counts forced log-offs.
        QSignalSpy logOff(&dm, &TDM::forcedLogOff);

        // The other program, on its own connection.
        fb::Connection other;
        other.open(dm.connectParams(st.DatabasePath));
        // The log-off request table, created by the other connection for this test.
        other.execute(QStringLiteral("CREATE TABLE T_LOG_OFF (PGM VARCHAR(5), ID_USER INTEGER, ID_USER_LOGGED_OFF INTEGER)"));
        other.commit();
        // User 3, the one who asks for the log-off, whose names appear in the notice.
        other.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, ACCESS, NOM, PRENOM, TYPE_USER) "
                                     "VALUES (3, 'CHEF', 0, 'BENALI', 'KARIM', 0)"));
        other.commit();
        auto post = [&]() {
            // Posts DISCONNECT and commits.
            other.execute(QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'DISCONNECT'; END"));
            other.commit();
        };

        // For another user: nothing is shown and the request stays.
        other.execute(QStringLiteral("INSERT INTO T_LOG_OFF VALUES ('F', 3, 9)"));
        other.commit();
        post();
        QTest::qWait(1500);
        QVERIFY(ui.infoLog.isEmpty());
        QCOMPARE(logOff.count(), 0);
        // The request is still there; only a request for this user is removed.
        QCOMPARE(other.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_LOG_OFF")).toInt(), 1);

        // For this user: while a piece of work is pending it waits (nothing of it is committed by the request)…
        other.execute(QStringLiteral("INSERT INTO T_LOG_OFF VALUES ('F', 3, 5)"));
        other.commit();
        // Pending work on this TDM's connection, left uncommitted.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='PENDING' WHERE ID_WIL=1"));
        QVERIFY(dm.MAIN_DB.hasPendingWrites());
        post();
        QTest::qWait(2500);
        QCOMPARE(logOff.count(), 0);
        QVERIFY(dm.MAIN_DB.hasPendingWrites());
        // The other connection still sees the old label, so the request did not commit the pending
        // work.
        QCOMPARE(other.selectValue(QStringLiteral("SELECT LIBELLE FROM T_WIL WHERE ID_WIL=1")).toString(), QStringLiteral("ADRAR"));
        // …then, once the work is saved, the notice blinks and the request is removed.
        dm.MAIN_DB.rollback();
        QTRY_COMPARE_WITH_TIMEOUT(logOff.count(), 1, 10000);
        QCOMPARE(ui.infoLog.value(0), QStringLiteral("Vous serez déconnecté dans quelques secondes !\rAction déclenchée par : BENALI  KARIM"));
        // Nine red and nine normal steps.
        QCOMPARE(ui.infoLog.count(QStringLiteral("[red]")), 9);
        QCOMPARE(ui.infoLog.count(QStringLiteral("[normal]")), 9);
        // Nine cycles of 800 ms and 900 ms pauses, 15300 ms in all.
        QCOMPARE(ui.pausedMs, 9 * (800 + 900));
        QVERIFY(!dm.MAIN_DB.inTransaction());
        // Only the request for user 9 remains, so the one for user 5 was removed.
        QCOMPARE(other.selectValue(QStringLiteral("SELECT ID_USER_LOGGED_OFF FROM T_LOG_OFF")).toInt(), 9);
        VERIFY_UI(ui);
    }
};

QTEST_MAIN(TestServer)
#include "tst_server.moc"
