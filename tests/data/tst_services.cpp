// The data module's services on a fresh year database.
#include "BalanceCheck.h"
#include "ScriptedUi.h"
#include "YearFixture.h"

#include <QtTest>

#include <atomic>
#include <thread>

// Qt Test case for the TDM services on a fresh year database from YearFixture. It covers balances
// at a date, the balance check, index use in plans, labels, access rights, grid layouts, statement
// building and index maintenance.
class TestServices : public QObject
{
    Q_OBJECT

    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

    // Every test runs under a scripted interface: a box that nobody announced fails it.
    std::unique_ptr<ScriptedUi> m_ui;

private Q_SLOTS:
    void init() { m_ui = std::make_unique<ScriptedUi>(); }
    void cleanup()
    {
        // Moving the interface out empties m_ui for the next init, and the local is destroyed when
        // cleanup returns, whatever VERIFY_UI reports.
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }
    void accountBalanceAt()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        fb::Connection &db = dm.MAIN_DB;
        // Account 0 opens at MT_CAISSE 1000 and account 1 at MT_TRESOR 0, as the results below
        // show.
        db.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (9, 1000, 0)"));
        const QString mvt = QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, MONTANT) VALUES (:ID, :T, :C, :D, :M)");
        db.execute(mvt, {{"ID", 1}, {"T", 1}, {"C", 0}, {"D", QDate(2019, 2, 28)}, {"M", m("200")}});
        db.execute(mvt, {{"ID", 2}, {"T", 1}, {"C", 0}, {"D", QDate(2019, 3, 1)}, {"M", m("50")}});
        db.execute(mvt, {{"ID", 3}, {"T", 0}, {"C", 0}, {"D", QDate(2019, 2, 15)}, {"M", m("300")}});
        db.execute(QStringLiteral("INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, MONTANT) VALUES (4, 0, 1, :D, 100)"),
                   {{"D", QDate(2019, 2, 20)}});
        dm.CommitOrRestore();
        // Account 0 on 1 March: 1000 + 200 (type 1) - 300 (type 0) - 100 transferred out = 800.
        // The 50 dated 1 March is left out, so the given day is excluded here.
        QCOMPARE(dm.AccountBalanceAt(0, QDate(2019, 3, 1)), m("800"));
        // Account 1 only receives the 100 transfer.
        QCOMPARE(dm.AccountBalanceAt(1, QDate(2019, 3, 1)), m("100"));
        // One day later the 50 of 1 March counts, giving 850.
        QCOMPARE(dm.AccountBalanceAt(0, QDate(2019, 3, 2)), m("850"));
        // An invalid date is refused with AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, dm.AccountBalanceAt(0, QDate()));
        QVERIFY(!db.inTransaction());
    }

    void balancesReadWhileAnotherAttachmentCommitsPairs()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        fb::Connection &db = dm.MAIN_DB;
        // The starting point is account 0 at 1000 and detainee 7 at 500, from one receipt dated
        // before the read date.
        db.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (9, 1000, 0)"));
        db.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (0, 0, 7, '2019-01-02', 500)"));
        dm.CommitOrRestore();
        // Another workstation records pairs that leave both balances as they
        // were: a deposit with a withdrawal, a receipt with an expense.
        const fb::ConnectParams params = dm.connectParams(fx.state().DatabasePath);
        std::atomic<bool> done = false;
        QString writerError;
        // Each of the 150 commits adds i to account 0 and takes it off again, and does the same
        // for detainee 7. A reading that includes a whole commit or none of it therefore still
        // gives 1000 and 500.
        std::thread writer([&] {
            try {
                fb::Connection other;
                other.open(params);
                for (int i = 1; i <= 150; ++i) {
                    const fb::Params p{{"ID", i}, {"M", Money::fromInt(i)}};
                    // Movement ids 2i and 2i+1 never overlap across iterations: they run from 2 to
                    // 301, 300 rows in all.
                    other.execute(QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, MONTANT) VALUES (:ID * 2, 1, 0, '2019-02-01', :M)"), p);
                    other.execute(QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, MONTANT) VALUES (:ID * 2 + 1, 0, 0, '2019-02-01', :M)"), p);
                    other.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (:ID, 0, 7, '2019-02-01', :M)"), p);
                    other.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (:ID, 1, 7, '2019-02-01', :M)"), p);
                    other.commit();
                }
                other.close();
            } catch (const AppError &e) {
                writerError = e.message();
            }
            done = true;
        });
        int reads = 0;
        QStringList wrong;
        // The main thread reads until the writer is finished. Any reading other than 1000/500
        // means one balance counted half of a committed pair.
        while (!done) {
            const Money account = dm.AccountBalanceAt(0, QDate(2019, 3, 1));
            const Money detainee = dm.DetaineeBalanceAt(7, QDate(2019, 3, 1));
            if (account != m("1000") || detainee != m("500"))
                wrong << account.toPlainString() + QLatin1Char('/') + detainee.toPlainString();
            ++reads;
        }
        // The join also orders the writer's last write to writerError before it is read here.
        writer.join();
        QVERIFY2(writerError.isEmpty(), qPrintable(writerError));
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 of %2 readings counted half a pair: ").arg(wrong.size()).arg(reads) + wrong.mid(0, 5).join(QLatin1String(", "))));
        // All 150 pairs, two movements each, were committed.
        QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_MVT")).toInt(), 300);
        QVERIFY(!db.inTransaction());
    }

    void detaineeBalanceAt()
    {
        // The fixture year is 2019, so the undated balance below stops at 1 January 2020.
        YearFixture fx(2019);
        TDM &dm = fx.dm();
        fb::Connection &db = dm.MAIN_DB;
        const QString rec = QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (:ID, 0, :DET, :D, :M)");
        const QString dep = QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (:ID, 1, :DET, :D, :M)");
        db.execute(rec, {{"ID", 1}, {"DET", 7}, {"D", QDate(2019, 5, 1)}, {"M", m("500")}});
        db.execute(rec, {{"ID", 2}, {"DET", 7}, {"D", QDate(2019, 5, 10)}, {"M", m("100")}});
        db.execute(dep, {{"ID", 3}, {"DET", 7}, {"D", QDate(2019, 5, 10)}, {"M", m("150")}});
        // An expense with no amount counts as 0.
        db.execute(dep, {{"ID", 4}, {"DET", 7}, {"D", QDate(2019, 5, 11)}, {"M", fb::Value()}});
        db.execute(rec, {{"ID", 5}, {"DET", 7}, {"D", QDate(2020, 1, 1)}, {"M", m("1000")}});
        db.execute(rec, {{"ID", 6}, {"DET", 7}, {"D", QDate(2020, 1, 2)}, {"M", m("5000")}});
        // Detainee 8's row must not reach detainee 7's balance.
        db.execute(rec, {{"ID", 7}, {"DET", 8}, {"D", QDate(2019, 5, 1)}, {"M", m("77")}});
        dm.CommitOrRestore();
        // The given day is included.
        QCOMPARE(dm.DetaineeBalanceAt(7, QDate(2019, 5, 10)), m("450"));
        QCOMPARE(dm.DetaineeBalanceAt(7, QDate(2019, 5, 9)), m("500"));
        // Without a date: everything up to 1 January of the next year, included.
        QCOMPARE(dm.DetaineeBalanceAt(7), m("1450"));
        // A detainee with no rows gives Money().
        QCOMPARE(dm.DetaineeBalanceAt(99), Money());
    }

    void servicesUseTheirIndexes()
    {
        // The balance services run once per detainee or per day: on a year
        // with rows (and statistics that know it), each sub-select reaches
        // its rows through its own index, never by a scan nor by a bitmap
        // combined with another index. Whole plans are compared.
        YearFixture fx;
        {
            TDM &dm = fx.dm();
            fb::Connection &db = dm.MAIN_DB;
            fb::Query rec(db, QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (:ID, 0, :DET, :D, 1)"));
            fb::Query dep(db, QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT, MM, NUM) VALUES (:ID, :T, :DET, :D, 1, 1, 1)"));
            fb::Query mvt(db, QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_CPT, TYPE_MVT, DATE_MVT, MONTANT) VALUES (:ID, :C, :T, :D, 1)"));
            fb::Query trf(db, QStringLiteral("INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, MONTANT) VALUES (:ID, :C, 1 - :C, :D, 1)"));
            // Each table gets 3000 rows spread over 500 detainees (6 each) and 365 days.
            for (int i = 1; i <= 3000; ++i) {
                const QDate d = QDate(2019, 1, 1).addDays(i % 365);
                rec.bind({{"ID", i}, {"DET", i % 500}, {"D", d}});
                rec.exec();
                // TYPE_DEP cycles through 0 to 7.
                dep.bind({{"ID", i}, {"T", i % 8}, {"DET", i % 500}, {"D", d}});
                dep.exec();
                // TYPE_CPT alternates with i while TYPE_MVT follows i/2, so both accounts get both
                // movement types: i=1 gives 1/0, i=2 gives 0/1, i=3 gives 1/1 and i=4 gives 0/0.
                mvt.bind({{"ID", i}, {"C", i % 2}, {"T", (i / 2) % 2}, {"D", d}});
                mvt.exec();
                // CPT_REC is 1 - CPT_DEP, so transfers run both ways between accounts 0 and 1.
                trf.bind({{"ID", i}, {"C", i % 2}, {"D", d}});
                trf.exec();
            }
            dm.CommitOrRestore();
            fx.closeDm();
        }
        TDM &dm = fx.dm(); // the opening refreshes the statistics of the indexes
        // Each expected string holds one PLAN line per sub-select, in the order the server reports
        // them. A change to a service's SQL or to an index name must be mirrored here.
        const QList<QPair<QString, QString>> expected = {
            {ServiceSql::DetaineeBalance,
             "PLAN (F_DEPENSE INDEX (IDX_F_DEPENSE_DET_DATE))\nPLAN (F_RECETTE INDEX (IDX_F_RECETTE_DET_DATE))\n"
             "PLAN (RDB$DATABASE NATURAL)"},
            {ServiceSql::AccountBalance,
             "PLAN (F_TRANS_FONDS INDEX (IDX_F_TRANS_FONDS_DEP))\nPLAN (F_TRANS_FONDS INDEX (IDX_F_TRANS_FONDS_REC))\n"
             "PLAN (F_MVT INDEX (IDX_F_MVT_CPT))\nPLAN (F_MVT INDEX (IDX_F_MVT_CPT))\nPLAN (F_SOLDE_INIT NATURAL)\n"
             "PLAN (RDB$DATABASE NATURAL)"},
            {ServiceSql::CanteenExpense, "PLAN (F_DEPENSE INDEX (IDX_F_DEPENSE1))"},
            {"SELECT ID_DET FROM F_SORTIE WHERE ID_DET=:ID_DET", "PLAN (F_SORTIE INDEX (IDX_F_SORTIE_DET))"},
        };
        for (const auto &[sql, plan] : expected) {
            // Statements are compared through plan() without binding or running them.
            fb::Query q(dm.MAIN_DB, sql);
            QCOMPARE(q.plan(), plan);
        }
    }

    void balanceCheck()
    {
        YearFixture fx;
        {
            // A year whose receipt trigger let a missing amount null the balance is mended at opening.
            TDM &old = fx.dm();
            // Replaces the receipt trigger with a body that adds NEW.MONTANT to NEW_SOLDE without
            // COALESCE, then closes so the next opening finds it.
            old.MAIN_DB.execute(QStringLiteral("CREATE OR ALTER TRIGGER F_RECETTE_AI0 FOR F_RECETTE ACTIVE AFTER INSERT POSITION 0 AS BEGIN "
                                               "IF (NEW.ID_DET > 0) THEN UPDATE T_DETENU SET NEW_SOLDE = NEW_SOLDE + NEW.MONTANT WHERE ID_DET = NEW.ID_DET; END"));
            old.CommitOrRestore();
            fx.closeDm();
        }
        TDM &dm = fx.dm();
        // Reopening rewrote the trigger, and its source now guards NEW_SOLDE with COALESCE.
        QVERIFY(dm.MAIN_DB.selectValue(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'F_RECETTE_AI0'"))
                    .toString()
                    .contains(QLatin1String("COALESCE(NEW_SOLDE, 0)")));
        const char *rows[] = {
            "INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NEW_SOLDE, ID_ETAB) VALUES (1, 0, 'B1', 0, -1)",
            "INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NEW_SOLDE, ID_ETAB) VALUES (2, 0, 'A2', 0, -1)",
            "INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NEW_SOLDE, ID_ETAB) VALUES (3, 0, 'C3', 0, -1)",
            // Through the triggers: 1 ends at 70.50, 2 at -5, a null amount counting 0.
            "INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, MONTANT) VALUES (1, 1, 1, 100.50)",
            "INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, MONTANT) VALUES (2, 1, 2, NULL)",
            "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT) VALUES (3, 1, 1, 30)",
            "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT) VALUES (4, 1, 2, 5)",
            // Rows of a detainee nobody is: no one's balance.
            "INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, MONTANT) VALUES (5, 1, 99, 7)",
        };
        // The rows are executed one by one and committed together, the triggers keeping NEW_SOLDE
        // as they go.
        for (const char *sql : rows)
            dm.MAIN_DB.execute(QLatin1String(sql));
        dm.CommitOrRestore();
        // Every stored balance matches the total of its rows, so nothing is reported.
        QVERIFY(BalanceCheck::differences(dm.MAIN_DB).empty());
        // Balances written without their rows: both figures, by number.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE = 70 WHERE ID_DET = 1"));
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE = NULL WHERE ID_DET = 2"));
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE = 1 WHERE ID_DET = 3"));
        dm.CommitOrRestore();
        // The differences come back in NO_ECROU order here: A2, B1, C3, although their ids run 2,
        // 1, 3.
        const auto d = BalanceCheck::differences(dm.MAIN_DB);
        QCOMPARE(int(d.size()), 3);
        QCOMPARE(d[0].number, QStringLiteral("A2"));
        // A null stored balance is reported as Money() against the -5 from its rows.
        QCOMPARE(d[0].stored, Money());
        QCOMPARE(d[0].fromRows, m("-5"));
        QCOMPARE(d[1].number, QStringLiteral("B1"));
        QCOMPARE(d[1].stored, m("70"));
        QCOMPARE(d[1].fromRows, m("70.50"));
        // difference() is stored minus fromRows: 70 - 70.50 = -0.50.
        QCOMPARE(d[1].difference(), m("-0.50"));
        QCOMPARE(d[2].number, QStringLiteral("C3"));
        // Detainee 3 has no rows, so fromRows is Money() against the stored 1.
        QCOMPARE(d[2].fromRows, Money());
    }

    void canteenExpenseAmount()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Two records of the same operation for the detainee count together; a
        // canteen row a workbook import tagged with the same month and operation
        // is not the import's, nor is an expense of another type.
        const char *rows[] = {
            "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT, MM, NUM, NOTA) VALUES (1, 4, 7, 12.5, 3, 2, 'Import Cantine MARS - 2')",
            "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT, MM, NUM, NOTA) VALUES (3, 4, 7, 7.25, 3, 2, 'Import Cantine MARS - 2')",
            "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT, MM, NUM, NOTA) VALUES (4, 4, 7, 40, 3, 2, 'Import via MS-Excel')",
            "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT, MM, NUM, NOTA) VALUES (2, 1, 7, 99, 3, 2, 'Import Cantine MARS - 2')",
        };
        for (const char *sql : rows)
            dm.MAIN_DB.execute(QLatin1String(sql));
        dm.CommitOrRestore();
        // Rows 1 and 3 add up to 12.5 + 7.25 = 19.75. Row 4, with another NOTA, and row 2, of
        // TYPE_DEP 1, are left out.
        QCOMPARE(dm.CanteenExpenseAmount(7, 3, 2), m("19.75"));
        // No row has NUM 1 and detainee 8 has no rows, so both give Money().
        QCOMPARE(dm.CanteenExpenseAmount(7, 3, 1), Money());
        QCOMPARE(dm.CanteenExpenseAmount(8, 3, 2), Money());
    }

    void operationTypeLabel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("R 0") << "R" << 0 << QStringLiteral("Mandat");
        QTest::newRow("R 5") << "R" << 5 << QStringLiteral("Recettes de transfert");
        // Code 6 of R gives an empty string, not the unknown-receipt label that -1 gets.
        QTest::newRow("R 6 empty") << "R" << 6 << QString();
        QTest::newRow("R -1") << "R" << -1 << QStringLiteral("Recette inconnue");
        // The trailing blank is part of the label and is compared as is.
        QTest::newRow("D 5 trailing blank") << "D" << 5 << QStringLiteral("Dép. Diverses ");
        QTest::newRow("D 7") << "D" << 7 << QStringLiteral("Dép. de transfert");
        QTest::newRow("D 8") << "D" << 8 << QStringLiteral("Dépense inconnue");
        // A kind other than R, such as X, falls to the expense labels.
        QTest::newRow("other kind -1") << "X" << -1 << QStringLiteral("Dépense inconnue");
    }

    void operationTypeLabel()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, label);
        QCOMPARE(TDM::OperationTypeLabel(kind, code), label);
    }

    void detaineeInfoAndEffectLabel()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // A stale Name is set first so the call below must overwrite it.
        dm.DetaineeInfo.Name = QStringLiteral("old");
        // An ID_DET with no row fills every text field with '-' and the balance with Money().
        dm.GetDetaineeInfo(12345);
        QCOMPARE(dm.DetaineeInfo.Name, QStringLiteral("-"));
        QCOMPARE(dm.DetaineeInfo.ArabicName, QStringLiteral("-"));
        QCOMPARE(dm.DetaineeInfo.RegistrationNo, QStringLiteral("-"));
        QCOMPARE(dm.DetaineeInfo.Balance, Money());

        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, NEW_SOLDE, ID_ETAB) "
                                          "VALUES (4, 0, 'X12', 'BENALI', :AR, 33.3, 1)"),
                           {{"AR", QStringLiteral("بن علي")}});
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_EFFET (ID_EFFET, LIBELLE, LIBELLE_AR) VALUES (3, 'MONTRE', :AR)"),
                           {{"AR", QStringLiteral("ساعة")}});
        dm.CommitOrRestore();
        dm.GetDetaineeInfo(4);
        QCOMPARE(dm.DetaineeInfo.Name, QStringLiteral("BENALI"));
        QCOMPARE(dm.DetaineeInfo.ArabicName, QStringLiteral("بن علي"));
        QCOMPARE(dm.DetaineeInfo.RegistrationNo, QStringLiteral("X12"));
        // NEW_SOLDE 33.3 reads back as 33.30.
        QCOMPARE(dm.DetaineeInfo.Balance, m("33.30"));
        // EffectLabel returns LIBELLE_AR, and '-' for an ID_EFFET with no row.
        QCOMPARE(dm.EffectLabel(3), QStringLiteral("ساعة"));
        QCOMPARE(dm.EffectLabel(4), QStringLiteral("-"));
    }

    void accessRights()
    {
        ScriptedUi ui;
        // These are the menu names the lookup knows; a name outside this list is reported as
        // unknown.
        ui.menuNames = [] { return QStringList{"mnFichier", "mnWilaya", "mnEtab"}; };
        YearFixture fx;
        fx.state().CurrentUserId = 4;
        TDM &dm = fx.dm();
        // TYPE_ACCES 1 on MNETAB for user 4 gives read without write. The name is stored
        // upper-case yet matches mnEtab below.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_NAME, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                                          "VALUES (1, 4, 'MNETAB', 1, 1, 0, 0)"));
        dm.CommitOrRestore();
        dm.OpenSecurity(4);
        // Without a row: open to everybody.
        QVERIFY(dm.HasWriteAccess(QStringLiteral("mnWilaya"), 4));
        QVERIFY(dm.HasReadAccess(QStringLiteral("mnWilaya"), 4));
        // Read only.
        QVERIFY(!dm.HasWriteAccess(QStringLiteral("mnEtab"), 4));
        QVERIFY(dm.HasReadAccess(QStringLiteral("MNETAB"), 4));
        // The supervisor passes everywhere.
        fx.state().IsSupervisor = true;
        QVERIFY(dm.HasWriteAccess(QStringLiteral("mnEtab"), 4));
        fx.state().IsSupervisor = false;
        // An unknown name is reported, and the lookup still answers; "REP..." names are not menu items.
        ui.expectMessage(Msg::Information, QStringLiteral("Menu inconnu ... mnNothing"));
        QVERIFY(dm.HasReadAccess(QStringLiteral("mnNothing"), 4));
        // REP_SIT_DET is absent from menuNames yet raises no box.
        QVERIFY(dm.HasReadAccess(QStringLiteral("REP_SIT_DET"), 4));
        VERIFY_UI(ui);
    }

    void saveGridLayout()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Three columns with the middle one hidden. Its NUM slot stays unused, so the saved rows
        // keep NUM 0 and 2.
        std::vector<GridColumnLayout> cols(3);
        cols[0].fieldName = QStringLiteral("no_ecrou");
        cols[0].title = QStringLiteral("N° d'écrou");
        cols[0].color = ColorRef(255, 255, 255);
        cols[0].fontName = QStringLiteral("Liberation Sans");
        cols[0].bold = true;
        cols[1].fieldName = QStringLiteral("hidden");
        cols[1].visible = false;
        cols[2].fieldName = QStringLiteral("new_solde");
        cols[2].title = QStringLiteral("Solde");
        cols[2].alignment = 2;
        cols[2].width = 120;
        cols[2].color = ColorRef(255, 0, 0);
        cols[2].fontColor = ColorRef(0, 0, 255);
        cols[2].italic = cols[2].strikeOut = true;
        // The hidden column gets an Arabic title, which is not stored while it stays hidden.
        cols[1].title = QStringLiteral("الاسم"); // hidden: not stored
        dm.SaveGridLayout(QStringLiteral("manager"), QStringLiteral("grdListDet"), cols);
        // Saving twice leaves 2 rows, not 4.
        dm.SaveGridLayout(QStringLiteral("manager"), QStringLiteral("grdListDet"), cols); // replaces, not adds

        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT USER_NAME, GRID_NAME, NUM, FLD_NAME, FLD_ALIGN, FLD_WIDTH, FLD_COLOR, "
                                               "FLD_TITLE, FLD_FONT_COLOR, FLD_FONT_NAME, FLD_FONT_STYLE FROM T_GRID ORDER BY NUM"));
        const fb::ResultSet rs = q.fetchAll();
        QCOMPARE(int(rs.rows.size()), 2);
        // User, grid and field names are stored upper-case.
        QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("MANAGER"));
        QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("GRDLISTDET"));
        QCOMPARE(rs.rows[0][2].toInt(), 0);
        QCOMPARE(rs.rows[1][2].toInt(), 2);
        QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("NO_ECROU"));
        // The title N° d'écrou is folded to plain ASCII as No d'ecrou.
        QCOMPARE(rs.rows[0][7].toString(), QStringLiteral("No d'ecrou"));
        // A title that cannot be folded is stored with "?" rather than refused.
        cols[1].visible = true;
        dm.SaveGridLayout(QStringLiteral("manager"), QStringLiteral("grdListDet"), cols);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT FLD_TITLE FROM T_GRID WHERE NUM=1")).toString(), QStringLiteral("?????"));
        // rs still holds the rows of the first save; ColorRef(255, 255, 255) is stored as
        // 0x00FFFFFF.
        QCOMPARE(rs.rows[0][6].toInt(), 0x00FFFFFF);
        QCOMPARE(rs.rows[1][4].toInt(), 2);
        QCOMPARE(rs.rows[1][5].toInt(), 120);
        // ColorRef(255, 0, 0) is stored as 0x000000FF and ColorRef(0, 0, 255) as 0x00FF0000, so
        // the first argument lands in the low byte.
        QCOMPARE(rs.rows[1][6].toInt(), 0x000000FF);
        QCOMPARE(rs.rows[1][8].toInt(), 0x00FF0000);
        QCOMPARE(rs.rows[0][9].toString(), QStringLiteral("Liberation Sans"));
        // FLD_FONT_STYLE is a string of flags: bold alone gives 1000, and italic with strikeOut
        // gives 0101.
        QCOMPARE(rs.rows[0][10].toString(), QStringLiteral("1000"));
        QCOMPARE(rs.rows[1][10].toString(), QStringLiteral("0101"));
    }

    void buildInsertStatementAndServerNow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_WIL AS A, CODE AS B FROM T_WIL"));
        q.exec();
        QCOMPARE(TDM::BuildInsertStatement(q, QStringLiteral("T"), QStringLiteral("I")),
                 QStringLiteral("INSERT INTO T ( A, B ) VALUES ( :A, :B )"));
        QCOMPARE(TDM::BuildInsertStatement(q, QStringLiteral("T"), QStringLiteral("U")), QString());
        q.close();
        // ServerNow returns text in dd/MM/yyyy hh:mm:ss, which must parse and lie within a minute
        // of the local clock.
        const QDateTime now = QDateTime::fromString(dm.ServerNow(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        QVERIFY(now.isValid());
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 60);
    }

    void missingServiceIndexesAreBuiltWithANotice()
    {
        YearFixture fx;
        {
            TDM &dm = fx.dm();
            dm.MAIN_DB.execute(QStringLiteral("DROP INDEX IDX_F_RECETTE_DET_DATE"));
            dm.MAIN_DB.execute(QStringLiteral("DROP INDEX IDX_F_MVT_CPT"));
            dm.MAIN_DB.commit();
            fx.closeDm();
        }
        // Each call after closeDm goes through fx.dm(), which opens the module again; that opening
        // rebuilds any missing index.
        const auto indexes = [&fx] {
            return fx.dm().MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN "
                                                              "('IDX_F_RECETTE_DET_DATE', 'IDX_F_MVT_CPT')")).toInt();
        };
        // The clerk is told why the first opening waits.
        QCOMPARE(indexes(), 2);
        QVERIFY2(m_ui->infoLog.contains(QStringLiteral("Création des index, patientez ...")), qPrintable(m_ui->infoLog.join(QLatin1Char('|'))));
        // The log also holds a range of 2, one step per index rebuilt.
        QVERIFY(m_ui->infoLog.contains(QStringLiteral("[range 2]")));
        // The next opening has nothing to build and says nothing.
        fx.closeDm();
        // The log is cleared so only the messages of that second opening are checked.
        m_ui->infoLog.clear();
        QCOMPARE(indexes(), 2);
        QVERIFY(!m_ui->infoLog.contains(QStringLiteral("Création des index, patientez ...")));
    }

    void activateIndexes()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        // Counts the user indexes first, since the progress range and the total pause must match
        // this number.
        const int indexes = dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0")).toInt();
        dm.ActivateIndexes();
        // The first four log entries are an empty message, the progress marker, the notice, then
        // the range set to the index count.
        QCOMPARE(ui.infoLog.mid(0, 4), QStringList({QString(), QStringLiteral("[progress]"),
                                                    QStringLiteral("Activation en cours, patientez ..."),
                                                    QStringLiteral("[range %1]").arg(indexes)}));
        // The pause is 50 ms per index, so 20 indexes would give 1000.
        QCOMPARE(ui.pausedMs, 50 * indexes);
        QVERIFY(!dm.MAIN_DB.inTransaction());
        VERIFY_UI(ui);
    }
};

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
