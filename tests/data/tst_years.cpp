// Fiscal years: a new year built from the one in use, the closing, carrying
// again, the recompute of balances, the year window.
#include "Clock.h"
#include "FbQuery.h"
#include "FiscalYears.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UChangeYear.h"
#include "YearFixture.h"

#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

// Drives the fiscal-year switch end to end against a fixture database. Each test builds its data
// with the private helpers, most through year2019, then goes through the year window (changeTo),
// FiscalYears::CarryAgain or FiscalYears::RecomputeBalances, and reads the result back with SQL.
// init fixes the clock at 6 January 2020 and installs a fresh ScriptedUi, so the messages a test
// provokes are announced beforehand with expectMessage or expectMessageMatching; cleanup hands the
// script to VERIFY_UI and unfixes the clock. fx.state() (FiscalYear, DatabasePath,
// DatabaseConnected) shows which year file the TDM ended on, and the 2020 file is opened on a
// separate connection when dm.MAIN_DB stays on 2019.
class TestYears : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Turns a decimal literal such as "100" or "-50" into Money by dereferencing what Money::parse
    // returns.
    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }
    // Returns the single value of a query, with optional named parameters, such as a balance or a
    // label.
    static fb::Value one(fb::Connection &db, const QString &sql, const fb::Params &p = {}) { return db.selectValue(sql, p); }
    // Reads the first value of a query as an int; used with COUNT(*) and compared against expected
    // counts.
    static int count(fb::Connection &db, const QString &sql) { return db.selectValue(sql).toInt(); }
    // Inserts a detainee straight into T_DETENU, bypassing the admission rules: establishment 1,
    // entry date 5 January 2019, both balances zero. The ecrou number is "E" followed by the id,
    // which is how the closing report names detainee 4 as E4; without an Arabic name a numbered
    // one is used.
    static void detainee(TDM &dm, int id, int entryType, const QString &arabic = QString())
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, DATE_IN, SOLDE_INIT, NEW_SOLDE, ID_ETAB) "
                                          "VALUES (:I, :T, :N, :NOM, :AR, '2019-01-05', 0, 0, 1)"),
                           {{"I", id}, {"T", entryType}, {"N", QStringLiteral("E%1").arg(id)}, {"NOM", QStringLiteral("NOM %1").arg(id)},
                            {"AR", arabic.isEmpty() ? QStringLiteral("اسم %1").arg(id) : arabic}});
    }
    // Writes one F_RECETTE row under the given id, type 0 unless stated. NEW_SOLDE is not touched,
    // so callers recompute the balances afterwards.
    static void receipt(fb::Connection &db, int id, int detainee, const QDate &day, const char *amount, int type = 0)
    {
        db.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (:I, :T, :D, :DAY, :M)"),
                   {{"I", id}, {"T", type}, {"D", detainee}, {"DAY", day}, {"M", m(amount)}});
    }
    // Writes one F_DEPENSE row, type 1 unless stated; year2019 passes 6 for the payout made on an
    // exit.
    static void expense(fb::Connection &db, int id, int detainee, const QDate &day, const char *amount, int type = 1)
    {
        db.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (:I, :T, :D, :DAY, :M)"),
                   {{"I", id}, {"T", type}, {"D", detainee}, {"DAY", day}, {"M", m(amount)}});
    }
    // Every balance equals the detainee's rows.
    static void balancesMatchRows(fb::Connection &db)
    {
        // Counts detainees whose NEW_SOLDE differs from receipts minus expenses, a missing sum or
        // null balance counting as 0. Received 100 and spent 30 with NEW_SOLDE 70 is not counted;
        // the count must be 0.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM T_DETENU D WHERE COALESCE(D.NEW_SOLDE, 0) <> "
                                          "COALESCE((SELECT SUM(MONTANT) FROM F_RECETTE R WHERE R.ID_DET = D.ID_DET), 0) - "
                                          "COALESCE((SELECT SUM(MONTANT) FROM F_DEPENSE E WHERE E.ID_DET = D.ID_DET), 0)")),
                 0);
    }
    // 2019: detainees 1 (new entry, 100.00), 2 (transfer, 50.00), 4 (-50.00),
    // 5 released (his effects stay behind); effects for 1 and 5; the cash box
    // opened at 1 000.00 with 200.00 deposited on 31 December; a wilaya renamed;
    // GEN_ID_TABLE past 32 767.
    static void year2019(TDM &dm)
    {
        fb::Connection &db = dm.MAIN_DB;
        detainee(dm, 1, 0, QStringLiteral("محمد الأمين"));
        detainee(dm, 2, 1);
        detainee(dm, 4, 0);
        detainee(dm, 5, 0);
        receipt(db, 1, 1, QDate(2019, 3, 1), "100");
        receipt(db, 2, 2, QDate(2019, 3, 1), "50");
        expense(db, 3, 4, QDate(2019, 3, 2), "50");
        // Detainee 5 receives 70 and has the same 70 paid out as a type-6 expense on his exit
        // date, so he leaves with nothing.
        receipt(db, 4, 5, QDate(2019, 3, 1), "70");
        expense(db, 5, 5, QDate(2019, 6, 1), "70", 6);
        // This exit row marks detainee 5 as gone: the new year drops him and his effect row.
        db.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, TYPE_OUT, ID_DET, ID_ETAB, DATE_OUT) VALUES (1, 0, 5, 1, '2019-06-01')"));
        db.execute(QStringLiteral("INSERT INTO F_EFFET (ID_DET, ID_EFFET, NUM, QTE) VALUES (1, 1, 1, 2)"));
        db.execute(QStringLiteral("INSERT INTO F_EFFET (ID_DET, ID_EFFET, NUM, QTE) VALUES (5, 1, 1, 1)"));
        // Cash box status 9 with 1 000.00; the new year is expected to hold status 1 and 1 000 +
        // the 200 deposited on 31 December = 1 200.
        db.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (9, 1000, 0)"));
        db.execute(QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, MONTANT) VALUES (6, 1, 0, '2019-12-31', 200)"));
        db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='ADRAR NORD' WHERE CODE='01'"));
        // A user with a password hash and one rights row, both expected unchanged in the new year.
        db.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, PW_HASH, ACCESS, IS_BLOQUED, NOM, PRENOM, TYPE_USER) "
                                  "VALUES (7, 'ALI', '', '$hash-of-ali', 1, 0, 'BENALI', 'A', 1)"));
        db.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_NAME, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                                  "VALUES (1, 7, 'MNLISTDET', 0, 0, 0, 0)"));
        db.commit();
        // GEN_ID(g, target - GEN_ID(g, 0)) adds the difference to the current value, so it sets
        // the generator to exactly target: one at 3 gets +2 and ends at 5.
        db.selectValue(QStringLiteral("SELECT GEN_ID(GEN_ID_DET, 5 - GEN_ID(GEN_ID_DET, 0)) FROM RDB$DATABASE"));
        // 40 000 is above 32 767, the largest 16-bit signed value, so the check on GEN_ID_TABLE in
        // the new year would catch a value cut down on the way.
        db.selectValue(QStringLiteral("SELECT GEN_ID(GEN_ID_TABLE, 40000 - GEN_ID(GEN_ID_TABLE, 0)) FROM RDB$DATABASE"));
        db.selectValue(QStringLiteral("SELECT GEN_ID(GEN_ID_RD, 6 - GEN_ID(GEN_ID_RD, 0)) FROM RDB$DATABASE"));
        // The helpers left every NEW_SOLDE at 0; recomputing from the rows gives 100, 50, -50 and
        // 0 before the commit.
        FiscalYears::RecomputeBalances(db);
        db.commit();
    }
    // Goes through the year window as a clerk would: set the year and press OK. The window
    // performs the switch or refuses it, reporting through the scripted UI.
    static void changeTo(TDM &dm, AppState &st, int year)
    {
        TfrmChangeYear w(dm, st);
        w.setYear(year);
        w.Ok();
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init()
    {
        // A January date, so building 2020 does not bring up the early-year warning that
        // aNewYearInMarchAsksFirst provokes by moving the clock to March.
        Clock::setFixed(QDateTime(QDate(2020, 1, 6), QTime(9, 15)));
        m_ui = std::make_unique<ScriptedUi>();
    }
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        // Moving m_ui into a local leaves the member empty for the next init and destroys the
        // scripted UI when cleanup ends, whatever VERIFY_UI reports.
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }

    void aNewYearInJanuary()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        year2019(dm);
        // Announced before the switch: the closing report lists detainee 4, E4, with his -50.00
        // balance.
        m_ui->expectMessageMatching(Msg::Information, QStringLiteral("Clôture de l'exercice 2019 : à vérifier.*E4 : solde négatif de -50.00"));
        changeTo(dm, fx.state(), 2020);
        QCOMPARE(fx.state().FiscalYear, 2020);
        QVERIFY(fx.state().DatabaseConnected);
        // The switch ends connected to the 2020 file, and no file with the .new suffix is left in
        // the data folder.
        QVERIFY(fx.state().DatabasePath.endsWith(QLatin1String("ORN_DB_2020.FDB")));
        QCOMPARE(QDir(fx.state().DataFolder).entryList({QStringLiteral("*.new")}, QDir::Files).size(), 0);
        fb::Connection &db = dm.MAIN_DB;
        // The detainees still present, their effects only.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 3);
        // Detainee 5, who has an exit row, is not copied; his effect row goes with him.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM T_DETENU WHERE ID_DET = 5")), 0);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM F_EFFET")), 1);
        QCOMPARE(one(db, QStringLiteral("SELECT NOM_AR FROM T_DETENU WHERE ID_DET = 1")).toString().trimmed(), QStringLiteral("محمد الأمين"));
        // No 2020 admission takes the released detainee's id.
        QCOMPARE(dm.NextId(QStringLiteral("GEN_ID_DET")), 6);
        // The accounts carried with 31 December, marked as carried.
        QCOMPARE(one(db, QStringLiteral("SELECT STATUT FROM F_SOLDE_INIT")).toInt(), 1);
        // 1 000.00 opening plus the 200.00 deposited on 31 December 2019.
        QCOMPARE(one(db, QStringLiteral("SELECT MT_CAISSE FROM F_SOLDE_INIT")).toMoney(), m("1200"));
        // One carry each for a positive balance: type 4 for a new entry, 5 for a transfer.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 2);
        // Detainee 1 entered as type 0 with 100.00, so his carry is a type-4 receipt of 100 dated
        // 1 January 2020 with the fixed note.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE ID_DET=1 AND TYPE_REC=4 AND MONTANT=100 AND DATE_REC='2020-01-01' "
                                          "AND NOTA='REPORT SOLDE FIN EXER'")),
                 1);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE ID_DET=2 AND TYPE_REC=5 AND MONTANT=50")), 1);
        // The debt does not follow him: no carry, SOLDE_INIT negative, NEW_SOLDE his rows.
        QCOMPARE(one(db, QStringLiteral("SELECT SOLDE_INIT FROM T_DETENU WHERE ID_DET=4")).toMoney(), m("-50"));
        // Detainee 4 has no rows in 2020, so his balance is zero while SOLDE_INIT keeps the -50.
        QCOMPARE(one(db, QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=4")).toMoney(), Money());
        QCOMPARE(one(db, QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=1")).toMoney(), m("100"));
        // Holds for each detainee: 1 has 100 from his carry, 2 has 50, 4 has 0.
        balancesMatchRows(db);
        // The next receipt or expense number: carries + 12.
        QCOMPARE(dm.NextId(QStringLiteral("GEN_ID_RD")), 2 + 12);
        // GEN_ID_TABLE carried whole.
        QVERIFY(dm.NextId(QStringLiteral("GEN_ID_TABLE")) > 40000);
        // The wilayas once each, as edited.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM T_WIL")), count(db, QStringLiteral("SELECT COUNT(DISTINCT CODE) FROM T_WIL")));
        // The label edited in 2019 is the one 2020 holds.
        QCOMPARE(one(db, QStringLiteral("SELECT LIBELLE FROM T_WIL WHERE CODE='01'")).toString().trimmed(), QStringLiteral("ADRAR NORD"));
        // The users with their passwords, the rights.
        QCOMPARE(one(db, QStringLiteral("SELECT PW_HASH FROM T_USERS WHERE USER_ID='ALI'")).toString(), QStringLiteral("$hash-of-ali"));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM T_SECUR WHERE ID_USER=7 AND OBJECT_NAME='MNLISTDET' AND TYPE_ACCES=0")), 1);

        // An existing year opens without copying anything; back to 2019 as it was.
        changeTo(dm, fx.state(), 2019);
        // Reopening 2019 shows its four detainees, the released one included, so building 2020
        // left the 2019 file as it was.
        QCOMPARE(fx.state().FiscalYear, 2019);
        QCOMPARE(count(dm.MAIN_DB, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 4);
    }

    void aNewYearInMarchAsksFirst()
    {
        // Overrides init's January date: building a year in March asks first.
        Clock::setFixed(QDateTime(QDate(2020, 3, 10), QTime(9, 0)));
        YearFixture fx;
        TDM &dm = fx.dm();
        detainee(dm, 1, 0);
        receipt(dm.MAIN_DB, 1, 1, QDate(2019, 2, 1), "10");
        // An exit without a detainee, and no rights rows at all.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, TYPE_OUT, ID_DET, ID_ETAB, DATE_OUT) VALUES (1, 0, NULL, 1, '2019-06-01')"));
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_SECUR"));
        dm.MAIN_DB.commit();
        const QString question = QStringLiteral("Vous êtes sur le point d'initialiser un nouvel exercie !\r\rCette opération devrait se faire début janvier. "
                                                "Si vous le faites maintenant, vous aurez des problèmes de manque d'informations dans l'exercice "
                                                "prochain.\r\rVoulez-vous continuer, malgré tout ?");
        // Answered No: nothing built, still on 2019, and the data folder holds one file.
        m_ui->expectMessage(Msg::Warning, question, Msg::mrNo);
        changeTo(dm, fx.state(), 2020);
        QCOMPARE(fx.state().FiscalYear, 2019);
        QVERIFY(!QFile::exists(fx.state().DataFolder + QStringLiteral("ORN_DB_2020.FDB")));
        QCOMPARE(QDir(fx.state().DataFolder).entryList(QDir::Files).size(), 1);
        // Answered Yes: the year is built, the empty rights table stays empty and the 10.00
        // receipt becomes a 10.00 balance.
        m_ui->expectMessage(Msg::Warning, question, Msg::mrYes);
        changeTo(dm, fx.state(), 2020);
        QCOMPARE(fx.state().FiscalYear, 2020);
        QCOMPARE(count(dm.MAIN_DB, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 1);
        QCOMPARE(count(dm.MAIN_DB, QStringLiteral("SELECT COUNT(*) FROM T_SECUR")), 0);
        QCOMPARE(one(dm.MAIN_DB, QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU")).toMoney(), m("10"));
    }

    void onlyTheNextYearIsBuilt()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // 2022 skips a year and 2018 lies behind the one in use: both refused, no year file made,
        // the connection kept.
        for (int year : {2022, 2018}) {
            m_ui->expectMessage(Msg::Information, QStringLiteral("L'exercice %1 n'existe pas : seul l'exercice 2020 peut être initialisé, à partir de l'exercice 2019.")
                                                      .arg(year));
            changeTo(dm, fx.state(), year);
            QCOMPARE(fx.state().FiscalYear, 2019);
            QVERIFY(!QFile::exists(fx.state().DataFolder + AppState::yearFileName(year)));
        }
        QVERIFY(fx.state().DatabaseConnected);
    }

    void aFailedBuildLeavesNoYear()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainee(dm, 1, 0);
        dm.MAIN_DB.commit();
        // A column the new year does not know: the last table of the copy fails.
        dm.MAIN_DB.execute(QStringLiteral("ALTER TABLE F_SOLDE_INIT ADD EXTRA INTEGER"));
        dm.MAIN_DB.commit();
        // The row carries a value in EXTRA, which the new year's table has no column for.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR, EXTRA) VALUES (9, 1, 1, 1)"));
        dm.MAIN_DB.commit();
        // A leftover of an earlier attempt is no year.
        QFile leftover(fx.state().DataFolder + QStringLiteral("ORN_DB_2020.FDB.new"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        // Anchored at the start: the year was not created and the user is back on 2019.
        m_ui->expectMessageMatching(Msg::Information, QStringLiteral("^L'exercice 2020 n'a pas été créé : rien n'a été modifié\\.\rVous êtes remis sur l'exercice 2019"));
        changeTo(dm, fx.state(), 2020);
        QCOMPARE(fx.state().FiscalYear, 2019);
        QVERIFY(fx.state().DatabaseConnected);
        QVERIFY(fx.state().DatabasePath.endsWith(QLatin1String("ORN_DB_2019.FDB")));
        // Only the 2019 file is left: neither the failed 2020 file nor the leftover .new remains.
        QCOMPARE(QDir(fx.state().DataFolder).entryList(QDir::Files), QStringList{QStringLiteral("ORN_DB_2019.FDB")});
        QCOMPARE(count(dm.MAIN_DB, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 1);
    }

    void carryingAgainAfterTheNewYearStarted()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        year2019(dm);
        m_ui->expectMessageMatching(Msg::Information, QStringLiteral("Clôture.*"));
        changeTo(dm, fx.state(), 2020);
        // 2020 goes on: an expense of detainee 1.
        const int later = dm.NextId(QStringLiteral("GEN_ID_RD"));
        expense(dm.MAIN_DB, later, 1, QDate(2020, 2, 1), "30");
        dm.MAIN_DB.commit();
        // Back in 2019, a late receipt for detainee 1 and an expense that empties detainee 2.
        changeTo(dm, fx.state(), 2019);
        receipt(dm.MAIN_DB, 20, 1, QDate(2019, 12, 30), "40");
        expense(dm.MAIN_DB, 21, 2, QDate(2019, 12, 30), "50");
        dm.MAIN_DB.commit();
        // Rewrites the 2020 carries from 2019 while staying on 2019: detainee 1 now has 100 + 40 =
        // 140, detainee 2 has 50 - 50 = 0, so one carry.
        const FiscalYears::ClosingReport report = FiscalYears::CarryAgain(dm);
        QCOMPARE(report.carried, 1);
        QCOMPARE(fx.state().FiscalYear, 2019);
        // Opened on its own connection because dm.MAIN_DB stays on 2019 after CarryAgain.
        fb::Connection next;
        next.open(dm.connectParams(FiscalYears::yearPath(fx.state(), 2020)));
        // The same carry follows the new balance; the one no longer due is gone.
        QCOMPARE(count(next, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE NOTA='REPORT SOLDE FIN EXER'")), 1);
        QCOMPARE(one(next, QStringLiteral("SELECT MONTANT FROM F_RECETTE WHERE ID_DET=1")).toMoney(), m("140"));
        // 2020's own rows still count.
        QCOMPARE(one(next, QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=1")).toMoney(), m("110"));
        QCOMPARE(one(next, QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=2")).toMoney(), Money());
        balancesMatchRows(next);
        // Numbers never go back: the next expense takes a new one.
        const int after = int(one(next, QStringLiteral("SELECT GEN_ID(GEN_ID_RD, 1) FROM RDB$DATABASE")).toInt64());
        QVERIFY(after > later);
        // Inserting under that number and committing shows the number is free in 2020.
        expense(next, after, 1, QDate(2020, 3, 1), "1");
        next.commit();
        next.close();
    }

    void carryingAgainWithoutTheNextYear()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // With only 2019 present there is no year to carry into: AppError, and no 2020 file made
        // on the way.
        QVERIFY_THROWS_EXCEPTION(AppError, FiscalYears::CarryAgain(dm));
        QVERIFY(!QFile::exists(fx.state().DataFolder + QStringLiteral("ORN_DB_2020.FDB")));
    }

    void recomputingTheBalances()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainee(dm, 1, 0);
        receipt(dm.MAIN_DB, 1, 1, QDate(2019, 2, 1), "80");
        // A NULL amount, which the recompute must turn into 0.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (2, 0, 1, '2019-02-02', NULL)"));
        expense(dm.MAIN_DB, 3, 1, QDate(2019, 2, 3), "30");
        // A wrong stored balance that the recompute must overwrite.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE = 999"));
        dm.MAIN_DB.commit();
        {
            // The recompute runs inside an explicit transaction, committed here.
            fb::Transaction t(dm.MAIN_DB);
            FiscalYears::RecomputeBalances(dm.MAIN_DB);
            t.commit();
        }
        QCOMPARE(count(dm.MAIN_DB, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE MONTANT IS NULL")), 0);
        QCOMPARE(one(dm.MAIN_DB, QStringLiteral("SELECT MONTANT FROM F_RECETTE WHERE ID_REC=2")).toMoney(), Money());
        // 80 + 0 - 30 = 50, the 999 written before replaced.
        QCOMPARE(one(dm.MAIN_DB, QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU")).toMoney(), m("50"));
    }

    void theYearWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // The window is shown directly, without changeTo, to check the label and the keys.
        TfrmChangeYear w(dm, fx.state());
        w.show();
        QCOMPARE(w.lYear->text(), QStringLiteral("2019"));
        // Black for 2019, the year in use; silver once 2035 is chosen.
        QVERIFY(w.lYear->styleSheet().contains(QLatin1String("black")));
        w.setYear(2035);
        QVERIFY(w.lYear->styleSheet().contains(QLatin1String("silver")));
        // Up adds a year and Left takes one off; a left click on the label adds one, a right click
        // takes one off: 2035, 2036, then 2034 after two right clicks.
        QTest::keyClick(&w, Qt::Key_Up);
        QCOMPARE(w.lYear->text(), QStringLiteral("2036"));
        QTest::keyClick(&w, Qt::Key_Left);
        QCOMPARE(w.year(), 2035);
        QTest::mouseClick(w.lYear, Qt::LeftButton);
        QCOMPARE(w.year(), 2036);
        QTest::mouseClick(w.lYear, Qt::RightButton);
        QTest::mouseClick(w.lYear, Qt::RightButton);
        QCOMPARE(w.year(), 2034);
        // Rejected, so no year is switched.
        w.reject();
    }
};

QTEST_MAIN(TestYears)
#include "tst_years.moc"
