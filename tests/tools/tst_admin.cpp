// The subcommands for scheduled work, run as the program itself in a child
// process on a test installation: exit codes, what they print and write.
#include "Backup.h"
#include "BalanceCheck.h"
#include "Canteen.h"
#include "CanteenFiles.h"
#include "Exits.h"
#include "Clock.h"
#include "Formats.h"
#include "Ledger.h"
#include "MonthlyRecap.h"
#include "URptHistorique.h"
#include "Report.h"
#include "SqlText.h"
#include "Statement.h"
#include "URptSit_Det.h"
#include "URptRecap_Periodique.h"
#include "URecap_Det.h"
#include "URptDyn_List.h"
#include "URptFiche_Vcr.h"
#include "URptListSld_Negatif.h"
#include "URptList_Trans_Out.h"
#include "Treasury.h"
#include "TransferCards.h"
#include "FbQuery.h"
#include "Passwords.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "YearFixture.h"

#include <QDateEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Outcome of one child run: code stays -1 when the child did not finish in time and becomes -2
// when it crashed, so neither can be mistaken for the exit codes 0, 1 or 2 that the tests check.
struct Result
{
    int code = -1;
    QString out;
    QString err;
};

} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT

    static constexpr char Password[] = "Zq7#admin-Ü1";

    // Runs the built program (path from the PROGRAM macro) with --home on the fixture folder
    // placed before the test's own arguments. Options that come after a subcommand are therefore
    // also exercised.
    static Result program(YearFixture &fx, const QStringList &arguments)
    {
        QProcess p;
        // No display: the subcommands need none.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables are removed so the child has no display and no platform override; a
        // subcommand that tried to open a window would fail here.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PROGRAM), QStringList{QStringLiteral("--home"), fx.folder()} + arguments);
        // Closing the child's input means any attempt to read a password from it sees end of input
        // at once instead of blocking.
        p.closeWriteChannel();
        Result r;
        // Two minutes at most; a child still running after that leaves code at -1.
        if (!p.waitForFinished(120000))
            return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // Converts the PDF with pdftotext, layout kept, to standard output ("-"). If the tool is
    // missing or too slow, the text is empty and the callers' comparisons fail rather than pass.
    static QString pdfText(const QString &pdf)
    {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        text.waitForFinished(20000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }
    // Every text of the preview's pages is in the printed text (blanks
    // compared loosely); with latinOnly, Arabic texts are left out: pdftotext
    // gives them in their joined forms. Returns how many were compared.
    static int comparePreview(const rpt::PageSet &preview, const QString &printed, bool latinOnly)
    {
        // Both sides are simplified so runs of blanks and line breaks compare equal; for example
        // "Total  Recettes" in the preview matches "Total Recettes" in the printed text.
        const QString flat = printed.simplified();
        int compared = 0;
        for (const rpt::Page &page : preview.pages)
            for (const QString &t : page.texts()) {
                // A text is Latin when none of its characters falls in U+0600 to U+06FF; one such
                // character is enough to skip it under latinOnly.
                const bool latin = std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x0600 || c.unicode() > 0x06FF; });
                // Skipped and blank texts are not counted, so callers' thresholds such as "> 10"
                // count only texts actually checked.
                if ((latinOnly && !latin) || t.trimmed().isEmpty())
                    continue;
                ++compared;
                if (!flat.contains(t.simplified())) {
                    qWarning("%s missing from the PDF", qPrintable(t));
                    // The first missing text stops the comparison with -1, which fails every
                    // caller's threshold.
                    return -1;
                }
            }
        return compared;
    }
    // Seeds two detainees: B1 with a 100 receipt and A2 with a 5 expense, both dated 01/02/2019.
    // It also adds two users with the same password who differ only in TYPE_USER; recompute below
    // accepts CHEF and refuses AGENT.
    static void seed(TDM &dm)
    {
        for (const char *sql : {"INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM_AR, NEW_SOLDE, ID_ETAB) VALUES (1, 0, 'B1', 'أحمد', 0, -1)",
                                "INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM_AR, NEW_SOLDE, ID_ETAB) VALUES (2, 0, 'A2', 'بشير', 0, -1)",
                                "INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (1, 1, 1, '2019-02-01', 100)",
                                "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (2, 1, 2, '2019-02-01', 5)"})
            dm.MAIN_DB.execute(QString::fromUtf8(sql));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, PW_HASH, ACCESS, IS_BLOQUED, NOM, PRENOM, TYPE_USER) "
                                          "VALUES (50, 'CHEF', '', :H, 1, 0, 'NOM', 'PRENOM', 0)"),
                           {{"H", HashPassword(QString::fromUtf8(Password))}});
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, PW_HASH, ACCESS, IS_BLOQUED, NOM, PRENOM, TYPE_USER) "
                                          "VALUES (51, 'AGENT', '', :H, 1, 0, 'NOM', 'PRENOM', 1)"),
                           {{"H", HashPassword(QString::fromUtf8(Password))}});
        // Committed here because the callers close the data module before starting a child, and
        // the child must see these rows.
        dm.CommitOrRestore();
    }
    static QString passwordFile(YearFixture &fx, QFileDevice::Permissions permissions)
    {
        const QString path = fx.folder() + QStringLiteral("pw.txt");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // One line ending in a newline, the form the program is expected to read from a password
        // file.
        f.write(QByteArray(Password) + '\n');
        f.close();
        // Permissions are applied after writing, so the caller controls exactly who may read the
        // file.
        f.setPermissions(permissions);
        return path;
    }

private Q_SLOTS:
    // Runs before any test: the engine variables are set in this process's environment, which
    // program() copies into every child through systemEnvironment().
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        // Waits in this process, as in the windows built by some tests, take no time.
        SetPausesEnabled(false);
    }

    // Each closeDm() before a child releases the year file; the last block keeps it open on
    // purpose to check the refusal.
    void balancesAndRecompute()
    {
        YearFixture fx;
        seed(fx.dm());
        fx.closeDm();
        Result r = program(fx, {QStringLiteral("check-balances"), QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Tous les soldes sont justes.")), qPrintable(r.out + r.err));

        // Stored balance 90 against operations worth 100: check-balances must report a difference
        // of -10.00 and exit with 1.
        fx.dm().MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE = 90 WHERE ID_DET = 1"));
        fx.dm().CommitOrRestore();
        fx.closeDm();
        // Options before or after the subcommand.
        r = program(fx, {QStringLiteral("--year"), QStringLiteral("2019"), QStringLiteral("check-balances")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains(QStringLiteral("Détenu B1 أحمد : solde enregistré 90.00, solde des opérations 100.00, différence -10.00")), qPrintable(r.out));

        // The recompute: an administrator, his password from a private file only.
        const QString pw = passwordFile(fx, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        // The file is still readable by others, so the run is refused with 2 before any login is
        // tried.
        r = program(fx, {QStringLiteral("recompute"), QStringLiteral("--year"), QStringLiteral("2019"), QStringLiteral("--login"), QStringLiteral("CHEF"),
                         QStringLiteral("--password-file"), pw});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("lisible par d'autres")), qPrintable(r.err));
        QFile::setPermissions(pw, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The file is now owner-only, but AGENT is refused at login.
        r = program(fx, {QStringLiteral("recompute"), QStringLiteral("--year"), QStringLiteral("2019"), QStringLiteral("--login"), QStringLiteral("AGENT"),
                         QStringLiteral("--password-file"), pw});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Connexion refusée")), qPrintable(r.err));
        // No terminal and no file: refused, nothing read from the input.
        r = program(fx, {QStringLiteral("recompute"), QStringLiteral("--year"), QStringLiteral("2019"), QStringLiteral("--login"), QStringLiteral("CHEF")});
        // Without a file and with input closed, no password can be had, so the run exits with 2.
        QCOMPARE(r.code, 2);
        r = program(fx, {QStringLiteral("recompute"), QStringLiteral("--year"), QStringLiteral("2019"), QStringLiteral("--login"), QStringLiteral("CHEF"),
                         QStringLiteral("--password-file"), pw});
        // Success: one balance corrected, the password echoed nowhere, and no difference left when
        // checked in process.
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("1 solde(s) corrigé(s)")), qPrintable(r.out + r.err));
        QVERIFY(!r.out.contains(QString::fromUtf8(Password)) && !r.err.contains(QString::fromUtf8(Password)));
        QVERIFY(BalanceCheck::differences(fx.dm().MAIN_DB).empty());
        fx.closeDm();

        // A year file held by another process: refused, the program named.
        {
            // The data module is kept open while the child runs, so the child finds the file in
            // use.
            TDM &holder = fx.dm();
            QVERIFY(holder.MAIN_DB.isOpen());
            r = program(fx, {QStringLiteral("check-balances"), QStringLiteral("--year"), QStringLiteral("2019")});
            QCOMPARE(r.code, 2);
            QVERIFY2(r.err.contains(QStringLiteral("fermez le programme sur tous les postes")), qPrintable(r.err));
            fx.closeDm();
        }
    }

    void backupVerifyAndExport()
    {
        YearFixture fx;
        seed(fx.dm());
        fx.closeDm();
        // The child reads the system clock: the file takes today's date.
        const QString folder = fx.folder() + QStringLiteral("nuit");
        // The --to folder does not exist beforehand; success means it was created and holds
        // exactly one .fbk file.
        Result r = program(fx, {QStringLiteral("backup"), QStringLiteral("--year"), QStringLiteral("2019"), QStringLiteral("--to"), folder});
        QCOMPARE(r.code, 0);
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.fbk")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(r.out.startsWith(QStringLiteral("Sauvegarde faite et vérifiée : ") + folder), qPrintable(r.out));
        // The backup restores.
        {
            // The scripted interface stays installed for the block, so restore's dialogs get
            // default answers instead of reaching a real window.
            ScriptedUi ui;
            TDM &dm = fx.dm();
            // All receipts are deleted and committed, so only the restore can bring back the one
            // receipt seeded.
            dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_RECETTE"));
            dm.CommitOrRestore();
            QVERIFY(Backup::restore(dm, folder + QLatin1Char('/') + files[0]).ok);
            QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")).toInt(), 1);
            fx.closeDm();
        }
        r = program(fx, {QStringLiteral("verify"), QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Validation du fichier : aucune erreur.")), qPrintable(r.out + r.err));

        // A damaged copy as another year: found (1), or refused (2), never clean.
        const QString damaged = fx.addYear(2018);
        {
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            // Starting at a third of the file, 64 bytes of filler are written every 28672 bytes,
            // 40 bytes into each spot. The loop stops 64 bytes short of the end, so every write
            // stays inside the file.
            for (qint64 at = size / 3; at < size - 64; at += 4096 * 7) {
                f.seek(at + 40);
                f.write(QByteArray(64, '\x5A'));
            }
        }
        r = program(fx, {QStringLiteral("verify"), QStringLiteral("--year"), QStringLiteral("2018")});
        // Either outcome is accepted, since damage may be detected by the check or stop the file
        // from opening; a clean run with 0 fails.
        QVERIFY2(r.code == 1 || r.code == 2, qPrintable(QString::number(r.code) + r.out + r.err));
        // Whatever the code, the child must say something on one of its outputs.
        QVERIFY(!(r.out + r.err).trimmed().isEmpty());

        // The canteen export, by name or into a folder.
        r = program(fx, {QStringLiteral("canteen-export"), QStringLiteral("--month"), QStringLiteral("9"), QStringLiteral("--operation"), QStringLiteral("2"),
                         QStringLiteral("--year"), QStringLiteral("2019"), QStringLiteral("--to"), fx.folder() + QStringLiteral("cantine.dat")});
        QCOMPARE(r.code, 0);
        // The export file must be exactly 3 × 152 = 456 bytes.
        QCOMPARE(QFileInfo(fx.folder() + QStringLiteral("cantine.dat")).size(), qint64(3 * 152));
        // The export also records one F_OPER row for month 9, operation 2.
        QCOMPARE(fx.dm().MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_OPER WHERE MM = 9 AND NO_OPER = 2")).toInt(), 1);
        fx.closeDm();
    }

    void anInstalledProgramKeepsItsDataInTheUsersFolder()
    {
        QTemporaryDir root;
        const QString bin = root.path() + QStringLiteral("/usr/bin");
        QVERIFY(QDir().mkpath(bin));
        // The program is copied into a usr/bin folder inside a temporary root, with owner-only
        // read and execute permissions.
        QVERIFY(QFile::copy(QStringLiteral(PROGRAM), bin + QStringLiteral("/gestion-detenus")));
        QFile::setPermissions(bin + QStringLiteral("/gestion-detenus"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const auto start = [&](const QStringList &arguments) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            // XDG_DATA_HOME is redirected into the temporary root, so the user's data folder is
            // created there and not in the real home.
            env.insert(QStringLiteral("XDG_DATA_HOME"), root.path() + QStringLiteral("/xdg"));
            p.setProcessEnvironment(env);
            p.start(bin + QStringLiteral("/gestion-detenus"), arguments);
            p.waitForFinished(60000);
            // Unlike program(), only DISPLAY is removed, and a timed-out run simply yields
            // whatever exitCode() reports.
            return p.exitCode();
        };
        // Without --home: the user's data folder, created at first start (the year is not there yet).
        QCOMPARE(start({QStringLiteral("check-balances"), QStringLiteral("--year"), QStringLiteral("2019")}), 2);
        // Both runs exit with 2 because no 2019 year file exists yet; the checks are only about
        // which folders were created.
        const QString data = root.path() + QStringLiteral("/xdg/gestion-detenus/");
        QVERIFY(QFileInfo(data + QStringLiteral("Data")).isDir());
        QVERIFY(QFileInfo::exists(data + QStringLiteral("gestion-detenus.INI")));
        // Nothing is created next to the installed program.
        QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/Data")));
        // With --home: that folder, nothing else.
        const QString home = root.path() + QStringLiteral("/ailleurs");
        QVERIFY(QDir().mkpath(home));
        // With --home, Data/ goes into that folder.
        QCOMPARE(start({QStringLiteral("--home"), home, QStringLiteral("check-balances"), QStringLiteral("--year"), QStringLiteral("2019")}), 2);
        QVERIFY(QFileInfo(home + QStringLiteral("/Data")).isDir());
    }

    void reportsWithoutADisplay()
    {
        YearFixture fx;
        seed(fx.dm());
        // 1250.75 goes into account 0 on 05/03, and 200 moves from account 0 to account 1 on
        // 06/03.
        for (const char *sql : {"INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, MONTANT) VALUES (10, 1, 0, '2019-03-05', 1250.75)",
                                "INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, MONTANT) VALUES (11, 0, 1, '2019-03-06', 200)"})
            fx.dm().MAIN_DB.execute(QString::fromUtf8(sql));
        fx.dm().CommitOrRestore();
        // What the preview shows for the same choices.
        const QDate from(2019, 2, 1), to(2019, 3, 31);
        // The preview is generated in process from the same data and period, to be compared with
        // what the child prints.
        const rpt::PageSet preview = rpt::generate(TfrmRptRecap_Periodique::RptRecap_Periodique(MonthlyRecap::compute(fx.dm(), from, to), from, to, fx.state()));
        fx.closeDm();

        const QString pdf = fx.folder() + QStringLiteral("recap.pdf");
        // Dates are given as day/month/year on the command line.
        Result r = program(fx, {QStringLiteral("report"), QStringLiteral("monthly"), QStringLiteral("--from"), QStringLiteral("01/02/2019"),
                                QStringLiteral("--to"), QStringLiteral("31/03/2019"), QStringLiteral("--pdf"), pdf, QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        const QString printed = pdfText(pdf);
        // Every figure and Latin text of the preview's pages is in the PDF (Arabic is printed in its joined forms).
        QVERIFY(comparePreview(preview, printed, true) > 10);
        // The 200.00 transfer into the treasury must appear in the printed PDF.
        QVERIFY(printed.contains(QStringLiteral("200.00"))); // the transfer into the treasury

        r = program(fx, {QStringLiteral("report"), QStringLiteral("balances"), QStringLiteral("--date"), QStringLiteral("07/03/2019"), QStringLiteral("--year"),
                         QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        // Account 0 totals: 1250.75 in, 200.00 out, balance 1250.75 − 200.00 = 1050.75.
        QVERIFY2(r.out.contains(QStringLiteral("Caisse ; Total Recettes 1250.75 ; Total Dépenses 200.00 ; Solde 1050.75")), qPrintable(r.out));
        // Account 1 receives the 200.00 transfer only, so its balance is 200.00.
        QVERIFY2(r.out.contains(QStringLiteral("Trésor ; Total Recettes 200.00 ; Total Dépenses 0.00 ; Solde 200.00")), qPrintable(r.out));

        // A reversed period or a target folder that is not there: no file.
        QFile::remove(pdf);
        // The --from date here is later than --to, so the period is refused with 2.
        r = program(fx, {QStringLiteral("report"), QStringLiteral("monthly"), QStringLiteral("--from"), QStringLiteral("31/03/2019"),
                         QStringLiteral("--to"), QStringLiteral("01/02/2019"), QStringLiteral("--pdf"), pdf, QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("La date de début période est supérieure à la date fin période !")), qPrintable(r.err));
        // The target folder "nulle" does not exist, so writing the PDF fails with 2.
        r = program(fx, {QStringLiteral("report"), QStringLiteral("monthly"), QStringLiteral("--from"), QStringLiteral("01/02/2019"), QStringLiteral("--to"),
                         QStringLiteral("31/03/2019"), QStringLiteral("--pdf"), fx.folder() + QStringLiteral("nulle/part.pdf"), QStringLiteral("--year"),
                         QStringLiteral("2019")});
        QCOMPARE(r.code, 2);
        // The earlier PDF was removed before these runs, so its absence proves neither refused run
        // wrote one.
        QVERIFY(!QFileInfo::exists(pdf));
        // No partial ".part" file, hidden or not, may be left in the installation after a failure.
        QCOMPARE(QDir(fx.folder()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
    }

    void aLedgerToPdf()
    {
        YearFixture fx;
        // The same two movements as the previous test, now with times; no detainee is seeded here.
        for (const char *sql : {"INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, TIME_MVT, MONTANT) VALUES (10, 1, 0, '2019-03-05', '09:00', 1250.75)",
                                "INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, TIME_MVT, MONTANT) VALUES (11, 0, 1, '2019-03-06', '10:00', 200)"})
            fx.dm().MAIN_DB.execute(QString::fromUtf8(sql));
        fx.dm().CommitOrRestore();
        // The window's lines of another login, and its printed page.
        const Ledger::Result window = Ledger::compute(fx.dm(), QStringLiteral("ALI"), 0, QDate(2019, 3, 1), QDate(2019, 3, 31));
        // Reads back the lines that Ledger::compute wrote into the table of login "ALI", as the
        // window would print them.
        fb::Query q(fx.dm().MAIN_DB, QString::fromLatin1(Ledger::Sql::Lines).arg(fb::sqlName(Ledger::tableName(QStringLiteral("ALI")))));
        const fb::ResultSet lines = q.fetchAll();
        const rpt::PageSet preview = rpt::generate(TfrmRptHistorique::RptHistorique(lines, QStringLiteral("Compte :  ") + Ledger::accountText(0),
                                                                                    QStringLiteral("Période du 01/03/2019  au 31/03/2019"),
                                                                                    Formats::formatMoney(window.finalBalance).trimmed(), fx.state()));
        fx.closeDm();
        const QString pdf = fx.folder() + QStringLiteral("caisse.pdf");
        const Result r = program(fx, {QStringLiteral("report"), QStringLiteral("ledger"), QStringLiteral("--account"), QStringLiteral("caisse"),
                                      QStringLiteral("--from"), QStringLiteral("01/03/2019"), QStringLiteral("--to"), QStringLiteral("31/03/2019"),
                                      QStringLiteral("--pdf"), pdf, QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        // Simplified once here, so the "1 050.75" check below tolerates any run of blanks inside
        // the number.
        const QString printed = pdfText(pdf).simplified();
        // latinOnly is false: every non-blank preview text is compared, Arabic included.
        QVERIFY(comparePreview(preview, printed, false) > 8);
        QVERIFY(printed.contains(QStringLiteral("1 050.75")));
    }

    void negativesDepositSheetAndCard()
    {
        YearFixture fx;
        seed(fx.dm());
        // Detainee B1 (100.00) spends 130.00 at the canteen of September, operation 2: the import window's list.
        Canteen::Import import = Canteen::Import::fromContent(fx.dm(), CanteenFiles::expenseRecord(9, 2, 1, QStringLiteral("B1"), Money::fromInt(130)));
        // The negatives preview is built from the import's list before the import is applied.
        const rpt::PageSet negativesPreview = rpt::generate(TfrmRptListSld_Negatif::build(import.negatives(), fx.state()));
        import.apply(fx.dm(), QDate(2019, 9, 3), true);
        // Transfer 11 moves 350 from account 0 to account 1 on 06/03; the deposit sheet below
        // prints it.
        fx.dm().MAIN_DB.execute(QStringLiteral("INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, MONTANT) VALUES (11, 0, 1, '2019-03-06', 350)"));
        // C3 (80.00) transferred to وهران on 10/03.
        fx.dm().MAIN_DB.execute(QString::fromUtf8("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (1, 10, 'ORAN', 'وهران')"));
        // C3 gets an 80 receipt on 01/03 before leaving on 10/03, so it falls in the card's
        // period.
        fx.dm().MAIN_DB.execute(QString::fromUtf8("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM_AR, NEW_SOLDE, ID_ETAB) VALUES (3, 0, 'C3', 'سليم', 0, -1)"));
        fx.dm().MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (3, 0, 3, '2019-03-01', 80)"));
        fx.dm().MAIN_DB.execute(QStringLiteral("SET GENERATOR GEN_ID_RD TO 100"));
        // Committed before Exits::save so the exit sees C3 and the establishment row.
        fx.dm().CommitOrRestore();
        Exits::save(fx.dm(), -1, ExitEntry{3, 1, QDate(2019, 3, 10), 1}, -1);
        // What the windows preview for the same choices.
        const rpt::PageSet sheetPreview =
            rpt::generate(TfrmRptFiche_Vcr::RptFiche_Vcr(DepositSheetLines(fx.dm(), 11), Money::fromInt(350), fx.state()));
        const rpt::PageSet cardPreview =
            rpt::generate(TfrmRptList_Trans_Out::build(TransferCards::read(fx.dm(), QDate(2019, 1, 1), QDate(2019, 12, 31), -1), fx.state()));
        fx.closeDm();

        const QString negatives = fx.folder() + QStringLiteral("negatifs.pdf");
        // B1 had 100 and the imported canteen expense is 130, so the list shows one detainee at
        // 100 − 130 = −30.00.
        Result r = program(fx, {QStringLiteral("report"), QStringLiteral("negatives"), QStringLiteral("--month"), QStringLiteral("9"), QStringLiteral("--operation"),
                                QStringLiteral("2"), QStringLiteral("--pdf"), negatives, QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("(1 détenu(s))")), qPrintable(r.out));
        const QString list = pdfText(negatives);
        QVERIFY(comparePreview(negativesPreview, list, true) >= 5);
        QVERIFY2(list.contains(QStringLiteral("-30.00")), qPrintable(list));

        const QString sheet = fx.folder() + QStringLiteral("fiche.pdf");
        r = program(fx, {QStringLiteral("report"), QStringLiteral("deposit-sheet"), QStringLiteral("--transfer"), QStringLiteral("11"), QStringLiteral("--pdf"), sheet,
                         QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        const QString sheetText = pdfText(sheet);
        QVERIFY(comparePreview(sheetPreview, sheetText, true) >= 3);
        QVERIFY2(sheetText.contains(QStringLiteral("350.00")), qPrintable(sheetText));
        // No transfer 12 exists, so the run exits with 2 and no file is written.
        r = program(fx, {QStringLiteral("report"), QStringLiteral("deposit-sheet"), QStringLiteral("--transfer"), QStringLiteral("12"), QStringLiteral("--pdf"),
                         fx.folder() + QStringLiteral("autre.pdf"), QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Transfert de fonds inconnu : 12")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(fx.folder() + QStringLiteral("autre.pdf")));

        const QString card = fx.folder() + QStringLiteral("carte.pdf");
        r = program(fx, {QStringLiteral("report"), QStringLiteral("card"), QStringLiteral("--from"), QStringLiteral("01/01/2019"), QStringLiteral("--to"),
                         QStringLiteral("31/12/2019"), QStringLiteral("--pdf"), card, QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        const QString cardText = pdfText(card);
        QVERIFY(comparePreview(cardPreview, cardText, true) >= 3);
        QVERIFY2(cardText.contains(QStringLiteral("C3")) && cardText.contains(QStringLiteral("80.00")), qPrintable(cardText));
        // A period without a transfer: the window's message, no card.
        QFile::remove(card);
        // The only transfer is dated 10/03, so a period starting 01/04 holds none; the run exits
        // with 2 and no card is written.
        r = program(fx, {QStringLiteral("report"), QStringLiteral("card"), QStringLiteral("--from"), QStringLiteral("01/04/2019"), QStringLiteral("--to"),
                         QStringLiteral("31/12/2019"), QStringLiteral("--pdf"), card, QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Aucun transfert dans cette période !")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(card));
    }

    void theRecapAsAListOrAWorkbook()
    {
        YearFixture fx;
        seed(fx.dm());
        // The recap window over the year, its grid printed as the list with its own title.
        rpt::PageSet preview;
        {
            // The recap window is driven in process: dates set, OK clicked, and its grid printed
            // with the window's own period title.
            TfrmRecap_Det window(fx.dm(), fx.state());
            window.show();
            window.edDateD->setDate(QDate(2019, 1, 1));
            window.edDateF->setDate(QDate(2019, 12, 31));
            window.btnOk->click();
            TfrmRptDyn_List list(window.grdRecap);
            list.lTitle = window.periodTitle();
            preview = rpt::generate(list.report());
            // Rejected so the window closes before the data module is closed below.
            window.reject();
        }
        fx.closeDm();
        const QString pdf = fx.folder() + QStringLiteral("recap.pdf");
        Result r = program(fx, {QStringLiteral("report"), QStringLiteral("recap"), QStringLiteral("--from"), QStringLiteral("01/01/2019"), QStringLiteral("--to"),
                                QStringLiteral("31/12/2019"), QStringLiteral("--pdf"), pdf, QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        // The child's recap must not report an unknown menu on its error output.
        QVERIFY2(!r.err.contains(QStringLiteral("Menu inconnu")), qPrintable(r.err));
        const QString printed = pdfText(pdf);
        QVERIFY(comparePreview(preview, printed, true) >= 10);
        QVERIFY2(printed.contains(QStringLiteral("Récap. Générale du 01/01/2019 au 31/12/2019")) && printed.contains(QStringLiteral("A2"))
                     && printed.contains(QStringLiteral("100.00")) && printed.contains(QStringLiteral("-5.00")),
                 qPrintable(printed));
        const QString book = fx.folder() + QStringLiteral("recap.xlsx");
        r = program(fx, {QStringLiteral("report"), QStringLiteral("recap"), QStringLiteral("--from"), QStringLiteral("01/01/2019"), QStringLiteral("--to"),
                         QStringLiteral("31/12/2019"), QStringLiteral("--xlsx"), book, QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        QFile f(book);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // An .xlsx file is a zip archive, so a valid one starts with the zip local-file signature
        // "PK\x03\x04".
        QCOMPARE(f.read(4), QByteArray("PK\x03\x04", 4));
        // Both outputs at once is refused.
        r = program(fx, {QStringLiteral("report"), QStringLiteral("recap"), QStringLiteral("--from"), QStringLiteral("01/01/2019"), QStringLiteral("--to"),
                         QStringLiteral("31/12/2019"), QStringLiteral("--xlsx"), book, QStringLiteral("--pdf"), pdf, QStringLiteral("--year"), QStringLiteral("2019")});
        // --xlsx and --pdf together are refused with 2.
        QCOMPARE(r.code, 2);
    }

    void aStatementBesideAWindowsStatement()
    {
        YearFixture fx;
        seed(fx.dm());
        // The statement window of another login, its lines built.
        const StatementResult window = DetaineeStatement::build(fx.dm(), QStringLiteral("ALI"), 1, QDate(2019, 1, 1), QDate(2019, 12, 31));
        // The window's lines live in a table tied to the login "ALI"; its contents are snapshotted
        // to check that the child leaves them unchanged.
        const QString table = fb::sqlName(DetaineeStatement::tableName(QStringLiteral("ALI")));
        // LIST joins every NUM:MT_SLD pair into one string, so any changed, added or missing line
        // alters the comparison.
        const QString before = fx.dm().MAIN_DB.selectValue(QStringLiteral("SELECT LIST(NUM || ':' || MT_SLD) FROM ") + table).toString();
        const rpt::PageSet preview = rpt::generate(TfrmRptSit_Det::build(window, QStringLiteral("B1 : أحمد"), QStringLiteral("Période du 01/01/2019  au 31/12/2019")));
        fx.closeDm();

        const QString pdf = fx.folder() + QStringLiteral("situation.pdf");
        Result r = program(fx, {QStringLiteral("report"), QStringLiteral("statement"), QStringLiteral("--detainee"), QStringLiteral("B1"), QStringLiteral("--from"),
                                QStringLiteral("01/01/2019"), QStringLiteral("--to"), QStringLiteral("31/12/2019"), QStringLiteral("--pdf"), pdf,
                                QStringLiteral("--year"), QStringLiteral("2019")});
        QCOMPARE(r.code, 0);
        const QString printed = pdfText(pdf);
        QVERIFY(comparePreview(preview, printed, true) > 5);
        // The window's lines are as they were.
        QCOMPARE(fx.dm().MAIN_DB.selectValue(QStringLiteral("SELECT LIST(NUM || ':' || MT_SLD) FROM ") + table).toString(), before);
        fx.closeDm();
        // An unknown number, a period outside the year: refused, no file.
        QFile::remove(pdf);
        // Z9 matches no detainee, so the run is refused with 2.
        r = program(fx, {QStringLiteral("report"), QStringLiteral("statement"), QStringLiteral("--detainee"), QStringLiteral("Z9"), QStringLiteral("--from"),
                         QStringLiteral("01/01/2019"), QStringLiteral("--to"), QStringLiteral("31/12/2019"), QStringLiteral("--pdf"), pdf, QStringLiteral("--year"),
                         QStringLiteral("2019")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("N° Ecrou inconnu : Z9")), qPrintable(r.err));
        // The period lies in 2017 while the year is 2019, so it is refused as outside the year.
        r = program(fx, {QStringLiteral("report"), QStringLiteral("statement"), QStringLiteral("--detainee"), QStringLiteral("B1"), QStringLiteral("--from"),
                         QStringLiteral("01/01/2017"), QStringLiteral("--to"), QStringLiteral("31/12/2017"), QStringLiteral("--pdf"), pdf, QStringLiteral("--year"),
                         QStringLiteral("2019")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("La période est hors exercice !")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(pdf));
        // The year open in the program on this machine: the clerk is told to close it, no file.
        QVERIFY(fx.dm().MAIN_DB.isOpen());
        // The data module is still open from the comparison above, so the child finds the year in
        // use and refuses with 2.
        r = program(fx, {QStringLiteral("report"), QStringLiteral("statement"), QStringLiteral("--detainee"), QStringLiteral("B1"), QStringLiteral("--from"),
                         QStringLiteral("01/01/2019"), QStringLiteral("--to"), QStringLiteral("31/12/2019"), QStringLiteral("--pdf"), pdf, QStringLiteral("--year"),
                         QStringLiteral("2019")});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QStringLiteral("fermez le programme sur tous les postes")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(QDir(fx.folder()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
    }

    // Each row gives arguments and a fragment expected on the error output. Every row must fail
    // with exit code 2 and nothing on standard output.
    void badInput_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown subcommand") << QStringList{"frobnicate"} << "Commande inconnue : frobnicate";
        QTest::newRow("year not a number") << QStringList{"check-balances", "--year", "deux"} << "Exercice « deux » non valide";
        // No year file exists for 2031 in a fresh fixture.
        QTest::newRow("missing year") << QStringList{"verify", "--year", "2031"} << "Le fichier de l'exercice 2031 est introuvable";
        QTest::newRow("unknown option") << QStringList{"backup", "--year", "2019", "--vite"} << "Option non valide";
        QTest::newRow("option of another command") << QStringList{"verify", "--year", "2019", "--month", "3"} << "L'option --month ne s'applique pas";
        QTest::newRow("month out of range") << QStringList{"canteen-export", "--year", "2019", "--month", "13", "--operation", "1"} << "Mois « 13 » non valide";
        QTest::newRow("operation missing") << QStringList{"canteen-export", "--year", "2019", "--month", "3"} << "demande --month M et --operation N";
        // A folder cannot be created under /proc, so the backup target fails.
        QTest::newRow("folder not writable") << QStringList{"backup", "--year", "2019", "--to", "/proc/nulle-part"} << "Impossible de créer le dossier";
        QTest::newRow("unknown report") << QStringList{"report", "inventaire", "--year", "2019"} << "Rapport inconnu : inventaire";
        QTest::newRow("report without its options") << QStringList{"report", "monthly", "--year", "2019"} << "demande --from, --to et --pdf";
        QTest::newRow("report bad date") << QStringList{"report", "balances", "--date", "31/02/2019", "--year", "2019"} << "Date « 31/02/2019 » non valide";
        QTest::newRow("ledger without its account") << QStringList{"report", "ledger", "--year", "2019", "--from", "01/01/2019", "--to", "31/01/2019"} << "--account caisse ou --account tresor";
        QTest::newRow("recompute without login") << QStringList{"recompute", "--year", "2019"} << "--login NOM";
        // Reports: "PDF" stands for a target in the installation, which must not appear.
        QTest::newRow("report unknown option") << QStringList{"report", "monthly", "--year", "2019", "--from", "01/01/2019", "--to", "31/01/2019", "--pdf", "PDF", "--vite"}
                                               << "Option non valide";
        QTest::newRow("report option of another kind")
            << QStringList{"report", "monthly", "--year", "2019", "--from", "01/01/2019", "--to", "31/01/2019", "--pdf", "PDF", "--transfer", "3"}
            << "L'option --transfer ne s'applique pas";
        QTest::newRow("report reversed period") << QStringList{"report", "card", "--year", "2019", "--from", "31/01/2019", "--to", "01/01/2019", "--pdf", "PDF"}
                                                << "La date de début période est supérieure à la date fin période !";
        QTest::newRow("report unknown number")
            << QStringList{"report", "statement", "--year", "2019", "--detainee", "Z9", "--from", "01/01/2019", "--to", "31/01/2019", "--pdf", "PDF"}
            << "N° Ecrou inconnu : Z9";
        QTest::newRow("report unknown transfer") << QStringList{"report", "deposit-sheet", "--year", "2019", "--transfer", "12", "--pdf", "PDF"}
                                                 << "Transfert de fonds inconnu : 12";
        QTest::newRow("report bad month") << QStringList{"report", "negatives", "--year", "2019", "--month", "0", "--operation", "1", "--pdf", "PDF"}
                                          << "Mois « 0 » non valide";
        // The target under /proc cannot be written; the message only has to name that path.
        QTest::newRow("report unwritable target")
            << QStringList{"report", "monthly", "--year", "2019", "--from", "01/01/2019", "--to", "31/01/2019", "--pdf", "/proc/rapport.pdf"} << "/proc/rapport.pdf";
    }

    void badInput()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // A fresh, unseeded fixture for each row, so rows such as Z9 or transfer 12 run against an
        // empty year.
        YearFixture fx;
        const QString pdf = fx.folder() + QStringLiteral("rapport.pdf");
        // Only arguments equal to "PDF" as a whole are replaced, by rapport.pdf in the fixture
        // folder, so that file's absence can be checked below.
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^PDF$")), pdf);
        const Result r = program(fx, arguments);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A refusal writes nothing to standard output, only its message to the error output.
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFileInfo::exists(pdf));
        // No partial ".part" file may remain after any refused run, hidden files included.
        QCOMPARE(QDir(fx.folder()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(), 0);
    }
};

// Creates the application object before the tests run, which the in-process windows of the recap
// test need.
QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
