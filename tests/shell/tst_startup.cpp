// Start-up and closing of the program, on a temporary installation folder.
#include "MainProgram.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UDM.h"
#include "UMain.h"
#include "UPassWord.h"
#include "Credentials.h"
#include "YearFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

    using Program = MainProgram;

    static QString readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }

    void firstStartOnEmptyFolder()
    {
        ScriptedUi ui;
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        const int year = QDate::currentDate().year();
        {
            Program p(folder, ui);
            QVERIFY(p.state.DatabaseConnected);
            QCOMPARE(p.state.DatabasePath, folder + QStringLiteral("Data/ORN_DB_%1.FDB").arg(year));
            QVERIFY(QFile::exists(p.state.DatabasePath));
            QCOMPARE(ui.infoLog.value(0), QStringLiteral("Création de la base de données ..."));
            QCOMPARE(p.dm->MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt(), 48);

            // The frame a clerk sees.
            QCOMPARE(p.main->windowTitle(), QStringLiteral("Gestion monétaire des détenus - Tavrel  - 1.0.0.1"));
            QCOMPARE(p.main->lExer->text(), QString::number(year));
            QCOMPARE(p.main->lClient->text(), QStringLiteral("ETABLISSEMENT PENITENTIAIRE"));
            QCOMPARE(p.main->statusPanel(0)->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
            QCOMPARE(p.main->statusPanel(1)->text(), QString::number(year));
            QCOMPARE(p.main->statusPanel(2)->text(), QStringLiteral("Tavrel  - 1.0.0.1"));
            QCOMPARE(p.main->statusPanel(4)->text(), QStringLiteral("MANAGER"));
            QCOMPARE(p.main->statusPanel(5)->text(), QStringLiteral("MONO"));
            QVERIFY(!p.main->shortcutsSuspended());
            QVERIFY(p.state.IsAdministrator);
            QCOMPARE(p.state.ArabicTownName, QStringLiteral("تيزي وزو"));
            QCOMPARE(p.main->statusPanel(6)->text(), p.state.DatabasePath);
            for (int i = 0; i < 7; ++i)
                QCOMPARE(p.main->statusPanel(i)->width(), TfrmMain::PanelWidths[i]);
            QVERIFY(p.main->windowState() & Qt::WindowMaximized);
            QVERIFY(p.visibleMenuItems().contains(QStringLiteral("mnListDet")));
            QCOMPARE(p.main->menuItem(QStringLiteral("mnDep_Telex"))->text(), QStringLiteral("Télégramme"));
            // Items hidden in the design show once the rights allow them; the supervisor's stay hidden.
            QVERIFY(p.main->menuItem(QStringLiteral("mnConnexion"))->isVisible());
            QVERIFY(!p.main->menuItem(QStringLiteral("mnSuperPW"))->isVisible());
            QVERIFY(!p.main->menuItem(QStringLiteral("mnSQL"))->isVisible());
            const QImage shot = p.main->grab().toImage();
            QVERIFY(!shot.isNull() && shot.width() > 500);
        }
        // Settings: the configuration documents itself; closing wrote the year.
        const QString ini = readFile(folder + QStringLiteral("gestion-detenus.INI"));
        QVERIFY2(ini.contains(QStringLiteral("[CONFIG]")) && ini.contains(QStringLiteral("DB_PASSWORD=quillsand")), qPrintable(ini));
        QVERIFY2(ini.contains(QStringLiteral("EXER=%1").arg(year)), qPrintable(ini));
        QCOMPARE(readFile(folder + QStringLiteral("firebird.conf")),
                 QStringLiteral("[#FB]\r\nRootDirectory=%1\r\nTempDirectories=%1Temp/\r\n").arg(folder));
        QVERIFY(QFileInfo(folder + QStringLiteral("Temp")).isDir());
        VERIFY_UI(ui);
    }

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
            p.state.FiscalYear = 2020; // as after a change of year
        }
        QVERIFY(readFile(folder + QStringLiteral("gestion-detenus.INI")).contains(QStringLiteral("EXER=2020")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("Data/ORN_DB_2020.FDB")));
        // The engine's settings follow the installation folder at every start.
        QVERIFY(readFile(folder + QStringLiteral("firebird.conf")).contains(QStringLiteral("RootDirectory=") + folder + QStringLiteral("\r\n")));
        VERIFY_UI(ui);
    }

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
        ui.expectMessage(kind, message.contains(QLatin1String("%1")) ? message.arg(folder) : message);
        Program p(folder, ui, std::nullopt);
        QCOMPARE(int(p.main->startup().status), status);
        QVERIFY(!p.state.DatabaseConnected);
        if (status == StartupOutcome::Cut)
            QCOMPARE(p.visibleMenuItems(), QStringList({"mnFichier", "mnClose", "mnAPropos"}));
        QCOMPARE(p.main->menuItem(QStringLiteral("mnClose"))->text(), QStringLiteral("&Quitter"));
        QCOMPARE(p.main->menuItem(QStringLiteral("mnAPropos"))->text(), QStringLiteral("A propos ..."));
        VERIFY_UI(ui);
    }

    void cancelledOrRefusedLoginEndsTheProgram()
    {
        Credentials::ResetFailureCounters();
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        {
            ScriptedUi ui;
            ui.expectModal(QStringLiteral("frmPassWord"), [](QDialog *d) { static_cast<TfrmPassWord *>(d)->btnCancel->click(); });
            Program p(folder, ui, std::nullopt);
            QVERIFY(p.main->terminated());
            QVERIFY(!p.dm->MAIN_DB.isOpen());
            QCOMPARE(p.state.CurrentUserId, -1);
            VERIFY_UI(ui);
        }
        {
            ScriptedUi ui;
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

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
