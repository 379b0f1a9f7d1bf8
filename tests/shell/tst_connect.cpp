// The connection dialog, on the embedded engine.
#include "IniFile.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UConnect.h"
#include "YearFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Each test slot builds its own ScriptedUi and YearFixture, so every case starts from a fresh year
// and an empty script of expected messages, and VERIFY_UI at its end fails if any scripted message
// went unused.
class TestConnect : public QObject
{
    Q_OBJECT

    // The year opens on the embedded engine; the edition then shapes the dialog.
    static void prepare(YearFixture &fx, bool network)
    {
        fx.dm();
        fx.state().NetworkEdition = network;
        // The settings file lives in the fixture's folder, so the INI values written by a test,
        // and those the dialog saves, are read back only within that fixture.
        fx.state().MainSettingsFile = fx.folder() + QStringLiteral("gestion-detenus.INI");
        fx.state().CurrentLogin = QStringLiteral("MANAGER");
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        // Pauses are turned off once for the whole run, so the code under test never waits on
        // them.
        SetPausesEnabled(false);
    }

    void singleUserEditionIsAlwaysLocal()
    {
        ScriptedUi ui;
        YearFixture fx(2019);
        prepare(fx, false);
        // The settings ask for server 1 and give a remote address. The single-user edition must
        // ignore both and still show Local, with the server choice and the address field disabled.
        IniFile(fx.state().MainSettingsFile).writeInteger(QStringLiteral("PARAM"), QStringLiteral("SERVER"), 1);
        IniFile(fx.state().MainSettingsFile).writeString(QStringLiteral("PARAM"), QStringLiteral("IP_ADR"), QStringLiteral("10.1.2.3"));
        TfrmConnect w(fx.dm(), fx.state());
        QCOMPARE(w.windowTitle(), QStringLiteral("Connection"));
        QCOMPARE(w.cmbServer->currentText(), QStringLiteral("Local"));
        QVERIFY(!w.cmbServer->isEnabled());
        QVERIFY(!w.edAdrIP->isEnabled());
        QVERIFY(!w.lMonoPoste->isHidden());
        // The year list holds 100 entries starting at 2000, so a year's index is the year minus
        // 2000. Here 2019 is index 19 and is the current entry.
        QCOMPARE(w.cmbExer->count(), 100);
        QCOMPARE(w.cmbExer->itemText(0), QStringLiteral("2000"));
        QCOMPARE(w.cmbExer->currentText(), QStringLiteral("2019"));
        QCOMPARE(w.edPath->text(), fx.state().DataFolder); // the folder of the database in use
        // OK starts disabled and is only enabled by a successful test of the connection.
        QVERIFY(!w.btnOk->isEnabled());
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("MANAGER"));
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("2019"));
        VERIFY_UI(ui);
    }

    void addressChecks()
    {
        ScriptedUi ui;
        YearFixture fx;
        prepare(fx, true);
        TfrmConnect w(fx.dm(), fx.state());
        QVERIFY(w.cmbServer->isEnabled());
        QVERIFY(w.lMonoPoste->isHidden());
        // Index 1 picks the remote server, and only that choice enables the address field.
        w.cmbServer->setCurrentIndex(1);
        QVERIFY(w.edAdrIP->isEnabled());
        const QString before = fx.state().DatabasePath;
        // Each case pairs an address with the message expected from Test and then from Connect,
        // whose wording differs. Two spaces trim to nothing and count as missing. A name rather
        // than dotted numbers is incorrect, and so is a last part of 256, which is above 255.
        const QList<QPair<QString, QStringList>> cases = {
            {QStringLiteral("  "), {"L'adresse du serveur est manquante !", "L'adresse du serveur est manquante !"}},
            {QStringLiteral("PC_SERVEUR"), {"L'adresse indiquée est incorrecte !", "L'adresse du serveur est incorrecte !"}},
            {QStringLiteral("192.168.0.256"), {"L'adresse indiquée est incorrecte !", "L'adresse du serveur est incorrecte !"}},
        };
        for (const auto &[address, messages] : cases) {
            w.edAdrIP->setText(address);
            ui.expectMessage(Msg::Information, messages[0]);
            w.Test();
            ui.expectMessage(Msg::Information, messages[1]);
            w.Connect();
            // Both checks leave the trimmed text in the field, so the two spaces become an empty
            // field.
            QCOMPARE(w.edAdrIP->text(), address.trimmed());
        }
        // The path is unchanged and the database stays open, so a refused address stops Connect
        // before it touches the database in use.
        QCOMPARE(fx.state().DatabasePath, before); // nothing else happened
        QVERIFY(fx.dm().MAIN_DB.isOpen());
        VERIFY_UI(ui);
    }

    void testThenChangeThenConnectCreatesTheYear()
    {
        ScriptedUi ui;
        YearFixture fx(2019);
        prepare(fx, false);
        TfrmConnect w(fx.dm(), fx.state());
        w.edPath->setText(fx.state().DataFolder);
        // An existing year: the test passes and enables OK; any change disables it again.
        ui.expectMessage(Msg::Information, QStringLiteral("Brevant peut se connecter à cette base de données."));
        w.btnConnect->click();
        QVERIFY(w.btnOk->isEnabled());
        // Index 2021 - 2000 = 21 selects 2021. Changing the year must disable OK again, because
        // the earlier test no longer applies.
        w.cmbExer->setCurrentIndex(2021 - 2000);
        QVERIFY(!w.btnOk->isEnabled());
        // A year that has no file yet fails the test…
        const QString path2021 = fx.state().DataFolder + QStringLiteral("ORN_DB_2021.FDB");
        ui.expectMessage(Msg::Information, QStringLiteral("Impossible de se connecter à la base de données :\rBase de données : ") + path2021);
        w.btnConnect->click();
        QVERIFY(!w.btnOk->isEnabled());
        // A failed test leaves the path on the 2019 file. Only an accepted Connect moves it.
        QCOMPARE(fx.state().DatabasePath, fx.state().DataFolder + QStringLiteral("ORN_DB_2019.FDB")); // only OK changes it
        QVERIFY(!QFile::exists(path2021));
        // …but OK creates it and connects.
        w.Connect();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(path2021));
        QCOMPARE(fx.state().FiscalYear, 2021);
        QVERIFY(fx.state().DatabaseConnected);
        QCOMPARE(fx.dm().MAIN_DB.params().path, path2021);
        // The creation notice comes first in the information log, and the connected message for
        // the new file follows it.
        QCOMPARE(ui.infoLog.first(), QStringLiteral("Création de la base de données ..."));
        QVERIFY(ui.infoLog.contains(QStringLiteral("Vous êtes connecté à la base de données : ") + path2021));
        // The new year has no town recorded, so the town is empty after connecting to it.
        QCOMPARE(fx.state().EstablishmentTown, QString());
        VERIFY_UI(ui);
    }

    void aFailedConnectionGoesBackToTheDatabaseInUse()
    {
        ScriptedUi ui;
        YearFixture fx(2019);
        prepare(fx, false);
        const QString before = fx.state().DatabasePath;
        // An empty file named bloque stands where a folder would have to be, so the folder below
        // it cannot be created.
        QFile blocker(fx.folder() + QStringLiteral("bloque"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TfrmConnect w(fx.dm(), fx.state());
        w.edPath->setText(fx.folder() + QStringLiteral("bloque/base/"));
        // Two messages are expected in this order: the folder error, then the failed connection
        // for the 2019 file in that folder.
        ui.expectMessage(Msg::Error, QStringLiteral("Impossible de créer le dossier : ") + fx.folder() + QStringLiteral("bloque/base/\r"));
        ui.expectMessage(Msg::Information, QStringLiteral("Impossible de se connecter à la base de données :\rBase de données : ")
                                               + fx.folder() + QStringLiteral("bloque/base/ORN_DB_2019.FDB"));
        w.Connect();
        QVERIFY(w.result() != QDialog::Accepted);
        // After the failure the state and MAIN_DB are back on the previous file. The row count
        // shows that queries still run against it.
        QCOMPARE(fx.state().DatabasePath, before);
        QVERIFY(fx.state().DatabaseConnected);
        QCOMPARE(fx.dm().MAIN_DB.params().path, before);
        QCOMPARE(fx.dm().MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_WIL")).toInt(), 48);
        VERIFY_UI(ui);
    }

    void establishmentTownAndSettingsFoundAgain()
    {
        ScriptedUi ui;
        YearFixture fx(2019);
        prepare(fx, false);
        // A committed town row is what Connect reads back into EstablishmentTown.
        fx.dm().MAIN_DB.execute(QStringLiteral("INSERT INTO FDOS (VILLE) VALUES ('ORAN')"));
        fx.dm().CommitOrRestore();
        {
            TfrmConnect w(fx.dm(), fx.state());
            w.edPath->setText(fx.state().DataFolder);
            w.Connect();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(fx.state().EstablishmentTown, QStringLiteral("ORAN"));
            // The single-user edition stores no remote address.
            QCOMPARE(fx.state().RemoteServerAddress, QString());
        }
        // With the network edition the next dialog enables the server choice.
        fx.state().NetworkEdition = true;
        {
            TfrmConnect w(fx.dm(), fx.state());
            w.cmbServer->setCurrentIndex(1);
            w.edAdrIP->setText(QStringLiteral("10.20.30.40"));
            // The dialog is rejected, yet the next one finds the remote choice and the address
            // again. The choice is kept even when the dialog is cancelled.
            w.reject();
        }
        TfrmConnect again(fx.dm(), fx.state());
        // "Distant" is the text of index 1, the remote server.
        QCOMPARE(again.cmbServer->currentText(), QStringLiteral("Distant"));
        QCOMPARE(again.edAdrIP->text(), QStringLiteral("10.20.30.40"));
        QVERIFY(again.edAdrIP->isEnabled());
        VERIFY_UI(ui);
    }
};

QTEST_MAIN(TestConnect)
#include "tst_connect.moc"
