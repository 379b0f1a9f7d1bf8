// Backup and restore with the real gbak and gfix; the SQL console.
#include "BalanceCheck.h"
#include "Backup.h"
#include "Clock.h"
#include "FbQuery.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UCtrlSoldes.h"
#include "USaveRestore.h"
#include "USql.h"
#include "YearFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// Qt Test case class: each private slot is one test, and Qt runs init before and cleanup after
// every one of them. m_ui holds the scripted answers to the dialogs that test expects, in the
// order the code under test asks for them.
class TestTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Runs a single-value query and reads it as an int; the tests use it for COUNT(*) checks on
    // F_RECETTE.
    static int count(TDM &dm, const QString &sql) { return dm.MAIN_DB.selectValue(sql).toInt(); }
    // Inserts one receipt per id from `from` to `to` inclusive, all dated 1 March of `year`, of
    // type 0, for detainee 1, for 10 each; receipts(dm, 1, 3) gives three rows.
    static void receipts(TDM &dm, int from, int to, int year = 2019)
    {
        for (int id = from; id <= to; ++id)
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (:I, 0, 1, :D, 10)"),
                               {{"I", id}, {"D", QDate(year, 3, 1)}});
        // One commit after the loop, so the rows are visible to gbak and to the year's later
        // readers.
        dm.MAIN_DB.commit();
    }
    // Names of regular files, hidden ones included, so a hidden work file left behind would still
    // fail a comparison.
    static QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    static void prepare(YearFixture &fx)
    {
        // The backup writes its IBGBAK.TXT log into TempFolder, so the folder must exist before
        // any backup runs.
        QDir().mkpath(fx.state().TempFolder);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once for the whole case; pauses are turned off so the tests do not wait on them.
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init()
    {
        // Every test starts at 7 March 2019, 10:00; the backup name TAVREL_20190307 and the label
        // "Caisse au 07/03/2019" both come from this date.
        Clock::setFixed(QDateTime(QDate(2019, 3, 7), QTime(10, 0)));
        // A new ScriptedUi per test, so expectations never carry over from one test to the next.
        m_ui = std::make_unique<ScriptedUi>();
        m_ui->menuNames = [] { return QStringList{"mnSaveRestore", "Restaurer1", "mnSQL", "mnCtrlSoldes"}; };
    }
    void cleanup()
    {
        // A null QDateTime is passed to end the fixed time set in init.
        Clock::setFixed(QDateTime());
        // Moving the object out leaves m_ui empty however the check below ends, and the local copy
        // is destroyed at the end of cleanup.
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }

    void aBackupThenARestore()
    {
        YearFixture fx;
        prepare(fx);
        TDM &dm = fx.dm();
        receipts(dm, 1, 3);
        // The backup is expected under this folder, named from the fixed date.
        const QString folder = fx.folder() + QStringLiteral("cles/");
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("TAVREL_20190307.fbk");
        {
            // Scoped so the save window is gone before the files on disk are checked.
            TfrmSaveRestore w(dm, fx.state(), TfrmSaveRestore::Save);
            QVERIFY(w.btnSave->isVisibleTo(&w) && !w.btnRestore->isVisibleTo(&w));
            QCOMPARE(w.windowTitle(), QStringLiteral("Sauvegarde"));
            // Expectations are queued before the click, in the order the window raises them: first
            // the folder choice, then the success message naming the file.
            m_ui->expectFolder(folder);
            m_ui->expectMessage(Msg::Information, QStringLiteral("La sauvegarde a été faite et vérifiée :\r") + file);
            w.btnSave->click();
        }
        QVERIFY(fx.state().DatabaseConnected);
        // Exactly one file in the target folder and only the log in TempFolder: no work copy
        // survives a successful backup.
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("TAVREL_20190307.fbk")});
        QCOMPARE(filesIn(fx.state().TempFolder), QStringList{QStringLiteral("IBGBAK.TXT")});
        // The password is in neither the arguments nor the log.
        QFile log(fx.state().TempFolder + QStringLiteral("IBGBAK.TXT"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY(logged.contains("gbak -b"));
        QVERIFY(!logged.contains(fx.state().DatabasePassword.toUtf8()));

        // The year changes; the backup (named in capitals) brings it back.
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_RECETTE"));
        dm.MAIN_DB.commit();
        // A copy with an upper-case extension shows the restore accepts the name whatever its
        // case.
        const QString capitals = folder + QStringLiteral("COPIE.FBK");
        QVERIFY(QFile::copy(file, capitals));
        TfrmSaveRestore w(dm, fx.state(), TfrmSaveRestore::Restore);
        QCOMPARE(w.windowTitle(), QStringLiteral("Restaure"));
        // Four prompts in order, each answered Yes: a first confirmation, the file choice, the
        // in-use warning, then the replace warning; the final message is matched only by its
        // start.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir procéder à la restauration ?"), Msg::mrYes);
        m_ui->expectOpenFile(capitals);
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("La base de données ne doit pas être en utilisation pendant la restauration.\r\r"
                                                              "Etes-vous sûr de vouloir procéder à la restauration ?"),
                            Msg::mrYes);
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Toutes les données actuelles seront remplacées par celles contenues dans le fichier sélectionné !\r\r"
                                                              "Procéder à la restauration ?"),
                            Msg::mrYes);
        m_ui->expectMessageMatching(Msg::Information, QStringLiteral("^La restauration est terminée\\."));
        w.btnRestore->click();
        QVERIFY(fx.state().DatabaseConnected);
        // The three rows deleted above are back, so the data came from the backup.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 3);
        // The replaced year is kept under a name no year takes.
        const QStringList kept = QDir(fx.state().DataFolder).entryList({QStringLiteral("ORN_DB_2019.FDB.avant-restauration-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(QDir(fx.state().DataFolder).entryList({QStringLiteral("*.restauration")}, QDir::Files).size(), 0);
        // The program works on the restored rows.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (9, 0, 1, '2019-03-02', 1)"));
        dm.MAIN_DB.commit();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 4);
    }

    void backupFailures()
    {
        YearFixture fx;
        prepare(fx);
        TDM &dm = fx.dm();
        // Three thousand rows give the year enough pages near its end for the damage below to
        // reach data.
        receipts(dm, 1, 3000);
        const QString folder = fx.folder() + QStringLiteral("cles/");
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("TAVREL_20190307.fbk");
        // A backup with known content already sits at the target name, to prove a failed run
        // leaves it byte for byte.
        QFile previous(target);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("the previous backup");
        previous.close();
        // A folder that is not there.
        Backup::Outcome out = Backup::backup(dm, fx.folder() + QStringLiteral("nulle-part/x.fbk"));
        QVERIFY(!out.ok && out.message.startsWith(QStringLiteral("Impossible d'écrire dans le dossier")));
        // gbak not installed.
        const QByteArray path = qgetenv("PATH");
        // PATH is restored right after the call and before the check, so a failing check cannot
        // leave it broken for later tests.
        qputenv("PATH", "/nonexistent");
        out = Backup::backup(dm, target);
        qputenv("PATH", path);
        QVERIFY(!out.ok && out.message.contains(QLatin1String("firebird3.0-utils")));
        // A year whose data pages are damaged: reported as failed, the previous backup kept.
        fx.closeDm();
        {
            QFile year(fx.state().DatabasePath);
            QVERIFY(year.open(QIODevice::ReadWrite));
            // Takes 4096-byte pages and overwrites 2000 bytes, at offset 64, in every third page
            // from 40 before the end to 3 before it; with 100 pages that hits pages 60, 63, …, 96,
            // thirteen in all.
            const qint64 pages = year.size() / 4096;
            for (qint64 page = pages - 40; page < pages - 2; page += 3) {
                year.seek(page * 4096 + 64);
                year.write(QByteArray(2000, '\xA5'));
            }
        }
        TDM &damaged = fx.dm();
        out = Backup::backup(damaged, target);
        // QVERIFY2 prints the message if the backup unexpectedly succeeds.
        QVERIFY2(!out.ok, qPrintable(out.message));
        QVERIFY(out.message.contains(QStringLiteral("la sauvegarde précédente est conservée")));
        QVERIFY(previous.open(QIODevice::ReadOnly));
        QCOMPARE(previous.readAll(), QByteArray("the previous backup"));
        // Only the previous backup is left in the folder: the failed run left no partial file
        // beside it.
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("TAVREL_20190307.fbk")});
        // The year is open again for the clerk.
        QVERIFY(fx.state().DatabaseConnected);
        // Remote databases are refused, backup and restore.
        fx.state().RemoteServerAddress = QStringLiteral("10.0.0.9");
        QCOMPARE(Backup::backup(damaged, target).message, QStringLiteral("La sauvegarde de la base de données ne se fait que sur le serveur !"));
        TfrmSaveRestore w(damaged, fx.state(), TfrmSaveRestore::Restore);
        m_ui->expectMessage(Msg::Information, QStringLiteral("La restauration de la base de données ne se fait que sur le serveur !"));
        w.btnRestore->click();
        fx.state().RemoteServerAddress.clear();
    }

    void restoreFailures()
    {
        YearFixture fx;
        prepare(fx);
        TDM &dm = fx.dm();
        receipts(dm, 1, 2000);
        const QString folder = fx.folder() + QStringLiteral("cles/");
        QDir().mkpath(folder);
        const QString good = folder + QStringLiteral("bonne.fbk");
        // A complete backup of 2000 rows, used as the source of the cut copy and as the rows the
        // failed restores must keep.
        QVERIFY(Backup::backup(dm, good).ok);
        // Half a backup fails at once, the year untouched, nothing left behind.
        const QString half = folder + QStringLiteral("moitie.fbk");
        {
            QFile in(good), out(half);
            QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
            // The copy keeps only the first half of the bytes; the block closes both files before
            // the restore reads it.
            out.write(in.read(in.size() / 2));
        }
        // The data folder's listing is taken before the restore and compared after it, so any file
        // the failed restore leaves is caught.
        const QStringList before = filesIn(fx.state().DataFolder);
        QElapsedTimer timer;
        timer.start();
        Backup::Outcome out = Backup::restore(dm, half);
        QVERIFY(!out.ok);
        QVERIFY(out.message.startsWith(QStringLiteral("La restauration a échoué : la base de données n'a pas été modifiée.")));
        // The truncated file must be rejected within 30 seconds.
        QVERIFY(timer.elapsed() < 30000);
        QCOMPARE(filesIn(fx.state().DataFolder), before);
        QVERIFY(fx.state().DatabaseConnected);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 2000);
        // A file that is no backup by its name.
        QVERIFY(!Backup::restore(dm, folder + QStringLiteral("x.zip")).ok);
        // Another year's backup: asked, and No changes nothing.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE F_RECETTE SET DATE_REC='2018-05-01' WHERE ID_REC=1"));
        dm.MAIN_DB.commit();
        const QString other = folder + QStringLiteral("autre.fbk");
        QVERIFY(Backup::backup(dm, other).ok);
        // Leaves ids 1 to 10 in the year, so an applied restore would show as 2000 rows again.
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_RECETTE WHERE ID_REC > 10"));
        dm.MAIN_DB.commit();
        QString asked;
        // The callback is handed the other years found, here "2018", and returning false declines
        // the restore.
        out = Backup::restore(dm, other, [&asked](const QString &years) {
            asked = years;
            return false;
        });
        QVERIFY(!out.ok);
        QCOMPARE(asked, QStringLiteral("2018"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 10);
        QCOMPARE(QDir(fx.state().DataFolder).entryList({QStringLiteral("*.restauration")}, QDir::Files).size(), 0);
    }

    void theAutomaticBackupOnAMonday()
    {
        Clock::setFixed(QDateTime(QDate(2019, 3, 4), QTime(18, 0))); // a Monday
        YearFixture fx;
        prepare(fx);
        TDM &dm = fx.dm();
        TfrmAutoSave w(dm, fx.state());
        QVERIFY(w.Run());
        QVERIFY(QFile::exists(fx.state().DataFolder + QStringLiteral("Lundi/VORTAN_0.fbk")));
        // A weekday folder that cannot be made: nothing is made, the caller stays open.
        fx.state().DataFolder = fx.folder() + QStringLiteral("fichier/");
        QFile plain(fx.folder() + QStringLiteral("fichier"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        m_ui->expectMessage(Msg::Error, QStringLiteral("Impossible de créer le répertoire : ") + fx.state().DataFolder + QStringLiteral("Lundi/\r"));
        QVERIFY(!w.Run());
    }

    void theConsole()
    {
        YearFixture fx;
        prepare(fx);
        TDM &dm = fx.dm();
        receipts(dm, 1, 6);
        TfrmSql w(dm, fx.state());
        w.show();
        // Text of only blanks leaves Open, Exec and SqlProc disabled.
        w.Memo1->setPlainText(QStringLiteral("   "));
        QVERIFY(!w.btnOpen->isEnabled() && !w.btnExec->isEnabled() && !w.btnSqlProc->isEnabled());
        // History: A, B, Prior twice shows B then A, Next shows B.
        w.Memo1->setPlainText(QStringLiteral("SELECT ID_REC FROM F_RECETTE WHERE ID_REC < 3"));
        w.Open();
        QCOMPARE(w.model->rowCount(), 2);
        w.Memo1->setPlainText(QStringLiteral("SELECT ID_REC FROM F_RECETTE WHERE ID_REC > 100"));
        w.Open();
        QCOMPARE(w.model->rowCount(), 0);
        w.Prior();
        QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("SELECT ID_REC FROM F_RECETTE WHERE ID_REC > 100"));
        w.Prior();
        QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("SELECT ID_REC FROM F_RECETTE WHERE ID_REC < 3"));
        QVERIFY(!w.btnPrior->isEnabled());
        w.Next();
        QCOMPARE(w.Memo1->toPlainText(), QStringLiteral("SELECT ID_REC FROM F_RECETTE WHERE ID_REC > 100"));
        // Open only reads: a DELETE is refused, nothing deleted.
        w.Memo1->setPlainText(QStringLiteral("DELETE FROM F_RECETTE"));
        m_ui->expectMessageMatching(Msg::Information, QStringLiteral("^Open n'exécute que les requêtes"));
        w.Open();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 6);
        // The text goes as it stands: ":x" inside it is no parameter of ours.
        w.Memo1->setPlainText(QStringLiteral("UPDATE F_RECETTE SET NOTA=':x' WHERE ID_REC=1"));
        w.Exec();
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOTA FROM F_RECETTE WHERE ID_REC=1")).toString().trimmed(), QStringLiteral(":x"));
        // A comment in a script is a blank: one row deleted.
        w.Memo1->setPlainText(QStringLiteral("DELETE FROM F_RECETTE -- old;\nWHERE ID_REC=5;"));
        w.SqlProc();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 5);
        // A script failing at its third statement leaves nothing of the first two, even after a later save.
        w.Memo1->setPlainText(QStringLiteral("DELETE FROM F_RECETTE WHERE ID_REC=1;\nDELETE FROM F_RECETTE WHERE ID_REC=2;\nDELETE FROM NO_SUCH_TABLE;"));
        m_ui->expectMessageMatching(Msg::Error, QStringLiteral("^L'instruction n° 3 a échoué :\rDELETE FROM NO_SUCH_TABLE\r\rRien n'a été appliqué\\."));
        w.SqlProc();
        // A later commit on the same connection must not commit the two deletes of the failed
        // script; the count stays 5.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE F_RECETTE SET MONTANT=11 WHERE ID_REC=3"));
        dm.MAIN_DB.commit();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 5);
        // The script's own COMMIT commits what precedes it, and the message says how far.
        w.Memo1->setPlainText(QStringLiteral("DELETE FROM F_RECETTE WHERE ID_REC=1;\nCOMMIT;\nDELETE FROM F_RECETTE WHERE ID_REC=2;\nBAD SQL;"));
        m_ui->expectMessageMatching(Msg::Error, QStringLiteral("L'instruction n° 4 a échoué :.*Les instructions 1 à 2 ont été validées"));
        w.SqlProc();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 4);
        // A failing Exec: rolled back, said.
        w.Memo1->setPlainText(QStringLiteral("UPDATE NO_SUCH_TABLE SET X=1"));
        m_ui->expectMessageMatching(Msg::Error, QStringLiteral("^L'instruction a échoué : rien n'a été appliqué\\."));
        w.Exec();
        // The failed Exec leaves no pending writes on the connection.
        QVERIFY(!dm.MAIN_DB.hasPendingWrites());
        // SET TERM: a procedure made in one run.
        w.Memo1->setPlainText(QStringLiteral("SET TERM ^ ;\nCREATE PROCEDURE P_TEST RETURNS (N INTEGER) AS BEGIN N = 7; SUSPEND; END^\nSET TERM ; ^"));
        w.SqlProc();
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT N FROM P_TEST")).toInt(), 7);
        // SET TRANSACTION is refused.
        w.Memo1->setPlainText(QStringLiteral("SET TRANSACTION READ ONLY"));
        m_ui->expectMessageMatching(Msg::Information, QStringLiteral("^SET TRANSACTION n'est pas accepté"));
        w.Exec();
        // A file that is no text.
        const QString binary = fx.folder() + QStringLiteral("image.txt");
        QFile f(binary);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three bytes with a null in them, under a .txt name, so only the content shows it is not
        // text.
        f.write(QByteArray("\x00\x01\x02", 3));
        f.close();
        m_ui->expectOpenFile(binary);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Mauvais format de fichier !"));
        w.LoadFile();
        // Printed through the list of a grid.
        w.Memo1->setPlainText(QStringLiteral("SELECT ID_REC, MONTANT FROM F_RECETTE"));
        w.Open();
        // The report title prompt is answered with no value, and the preview dialog is rejected as
        // soon as it opens.
        m_ui->expectInput(QStringLiteral("Tapez le titre du rapport SVP"), std::nullopt);
        m_ui->expectModal(QStringLiteral("frmPreview"), [](QDialog *d) { d->reject(); });
        w.mnPrint->trigger();
        w.reject();
    }

    void theBalanceCheckWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Detainee 1 gets a receipt of 100, detainee 2 an expense of 5, and the 250 movement on
        // account type 0 is the cash shown in the label; both stored balances start at 0.
        for (const char *sql : {"INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM_AR, NEW_SOLDE, ID_ETAB) VALUES (1, 0, 'B1', 'أحمد', 0, -1)",
                                "INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM_AR, NEW_SOLDE, ID_ETAB) VALUES (2, 0, 'A2', 'بشير', 0, -1)",
                                "INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, MONTANT) VALUES (1, 1, 1, 100)",
                                "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT) VALUES (2, 1, 2, 5)",
                                "INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, MONTANT) VALUES (3, 1, 0, '2019-03-01', 250)"})
            dm.MAIN_DB.execute(QString::fromUtf8(sql));
        dm.CommitOrRestore();
        {
            // A clean year says so at once.
            m_ui->expectMessage(Msg::Information, QStringLiteral("Tous les soldes sont justes."));
            TfrmCtrlSoldes w(dm, fx.state());
            w.show();
            QCOMPARE(w.rowCount(), 0);
            QVERIFY(!w.btnCorriger->isEnabled());
            QCOMPARE(w.lCaisse->text(), QStringLiteral("Caisse au 07/03/2019 : 250.00"));
            w.close();
        }
        // Balances written behind the program's back: listed with both figures.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE = 90 WHERE ID_DET = 1"));
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE = NULL WHERE ID_DET = 2"));
        dm.CommitOrRestore();
        TfrmCtrlSoldes w(dm, fx.state());
        w.show();
        QCOMPARE(w.rowCount(), 2);
        // Row 0 is detainee A2, before B1. Its NULL balance shows as 0.00, the balance from its
        // rows is -5.00, and the difference is 0 - (-5) = 5.00. Row 1 gives 90 - 100 = -10.00.
        QCOMPARE(w.model->index(0, 0).data().toString().trimmed(), QStringLiteral("A2"));
        QCOMPARE(w.model->index(0, 2).data().toString().trimmed(), QStringLiteral("0.00"));
        QCOMPARE(w.model->index(0, 3).data().toString().trimmed(), QStringLiteral("-5.00"));
        QCOMPARE(w.model->index(0, 4).data().toString().trimmed(), QStringLiteral("5.00"));
        QCOMPARE(w.model->index(1, 4).data().toString().trimmed(), QStringLiteral("-10.00"));
        QCOMPARE(int(BalanceCheck::differences(dm.MAIN_DB).size()), 2);
        // No, then Yes: corrected from the rows, the list empties.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Donner à 2 détenu(s) le solde de leurs opérations ?"), Msg::mrNo);
        w.btnCorriger->click();
        QCOMPARE(w.rowCount(), 2);
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Donner à 2 détenu(s) le solde de leurs opérations ?"), Msg::mrYes);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Tous les soldes sont justes."));
        w.btnCorriger->click();
        QCOMPARE(w.rowCount(), 0);
        QVERIFY(BalanceCheck::differences(dm.MAIN_DB).empty());
        // Detainee 1 now holds the 100 of its receipt.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET = 1")).toMoney(), Money::fromInt(100));
        w.close();
    }
};

// Generates main(), which runs every private slot of TestTools in order.
QTEST_MAIN(TestTools)
#include "tst_tools.moc"
