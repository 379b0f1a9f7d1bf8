// The Firebird layer: exact money, text, dates, parameters, transactions, errors.
#include "ScriptRunner.h"
#include "ScriptedUi.h"
#include "SqlText.h"
#include "YearFixture.h"

#include <QProcess>
#include <QtTest>

// Each test opens a fresh YearFixture database and checks the Firebird layer through TDM and
// fb::Connection, using the rows the fixture provides.
class TestFbLayer : public QObject
{
    Q_OBJECT

    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

    // Every test runs under a scripted interface: a box that nobody announced fails it.
    std::unique_ptr<ScriptedUi> m_ui;

private Q_SLOTS:
    // A new scripted interface for each test means no expected message carries over from one test
    // to the next.
    void init() { m_ui = std::make_unique<ScriptedUi>(); }
    void cleanup()
    {
        // Moving the pointer out first leaves m_ui empty, and the interface is destroyed when
        // cleanup returns, even if the check below ends the function early.
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }
    // The engine environment is prepared once, before any fixture opens a database.
    void initTestCase() { YearFixture::prepareEngineEnvironment(); }

    void moneyRoundTrip_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("read");
        QTest::newRow("one cent") << "0.01" << "0.01";
        QTest::newRow("largest") << "9999999999999.99" << "9999999999999.99";
        QTest::newRow("negative largest") << "-9999999999999.99" << "-9999999999999.99";
        // The column keeps two decimals. Four-decimal amounts are rounded half away from zero on
        // their way in, so 0.285 reads back as 0.29 and 0.2849 as 0.28.
        QTest::newRow("0.285 half up") << "0.285" << "0.29";
        QTest::newRow("1.005 half up") << "1.005" << "1.01";
        QTest::newRow("-0.285 away from zero") << "-0.285" << "-0.29";
        QTest::newRow("0.2849 down") << "0.2849" << "0.28";
    }

    void moneyRoundTrip()
    {
        QFETCH(QString, written);
        QFETCH(QString, read);
        YearFixture fx;
        TDM &dm = fx.dm();
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, ID_DET, MONTANT) VALUES (1, 0, :M)"),
                           {{"M", *Money::parse(written)}});
        // CommitOrRestore commits, and on failure it reports the error and rolls back.
        dm.CommitOrRestore();
        const fb::Value v = dm.MAIN_DB.selectValue(QStringLiteral("SELECT MONTANT FROM F_RECETTE"));
        QCOMPARE(v.toMoney(), *Money::parse(read));
        // fb::Value::toString gives the plain form with no thousands grouping, unlike
        // Money::toString.
        QCOMPARE(v.toString(), read);
    }

    void exactSums()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        fb::Query ins(dm.MAIN_DB, QStringLiteral("INSERT INTO F_RECETTE (ID_REC, ID_DET, MONTANT) VALUES (:ID, 0, :M)"));
        Money total;
        for (int i = 1; i <= 1000; ++i) {
            // The units cycle through (i % 7) * 1000 + 100. Over 1000 rows, the i % 7 terms add up
            // to 3003, so the total is 3003000 + 100000 = 3103000 units, which is 310.30.
            const Money amount = Money::fromUnits(int64_t(i % 7) * 1000 + 100); // 0.11, 0.21, … amounts a double cannot hold
            // One prepared statement is bound again and run for every row.
            ins.bind({{"ID", i}, {"M", amount}});
            ins.exec();
            total += amount;
        }
        dm.CommitOrRestore();
        QCOMPARE(total.toPlainString(), QStringLiteral("310.30"));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT SUM(MONTANT) FROM F_RECETTE")).toMoney(), total);
    }

    void textDatesAndTimes()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Forty copies of a single Arabic letter test that a Unicode column stores non-Latin text
        // unchanged.
        const QString arabic = QString(40, QChar(0x0628));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, DATE_IN, TIME_IN, ID_ETAB) "
                                          "VALUES (1, 0, 'A', :NOM, :AR, :D, :T, 1)"),
                           {{"NOM", fb::ascii(QStringLiteral("Béchir Œuvré Ça"))}, {"AR", arabic},
                            {"D", QDate(2019, 12, 31)}, {"T", QTime(23, 59, 58)}});
        dm.CommitOrRestore();
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT NOM, NOM_AR, DATE_IN, TIME_IN FROM T_DETENU"));
        q.exec();
        QVERIFY(q.next());
        // fb::ascii folded the name before it was bound, so accents are dropped and "Œ" becomes
        // "OE".
        QCOMPARE(q.value(QStringLiteral("NOM")).toString(), QStringLiteral("Bechir OEuvre Ca"));
        QCOMPARE(q.value(QStringLiteral("NOM_AR")).toString(), arabic);
        // The date and the time are each read back to the exact second, with no shift.
        QCOMPARE(q.value(QStringLiteral("DATE_IN")).toDate(), QDate(2019, 12, 31));
        QCOMPARE(q.value(QStringLiteral("TIME_IN")).toTime(), QTime(23, 59, 58));
        QVERIFY(!q.next());
    }

    void asciiColumnRefusesOtherCharacters()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Through the helper: a French message, nothing written, no transaction left.
        try {
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, ID_DET, MONTANT, NOTA) VALUES (1, 0, 5, :N)"),
                               {{"N", fb::ascii(QStringLiteral("reçu محمد"))}});
            QFAIL("an Arabic note went into an ASCII column");
        } catch (const AppError &e) {
            // The message names the first character that cannot be folded and quotes the whole
            // text. The "ç" before it folds without a problem.
            QVERIFY2(e.message().startsWith(QStringLiteral("Le caractère « م » du texte « reçu محمد » ne peut pas être enregistré.")),
                     qPrintable(e.message()));
        }
        // The refusal happens before any statement runs, so no transaction is left open and no row
        // is written.
        QVERIFY(!dm.MAIN_DB.inTransaction());
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")).toInt(), 0);
    }

    // Texts bound to ASCII columns are folded and checked by the statement
    // itself, whether the caller remembered the helper or not.
    void asciiColumnsWithoutTheHelper_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");  // empty: refused
        QTest::addColumn<QString>("message"); // start of the refusal
        const QString insert = QStringLiteral("INSERT INTO F_RECETTE (ID_REC, ID_DET, MONTANT, NOTA) VALUES (1, 0, 5, :N)");
        const QString update = QStringLiteral("UPDATE F_RECETTE SET MONTANT = 6, NOTA = :N WHERE ID_REC = 1");
        // 59 letters, so that adding "é" folds to exactly 60 characters, while adding "œ" folds to
        // "oe" and makes 61, one over the column limit.
        const QString sixty = QString(59, QLatin1Char('a'));
        for (const auto &[name, sql] : {std::pair{"insert", insert}, std::pair{"update", update}}) {
            QTest::addRow("%s accents", name) << sql << QStringLiteral("Reçu à Noël") << QStringLiteral("Recu a Noel") << QString();
            QTest::addRow("%s arabic", name) << sql << QStringLiteral("reçu م") << QString()
                                             << QStringLiteral("Le caractère « م » du texte « reçu م » ne peut pas être enregistré.");
            QTest::addRow("%s folds to 60", name) << sql << sixty + QStringLiteral("é") << sixty + QStringLiteral("e") << QString();
            QTest::addRow("%s folds to 61", name) << sql << sixty + QStringLiteral("œ") << QString()
                                                  << QStringLiteral("Le texte « %1œ » est trop long pour ce champ : 60 caractères au plus.").arg(sixty);
        }
    }

    void asciiColumnsWithoutTheHelper()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        YearFixture fx;
        TDM &dm = fx.dm();
        fb::Connection &db = dm.MAIN_DB;
        // A committed row with the note 'avant' gives the UPDATE cases a row to change. The INSERT
        // cases delete it first so that ID 1 is free.
        db.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, ID_DET, MONTANT, NOTA) VALUES (1, 0, 1, 'avant')"));
        db.commit();
        if (sql.startsWith(QLatin1String("INSERT")))
            db.execute(QStringLiteral("DELETE FROM F_RECETTE")), db.commit();
        try {
            // A plain QString is bound here, without fb::ascii, so any folding or refusal comes
            // from the statement itself.
            db.execute(sql, {{"N", text}});
            db.commit();
            QVERIFY2(!stored.isEmpty(), "the text was written");
            QCOMPARE(db.selectValue(QStringLiteral("SELECT NOTA FROM F_RECETTE WHERE ID_REC = 1")).toString(), stored);
        } catch (const AppError &e) {
            QVERIFY2(stored.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
            // Refused before anything was written: no transaction, the row as it was.
            QVERIFY(!db.inTransaction());
            const fb::Value before = db.selectValue(QStringLiteral("SELECT NOTA FROM F_RECETTE WHERE ID_REC = 1"));
            // After a refused INSERT there is no row, so the null value reads as an empty string.
            // After a refused UPDATE the note is still 'avant'.
            QCOMPARE(before.toString(), sql.startsWith(QLatin1String("INSERT")) ? QString() : QStringLiteral("avant"));
        }
    }

    // A search on an ASCII column folds its text; a text that cannot be
    // folded lists nothing, whatever drives the search.
    void asciiColumnsSearched()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        fb::Connection &db = dm.MAIN_DB;
        db.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, ID_ETAB) VALUES (1, 0, 'E12', 'HELENE', 1)"));
        db.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, ID_ETAB) VALUES (2, 0, 'F7', 'NOEL', 1)"));
        db.commit();
        // Every search binds the same text to :P and counts the matching rows, so each case varies
        // only the WHERE clause.
        auto count = [&](const QString &where, const QString &text) {
            return db.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_DETENU D WHERE ") + where, {{"P", text}}).toInt();
        };
        // The parameter is folded to HELENE before it is compared with the ASCII column.
        QCOMPARE(count(QStringLiteral("NOM = :P"), QStringLiteral("HÉLÈNE")), 1);
        QCOMPARE(count(QStringLiteral("D.NOM STARTING WITH :P"), QStringLiteral("NOË")), 1);
        QCOMPARE(count(QStringLiteral("NO_ECROU STARTING WITH :P"), QStringLiteral("é")), 0);
        QCOMPARE(count(QStringLiteral("(NO_ECROU STARTING WITH :P) OR (NOM LIKE :P)"), QStringLiteral("é")), 0);
        // Arabic text cannot be folded. It matches nothing instead of raising an error.
        QCOMPARE(count(QStringLiteral("NOM LIKE :P"), QStringLiteral("محمد%")), 0);
        // A text longer than the column finds no row instead of failing on its length.
        QCOMPARE(count(QStringLiteral("NO_ECROU = :P"), QStringLiteral("E12-trop-long-pour-la-colonne")), 0);
        // Parameters inside an IN list are folded as well, and so is a parameter on the left-hand
        // side of a comparison, as the next line checks.
        QCOMPARE(count(QStringLiteral("NOM IN (:P, 'NOEL')"), QStringLiteral("Hélène")), 1);
        QCOMPARE(count(QStringLiteral(":P = NOM"), QStringLiteral("HELENE")), 1);
        // Searches only read, so once they finish no transaction remains open.
        QVERIFY(!db.inTransaction());
    }

    void transactions()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        fb::Connection &db = dm.MAIN_DB;
        // Reading leaves no transaction open once the rows are fetched.
        fb::Query q(db, QStringLiteral("SELECT ID_WIL FROM T_WIL"));
        q.exec();
        // Running a select opens a transaction, which stays open while the cursor still has rows.
        QVERIFY(db.inTransaction());
        while (q.next()) {
        }
        QVERIFY(!db.inTransaction());

        // A write stays pending, read committed, until committed; rollback undoes it.
        db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='X' WHERE ID_WIL=1"));
        // The update is not committed yet, so it remains pending in the open transaction.
        QVERIFY(db.hasPendingWrites());
        QCOMPARE(db.selectValue(QStringLiteral("SELECT MON$ISOLATION_MODE FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION")).toInt(), 2);
        QVERIFY(db.inTransaction()); // reading does not end a transaction that has written
        db.rollback();
        // After the rollback, the fixture's original label for ID_WIL 1 is back.
        QCOMPARE(db.selectValue(QStringLiteral("SELECT LIBELLE FROM T_WIL WHERE ID_WIL=1")).toString(), QStringLiteral("ADRAR"));
        QVERIFY(!db.inTransaction());

        // A select that locks rows writes: it runs in the current transaction, which stays open.
        fb::Query lock(db, QStringLiteral("SELECT ID_WIL FROM T_WIL WHERE ID_WIL=1 WITH LOCK"));
        lock.exec();
        QVERIFY(lock.next());
        // Closing the cursor does not end a transaction that holds a lock.
        lock.close();
        QVERIFY(db.hasPendingWrites());
        db.rollback();

        // A commit under an open cursor cuts the reading short, and says so.
        db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='X' WHERE ID_WIL=2"));
        fb::Query rows(db, QStringLiteral("SELECT ID_WIL FROM T_WIL"));
        rows.exec();
        QVERIFY(rows.next());
        // Committing while the cursor is still open ends the transaction under it.
        db.commit();
        // The first fetch after the commit raises fb::Error, and every later fetch simply reports
        // that there are no more rows.
        QVERIFY_THROWS_EXCEPTION(fb::Error, rows.next());
        QVERIFY(!rows.next());
    }

    void commitOrRestoreReportsAndRollsBack()
    {
        ScriptedUi ui;
        YearFixture fx;
        TDM &dm = fx.dm();
        // Giving two rows the same label makes the unique index below impossible to build.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='SAME' WHERE ID_WIL IN (1, 2)"));
        // The unique index is built at commit, where the duplicates make it fail.
        dm.MAIN_DB.execute(QStringLiteral("CREATE UNIQUE INDEX IDX_TEST_UNIQUE ON T_WIL (LIBELLE)"));
        // The expected box holds the engine's non-empty text, then "\r", then the French notice
        // that nothing was saved and everything was restored.
        ui.expectMessageMatching(Msg::Error, QStringLiteral("\\S.*\\rLes informations n'ont pas été enregistrées ! Elles ont été restaurées\\.$"));
        dm.CommitOrRestore();
        VERIFY_UI(ui);
        QVERIFY(!dm.MAIN_DB.inTransaction());
        // The rollback restores ID_WIL 2 to its fixture label.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT LIBELLE FROM T_WIL WHERE ID_WIL=2")).toString(), QStringLiteral("CHLEF"));
    }

    void unboundParameterIsRefused()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // A misspelt name leaves MONTANT without a value: the statement does not run.
        try {
            // "MONTNAT" matches no parameter in the statement, so :MONTANT stays without a value.
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, ID_DET, MONTANT) VALUES (:ID, 0, :MONTANT)"),
                               {{"ID", 1}, {"MONTNAT", Money::fromInt(5)}});
            QFAIL("a statement ran with a parameter left without a value");
        } catch (const fb::Error &e) {
            // The message lists only the parameter left without a value, never the ones that were
            // bound, such as ID.
            QVERIFY2(e.message().startsWith(QStringLiteral("Paramètre(s) sans valeur")) && e.message().contains(QLatin1String("MONTANT"))
                         && !e.message().contains(QLatin1String("ID,")),
                     qPrintable(e.message()));
        }
        // The refused statement may have left a transaction open, so it is rolled back before
        // counting.
        dm.MAIN_DB.rollback();
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE")).toInt(), 0);
        // A value that is explicitly null still writes NULL.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, ID_DET, MONTANT) VALUES (1, 0, :M)"), {{"M", fb::Value()}});
        dm.MAIN_DB.commit();
        QVERIFY(dm.MAIN_DB.selectValue(QStringLiteral("SELECT MONTANT FROM F_RECETTE WHERE ID_REC=1")).isNull());
    }

    void scopedTransactions()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        fb::Connection &db = dm.MAIN_DB;
        // Reads the label of ID_WIL 1, which each step below checks.
        const auto label = [&db] { return db.selectValue(QStringLiteral("SELECT LIBELLE FROM T_WIL WHERE ID_WIL=1")).toString(); };
        {
            // fb::Transaction starts a transaction on db for the scope, and commit() makes its
            // writes permanent.
            fb::Transaction t(db);
            db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='COMMITTED' WHERE ID_WIL=1"));
            t.commit();
        }
        QCOMPARE(label(), QStringLiteral("COMMITTED"));
        // Left by an exception: rolled back.
        try {
            fb::Transaction t(db);
            db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='LOST' WHERE ID_WIL=1"));
            // Leaving the scope through an exception destroys t without a commit, which rolls back
            // its update.
            throw AppError(QStringLiteral("interrompu"));
        } catch (const AppError &) {
        }
        QVERIFY(!db.hasPendingWrites());
        QCOMPARE(label(), QStringLiteral("COMMITTED"));
        // Nested: the inner commit leaves the work to the outer one.
        {
            fb::Transaction outer(db);
            {
                fb::Transaction inner(db);
                // While the outer transaction is active, the inner one does not own the
                // transaction, so its commit only marks its part as done.
                QVERIFY(!inner.owner());
                db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='NESTED' WHERE ID_WIL=1"));
                inner.commit();
            }
            // The inner commit left the writes pending, waiting for the outer commit.
            QVERIFY(db.hasPendingWrites());
            outer.commit();
        }
        QCOMPARE(label(), QStringLiteral("NESTED"));
        // An inner part undone (left uncommitted, or rolled back): the outer
        // commit records nothing, not even what came after, and says so.
        for (const bool explicitRollback : {false, true}) {
            // In both passes, an inner part is undone, either by leaving it without a commit or by
            // an explicit rollback.
            fb::Transaction outer(db);
            db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='FIRST HALF' WHERE ID_WIL=1"));
            {
                fb::Transaction inner(db);
                db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='INNER' WHERE ID_WIL=2"));
                if (explicitRollback)
                    inner.rollback();
            }
            db.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='SECOND HALF' WHERE ID_WIL=3"));
            try {
                // The outer commit throws and rolls back everything, including the update made
                // after the inner part.
                outer.commit();
                QFAIL("half of an operation was committed");
            } catch (const fb::Error &e) {
                QCOMPARE(e.message(), QStringLiteral("L'opération a été interrompue : rien n'a été enregistré."));
            }
            QCOMPARE(label(), QStringLiteral("NESTED"));
            // ID_WIL 3 still has its fixture label, so the second half was not saved either.
            QCOMPARE(db.selectValue(QStringLiteral("SELECT LIBELLE FROM T_WIL WHERE ID_WIL=3")).toString(), QStringLiteral("LAGHOUAT"));
        }
    }

    void namesPutIntoStatements()
    {
        // sqlName returns a valid identifier unchanged and throws AppError for anything else.
        QCOMPARE(fb::sqlName(QStringLiteral("TMP_SIT_ADMIN")), QStringLiteral("TMP_SIT_ADMIN"));
        // Refused: 32 characters, a hyphen, spaces with a semicolon, and an empty name. The next
        // line accepts 31 characters.
        for (const QString &bad : {QString(32, QLatin1Char('A')), QStringLiteral("A-B"), QStringLiteral("T; DROP TABLE X"), QString()})
            QVERIFY_THROWS_EXCEPTION(AppError, fb::sqlName(bad));
        QCOMPARE(fb::sqlName(QString(31, QLatin1Char('A'))).size(), 31);
        // Work tables named from a login: always a valid name, two logins never share one.
        const QStringList logins{QStringLiteral("ADMIN"), QStringLiteral("A-B"), QStringLiteral("A_B"), QStringLiteral("a b"),
                                 QStringLiteral("GREFFIER_COMPTABLE_PRINCIPAL_01"), QStringLiteral("GREFFIER_COMPTABLE_PRINCIPAL_02"),
                                 QStringLiteral("مدير")};
        QSet<QString> names;
        for (const QString &login : logins) {
            // The fifth login is 31 characters, so with the 8-character prefix the name would be
            // 39 characters. It must still come out valid and different from the login that
            // differs only in its last digit, just as "A-B" must differ from "A_B".
            const QString name = fb::workTableName(QStringLiteral("TMP_SIT_"), login);
            QVERIFY2(name.startsWith(QLatin1String("TMP_SIT_")) && name.toUtf8().size() <= fb::MaxNameBytes, qPrintable(name));
            QCOMPARE(fb::sqlName(name), name);
            names.insert(name);
        }
        QCOMPARE(names.size(), logins.size());
        // A login that is already a valid short name is appended to the prefix unchanged.
        QCOMPARE(fb::workTableName(QStringLiteral("TMP_SIT_"), QStringLiteral("ADMIN")), QStringLiteral("TMP_SIT_ADMIN"));
        // Such a table can be made and used.
        YearFixture fx;
        TDM &dm = fx.dm();
        const QString table = fb::workTableName(QStringLiteral("TMP_SIT_"), logins[4]);
        // The shortened name from the 31-character login is used to create, fill and count a real
        // table.
        dm.MAIN_DB.execute(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (A INTEGER)"));
        dm.MAIN_DB.commit();
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (A) VALUES (1)"));
        dm.MAIN_DB.commit();
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), 1);
    }

    void namedParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QStringList>("names");
        // Each :name becomes ?, and names are listed in upper case in order of appearance, so
        // "b_2" becomes "B_2".
        QTest::newRow("plain") << "SELECT * FROM T WHERE A=:A AND B = :b_2" << "SELECT * FROM T WHERE A=? AND B = ?" << QStringList{"A", "B_2"};
        // A repeated name is listed once for each place it appears, because each ? takes its own
        // value.
        QTest::newRow("repeated") << "WHERE A=:X OR B=:X" << "WHERE A=? OR B=?" << QStringList{"X", "X"};
        // Colons inside string literals, quoted identifiers, line comments and block comments are
        // left alone.
        QTest::newRow("literal and comment") << "SELECT ':A', \":B\" -- :C\n/* :D */ FROM T WHERE E=:E"
                                             << "SELECT ':A', \":B\" -- :C\n/* :D */ FROM T WHERE E=?" << QStringList{"E"};
        // Trigger bodies and EXECUTE BLOCK use :name for local variables, so they are passed
        // through unchanged and yield no parameters.
        QTest::newRow("psql body untouched") << "CREATE TRIGGER X FOR T AFTER INSERT AS BEGIN NEW.A = :B; END"
                                             << "CREATE TRIGGER X FOR T AFTER INSERT AS BEGIN NEW.A = :B; END" << QStringList{};
        QTest::newRow("execute block untouched") << "EXECUTE BLOCK AS DECLARE X INT; BEGIN SELECT 1 FROM RDB$DATABASE INTO :X; END"
                                                 << "EXECUTE BLOCK AS DECLARE X INT; BEGIN SELECT 1 FROM RDB$DATABASE INTO :X; END" << QStringList{};
    }

    void namedParameters()
    {
        QFETCH(QString, sql);
        QFETCH(QString, translated);
        QFETCH(QStringList, names);
        QStringList got;
        QCOMPARE(fb::translateParams(sql, &got), translated);
        QCOMPARE(got, names);
    }

    void scriptSplitter()
    {
        const QString script = QStringLiteral(
            "CREATE TABLE A (X INTEGER); /* a ; in a comment */\n"
            "INSERT INTO A VALUES (1); -- another ;\n"
            "SET TERM ^ ;\n"
            "CREATE PROCEDURE P AS BEGIN INSERT INTO A VALUES (2); END^\n"
            "SET TERM ; ^\n"
            "INSERT INTO B VALUES ('x;y');");
        // Statements are split on the current terminator, skipping any inside comments and
        // literals. The SET TERM lines only change the terminator and do not appear in the output.
        // Terminators and trailing comments are removed.
        QCOMPARE(fb::splitScript(script),
                 QStringList({"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)",
                              "CREATE PROCEDURE P AS BEGIN INSERT INTO A VALUES (2); END", "INSERT INTO B VALUES ('x;y')"}));
    }

    void yearFileThatIsNotADatabase()
    {
        YearFixture fx;
        // The database file is removed and then rewritten as plain text, so the path exists but
        // holds no database.
        QFile::remove(fx.state().DatabasePath);
        QFile f(fx.state().DatabasePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray content("Ceci n'est pas une base de données.\n");
        f.write(content);
        f.close();
        try {
            fx.dm();
            QFAIL("opened a file that is not a database");
        } catch (const fb::Error &e) {
            // The message starts with the path and "\r", followed by the engine's own explanation.
            const QString head = QStringLiteral("Impossible d'ouvrir la base de données ") + fx.state().DatabasePath + QStringLiteral("\r");
            QVERIFY2(e.message().startsWith(head) && e.message().size() > head.size(), qPrintable(e.message()));
        }
        QVERIFY(!fx.state().DatabaseConnected);
        QFile back(fx.state().DatabasePath);
        QVERIFY(back.open(QIODevice::ReadOnly));
        // A failed open leaves the file exactly as it was, so the bad file is not overwritten or
        // recreated.
        QCOMPARE(back.readAll(), content);
    }

    void dataFolderThatCannotBeCreated()
    {
        ScriptedUi ui;
        YearFixture fx;
        // An ordinary file named "blocker" makes it impossible to create any folder underneath it.
        QFile blocker(fx.folder() + QStringLiteral("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        fx.state().DatabaseFolder = fx.folder() + QStringLiteral("blocker/Data/");
        // updateDatabasePath must be called after the folder changes so that DatabasePath follows
        // the new folder.
        fx.state().updateDatabasePath();
        ui.expectMessage(Msg::Error, QStringLiteral("Impossible de créer le dossier : ") + fx.state().DatabaseFolder + QStringLiteral("\r"));
        // With true as its second argument, the constructor reports the failure through a message
        // box instead of throwing, and leaves the connection closed.
        TDM dm(fx.state(), true);
        QVERIFY(!fx.state().DatabaseConnected);
        QVERIFY(!dm.MAIN_DB.isOpen());
        VERIFY_UI(ui);
    }

    void databaseHeldByAnotherProcess()
    {
        YearFixture fx;
        QProcess other;
        // isql-fb is the Firebird command-line tool. Once attached, it keeps the database open
        // while it waits for input.
        other.setProgram(QStringLiteral("isql-fb"));
        other.setArguments({QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), fx.state().DatabasePath});
        other.start();
        QVERIFY(other.waitForStarted());
        // isql attaches at once and then waits for its input.
        QTest::qWait(2000);
        // The other process must still be running, or the refusal below would prove nothing.
        QCOMPARE(other.state(), QProcess::Running);

        try {
            // While the other process holds the file, opening it must fail with the same
            // path-then-detail message.
            fx.dm();
            QFAIL("opened a database that another process holds");
        } catch (const fb::Error &e) {
            // The path, then the engine's own text as a detail line.
            const QString head = QStringLiteral("Impossible d'ouvrir la base de données ") + fx.state().DatabasePath + QStringLiteral("\r");
            QVERIFY2(e.message().startsWith(head) && e.message().size() > head.size(), qPrintable(e.message()));
        }
        QVERIFY(!fx.state().DatabaseConnected);
        // The other program still works on the file, which is whole.
        other.write("SELECT COUNT(*) FROM T_WIL;\nQUIT;\n");
        // Closing its input lets isql finish after QUIT, so waitForFinished can return.
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        const QByteArray out = other.readAllStandardOutput() + other.readAllStandardError();
        // A successful count in the output shows that the other process could still read the file
        // after the failed open.
        QVERIFY2(out.contains("48"), out.constData());
        // Once the other process has exited, the same fixture connects normally.
        fx.dm();
        QVERIFY(fx.state().DatabaseConnected);
    }
};

QTEST_GUILESS_MAIN(TestFbLayer)
#include "tst_fblayer.moc"
