// The account ledger, the balances at a date and the monthly recap's figures.
#include "Clock.h"
#include "FbQuery.h"
#include "Ledger.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "SqlText.h"
#include "Treasury.h"
#include "YearFixture.h"

#include <QtTest>

class TestLedger : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }
    static void movement(TDM &dm, int id, int account, int direction, const QDate &day, const char *amount, const QTime &time = QTime(9, 0))
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, TIME_MVT, MONTANT) VALUES (:I, :D, :A, :DAY, :T, :M)"),
                           {{"I", id}, {"D", direction}, {"A", account}, {"DAY", day}, {"T", time}, {"M", m(amount)}});
    }
    static void transfer(TDM &dm, int id, int from, const QDate &day, const char *amount, const QTime &time = QTime(10, 0))
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, TIME_MVT, MONTANT) VALUES (:I, :F, :R, :DAY, :T, :M)"),
                           {{"I", id}, {"F", from}, {"R", 1 - from}, {"DAY", day}, {"T", time}, {"M", m(amount)}});
    }
    static void opening(TDM &dm, const char *cash, const char *treasury)
    {
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_SOLDE_INIT"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (9, :C, :T)"), {{"C", m(cash)}, {"T", m(treasury)}});
    }
    // 1 000.00 in the cash box at the start; 500 deposited on 10 March, 200
    // withdrawn on 12 March, 300 moved to the treasury on 15 March.
    static void marchCase(TDM &dm)
    {
        opening(dm, "1000", "0");
        movement(dm, 1, 0, 1, QDate(2019, 3, 10), "500");
        movement(dm, 2, 0, 0, QDate(2019, 3, 12), "200");
        transfer(dm, 3, 0, QDate(2019, 3, 15), "300");
        dm.MAIN_DB.commit();
    }
    struct Line
    {
        QString kind, label;
        QDate date;
        Money in, out, balance;
    };
    static std::vector<Line> lines(TDM &dm, const QString &login)
    {
        fb::Query q(dm.MAIN_DB, QString::fromLatin1(Ledger::Sql::Lines).arg(fb::sqlName(Ledger::tableName(login))));
        std::vector<Line> out;
        for (const auto &r : q.fetchAll().rows)
            out.push_back({r[1].toString().trimmed(), r[6].toString().trimmed(), r[2].toDate(), r[3].toMoney(), r[4].toMoney(), r[7].toMoney()});
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init()
    {
        Clock::setFixed(QDateTime(QDate(2019, 6, 15), QTime(11, 30)));
        m_ui = std::make_unique<ScriptedUi>();
        m_ui->menuNames = [] { return QStringList{"mnSldInit", "mnSoldeCpt", "mnHistorique", "mnPrintRecapMens"}; };
    }
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }

    void theBalancesAtADate()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        marchCase(dm);
        struct Case
        {
            QDate day;
            int account;
            const char *in, *out, *balance;
        };
        const Case cases[] = {{QDate(2019, 3, 13), 0, "1500", "200", "1300"}, {QDate(2019, 3, 13), 1, "0", "0", "0"},
                              {QDate(2019, 3, 16), 0, "1500", "500", "1000"}, {QDate(2019, 3, 16), 1, "300", "0", "300"},
                              // The day itself is not counted.
                              {QDate(2019, 3, 10), 0, "1000", "0", "1000"}, {QDate(2019, 3, 15), 1, "0", "0", "0"}};
        for (const Case &c : cases) {
            const TDM::AccountTotals t = dm.AccountTotalsAt(c.account, c.day);
            QCOMPARE(t.in, m(c.in));
            QCOMPARE(t.out, m(c.out));
            QCOMPARE(t.balance(), m(c.balance));
            QCOMPARE(dm.AccountBalanceAt(c.account, c.day), m(c.balance));
        }
    }

    void theLedgerOfAPeriod()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        marchCase(dm);
        QStringList messages;
        const Ledger::Result r = Ledger::compute(dm, QStringLiteral("MANAGER"), 0, QDate(2019, 3, 11), QDate(2019, 3, 31),
                                                 [&](int, const QString &text) { messages << text; });
        QCOMPARE(messages, (QStringList{"Traitement des versements clients, en cours ...", "Traitement des transferts de fonds en cours ...",
                                        "Traitement des retraits, en cours ...", "Traitement des transferts en cours ...",
                                        "Traitement des soldes en cours ..."}));
        const auto l = lines(dm, QStringLiteral("MANAGER"));
        QCOMPARE(l.size(), size_t(3));
        QCOMPARE(l[0].kind, QStringLiteral("S"));
        QCOMPARE(l[0].label, QStringLiteral("*****  Solde au 10/03/2019"));
        QVERIFY(!l[0].date.isValid());
        QCOMPARE(l[0].in, m("1500"));
        QCOMPARE(l[1].kind, QStringLiteral("R"));
        QCOMPARE(l[1].label, QStringLiteral("Retrait caisse"));
        QCOMPARE(l[1].balance, m("1300"));
        QCOMPARE(l[2].kind, QStringLiteral("T"));
        QCOMPARE(l[2].label, QStringLiteral("Transfert de fonds caisse"));
        QCOMPARE(l[2].out, m("300"));
        QCOMPARE(r.finalBalance, m("1000"));
        QCOMPARE(r.finalBalance, dm.AccountBalanceAt(0, QDate(2019, 4, 1)));
        // The treasury over the month: the transfer in keeps its accent.
        Ledger::compute(dm, QStringLiteral("MANAGER"), 1, QDate(2019, 3, 1), QDate(2019, 3, 31));
        const auto t = lines(dm, QStringLiteral("MANAGER"));
        QCOMPARE(t.size(), size_t(1));
        QCOMPARE(t[0].label, QStringLiteral("Entrée de fonds tresor"));
        QCOMPARE(t[0].balance, m("300"));
        const auto computed = Ledger::computedFor(dm, QStringLiteral("MANAGER"));
        QVERIFY(computed && computed->account == 1 && computed->from == QDate(2019, 3, 1) && computed->finalBalance == m("300"));
    }

    void theOpeningLine()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // A negative opening goes out as its absolute value; a zero one makes no line.
        opening(dm, "-250", "0");
        movement(dm, 1, 0, 1, QDate(2019, 2, 1), "100");
        dm.MAIN_DB.commit();
        Ledger::compute(dm, QStringLiteral("MANAGER"), 0, QDate(2019, 1, 1), QDate(2019, 12, 31));
        auto l = lines(dm, QStringLiteral("MANAGER"));
        QCOMPARE(l.size(), size_t(2));
        QCOMPARE(l[0].kind, QStringLiteral("S"));
        QCOMPARE(l[0].label, QStringLiteral("*****  Solde au 31/12/2018"));
        QVERIFY(l[0].in.isZero() && l[0].out == m("250") && l[0].balance == m("-250"));
        QCOMPARE(l[1].balance, m("-150"));
        Ledger::compute(dm, QStringLiteral("MANAGER"), 1, QDate(2019, 1, 1), QDate(2019, 12, 31));
        QVERIFY(lines(dm, QStringLiteral("MANAGER")).empty());
        QVERIFY(!Ledger::computedFor(dm, QStringLiteral("MANAGER")));
    }

    void linesKeepTheirOrderWhateverTheHour()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // On one day: a transfer in at 10:00, a deposit at 09:00, two withdrawals sharing an id.
        transfer(dm, 7, 0, QDate(2019, 5, 2), "1000", QTime(10, 0));
        movement(dm, 8, 1, 1, QDate(2019, 5, 2), "50", QTime(9, 0));
        movement(dm, 9, 1, 0, QDate(2019, 5, 2), "20", QTime(11, 0));
        movement(dm, 9, 1, 0, QDate(2019, 5, 2), "30", QTime(11, 0));
        dm.MAIN_DB.commit();
        for (const QTime &hour : {QTime(8, 0), QTime(23, 0)}) {
            Clock::setFixed(QDateTime(QDate(2019, 6, 15), hour));
            Ledger::compute(dm, QStringLiteral("MANAGER"), 1, QDate(2019, 5, 1), QDate(2019, 5, 31));
            const auto l = lines(dm, QStringLiteral("MANAGER"));
            QCOMPARE(l.size(), size_t(4));
            QCOMPARE(l[0].kind, QStringLiteral("V"));
            QCOMPARE(l[0].balance, m("50"));
            QCOMPARE(l[1].kind, QStringLiteral("T"));
            QCOMPARE(l[1].balance, m("1050"));
            // Each of the two withdrawals has its own balance.
            QVERIFY(l[2].balance == m("1030") || l[2].balance == m("1020"));
            QCOMPARE(l[3].balance, m("1000"));
        }
    }

    void eachLoginHasItsOwnLedger()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        marchCase(dm);
        const QString odd = QStringLiteral("O'BRIEN K");
        Ledger::compute(dm, QStringLiteral("ALI"), 0, QDate(2019, 3, 11), QDate(2019, 3, 31));
        Ledger::compute(dm, odd, 1, QDate(2019, 1, 1), QDate(2019, 12, 31));
        QCOMPARE(lines(dm, QStringLiteral("ALI")).size(), size_t(3));
        const auto other = lines(dm, odd);
        QCOMPARE(other.size(), size_t(1));
        QCOMPARE(other[0].label, QStringLiteral("Entrée de fonds tresor"));
        QVERIFY(Ledger::tableName(odd) != Ledger::tableName(QStringLiteral("O_BRIEN_K")));
    }
};

QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
