// Start-up and closing of the program, on a temporary installation folder.
#include "Clock.h"
#include "IniFile.h"
#include "MainProgram.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "Startup.h"
#include "UDM.h"
#include "UHelpers.h"
#include "UMain.h"
#include "UPassWord.h"
#include "Credentials.h"
#include "YearFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QStringDecoder>
#include <QToolButton>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test case class. QTEST_MAIN runs each private slot in the order it is declared, and each
// *_data slot supplies rows to the slot of the same name without the suffix. Most tests make their
// own temporary installation folder, so no test sees another test's files.
class TestStartup : public QObject
{
    Q_OBJECT

    using Program = MainProgram;

    // Reads the whole file as UTF-8. A file that cannot be opened gives an empty string, so a
    // missing file makes the later contains() checks fail instead of throwing.
    static QString readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Raw-byte version of readFile, for checks that need exact bytes, such as a refused settings
    // file that must be left untouched. An unopenable file gives an empty array.
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Truncates and writes the file. It returns true only if the open worked and every byte was
    // written, so a short write reaches the caller's QVERIFY as false.
    static bool writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // The folder must already end with a slash. The name is appended with no separator, and every
    // caller adds '/' to the temporary path for this reason.
    static QString settingsPath(const QString &folder) { return folder + QStringLiteral("gestion-detenus.INI"); }

private Q_SLOTS:
    // Runs once before every other slot. It prepares the engine's environment through the fixture
    // and turns pauses off, so the tests below do not wait on them.
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }

    // Start on a folder with nothing in it: the program builds the current year's database, logs
    // exactly one creation message and shows the main frame. The inner block destroys the Program
    // before the settings are read, because closing is what writes the year.
    void firstStartOnEmptyFolder()
    {
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        const int year = QDate::currentDate().year();
        {
            Program p(folder, ui);
            QVERIFY(p.state.DatabaseConnected);
            // The path comes from the folder and the calendar year. For example, a folder /tmp/x/
            // in 2019 gives /tmp/x/Data/ORN_DB_2019.FDB.
            QCOMPARE(p.state.DatabasePath, folder + QStringLiteral("Data/ORN_DB_%1.FDB").arg(year));
            QVERIFY(QFile::exists(p.state.DatabasePath));
            QCOMPARE(ui.infoLog.value(0), QStringLiteral("Création de la base de données ..."));
            // A freshly built year holds 48 rows in T_WIL. The same count is checked after every
            // build in these tests.
            QCOMPARE(p.dm->MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt(), 48);

            // The frame a clerk sees.
            QCOMPARE(p.main->windowTitle(), QStringLiteral("Gestion monétaire des détenus - Tavrel  - 1.0.0.1"));
            QCOMPARE(p.main->lExer->text(), QString::number(year));
            QCOMPARE(p.main->lClient->text(), QStringLiteral("ETABLISSEMENT PENITENTIAIRE"));
            // Status panels are checked by index: 0 date, 1 year, 2 title suffix, 4 user, 5 mode,
            // 6 database path. Panel 3 is not checked.
            QCOMPARE(p.main->statusPanel(0)->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(p.main->statusPanel(1)->text(), QString::number(year));
            QCOMPARE(p.main->statusPanel(2)->text(), QStringLiteral("Tavrel  - 1.0.0.1"));
            QCOMPARE(p.main->statusPanel(4)->text(), QStringLiteral("MANAGER"));
            QCOMPARE(p.main->statusPanel(5)->text(), QStringLiteral("MONO"));
            QVERIFY(!p.main->shortcutsSuspended());
            QVERIFY(p.state.IsAdministrator);
            QCOMPARE(p.state.ArabicTownName, QStringLiteral("تيزي وزو"));
            QCOMPARE(p.main->statusPanel(6)->text(), p.state.DatabasePath);
            // Every one of the seven panels must keep the width in the static table. Changing
            // PanelWidths or the number of panels means changing this bound too.
            for (int i = 0; i < 7; ++i)
                QCOMPARE(p.main->statusPanel(i)->width(), TfrmMain::PanelWidths[i]);
            QVERIFY(p.main->windowState() & Qt::WindowMaximized);
            QVERIFY(p.visibleMenuItems().contains(QStringLiteral("mnListDet")));
            QCOMPARE(p.main->menuItem(QStringLiteral("mnDep_Telex"))->text(), QStringLiteral("Télégramme"));
            // Items hidden in the design show once the rights allow them; the supervisor's stay hidden.
            QVERIFY(p.main->menuItem(QStringLiteral("mnConnexion"))->isVisible());
            QVERIFY(!p.main->menuItem(QStringLiteral("mnSuperPW"))->isVisible());
            QVERIFY(!p.main->menuItem(QStringLiteral("mnSQL"))->isVisible());
            // grab() renders the window on the offscreen platform. A null or narrow image would
            // mean the frame was never laid out.
            const QImage shot = p.main->grab().toImage();
            QVERIFY(!shot.isNull() && shot.width() > 500);
        }
        // Settings: the configuration documents itself; closing wrote the year.
        const QString ini = readFile(folder + QStringLiteral("gestion-detenus.INI"));
        // The second argument prints the whole settings file when the check fails.
        QVERIFY2(ini.contains(QStringLiteral("[CONFIG]")) && ini.contains(QStringLiteral("DB_PASSWORD=quillsand")), qPrintable(ini));
        QVERIFY2(ini.contains(QStringLiteral("EXER=%1").arg(year)), qPrintable(ini));
        // The engine's file is fully rewritten with CRLF line ends. It names the installation
        // folder as root and Temp/ under it as the temporary directory; the folder is checked just
        // below.
        QCOMPARE(readFile(folder + QStringLiteral("firebird.conf")),
                 QStringLiteral("[#FB]\r\nRootDirectory=%1\r\nTempDirectories=%1Temp/\r\n").arg(folder));
        QVERIFY(QFileInfo(folder + QStringLiteral("Temp")).isDir());
        VERIFY_UI(ui);
    }

    // An existing 2019 year named in the settings, plus a stale engine file. Nothing may be
    // created, and the year held in the state when the Program is destroyed is what closing
    // writes.
    void settingsYearOpensItsFileAndClosingWritesTheYearInUse()
    {
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        QDir().mkpath(folder + QStringLiteral("Data"));
        QVERIFY(QFile::copy(YearFixture::templatePath(), folder + QStringLiteral("Data/ORN_DB_2019.FDB")));
        {
            QFile ini(folder + QStringLiteral("gestion-detenus.INI"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            // Written with CRLF line ends, like the files the program writes.
            ini.write("[PARAM]\r\nEXER=2019\r\n");
        }
        {
            QFile conf(folder + QStringLiteral("firebird.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("[#FB]\r\nRootDirectory=/old/place/\r\n");
        }
        {
            Program p(folder, ui);
            QVERIFY(p.state.DatabaseConnected);
            QCOMPARE(p.state.DatabasePath, folder + QStringLiteral("Data/ORN_DB_2019.FDB"));
            QVERIFY(ui.infoLog.isEmpty()); // nothing was created
            QCOMPARE(p.main->lExer->text(), QStringLiteral("2019"));
            // Only the state changes, not the database. This shows that closing writes the year in
            // use without creating its file, which is checked below.
            p.state.FiscalYear = 2020; // as after a change of year
        }
        QVERIFY(readFile(folder + QStringLiteral("gestion-detenus.INI")).contains(QStringLiteral("EXER=2020")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("Data/ORN_DB_2020.FDB")));
        // The engine's settings follow the installation folder at every start.
        QVERIFY(readFile(folder + QStringLiteral("firebird.conf")).contains(QStringLiteral("RootDirectory=") + folder + QStringLiteral("\r\n")));
        VERIFY_UI(ui);
    }

    // Three rows. A blocked Data folder cuts the start, and so does a blocked Temp folder in
    // single-user mode. In network mode (RESEAU=1) a blocked Temp folder instead stops the program
    // with an information message. %1 in a message stands for the folder, and the trailing \r is
    // part of the text shown.
    void foldersThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<bool>("network");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::newRow("data folder") << "Data" << false << int(Msg::Error) << "Impossible de créer le dossier : %1Data/\r" << int(StartupOutcome::Cut);
        QTest::newRow("temp folder, single-user") << "Temp" << false << int(Msg::Error) << "Impossible de créer le répertoire : %1Temp/\r" << int(StartupOutcome::Cut);
        QTest::newRow("temp folder, network") << "Temp" << true << int(Msg::Information)
                                              << "Impossible de créer le dossier temporaire !\rLe programme va s'arrêter." << int(StartupOutcome::Stop);
    }

    // Runs the program with std::nullopt as third argument. It then checks the start-up outcome,
    // that no database is connected, and which menu items remain.
    void foldersThatCannotBeCreated()
    {
        QFETCH(QString, blocked);
        QFETCH(bool, network);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(int, status);
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        // A regular file where the folder should be: it cannot be made (even as root).
        QFile blocker(folder + blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        if (network) {
            QFile ini(folder + QStringLiteral("gestion-detenus.INI"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[CONFIG]\r\nRESEAU=1\r\n");
        }
        // The expected message is registered before the Program constructor runs, because start-up
        // shows it. arg() is applied only to rows whose text carries %1.
        ui.expectMessage(kind, message.contains(QLatin1String("%1")) ? message.arg(folder) : message);
        Program p(folder, ui, std::nullopt);
        QCOMPARE(int(p.main->startup().status), status);
        QVERIFY(!p.state.DatabaseConnected);
        // Only a cut start is checked for its menu being reduced to File, Quit and About. A
        // stopped start checks just the two item captions.
        if (status == StartupOutcome::Cut)
            QCOMPARE(p.visibleMenuItems(), QStringList({"mnFichier", "mnClose", "mnAPropos"}));
        QCOMPARE(p.main->menuItem(QStringLiteral("mnClose"))->text(), QStringLiteral("&Quitter"));
        QCOMPARE(p.main->menuItem(QStringLiteral("mnAPropos"))->text(), QStringLiteral("A propos ..."));
        VERIFY_UI(ui);
    }

    // Each row gives file bytes and the values start-up must end with; year 0 means the fixed
    // clock's year. The rows for 1999 and 2100 fall back, while 2000 and 2099 are kept, so those
    // two years are the accepted bounds.
    void badSettings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("year"); // 0: this year
        QTest::addColumn<QString>("establishment");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // %1: the settings file
        const QString est = QStringLiteral("ETABLISSEMENT PENITENTIAIRE");
        const QString pw = QStringLiteral("quillsand");
        for (const char *year : {"-1", "0", "99999", "abc", "1999", "2100", ""})
            QTest::addRow("year \"%s\"", year) << QByteArray("[PARAM]\r\nEXER=") + year + "\r\n" << 0 << est << pw << "";
        QTest::newRow("first year kept") << QByteArray("[PARAM]\r\nEXER=2000\r\n") << 2000 << est << pw << "";
        QTest::newRow("last year kept") << QByteArray("[PARAM]\r\nEXER=2099\r\n") << 2099 << est << pw << "";
        // \xCA and \xC9 on their own are not valid UTF-8. The reader must fall back to
        // windows-1252 to produce the accented name the row expects.
        QTest::newRow("windows-1252") << QByteArray("[CONFIG]\r\nETABLISSEMENT=MAISON D'ARR\xCAT DE B\xC9JA\r\n") << 0
                                      << "MAISON D'ARRÊT DE BÉJA" << pw << "";
        // Blanks around both keys and values are trimmed. For example, "ETABLISSEMENT =  EP ORAN "
        // is read as EP ORAN.
        QTest::newRow("blanks around values") << QByteArray("[PARAM]\r\nEXER = 2019 \r\n[CONFIG]\r\nETABLISSEMENT =  EP ORAN \r\nDB_PASSWORD = secret \r\n")
                                              << 2019 << "EP ORAN" << "secret" << "";
        // Valid lines followed by IniFile::MaxSize semicolons, so the file is over the limit. The
        // whole file is refused, including its valid lines, so the row expects the defaults: the
        // clock's year and the default password.
        QByteArray huge("[PARAM]\r\nEXER=2019\r\n[CONFIG]\r\nDB_PASSWORD=secret\r\n");
        huge += QByteArray(IniFile::MaxSize, ';');
        QTest::newRow("over 1 MB") << huge << 0 << est << pw
                                   << "Le fichier de paramètres est trop volumineux (plus de 1 Mo) : %1\rIl n'a pas été lu.";
    }

    void badSettings()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, year);
        QFETCH(QString, establishment);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // The fixed clock makes "this year" the same on every run. The guard restores the real
        // clock even when a check fails early.
        Clock::setFixed(QDateTime(QDate(2031, 3, 15), QTime(9, 0)));
        const auto clock = qScopeGuard([] { Clock::setFixed(QDateTime()); });
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        // An empty message in the row means the file is accepted and no dialog is expected.
        QVERIFY(writeBytes(settingsPath(folder), content));
        if (!message.isEmpty())
            ui.expectMessage(Msg::Error, message.arg(settingsPath(folder)));
        AppState st;
        QCOMPARE(int(RunStartup(st, folder, QStringLiteral("gestion-detenus")).status), int(StartupOutcome::Ready));
        QCOMPARE(st.FiscalYear, year ? year : 2031);
        QCOMPARE(st.DatabasePath, folder + QStringLiteral("Data/ORN_DB_%1.FDB").arg(st.FiscalYear));
        QCOMPARE(st.EstablishmentName, establishment);
        QCOMPARE(st.DatabasePassword, password);
        // Read after start-up to learn whether start-up rewrote the file.
        const QByteArray after = readBytes(settingsPath(folder));
        if (message.isEmpty()) {
            // Written back in UTF-8 with the defaults it lacked.
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString text = utf8.decode(after);
            QVERIFY(!utf8.hasError());
            QVERIFY2(text.contains(QStringLiteral("ETABLISSEMENT")) && text.contains(establishment), qPrintable(text));
        } else {
            QVERIFY(after == content); // a refused file is not written over
        }
        VERIFY_UI(ui);
    }

    // A new file and an existing world-readable file must both end at mode 0600.
    void mainSettingsFileIsPrivate_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("created by the start-up") << false;
        QTest::newRow("left readable by all by an older copy") << true;
    }

    void mainSettingsFileIsPrivate()
    {
        // It holds the database account's password.
        QFETCH(bool, existing);
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        // Group-writable and world-readable. This proves start-up tightens an existing file, not
        // only that it creates new files private.
        const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther;
        if (existing) {
            QVERIFY(writeBytes(settingsPath(folder), "[CONFIG]\r\nDB_PASSWORD=secret\r\n"));
            QVERIFY(QFile::setPermissions(settingsPath(folder), everyone));
        }
        AppState st;
        RunStartup(st, folder, QStringLiteral("gestion-detenus"));
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        // Uses stat() to see the raw mode bits. Masking with 07777 keeps setuid, setgid and sticky
        // too, so any extra bit fails the 0600 comparison. A failed stat gives -1.
        const auto mode = [](const QString &path) {
            struct stat info = {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };
        QCOMPARE(mode(settingsPath(folder)), 0600);
        // Later writes through any settings object (the main window writes the year on closing) keep it so.
        QVERIFY(IniFile(settingsPath(folder)).writeInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), 2024));
        QCOMPARE(mode(settingsPath(folder)), 0600);
        // QFile also reports ReadUser and WriteUser for the current user, so those are masked out
        // before comparing with the owner-only flags.
        QCOMPARE(QFile::permissions(settingsPath(folder)) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
        // An existing password is kept, not replaced by the default.
        QVERIFY(readFile(settingsPath(folder)).contains(existing ? QStringLiteral("DB_PASSWORD=secret") : QStringLiteral("DB_PASSWORD=quillsand")));
        VERIFY_UI(ui);
    }

    void readOnlyInstallationFolderStillGivesTheEngineItsFolders()
    {
        // The clerk may write Data/ and Temp/ but not the installation folder:
        // firebird.conf cannot be written; the engine still gets its lock and
        // sort folders, and the year opens.
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder + QStringLiteral("Data")));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("Temp")));
        const int year = Clock::today().year();
        QVERIFY(QFile::copy(YearFixture::templatePath(), folder + QStringLiteral("Data/ORN_DB_%1.FDB").arg(year)));
        // Saves both engine variables for the guard. The guard restores them and gives the owner
        // write access back, so QTemporaryDir can remove the folder.
        const QByteArray lock = qgetenv("FIREBIRD_LOCK");
        const QByteArray tmp = qgetenv("FIREBIRD_TMP");
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("FIREBIRD_LOCK", lock);
            qputenv("FIREBIRD_TMP", tmp);
        });
        const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(home.path(), readOnly));
        // If this write succeeds, permission bits do not apply to this user. The folder is then
        // made writable for a moment, and a directory is created under firebird.conf's name so
        // that writing the file still fails.
        if (QFile probe(folder + QStringLiteral("probe")); probe.open(QIODevice::WriteOnly)) {
            // Permissions do not stop this user (root): a folder in the file's place does.
            probe.remove();
            QVERIFY(QFile::setPermissions(home.path(), readOnly | QFile::WriteOwner));
            QVERIFY(QDir().mkdir(folder + QStringLiteral("firebird.conf")));
        }
        // Unset so start-up must supply both variables itself.
        qunsetenv("FIREBIRD_LOCK");
        qunsetenv("FIREBIRD_TMP");
        AppState st;
        QCOMPARE(int(RunStartup(st, folder, QStringLiteral("gestion-detenus")).status), int(StartupOutcome::Ready));
        // firebird.conf is either absent or the blocking directory, and never a regular file.
        QVERIFY(!QFileInfo(folder + QStringLiteral("firebird.conf")).isFile());
        // Both variables point at Temp/ under the installation folder, with the trailing slash.
        QCOMPARE(qgetenv("FIREBIRD_LOCK"), QFile::encodeName(folder + QStringLiteral("Temp/")));
        QCOMPARE(qgetenv("FIREBIRD_TMP"), QFile::encodeName(folder + QStringLiteral("Temp/")));
        TDM dm(st, false);
        dm.OpenYearDatabase();
        QVERIFY(st.DatabaseConnected);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt(), 48);
        dm.Disconnect();
        // Names the environment already gave are kept.
        qputenv("FIREBIRD_LOCK", "/elsewhere/lock");
        // A fresh state and a second start-up show that an existing FIREBIRD_LOCK wins over the
        // Temp/ default.
        AppState again;
        RunStartup(again, folder, QStringLiteral("gestion-detenus"));
        QCOMPARE(qgetenv("FIREBIRD_LOCK"), QByteArray("/elsewhere/lock"));
        VERIFY_UI(ui);
    }

    // The group handover should happen only in network mode and only for a Data folder that
    // start-up made itself.
    void networkDataFolderIsGivenToTheServer_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("existing");
        QTest::newRow("network, folder made by the start-up") << true << false;
        QTest::newRow("network, folder already there") << true << true;
        QTest::newRow("single-user") << false << false;
    }

    // Needs a group named firebird on the machine, and is skipped otherwise.
    void networkDataFolderIsGivenToTheServer()
    {
        // The server creates the year database in Data/ as its own user.
        QFETCH(bool, network);
        QFETCH(bool, existing);
        const group *server = ::getgrnam("firebird");
        if (!server)
            QSKIP("no firebird group on this machine");
        const gid_t serverGroup = server->gr_gid;
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        if (network)
            QVERIFY(writeBytes(settingsPath(folder), "[CONFIG]\r\nRESEAU=1\r\n"));
        if (existing)
            QVERIFY(QDir().mkpath(folder + QStringLiteral("Data")));
        AppState st;
        QCOMPARE(int(RunStartup(st, folder, QStringLiteral("gestion-detenus")).status), int(StartupOutcome::Ready));
        QCOMPARE(st.NetworkEdition, network);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(st.DataFolder).constData(), &info), 0);
        // Root or a member of the group may give the folder to it; anyone else leaves it as it is.
        std::vector<gid_t> groups(size_t(std::max(0, ::getgroups(0, nullptr))));
        groups.resize(size_t(std::max(0, ::getgroups(int(groups.size()), groups.data()))));
        // The process can change a folder's group to the server's only if it runs as root or
        // belongs to that group.
        const bool mayGive = ::geteuid() == 0 || ::getegid() == serverGroup
                             || std::find(groups.begin(), groups.end(), serverGroup) != groups.end();
        // Handed-over case: the server's group owns the folder, setgid is set so new files inherit
        // the group, and the group has read, write and search rights.
        if (network && !existing && mayGive) {
            QCOMPARE(info.st_gid, serverGroup);
            QCOMPARE(info.st_mode & (S_ISGID | S_IRWXG), mode_t(S_ISGID | S_IRWXG));
        } else {
            // Otherwise the folder keeps its group, which may equal the server's only when that is
            // the process's own group, and setgid stays off.
            QVERIFY(info.st_gid != serverGroup || ::getegid() == serverGroup);
            QCOMPARE(info.st_mode & S_ISGID, mode_t(0));
        }
        VERIFY_UI(ui);
    }

    // Rows give the screens, a saved frame, whether it is resizable, and what FrameOnScreen must
    // return. Frames sufficiently on a screen are kept, and the others are centred on the first
    // rect. For example, 800x600 on 1920x1040 gives ((1920-800)/2, (1040-600)/2) = (560, 220).
    void frameOnScreen_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<QRect>("expected");
        const QRect primary(0, 0, 1920, 1040);
        const QRect second(1920, 0, 1280, 1024);
        const QList<QRect> one{primary};
        const QList<QRect> two{primary, second};
        const QRect centred(560, 220, 800, 600);
        QTest::newRow("inside") << one << QRect(100, 100, 800, 600) << true << QRect(100, 100, 800, 600);
        QTest::newRow("on the second screen") << two << QRect(2000, 100, 800, 600) << true << QRect(2000, 100, 800, 600);
        QTest::newRow("across both screens") << two << QRect(1800, 100, 800, 600) << true << QRect(1800, 100, 800, 600);
        QTest::newRow("screen since removed") << one << QRect(2000, 100, 800, 600) << true << centred;
        QTest::newRow("far away") << one << QRect(-30000, 30000, 800, 600) << true << centred;
        // Showing only a corner or a strip is not enough, and neither is a title bar beyond the
        // top or bottom edge. These frames are centred.
        QTest::newRow("a corner only") << one << QRect(1900, 1020, 800, 600) << true << centred;
        QTest::newRow("a strip only") << one << QRect(-760, 100, 800, 600) << true << centred;
        QTest::newRow("title above the screen") << one << QRect(100, -200, 800, 600) << true << centred;
        QTest::newRow("title below the screen") << one << QRect(100, 1030, 800, 600) << true << centred;
        QTest::newRow("small window") << one << QRect(10, 10, 40, 20) << true << QRect(10, 10, 40, 20);
        // A frame larger than the screen is shrunk to the whole area if it is resizable. A
        // fixed-size frame is only moved to the area's origin.
        QTest::newRow("larger, shrunk") << one << QRect(-5000, 0, 3000, 2000) << true << primary;
        QTest::newRow("larger, fixed size") << one << QRect(-5000, 0, 3000, 2000) << false << QRect(0, 0, 3000, 2000);
        // Centring uses the area's offset: x = 0 + (1024-400)/2 = 312 and y = 32 + (736-300)/2 =
        // 250.
        QTest::newRow("primary below a panel") << QList<QRect>{QRect(0, 32, 1024, 736)} << QRect(0, 0, 400, 300) << true
                                               << QRect(312, 250, 400, 300);
    }

    void frameOnScreen()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, frame);
        QFETCH(bool, resizable);
        QFETCH(QRect, expected);
        QCOMPARE(FrameOnScreen(frame, screens, resizable), expected);
    }

    // Uses the test platform's real primary screen. The window settings file points at a temporary
    // file, and the guard clears the path so later code finds none.
    void savedPlacementOffScreenIsBroughtBack()
    {
        // A list saved on a screen that is no longer there opens in sight.
        QTemporaryDir dir;
        appState().WindowSettingsFile = dir.filePath(QStringLiteral("gestion-detenus.INI"));
        const auto clear = qScopeGuard([] { appState().WindowSettingsFile.clear(); });
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        {
            IniFile ini(appState().WindowSettingsFile);
            // LEFT is 1000 pixels past the right edge and WIDTH is 300 wider than the screen.
            // Restoring must bring the list back and cut its width, while the half height is kept.
            ini.writeInteger(QStringLiteral("frmListe"), QStringLiteral("LEFT"), available.right() + 1000);
            ini.writeInteger(QStringLiteral("frmListe"), QStringLiteral("TOP"), available.top() + 20);
            ini.writeInteger(QStringLiteral("frmListe"), QStringLiteral("WIDTH"), available.width() + 300);
            ini.writeInteger(QStringLiteral("frmListe"), QStringLiteral("HEIGHT"), available.height() / 2);
        }
        QDialog list;
        list.setObjectName(QStringLiteral("frmListe"));
        list.show();
        RestoreFormPlacement(&list);
        QVERIFY2(available.contains(list.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(list.x()).arg(list.y()).arg(list.width()).arg(list.height())));
        QCOMPARE(list.frameGeometry().width(), available.width());
        QCOMPARE(list.height(), available.height() / 2);
        // Saving then restoring puts it back where it was.
        const QPoint where = list.pos();
        SaveFormPlacement(&list);
        list.move(where + QPoint(5, 5));
        RestoreFormPlacement(&list);
        QCOMPARE(list.pos(), where);
    }

    void cancelledOrRefusedLoginEndsTheProgram()
    {
        // Resets the login failure counters so the three refusals below start from zero.
        Credentials::ResetFailureCounters();
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        {
            ScriptedUi ui;
            // The scripted answer clicks Cancel as soon as the login dialog opens. The program
            // must end with the database closed and CurrentUserId at -1.
            ui.expectModal(QStringLiteral("frmPassWord"), [](QDialog *d) { static_cast<TfrmPassWord *>(d)->btnCancel->click(); });
            Program p(folder, ui, std::nullopt);
            QVERIFY(p.main->terminated());
            QVERIFY(!p.dm->MAIN_DB.isOpen());
            QCOMPARE(p.state.CurrentUserId, -1);
            VERIFY_UI(ui);
        }
        {
            ScriptedUi ui;
            // Three wrong passwords. Each refusal message is registered before the click that
            // shows it, and after the third the program ends.
            ui.expectModal(QStringLiteral("frmPassWord"), [&ui](QDialog *d) {
                auto *w = static_cast<TfrmPassWord *>(d);
                for (int i = 0; i < 3; ++i) {
                    ui.expectMessage(Msg::Information, QStringLiteral("Combinaison Utilisateur et Mot de Passe incorrecte !"));
                    w->edPassword->setText(QStringLiteral("FAUX"));
                    w->btnOk->click();
                }
            });
            Program p(folder, ui, std::nullopt);
            QVERIFY(p.main->terminated());
            QVERIFY(!p.dm->MAIN_DB.isOpen());
            VERIFY_UI(ui);
        }
        // Closing after a refused login writes nothing more.
        const QString ini = readFile(folder + QStringLiteral("gestion-detenus.INI"));
        QVERIFY(ini.contains(QStringLiteral("[CONFIG]")));
        QVERIFY2(!ini.contains(QStringLiteral("EXER")), qPrintable(ini));
    }

    // Two ways to make the users unreadable: drop the table, or overwrite its pages in the file.
    void yearWithoutReadableUsers_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("no users table") << "drop";
        QTest::newRow("users page damaged") << "page";
    }

    void yearWithoutReadableUsers()
    {
        // No user can be read: the year is not opened, no login is asked,
        // and nothing but Quit and About runs, whatever button is pressed.
        QFETCH(QString, damage);
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(folder + QStringLiteral("Data")));
        // Named from Clock's year, so it is the file start-up looks for.
        const QString db = folder + QStringLiteral("Data/ORN_DB_%1.FDB").arg(Clock::today().year());
        QVERIFY(QFile::copy(YearFixture::templatePath(), db));
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        {
            fb::Connection c;
            fb::ConnectParams params;
            params.path = db;
            c.open(params);
            // The page case first inserts a row so the table has pages listed in RDB$PAGES. It
            // closes the connection before writing filler bytes over every listed page of the type
            // selected.
            if (damage == QLatin1String("drop")) {
                c.execute(QStringLiteral("DROP TABLE T_USERS"));
                c.commit();
                c.close();
            } else {
                c.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, ACCESS, NOM, PRENOM, TYPE_USER) VALUES (1, 'CHEF', '', 0, 'A', 'B', 0)"));
                c.commit();
                const int pageSize = c.selectValue(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toInt();
                const fb::ResultSet pages = fb::Query(c, QStringLiteral("SELECT P.RDB$PAGE_NUMBER FROM RDB$PAGES P JOIN RDB$RELATIONS R "
                                                                        "ON R.RDB$RELATION_ID = P.RDB$RELATION_ID "
                                                                        "WHERE R.RDB$RELATION_NAME = 'T_USERS' AND P.RDB$PAGE_TYPE = 4"))
                                                .fetchAll();
                c.close();
                // With no pages listed nothing would be overwritten, so the test stops here.
                QVERIFY(!pages.rows.empty());
                QFile file(db);
                QVERIFY(file.open(QIODevice::ReadWrite));
                for (const auto &row : pages.rows) {
                    // A page's byte offset is its number times the page size. For example, page 10
                    // with 8192-byte pages starts at byte 81920.
                    QVERIFY(file.seek(qint64(row[0].toInt()) * pageSize));
                    file.write(QByteArray(pageSize, '\x5A'));
                }
            }
        }
        AppState state;
        // TfrmMain and TDM are built directly, not through Program, so the opening error can be
        // caught here.
        TfrmMain main(state, folder, QStringLiteral("gestion-detenus"));
        QCOMPARE(int(main.startup().status), int(StartupOutcome::Ready));
        TDM dm(state, false);
        try {
            dm.OpenYearDatabase();
            QFAIL("a year whose users cannot be read was opened");
        } catch (const fb::Error &e) {
            // The message must begin with the fixed text, the path and \r. Anything after that is
            // not checked.
            const QString head = QStringLiteral("Impossible d'ouvrir la base de données ") + state.DatabasePath + QStringLiteral("\r");
            QVERIFY2(e.message().startsWith(head), qPrintable(e.message()));
        }
        QVERIFY(!state.DatabaseConnected);
        QVERIFY(!dm.MAIN_DB.isOpen());
        // The failed data module is attached and the window is shown, and then every item's
        // visibility is read.
        main.setDataModule(&dm);
        main.show();
        QStringList visible;
        for (const QString &name : main.menuObjectNames())
            if (main.menuItem(name)->isVisible())
                visible << name;
        QCOMPARE(visible, QStringList({"mnFichier", "mnClose", "mnAPropos"}));
        // Every tool button and every menu command but those two: no window opens.
        for (QToolButton *b : main.findChildren<QToolButton *>())
            if (b->objectName().startsWith(QLatin1String("btn")))
                b->click();
        for (const QString &name : main.menuObjectNames())
            if (name != QLatin1String("mnClose") && name != QLatin1String("mnAPropos"))
                main.menuItem(name)->trigger();
        QVERIFY(state.CurrentLogin.isEmpty());
        VERIFY_UI(ui);
    }

    // A seven-byte file that is not a database. Opening throws fb::Error, the menu is reduced, and
    // the unchanged size shows opening did not write over the file.
    void yearFileThatIsNotADatabase()
    {
        // The error reaches the caller; the main window then offers only Quit and About.
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        QDir().mkpath(folder + QStringLiteral("Data"));
        QFile bad(folder + QStringLiteral("Data/ORN_DB_%1.FDB").arg(QDate::currentDate().year()));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("garbage");
        bad.close();
        AppState state;
        TfrmMain main(state, folder, QStringLiteral("gestion-detenus"));
        TDM dm(state, false);
        QVERIFY_THROWS_EXCEPTION(fb::Error, dm.OpenYearDatabase());
        main.setDataModule(&dm);
        main.show();
        QVERIFY(!main.menuItem(QStringLiteral("mnListDet"))->isVisible());
        QVERIFY(main.menuItem(QStringLiteral("mnClose"))->isVisible());
        QCOMPARE(bad.size(), qint64(7));
        VERIFY_UI(ui);
    }
};

// QTEST_MAIN creates the application and runs every private slot in order. The moc include is
// needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
