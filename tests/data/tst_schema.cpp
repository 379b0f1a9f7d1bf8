// The year database as created: tables, seed, triggers, view, keys, upgrade.
#include "ScriptedUi.h"
#include "YearFixture.h"

#include <QtTest>

// Qt Test case for the year database as YearFixture builds it. It covers the seed rows, the empty
// tables, the T_DETENU column order, the generators, the balance triggers on F_RECETTE and
// F_DEPENSE, the V_DETENU view, the unique NO_ECROU index, and the upgrade run when an older file
// is opened.
class TestSchema : public QObject
{
    Q_OBJECT

private:
    // Reads the stored NEW_SOLDE of one detainee through its Money conversion, which is the figure
    // the trigger checks compare.
    static Money balance(TDM &dm, int id)
    {
        return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=:ID"), {{"ID", id}}).toMoney();
    }
    // Tests the raw NEW_SOLDE value itself for SQL null, before any Money conversion.
    static bool balanceIsNull(TDM &dm, int id)
    {
        return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=:ID"), {{"ID", id}}).isNull();
    }
    // Inserts one T_DETENU row with ID_ETAB 1 and commits it at once. NOM is 'DET <id>' and NOM_AR
    // a fixed Arabic name, which viewAndKeys relies on. If the insert throws, CommitOrRestore is
    // not reached, so the transaction stays open for the caller to roll back.
    static void addDetainee(TDM &dm, int id, const QString &ecrou, Money solde = Money())
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, NEW_SOLDE, ID_ETAB) "
                                          "VALUES (:ID, 0, :NO, :NOM, :AR, :S, 1)"),
                           {{"ID", id}, {"NO", ecrou}, {"NOM", QStringLiteral("DET %1").arg(id)},
                            {"AR", QStringLiteral("محمد")}, {"S", solde}});
        dm.CommitOrRestore();
    }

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
    void freshDatabase()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        QVERIFY(fx.state().DatabaseConnected);

        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_WIL, CODE, LIBELLE FROM T_WIL ORDER BY ID_WIL"));
        const fb::ResultSet rs = q.fetchAll();
        // The seed gives 48 rows in ID_WIL order. The spot checks below read CODE (column 1) and
        // LIBELLE (column 2) at both ends and in between, spelling included.
        QCOMPARE(int(rs.rows.size()), 48);
        QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("01"));
        QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("ADRAR"));
        QCOMPARE(rs.rows[15][2].toString(), QStringLiteral("ALGER"));
        QCOMPARE(rs.rows[30][2].toString(), QStringLiteral("O R A N"));
        QCOMPARE(rs.rows[42][2].toString(), QStringLiteral("M I L A"));
        QCOMPARE(rs.rows[47][1].toString(), QStringLiteral("48"));
        QCOMPARE(rs.rows[47][2].toString(), QStringLiteral("RELIZANE"));
        // The generator already stands past the seed, so the first id taken after it is 49 and
        // cannot collide with a seeded row.
        QCOMPARE(dm.NextId(QStringLiteral("GEN_ID_WIL")), 49);

        // Every other table of the script starts empty.
        fb::Query tables(dm.MAIN_DB, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                                    "WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 AND RDB$VIEW_BLR IS NULL"));
        const fb::ResultSet names = tables.fetchAll();
        // The lower bound keeps the loop from passing on an empty list. The system-flag and null
        // view BLR filters keep user tables only.
        QVERIFY(names.rows.size() >= 25);
        for (const auto &row : names.rows) {
            const QString t = row[0].toString();
            if (t == QLatin1String("T_WIL"))
                continue;
            QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + t).toInt(), 0);
        }

        // Columns in their creation order, for the table every window reads.
        fb::Query cols(dm.MAIN_DB, QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                                  "WHERE RDB$RELATION_NAME='T_DETENU' ORDER BY RDB$FIELD_POSITION"));
        QStringList detenu;
        for (const auto &row : cols.fetchAll().rows)
            detenu << row[0].toString();
        // Any column added, removed or reordered in T_DETENU fails this comparison, so such a
        // change must update the list.
        QCOMPARE(detenu, QStringList({"ID_DET", "TYPE_ENTREE", "NO_ECROU", "NOM", "NOM_AR", "DATE_IN", "TIME_IN",
                                      "SOLDE_INIT", "NEW_SOLDE", "ID_ETAB", "USERID", "DATE_C", "DATE_M"}));
        // Opening and seeding leave no transaction open.
        QVERIFY(!dm.MAIN_DB.inTransaction());
        VERIFY_UI(ui);
    }

    void nextIdStartsAtOne()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // An unused generator returns 1, then counts up by one per call. Each generator counts on
        // its own, so GEN_ID_DET still starts at 1.
        QCOMPARE(dm.NextId(QStringLiteral("GEN_ID_RD")), 1);
        QCOMPARE(dm.NextId(QStringLiteral("GEN_ID_RD")), 2);
        QCOMPARE(dm.NextId(QStringLiteral("GEN_ID_DET")), 1);
        // A name carrying SQL text beyond a generator name is refused with AppError instead of
        // being run.
        QVERIFY_THROWS_EXCEPTION(AppError, dm.NextId(QStringLiteral("GEN_ID_RD, 1) FROM RDB$DATABASE --")));
    }

    void balanceTriggers_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("sign");
        // Receipts add MONTANT to NEW_SOLDE and expenses subtract it, so every expected balance
        // below is the receipt figure times sign.
        QTest::newRow("receipts") << QStringLiteral("F_RECETTE") << 1;
        QTest::newRow("expenses") << QStringLiteral("F_DEPENSE") << -1;
    }

    void balanceTriggers()
    {
        QFETCH(QString, table);
        QFETCH(int, sign);
        // The two tables share the other columns but name their key and date columns differently.
        const QString idCol = table == QLatin1String("F_RECETTE") ? QStringLiteral("ID_REC") : QStringLiteral("ID_DEP");
        const QString dateCol = table == QLatin1String("F_RECETTE") ? QStringLiteral("DATE_REC") : QStringLiteral("DATE_DEP");
        YearFixture fx;
        TDM &dm = fx.dm();
        addDetainee(dm, 7, QStringLiteral("E7"));
        // Detainee 0 gets a row so its balance can be read after the rows that must not move it.
        addDetainee(dm, 0, QStringLiteral("E0"));
        // Each insert and update commits on its own, so every check reads committed trigger
        // results.
        auto insert = [&](int id, int det, const fb::Value &amount) {
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO %1 (%2, ID_DET, %3, MONTANT, NOTA) VALUES (:ID, :DET, :D, :M, 'x')")
                                   .arg(table, idCol, dateCol),
                               {{"ID", id}, {"DET", det}, {"D", QDate(2019, 3, 1)}, {"M", amount}});
            dm.CommitOrRestore();
        };
        auto update = [&](const QString &set, int id, const fb::Value &v) {
            dm.MAIN_DB.execute(QStringLiteral("UPDATE %1 SET %2=:V WHERE %3=:ID").arg(table, set, idCol), {{"V", v}, {"ID", id}});
            dm.CommitOrRestore();
        };

        insert(1, 7, Money::fromInt(100));
        // For expenses, inserting 100 gives -100, and the update to 150 gives -150: the trigger
        // takes the old amount out and puts the new one in.
        QCOMPARE(balance(dm, 7), Money::fromInt(100 * sign));
        update(QStringLiteral("MONTANT"), 1, Money::fromInt(150));
        QCOMPARE(balance(dm, 7), Money::fromInt(150 * sign));
        // An update that leaves MONTANT alone leaves the balance where it was.
        update(QStringLiteral("NOTA"), 1, QStringLiteral("autre note"));
        QCOMPARE(balance(dm, 7), Money::fromInt(150 * sign));
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM %1 WHERE %2=1").arg(table, idCol));
        dm.CommitOrRestore();
        // Deleting the only row brings the balance back to Money().
        QCOMPARE(balance(dm, 7), Money());

        // Rows for detainee 0 or below move no balance on insert or update.
        insert(2, 0, Money::fromInt(80));
        // No T_DETENU row has ID_DET -1, yet this insert goes through.
        insert(3, -1, Money::fromInt(80));
        update(QStringLiteral("MONTANT"), 2, Money::fromInt(90));
        QCOMPARE(balance(dm, 0), Money());
        QCOMPARE(balance(dm, 7), Money());

        // A null amount counts 0 (it used to null the balance for good); the procedure gives the same.
        insert(4, 7, Money::fromInt(300));
        insert(5, 7, fb::Value());
        QVERIFY(!balanceIsNull(dm, 7));
        QCOMPARE(balance(dm, 7), Money::fromInt(300 * sign));
        // These updates are not committed, but the reads that follow run in the same transaction
        // and see them. Adding 20 gives 320 times sign, and setting the amount back to null
        // returns it to 300.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE %1 SET MONTANT = 20 WHERE %2=5").arg(table, idCol));
        QCOMPARE(balance(dm, 7), Money::fromInt(320 * sign));
        dm.MAIN_DB.execute(QStringLiteral("UPDATE %1 SET MONTANT = NULL WHERE %2=5").arg(table, idCol));
        QCOMPARE(balance(dm, 7), Money::fromInt(300 * sign));
        // GET_SOLDE_DET recomputes detainee 7 from its rows: 300 plus 0 for the null row, the same
        // figure the triggers left.
        dm.MAIN_DB.execute(QStringLiteral("EXECUTE PROCEDURE GET_SOLDE_DET(7)"));
        dm.CommitOrRestore();
        QCOMPARE(balance(dm, 7), Money::fromInt(300 * sign));
    }

    void viewAndKeys()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        addDetainee(dm, 1, QStringLiteral("A1"));
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NOM='' WHERE ID_DET=1"));
        dm.CommitOrRestore();
        addDetainee(dm, 2, QStringLiteral("A2"));
        // For detainee 1, whose NOM is empty, V_DETENU gives NOM_AR; for detainee 2 it gives NOM.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOM FROM V_DETENU WHERE ID_DET=1")).toString(), QStringLiteral("محمد"));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOM FROM V_DETENU WHERE ID_DET=2")).toString(), QStringLiteral("DET 2"));

        // A second detainee with the same registration number is refused, and nothing stays pending.
        try {
            // The insert throws inside addDetainee before its commit, leaving the transaction
            // open; the rollback in the handler closes it.
            addDetainee(dm, 3, QStringLiteral("A1"));
            QFAIL("duplicate registration number accepted");
        } catch (const fb::Error &e) {
            QVERIFY2(e.message().contains(QLatin1String("IDX_DET_NO_ECROU")), qPrintable(e.message()));
            // SQLSTATE 23000 is the integrity-constraint class, and the message names the unique
            // index that refused the row.
            QCOMPARE(e.sqlState(), QStringLiteral("23000"));
            dm.MAIN_DB.rollback();
        }
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_DETENU")).toInt(), 2);
        VERIFY_UI(ui);
    }

    void upgradeOlderDatabase()
    {
        ScriptedUi ui;
        YearFixture fx;
        {
            // Make the file look like one from an older version.
            TDM &dm = fx.dm();
            // These rows are inserted while MM and NUM still exist. Both columns are dropped
            // below, so the values 3/2 and 5/1 are lost and the upgrade can only give them 0.
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT, MM, NUM) VALUES (1, 4, 9, 10, 3, 2)"));
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, MONTANT, MM, NUM) VALUES (2, 1, 9, 20, 5, 1)"));
            dm.CommitOrRestore();
            dm.MAIN_DB.execute(QStringLiteral("DROP TABLE F_OPER"));
            dm.MAIN_DB.execute(QStringLiteral("DROP INDEX IDX_F_DEPENSE_DET_DATE"));
            // The drops are committed before the ALTER, which is then committed on its own.
            dm.MAIN_DB.commit();
            dm.MAIN_DB.execute(QStringLiteral("ALTER TABLE F_DEPENSE DROP MM, DROP NUM"));
            dm.MAIN_DB.commit();
            // Closing makes the next fx.dm() open the file again, and that opening runs the
            // upgrade.
            fx.closeDm();
        }
        TDM &dm = fx.dm();
        // The upgrade recreated F_OPER, put MM and NUM back as 0 on both rows, and rebuilt the
        // index.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME='F_OPER'")).toInt(), 1);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE MM=0 AND NUM=0")).toInt(), 2);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='IDX_F_DEPENSE_DET_DATE'")).toInt(), 1);

        // A second run changes nothing and shows nothing.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE F_DEPENSE SET MM=7 WHERE ID_DEP=1"));
        dm.CommitOrRestore();
        // Run again on an upgraded file, UpgradeSchema keeps the 7 written to MM, leaves no
        // transaction open and shows no box.
        dm.UpgradeSchema();
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT MM FROM F_DEPENSE WHERE ID_DEP=1")).toInt(), 7);
        QVERIFY(!dm.MAIN_DB.inTransaction());
        VERIFY_UI(ui);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
