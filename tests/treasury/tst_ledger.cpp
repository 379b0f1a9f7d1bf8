// The account ledger, the balances at a date and the monthly recap's figures.
#include "Clock.h"
#include "FbQuery.h"
#include "Ledger.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "SqlText.h"
#include "Treasury.h"
#include "MoneyEdit.h"
#include "Labels.h"
#include "MonthlyRecap.h"
#include "UGetPeriode.h"
#include "UHistorique.h"
#include "UPreview.h"
#include "URptRecap_Periodique.h"
#include "USolde_Comptes.h"
#include "USolde_Init.h"
#include "YearFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class TestLedger : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Parses a literal amount, so every expected figure is written as plain decimal text such as
    // "250.50" and compared as Money rather than as formatted text.
    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }
    // Inserts one row into F_MVT; direction 1 adds to the account and 0 takes from it, as
    // marchCase's comment bears out. The default 09:00 time only matters when lines of a single
    // day are ordered.
    static void movement(TDM &dm, int id, int account, int direction, const QDate &day, const char *amount, const QTime &time = QTime(9, 0))
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, TIME_MVT, MONTANT) VALUES (:I, :D, :A, :DAY, :T, :M)"),
                           {{"I", id}, {"D", direction}, {"A", account}, {"DAY", day}, {"T", time}, {"M", m(amount)}});
    }
    // The receiving account is 1 - from, so a transfer always moves money between account 0 (the
    // cash box) and account 1 (the treasury), in one direction or the other.
    static void transfer(TDM &dm, int id, int from, const QDate &day, const char *amount, const QTime &time = QTime(10, 0))
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, TIME_MVT, MONTANT) VALUES (:I, :F, :R, :DAY, :T, :M)"),
                           {{"I", id}, {"F", from}, {"R", 1 - from}, {"DAY", day}, {"T", time}, {"M", m(amount)}});
    }
    // Waits until the window is really the active one, because F5/F6 key clicks and the
    // focusWidget checks below go through the active window.
    static void showActive(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
    }
    // ID_DET is fixed at 1 here and in expense; the note is only set for the year-end carry
    // receipt in theMonthlyRecap.
    static void receipt(TDM &dm, int id, int type, const QDate &day, const char *amount, const QString &note = QString())
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT, NOTA) VALUES (:I, :T, 1, :D, :M, :N)"),
                           {{"I", id}, {"T", type}, {"D", day}, {"M", m(amount)}, {"N", note}});
    }
    static void expense(TDM &dm, int id, int type, const QDate &day, const char *amount)
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (:I, :T, 1, :D, :M)"),
                           {{"I", id}, {"T", type}, {"D", day}, {"M", m(amount)}});
    }
    // Empties F_SOLDE_INIT first so the table holds exactly one opening row. That one-row shape is
    // the same one theOpeningBalancesWindow checks after saving twice.
    static void opening(TDM &dm, const char *cash, const char *treasury)
    {
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_SOLDE_INIT"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (9, :C, :T)"), {{"C", m(cash)}, {"T", m(treasury)}});
    }
    // 1 000.00 in the cash box at the start; 500 deposited on 10 March, 200
    // withdrawn on 12 March, 300 moved to the treasury on 15 March.
    static void marchCase(TDM &dm)
    {
        // Traced: cash 1000 + 500 - 200 - 300 = 1000 at the end of March, treasury 0 + 300 = 300.
        opening(dm, "1000", "0");
        movement(dm, 1, 0, 1, QDate(2019, 3, 10), "500");
        movement(dm, 2, 0, 0, QDate(2019, 3, 12), "200");
        transfer(dm, 3, 0, QDate(2019, 3, 15), "300");
        dm.MAIN_DB.commit();
    }
    // One ledger row as read back from the per-login table: the line kind letter, its label, its
    // date (invalid on the opening line) and the in, out and running balance amounts.
    struct Line
    {
        QString kind, label;
        QDate date;
        Money in, out, balance;
    };
    static std::vector<Line> lines(TDM &dm, const QString &login)
    {
        // The table name depends on the login and is passed through fb::sqlName, so a login with
        // an apostrophe or a space still yields usable SQL.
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
        // Set once for the whole run, before any window is built.
        SetPausesEnabled(false);
    }
    void init()
    {
        // Every test starts with "now" at 15 June 2019 11:30, so anything the code defaults from
        // the clock is the same on each run.
        Clock::setFixed(QDateTime(QDate(2019, 6, 15), QTime(11, 30)));
        m_ui = std::make_unique<ScriptedUi>();
        m_ui->menuNames = [] { return QStringList{"mnSldInit", "mnSoldeCpt", "mnHistorique", "mnPrintRecapMens"}; };
    }
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        // Moving the ScriptedUi into a local leaves m_ui empty for the next init, and the object
        // is destroyed when cleanup returns, whether or not VERIFY_UI reports a failure.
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
        // Traced for cash on 13 March: in = 1000 opening + 500 = 1500, out = 200, balance 1300. By
        // 16 March the 300 transfer adds to cash's out (500, balance 1000) and to the treasury's
        // in (300).
        const Case cases[] = {{QDate(2019, 3, 13), 0, "1500", "200", "1300"}, {QDate(2019, 3, 13), 1, "0", "0", "0"},
                              {QDate(2019, 3, 16), 0, "1500", "500", "1000"}, {QDate(2019, 3, 16), 1, "300", "0", "300"},
                              // The day itself is not counted.
                              {QDate(2019, 3, 10), 0, "1000", "0", "1000"}, {QDate(2019, 3, 15), 1, "0", "0", "0"}};
        for (const Case &c : cases) {
            const TDM::AccountTotals t = dm.AccountTotalsAt(c.account, c.day);
            QCOMPARE(t.in, m(c.in));
            QCOMPARE(t.out, m(c.out));
            QCOMPARE(t.balance(), m(c.balance));
            // The single-figure AccountBalanceAt must agree with in - out from AccountTotalsAt for
            // every case.
            QCOMPARE(dm.AccountBalanceAt(c.account, c.day), m(c.balance));
        }
    }

    void theLedgerOfAPeriod()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        marchCase(dm);
        QStringList messages;
        // The callback receives each step's progress text, and its int argument is ignored here;
        // the five texts must arrive in this order.
        const Ledger::Result r = Ledger::compute(dm, QStringLiteral("MANAGER"), 0, QDate(2019, 3, 11), QDate(2019, 3, 31),
                                                 [&](int, const QString &text) { messages << text; });
        QCOMPARE(messages, (QStringList{"Traitement des versements clients, en cours ...", "Traitement des transferts de fonds en cours ...",
                                        "Traitement des retraits, en cours ...", "Traitement des transferts en cours ...",
                                        "Traitement des soldes en cours ..."}));
        const auto l = lines(dm, QStringLiteral("MANAGER"));
        QCOMPARE(l.size(), size_t(3));
        QCOMPARE(l[0].kind, QStringLiteral("S"));
        // The opening line carries the day before the start as its label and has no date. Its in
        // of 1500 is the 1000 opening plus the 500 deposited on 10 March, one day before the
        // period.
        QCOMPARE(l[0].label, QStringLiteral("*****  Solde au 10/03/2019"));
        QVERIFY(!l[0].date.isValid());
        QCOMPARE(l[0].in, m("1500"));
        QCOMPARE(l[1].kind, QStringLiteral("R"));
        QCOMPARE(l[1].label, QStringLiteral("Retrait caisse"));
        QCOMPARE(l[1].balance, m("1300"));
        QCOMPARE(l[2].kind, QStringLiteral("T"));
        QCOMPARE(l[2].label, QStringLiteral("Transfert de fonds caisse"));
        QCOMPARE(l[2].out, m("300"));
        // The period ends on 31 March and a day itself is not counted, so the final balance must
        // equal the balance asked for on 1 April.
        QCOMPARE(r.finalBalance, m("1000"));
        QCOMPARE(r.finalBalance, dm.AccountBalanceAt(0, QDate(2019, 4, 1)));
        // The treasury over the month: the transfer in keeps its accent.
        Ledger::compute(dm, QStringLiteral("MANAGER"), 1, QDate(2019, 3, 1), QDate(2019, 3, 31));
        const auto t = lines(dm, QStringLiteral("MANAGER"));
        QCOMPARE(t.size(), size_t(1));
        QCOMPARE(t[0].label, QStringLiteral("Entrée de fonds tresor"));
        QCOMPARE(t[0].balance, m("300"));
        // computedFor reports the settings of the last compute for this login: account 1 from 1
        // March, with final balance 300.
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
        // The treasury has a zero opening and no movements, so compute leaves the table empty, and
        // computedFor then gives nothing for the login.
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
        // The ledger is recomputed with the clock at 08:00 and at 23:00; the expected lines are
        // the same both times, so the order must not depend on the time of day.
        for (const QTime &hour : {QTime(8, 0), QTime(23, 0)}) {
            Clock::setFixed(QDateTime(QDate(2019, 6, 15), hour));
            Ledger::compute(dm, QStringLiteral("MANAGER"), 1, QDate(2019, 5, 1), QDate(2019, 5, 31));
            const auto l = lines(dm, QStringLiteral("MANAGER"));
            QCOMPARE(l.size(), size_t(4));
            // Expected order by time of the movement: deposit V (50), transfer T (1050), then the
            // two withdrawals.
            QCOMPARE(l[0].kind, QStringLiteral("V"));
            QCOMPARE(l[0].balance, m("50"));
            QCOMPARE(l[1].kind, QStringLiteral("T"));
            QCOMPARE(l[1].balance, m("1050"));
            // Each of the two withdrawals has its own balance.
            QVERIFY(l[2].balance == m("1030") || l[2].balance == m("1020"));
            QCOMPARE(l[3].balance, m("1000"));
        }
    }

    void theLedgerReadsThroughTheIndexes()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        const QString table = Ledger::tableName(QStringLiteral("MANAGER"));
        // The table must exist before the insert statement that targets it can be prepared.
        Ledger::prepareTable(dm, table);
        fb::Query q(dm.MAIN_DB, QString::fromLatin1(Ledger::Sql::Insert).arg(fb::sqlName(table)));
        // Only the engine's chosen plan is read; the insert is never executed.
        const QString plan = q.plan();
        QCOMPARE(plan.count(QStringLiteral("INDEX (IDX_F_MVT_CPT)")), 4); // the opening's sums, and the deposits and withdrawals
        QVERIFY2(plan.contains(QStringLiteral("INDEX (IDX_F_TRANS_FONDS_REC)")) && plan.contains(QStringLiteral("INDEX (IDX_F_TRANS_FONDS_DEP)")),
                 qPrintable(plan));
        // In a Firebird plan, NATURAL on a table means a full scan, so neither movement table may
        // be read that way.
        QVERIFY2(!plan.contains(QStringLiteral("F_MVT NATURAL")) && !plan.contains(QStringLiteral("F_TRANS_FONDS NATURAL")), qPrintable(plan));
    }

    void eachLoginHasItsOwnLedger()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        marchCase(dm);
        // A login with an apostrophe and a space, used to check that it gets its own table name.
        const QString odd = QStringLiteral("O'BRIEN K");
        Ledger::compute(dm, QStringLiteral("ALI"), 0, QDate(2019, 3, 11), QDate(2019, 3, 31));
        Ledger::compute(dm, odd, 1, QDate(2019, 1, 1), QDate(2019, 12, 31));
        QCOMPARE(lines(dm, QStringLiteral("ALI")).size(), size_t(3));
        const auto other = lines(dm, odd);
        QCOMPARE(other.size(), size_t(1));
        QCOMPARE(other[0].label, QStringLiteral("Entrée de fonds tresor"));
        // The apostrophe and space must not collapse to underscores, or this login would share a
        // table with O_BRIEN_K.
        QVERIFY(Ledger::tableName(odd) != Ledger::tableName(QStringLiteral("O_BRIEN_K")));
    }

    void theOpeningBalancesWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        {
            TfrmSolde_Init w(dm, fx.state());
            showActive(w);
            QCOMPARE(w.windowTitle(), QStringLiteral("Solde initial"));
            // The opening-balance window only edits its single row: adding and deleting are
            // hidden.
            QVERIFY(w.btnEdit->isEnabled() && !w.btnAdd->isVisible() && !w.btnDelete->isVisible());
            QCOMPARE(w.edMtCaisse->value(), Money());
            w.btnEdit->click();
            QCOMPARE(w.focusWidget(), w.edMtCaisse);
            w.edMtCaisse->setText(QStringLiteral("1000"));
            w.edMtTresor->setText(QStringLiteral("250.50"));
            // Save returns true on success; the second edit below saves over the same row instead
            // of adding one.
            QVERIFY(w.Save());
            // Saved again: still one row, the new figures.
            w.btnEdit->click();
            w.edMtCaisse->setText(QStringLiteral("1200"));
            // Closing asks; Yes saves and stays.
            m_ui->expectMessage(Msg::Warning, QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?"),
                                Msg::mrYes);
            // Answering Yes saves the change, and close returns false so the window stays open,
            // back in Browsing mode; the second close then goes through.
            QVERIFY(!w.close());
            QCOMPARE(w.mode(), TRecordWindow::Browsing);
            w.close();
        }
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_SOLDE_INIT")).toInt(), 1);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT MT_CAISSE FROM F_SOLDE_INIT WHERE STATUT=9")).toMoney(), m("1200"));
        // The 250.50 treasury opening is the treasury balance on the first day of the year.
        QCOMPARE(dm.AccountBalanceAt(1, QDate(2019, 1, 1)), m("250.50"));
        // A failed save keeps the former row.
        dm.MAIN_DB.execute(QStringLiteral("CREATE EXCEPTION E_REFUS 'refus'"));
        dm.MAIN_DB.commit();
        dm.MAIN_DB.execute(QStringLiteral("CREATE TRIGGER T_REFUS FOR F_SOLDE_INIT BEFORE INSERT AS BEGIN IF (NEW.MT_CAISSE = 13) THEN EXCEPTION E_REFUS; END"));
        dm.MAIN_DB.commit();
        {
            TfrmSolde_Init w(dm, fx.state());
            showActive(w);
            w.btnEdit->click();
            w.edMtCaisse->setText(QStringLiteral("13"));
            // The failed Save throws fb::Error and leaves the window in Editing mode; Cancel then
            // drops the edit before closing.
            QVERIFY_THROWS_EXCEPTION(fb::Error, w.Save());
            QCOMPARE(w.mode(), TRecordWindow::Editing);
            w.Cancel();
            w.close();
        }
        dm.MAIN_DB.commit();
        // After the refusal the row still holds 1200, so the failed save lost nothing.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT MT_CAISSE FROM F_SOLDE_INIT")).toMoney(), m("1200"));
        // A row the closing marked is locked.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE F_SOLDE_INIT SET STATUT=1"));
        dm.MAIN_DB.commit();
        TfrmSolde_Init w(dm, fx.state());
        showActive(w);
        // The message is expected before the click because pressing Edit on the locked row shows
        // it right away. The window stays in Browsing mode.
        m_ui->expectMessage(Msg::Information, TfrmSolde_Init::lockedRefusal());
        w.btnEdit->click();
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        QCOMPARE(TfrmSolde_Init::lockedRefusal(), QStringLiteral("Ces soldes sont générés par la clôture de l'exercie !\rModification impossible."));
        w.close();
    }

    void theBalancesWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        marchCase(dm);
        // With the clock on 13 March the window opens on that date and shows the March figures as
        // at 13 March.
        Clock::setFixed(QDateTime(QDate(2019, 3, 13), QTime(9, 0)));
        TfrmSolde_Comptes w(dm, fx.state());
        showActive(w);
        // Amounts are shown with a space between thousands and two decimals.
        QCOMPARE(w.mtRecCaisse->text(), QStringLiteral("1 500.00"));
        QCOMPARE(w.mtDepCaisse->text(), QStringLiteral("200.00"));
        QCOMPARE(w.mtSldCaisse->text(), QStringLiteral("1 300.00"));
        QCOMPARE(w.mtSldBnq->text(), QStringLiteral("0.00"));
        w.edDateSld->setDate(QDate(2019, 3, 16));
        // F5 recomputes the figures for the date just set.
        QTest::keyClick(&w, Qt::Key_F5);
        QCOMPARE(w.mtDepCaisse->text(), QStringLiteral("500.00"));
        QCOMPARE(w.mtSldCaisse->text(), QStringLiteral("1 000.00"));
        QCOMPARE(w.mtRecBnq->text(), QStringLiteral("300.00"));
        QCOMPARE(w.mtSldBnq->text(), QStringLiteral("300.00"));
        // The general totals add both accounts: in 1500 + 300 = 1800, out 500 + 0 = 500, balance
        // 1800 - 500 = 1300.
        QCOMPARE(w.lTotRec_G->text(), QStringLiteral("1 800.00"));
        QCOMPARE(w.lTotDep_G->text(), QStringLiteral("500.00"));
        QCOMPARE(w.lSolde_G->text(), QStringLiteral("1 300.00"));
        // F6 opens the ledger.
        m_ui->expectModal(QStringLiteral("frmHistorique"), [](QDialog *d) { d->reject(); });
        QTest::keyClick(&w, Qt::Key_F6);
        w.reject();
    }

    void theLedgerWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        marchCase(dm);
        fx.state().EstablishmentName = QStringLiteral("ETABLISSEMENT");
        {
            TfrmHistorique w(dm, fx.state());
            showActive(w);
            // A new window starts with no account chosen and an empty grid.
            QCOMPARE(w.cmbCompte->currentIndex(), -1);
            QCOMPARE(w.model->rowCount(), 0);
            m_ui->expectMessage(Msg::Information, QStringLiteral("Veuillez choisir un compte SVP !"));
            w.btnOk->click();
            // After the refusal, focus is sent back to the account box.
            QCOMPARE(w.focusWidget(), w.cmbCompte);
            w.cmbCompte->setCurrentIndex(0);
            w.edDateD->setDate(QDate(2019, 4, 1));
            // The end date is set before the start date; printing stays disabled, and both OK and
            // Print refuse with the same message.
            w.edDateF->setDate(QDate(2019, 3, 31));
            QVERIFY(!w.btnPrint->isEnabled());
            m_ui->expectMessage(Msg::Information, QStringLiteral("La date de fin est inferieure à la date de debut !"));
            w.btnOk->click();
            m_ui->expectMessage(Msg::Information, QStringLiteral("La date de fin est inferieure à la date de debut !"));
            w.Print();
            w.edDateD->setDate(QDate(2019, 3, 11));
            w.btnOk->click();
            // The total shown is the ledger's final balance, 1000, as in theLedgerOfAPeriod.
            QCOMPARE(w.lTotal->text(), QStringLiteral("1 000.00"));
            QCOMPARE(w.model->rowCount(), 3);
            QVERIFY(w.btnPrint->isEnabled());
            QCOMPARE(w.model->index(0, 1).data().toString().trimmed(), QStringLiteral("*****  Solde au 10/03/2019"));
            // The opening line is shown in bold and the withdrawal row in a tinted background.
            QVERIFY(w.model->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
            QCOMPARE(w.model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(233, 251, 220));
            QCOMPARE(w.model->index(0, 2).data().toString(), QStringLiteral("1 500.00"));
            // The printed ledger: the grid's lines in its order, the final balance.
            m_ui->expectModal(QStringLiteral("frmPreview"), [](QDialog *d) {
                const QStringList texts = static_cast<TfrmPreview *>(d)->pages().pages.at(0).texts();
                const int opening = texts.indexOf(QStringLiteral("*****  Solde au 10/03/2019"));
                const int withdrawal = texts.indexOf(QStringLiteral("Retrait caisse"));
                const int transfer = texts.indexOf(QStringLiteral("Transfert de fonds caisse"));
                QVERIFY2(opening >= 0 && withdrawal > opening && transfer > withdrawal, qPrintable(texts.join(QLatin1Char('|'))));
                QVERIFY(texts.contains(QStringLiteral("Compte :  C A I S S E")));
                QVERIFY(texts.contains(QStringLiteral("Période du 11/03/2019  au 31/03/2019")));
                QVERIFY(texts.contains(QStringLiteral("1 000.00")));
                d->reject();
            });
            w.btnPrint->click();
            // A change of filter waits for the next OK before printing.
            w.cmbCompte->setCurrentIndex(1);
            QVERIFY(!w.btnPrint->isEnabled() && !w.mnPrint->isEnabled());
            w.cmbCompte->setCurrentIndex(0);
            w.reject();
        }
        // Opened again: the same lines and labels.
        {
            // Reopened, the window restores the last account and start date and shows the lines
            // already computed, with printing enabled.
            TfrmHistorique w(dm, fx.state());
            showActive(w);
            QCOMPARE(w.cmbCompte->currentIndex(), 0);
            QCOMPARE(w.edDateD->date(), QDate(2019, 3, 11));
            QCOMPARE(w.lTotal->text(), QStringLiteral("1 000.00"));
            QCOMPARE(w.model->rowCount(), 3);
            QVERIFY(w.btnPrint->isEnabled());
            w.reject();
        }
        // Lines computed for other settings (another workstation, say): opened empty, no printing.
        Ledger::compute(dm, fx.state().CurrentLogin, 1, QDate(2019, 1, 1), QDate(2019, 12, 31));
        TfrmHistorique w(dm, fx.state());
        showActive(w);
        QCOMPARE(w.model->rowCount(), 0);
        QVERIFY(!w.btnPrint->isEnabled());
        w.reject();
    }

    void theMonthlyRecap()
    {
        // 2024 is a leap year, so February ends on the 29th, and an expense is dated that day to
        // check the last day is included.
        YearFixture fx(2024);
        TDM &dm = fx.dm();
        opening(dm, "4000", "20000");
        // The previous month's last day counts in the balances before the start.
        movement(dm, 1, 1, 1, QDate(2024, 1, 31), "1000");
        // February: receipts of each code, a carry receipt of January left out anyway.
        receipt(dm, 10, 4, QDate(2024, 2, 3), "100");
        receipt(dm, 11, 5, QDate(2024, 2, 3), "200");
        receipt(dm, 12, 0, QDate(2024, 2, 3), "300");
        receipt(dm, 13, 1, QDate(2024, 2, 3), "400");
        receipt(dm, 14, 2, QDate(2024, 2, 3), "50");
        receipt(dm, 15, 3, QDate(2024, 2, 3), "5");
        // A type-4 receipt carrying this note, dated 1 January.
        receipt(dm, 16, 4, QDate(2024, 1, 1), "7000", QStringLiteral("REPORT SOLDE FIN EXER"));
        // The expense type codes map to fields as follows: 6 DepOut, 7 DepTrOut, 4 DepCantine, 1
        // DepMedic, 3 DepJrn, 0 DepDivers. The total is 10 + 20 + 30 + 40 + 60 + 1 = 161.
        expense(dm, 20, 6, QDate(2024, 2, 4), "10");
        expense(dm, 21, 7, QDate(2024, 2, 4), "20");
        expense(dm, 22, 4, QDate(2024, 2, 4), "30");
        expense(dm, 23, 1, QDate(2024, 2, 4), "40");
        expense(dm, 24, 3, QDate(2024, 2, 4), "60");
        expense(dm, 25, 0, QDate(2024, 2, 29), "1");
        // The treasury's own movements, and a transfer of 50 000.00 into it.
        movement(dm, 2, 1, 1, QDate(2024, 2, 10), "3000");
        movement(dm, 3, 1, 0, QDate(2024, 2, 11), "500");
        // This 60000 deposit goes to the cash box, not the treasury, so it is not counted in
        // VrsTR.
        movement(dm, 4, 0, 1, QDate(2024, 2, 12), "60000");
        transfer(dm, 5, 0, QDate(2024, 2, 20), "50000");
        dm.MAIN_DB.commit();

        const MonthlyRecap::Figures f = MonthlyRecap::compute(dm, QDate(2024, 2, 1), QDate(2024, 2, 29));
        struct Case
        {
            const char *name;
            Money value;
            const char *expected;
        };
        // Traced: VrsTR = 3000 deposit + 50000 transfer in = 53000, and the treasury's new balance
        // = 21000 + 53000 - 500 = 73500. The new balance, 25894, equals 4000 + 1055 - 161 + 21000.
        const Case cases[] = {
            {"CS", f.CS, "4000"}, {"TR", f.TR, "21000"}, {"RecIn", f.RecIn, "100"}, {"RecTrIn", f.RecTrIn, "200"}, {"RecMdt", f.RecMdt, "300"},
            {"RecTrav", f.RecTrav, "400"}, {"RecDivers", f.RecDivers, "55"}, {"TotRec", f.TotRec, "1055"}, {"DepOut", f.DepOut, "10"},
            {"DepTrOut", f.DepTrOut, "20"}, {"DepCantine", f.DepCantine, "30"}, {"DepMedic", f.DepMedic, "40"}, {"DepJrn", f.DepJrn, "60"},
            {"DepDivers", f.DepDivers, "1"}, {"TotDep", f.TotDep, "161"}, {"VrsTR", f.VrsTR, "53000"}, {"RetTR", f.RetTR, "500"},
            {"cash rest", f.cashRest(), "-6000"}, {"new balance", f.newBalance(), "25894"},
            {"treasury new", f.treasuryNewBalance(), "73500"}, {"general", f.generalTotal(), "27500"},
        };
        for (const Case &c : cases)
            QVERIFY2(c.value == m(c.expected), c.name);
        // The treasury's new balance must match the account balance on 1 March, the day after the
        // period.
        QCOMPARE(f.treasuryNewBalance(), dm.AccountBalanceAt(1, QDate(2024, 3, 1)));
        // January: the carry receipt is not an entrant's receipt.
        const MonthlyRecap::Figures january = MonthlyRecap::compute(dm, QDate(2024, 1, 1), QDate(2024, 1, 31));
        QVERIFY(january.RecIn.isZero() && january.TotRec.isZero());

        // The period line: a whole month, or two dates.
        QCOMPARE(MonthlyRecap::periodLine(QDate(2024, 2, 1), QDate(2024, 2, 29)), QStringLiteral(" شهــر ") + Labels::ArabicMonthNames().at(1) + QStringLiteral("  2024"));
        QCOMPARE(MonthlyRecap::periodLine(QDate(2024, 3, 5), QDate(2024, 3, 31)), QStringLiteral(" مــن 05/03/2024 إلى 31/03/2024"));
        QCOMPARE(MonthlyRecap::periodLine(QDate(2023, 12, 1), QDate(2023, 12, 31)), QStringLiteral(" شهــر ") + Labels::ArabicMonthNames().at(11) + QStringLiteral("  2023"));

        // Printed from the main menu's command path: the period dialog, then the preview.
        fx.state().ArabicTownName = Labels::ArabicTownName();
        // The report is built directly from the computed figures, and the test expects it to fit
        // on one page.
        const rpt::PageSet set = rpt::generate(TfrmRptRecap_Periodique::RptRecap_Periodique(f, QDate(2024, 2, 1), QDate(2024, 2, 29), fx.state()));
        QCOMPARE(set.pages.size(), size_t(1));
        const QString pdf = fx.folder() + QStringLiteral("recap.pdf");
        QVERIFY(rpt::writePdf(set, pdf));
        // Reads the PDF back with the external pdftotext tool, waiting up to 20 seconds, to check
        // the figures really reach the printed text.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        const QByteArray output = text.readAllStandardOutput();
        const QString printed = QString::fromUtf8(output);
        for (const QString &s : {QStringLiteral("10 000.00"), QStringLiteral("-6 000.00"), QStringLiteral("4 000.00"), QStringLiteral("1 055.00"),
                                 QStringLiteral("25 894.00"), QStringLiteral("53 000.00"), QStringLiteral("73 500.00"), QStringLiteral("27 500.00")})
            QVERIFY2(printed.contains(s), qPrintable(s + QStringLiteral("\n") + printed));
        // NFKC folds Arabic presentation forms back to their plain letters, and the left-to-right
        // and right-to-left marks and embeddings are removed, so the phrases can be matched as
        // ordinary strings.
        QString back = QString::fromUtf8(output).normalized(QString::NormalizationForm_KC);
        for (const QChar mark : {QChar(0x200E), QChar(0x200F), QChar(0x202A), QChar(0x202B), QChar(0x202C)})
            back.remove(mark);
        // The Arabic read back in its logical order.
        QVERIFY2(back.contains(QStringLiteral("مصارف العلاج")) && back.contains(QStringLiteral("كتابة ضبط المحاسبة")), qPrintable(back));
        const QStringList texts = set.pages[0].texts();
        for (const QString &s : {TfrmRptRecap_Periodique::title(), QStringLiteral("الإيــــــــــــرادات"), QStringLiteral("مصارف مختلفــــــة"),
                                 QStringLiteral("المجمـــــــوع العــــــام"), QStringLiteral("كتابة ضبط المحاسبة")})
            QVERIFY2(texts.contains(s), qPrintable(s));
        QVERIFY(texts.contains(QStringLiteral(" شهــر ") + Labels::ArabicMonthNames().at(1) + QStringLiteral("  2024")));
        // The heading stands above the block of figures.
        double titleTop = -1, firstLineTop = -1;
        for (const rpt::PageItem &i : set.pages[0].items) {
            if (i.text == TfrmRptRecap_Periodique::title())
                titleTop = i.rect.top();
            if (i.text == QStringLiteral("الرصيد الباقي نهاية شهر الفـــــارط"))
                firstLineTop = i.rect.top();
        }
        QVERIFY(titleTop >= 0 && firstLineTop > titleTop);
    }
};

QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
