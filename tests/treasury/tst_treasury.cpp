// Cash-box and treasury movements, fund transfers and the deposit sheet.
#include "Clock.h"
#include "MoneyEdit.h"
#include "MoneyGrid.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UMvt_Fonds.h"
#include "UPreview.h"
#include "URetrait_Verse.h"
#include "URptFiche_Vcr.h"
#include "YearFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

// Drives the cash-box and treasury movement windows and the fund-transfer window through
// ScriptedUi. Each message box or modal dialog a step raises is first announced with expectMessage
// or expectModal, with the answer to give. Each window test builds its own YearFixture and checks
// the database directly with SQL.
class TestTreasury : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Dereferences the parse result unchecked, so it is only for literals that parse; m("2500") is
    // the amount 2500.
    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }
    // Reads the one value a query returns as an int; besides COUNT(*) it serves for SUM(MONTANT),
    // where the amounts 1000 and 500 give 1500.
    static int count(TDM &dm, const QString &sql) { return dm.MAIN_DB.selectValue(sql).toInt(); }
    static void showActive(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        // Waits until Qt reports the window active, so the focus checks and key clicks that follow
        // reach this window.
        QTRY_COMPARE(QApplication::activeWindow(), &w);
    }
    // Notes of 2000, 1000 and 500, coins of 100 and 50: the grid's lines 0 to 4.
    static void denominations(TDM &dm)
    {
        const std::tuple<int, int, int, const char *> rows[] = {{1, 1, 100, "Piece de 100 DA"},    {2, 0, 1000, "Billet de 1000 DA"},
                                                                {3, 0, 500, "Billet de 500 DA"},   {4, 0, 2000, "Billet de 2000 DA"},
                                                                {5, 1, 50, "Piece de 50 DA"}};
        for (const auto &[id, type, value, label] : rows)
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_MONEY (ID_MONEY, TYPE_MONEY, VAL_MONEY, LIB_MONEY) VALUES (:I, :T, :V, :L)"),
                               {{"I", id}, {"T", type}, {"V", value}, {"L", QString::fromUtf8(label)}});
        // Committed so the windows opened afterwards read the five denominations.
        dm.MAIN_DB.commit();
    }
    static void typeCounts(TMoneyGrid *grid, const QStringList &counts)
    {
        for (int line = 0; line < grid->rowCount(); ++line)
            grid->setCount(line, counts.value(line));
    }
    // A new movement typed in the window (nothing saved yet).
    static void typeMovement(TfrmRetrait_Verse &w, const QString &date, const QString &amount, const QStringList &counts = {},
                             const QString &note = QString())
    {
        // Add comes first and puts the window in Inserting; the fields are filled after it, so
        // whatever Add puts in them is overwritten.
        w.btnAdd->click();
        w.edDateMvt->setText(date);
        w.edMontant->setText(amount);
        w.edNota->setText(note);
        // The treasury windows have no grid (grdMoney is null), so their counts are skipped.
        if (w.grdMoney)
            typeCounts(w.grdMoney, counts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The engine environment is set up and pauses are turned off once, before any test builds
        // a YearFixture.
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init()
    {
        // Every test sees 15 June 2019 at 11:30. The saved TIME_MVT, the date a new transfer
        // starts with, the date a double-click puts back and the date printed on the deposit sheet
        // all come from this clock.
        Clock::setFixed(QDateTime(QDate(2019, 6, 15), QTime(11, 30)));
        m_ui = std::make_unique<ScriptedUi>();
        // The scripted UI answers with these five menu item names.
        m_ui->menuNames = [] { return QStringList{"mnVrs_C", "mnRetrait_C", "mnVrs_T", "mnRetrait_T", "mnTransFonds"}; };
    }
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        // Moved out so m_ui is empty before the next init, and the object is destroyed when
        // cleanup leaves, whether VERIFY_UI passes or not.
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }

    // Breakdown::check works on the counts as typed: badLine is the first refused line, or -1 with
    // total holding the sum of count times value.
    void theCountsAreChecked()
    {
        const std::vector<Denomination> d{{1, QStringLiteral("A"), 1000}, {2, QStringLiteral("B"), 500}};
        struct Case
        {
            QStringList counts;
            int badLine;
            Money total;
        };
        // Traced: {"2","1"} gives 2×1000+1×500 = 2500. Blank and empty counts are skipped, so
        // all-blank gives an empty Money. Zero, negative, non-numeric and fractional counts are
        // refused. 32767 is accepted (32767×1000 = 32767000) while 40000 is refused. " 3 " is
        // trimmed to 3, giving 3000.
        const Case cases[] = {{{"2", "1"}, -1, m("2500")},   {{"", " "}, -1, Money()},     {{"0"}, 0, {}},        {{"1", "-1"}, 1, {}},
                              {{"abc"}, 0, {}},              {{"1", "2.5"}, 1, {}},        {{"40000"}, 0, {}},    {{"32767"}, -1, m("32767000")},
                              {{" 3 ", ""}, -1, m("3000")}};
        for (const Case &c : cases) {
            const Breakdown::Check r = Breakdown::check(d, c.counts);
            QCOMPARE(r.badLine, c.badLine);
            // The total is only compared when no line is refused.
            if (c.badLine < 0)
                QCOMPARE(r.total, c.total);
        }
    }

    void aCashBoxDepositIsCountedInNotesAndCoins()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        denominations(dm);
        // TfrmRetrait_Verse_C is the cash-box window with the notes-and-coins grid; the third
        // argument picks the direction, here deposits.
        TfrmRetrait_Verse_C w(dm, fx.state(), Accounts::Deposit);
        showActive(w);
        // Nothing yet: empty, Edit and Delete off.
        QCOMPARE(w.windowTitle(), QStringLiteral("Versement - Caisse"));
        QCOMPARE(w.lTypeMvt->text(), QStringLiteral("VERSEMENT"));
        QCOMPARE(w.btnAdd->toolTip(), QStringLiteral("Ajouter un nouveau versement"));
        QCOMPARE(w.btnDelete->toolTip(), QStringLiteral("Supprimer le versement"));
        // With no row shown, only Add is enabled.
        QVERIFY(w.btnAdd->isEnabled() && !w.btnEdit->isEnabled() && !w.btnDelete->isEnabled());
        QVERIFY(w.edDateMvt->text().isEmpty() && w.lTotal->text().isEmpty());
        // The grid: notes first, each from the largest value down; the window shows it whole.
        QCOMPARE(w.grdMoney->rowCount(), 5);
        // Notes come before coins, each group from the largest value down, whatever the ids.
        const QStringList order{"Billet de 2000 DA", "Billet de 1000 DA", "Billet de 500 DA", "Piece de 100 DA", "Piece de 50 DA"};
        for (int r = 0; r < 5; ++r)
            QCOMPARE(w.grdMoney->item(r, TMoneyGrid::ColLabel)->text(), order[r]);
        // Every line shows without scrolling.
        QVERIFY(w.height() >= 23 * 6 + 207);
        QCOMPARE(w.grdMoney->verticalScrollBar()->maximum(), 0);
        // A scroll bar maximum of 0 and the last line's bottom inside the viewport mean all five
        // lines show at once.
        QVERIFY(w.grdMoney->visualItemRect(w.grdMoney->item(4, 0)).bottom() <= w.grdMoney->viewport()->height());
        // The id and value columns are kept but hidden; only the label and count are seen.
        QVERIFY(w.grdMoney->isColumnHidden(TMoneyGrid::ColId) && w.grdMoney->isColumnHidden(TMoneyGrid::ColValue));
        // While browsing, no count can be typed.
        QVERIFY(!w.grdMoney->editable());

        const QString countMessage = QStringLiteral("Valeur Incorrecte ou inférieure à zéro !");
        struct Case
        {
            const char *date;
            const char *amount;
            QStringList counts;
            QString message; // empty: saved
            int line = -1;   // the line made current
        };
        const Case refused[] = {
            {"31/02/2019", "2500", {"", "2", "1"}, QStringLiteral("La Date du Versement est incorrecte !")},
            {"02/01/2020", "2500", {"", "2", "1"}, QStringLiteral("La date du mouvement ne correspond pas à l'exercice en cours !")},
            {"10/06/2019", "0", {}, QStringLiteral("Le Montant du Versement doit être supérieur à zéro !")},
            {"10/06/2019", "-5", {}, QStringLiteral("Le Montant du Versement doit être supérieur à zéro !")},
            {"10/06/2019", "2500", {"", "1"}, QStringLiteral("Le Montant du Versement est différent du total de la monnaie !")},
            {"10/06/2019", "2500", {"", "2", "1", "0"}, countMessage, 3},
            {"10/06/2019", "2500", {"", "2", "1", "-1"}, countMessage, 3},
            {"10/06/2019", "2500", {"", "2", "1", "abc"}, countMessage, 3},
            {"10/06/2019", "2500", {"", "2", "1", "2.5"}, countMessage, 3},
            {"10/06/2019", "2500", {"", "2", "1", "40000"}, countMessage, 3},
        };
        // Each case starts from a fresh Add and ends with Cancel, so nothing typed for one case
        // carries into the next.
        for (const Case &c : refused) {
            typeMovement(w, QLatin1String(c.date), QLatin1String(c.amount), c.counts);
            m_ui->expectMessage(Msg::Information, c.message);
            // A refused Save returns false and leaves the window Inserting with what was typed.
            QVERIFY(!w.Save());
            QCOMPARE(w.mode(), TRecordWindow::Inserting);
            if (c.line >= 0) {
                QCOMPARE(w.grdMoney->currentRow(), c.line);
                QCOMPARE(w.focusWidget(), w.grdMoney);
            }
            QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MVT")), 0);
            w.Cancel();
        }
        // Two notes of 1000 and one of 500, an empty count ignored; a note with accents folded.
        typeMovement(w, QStringLiteral("10/06/2019"), QStringLiteral("2500"), {"", "2", "1", " "}, QStringLiteral(" Dépôt du jour "));
        QVERIFY(w.Save());
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        // The total label groups thousands with a space and shows two decimals.
        QCOMPARE(w.lTotal->text(), QStringLiteral("2 500.00"));
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, TIME_MVT, MONTANT, NOTA FROM F_MVT"));
        const auto row = q.fetchAll().rows.at(0);
        const int id = row[0].toInt();
        QCOMPARE(w.shownId, id);
        // Codes as stored: TYPE_MVT 1 for a deposit and TYPE_CPT 0 for the cash box; the treasury
        // withdrawals below are stored as TYPE_CPT 1, TYPE_MVT 0.
        QCOMPARE(row[1].toInt(), 1);
        QCOMPARE(row[2].toInt(), 0);
        QCOMPARE(row[3].toDate(), QDate(2019, 6, 10));
        // The time comes from the fixed clock, not from anything typed.
        QCOMPARE(row[4].toTime(), QTime(11, 30));
        QCOMPARE(row[5].toMoney(), m("2500"));
        QCOMPARE(row[6].toString().trimmed(), QStringLiteral("Depot du jour"));
        fb::Query money(dm.MAIN_DB, QStringLiteral("SELECT ID_MONEY, NB_MONEY, TYPE_MVT, ID_MVT FROM F_MONEY ORDER BY ID_MONEY"));
        const auto rows = money.fetchAll().rows;
        // Only lines with a count are stored: id 2 (the 1000 note, count 2) and id 3 (the 500
        // note, count 1). Each row carries TYPE_MVT 1 and the movement's id.
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0][0].toInt(), 2);
        QCOMPARE(rows[0][1].toInt(), 2);
        QCOMPARE(rows[1][0].toInt(), 3);
        QCOMPARE(rows[1][1].toInt(), 1);
        QVERIFY(rows[0][2].toInt() == 1 && rows[0][3].toInt() == id);
        // Shown again, read-only, with its counts.
        QCOMPARE(w.grdMoney->item(1, TMoneyGrid::ColCount)->text(), QStringLiteral("2"));
        // After the save the grid shows the stored counts again on their lines, and the 2000 line
        // is left blank.
        QCOMPARE(w.grdMoney->item(2, TMoneyGrid::ColCount)->text(), QStringLiteral("1"));
        QVERIFY(w.grdMoney->item(0, TMoneyGrid::ColCount)->text().isEmpty());
        QVERIFY(!w.grdMoney->editable());

        // Edited from two lines to one: one breakdown row is left.
        w.btnEdit->click();
        // Edit puts focus on the date, makes the grid's first line current and unlocks the counts.
        QCOMPARE(w.mode(), TRecordWindow::Editing);
        QCOMPARE(w.focusWidget(), w.edDateMvt);
        QCOMPARE(w.grdMoney->currentRow(), 0);
        QVERIFY(w.grdMoney->editable());
        w.edMontant->setText(QStringLiteral("2000"));
        typeCounts(w.grdMoney, {"1"});
        QVERIFY(w.Save());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MONEY")), 1);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MONEY WHERE ID_MONEY=4 AND NB_MONEY=1")), 1);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MVT WHERE MONTANT=2000")), 1);
        // Deleted: its breakdown goes with it.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::mrYes);
        // Deleting asks for confirmation first. Answered Yes, it removes the movement and its
        // breakdown rows, and no row is left to show (shownId -1).
        w.btnDelete->click();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MVT")), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MONEY")), 0);
        QCOMPARE(w.shownId, -1);
        QVERIFY(!w.btnEdit->isEnabled() && !w.btnDelete->isEnabled());
        w.close();
    }

    void enterGoesDownTheCountsWithTheRunningTotal()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        denominations(dm);
        // The same cash-box window in the withdrawal direction; the title and label follow the
        // direction.
        TfrmRetrait_Verse_C w(dm, fx.state(), Accounts::Withdrawal);
        showActive(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Retrait - Caisse"));
        QCOMPARE(w.lTypeMvt->text(), QStringLiteral("RETRAIT"));
        w.btnAdd->click();
        // A new entry starts with the total at 0.00 and the date empty.
        QCOMPARE(w.lTotal->text(), QStringLiteral("0.00"));
        QVERIFY(w.edDateMvt->text().isEmpty());
        w.grdMoney->setFocus();
        w.grdMoney->setCurrentCell(1, TMoneyGrid::ColCount);
        QTest::keyClicks(w.grdMoney, QStringLiteral("3"));
        // The key goes to whichever widget has focus after typing, which may be the cell's editor
        // rather than the grid itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Return commits the count and moves to the next line; QTRY allows for the move not being
        // immediate. 3 × 1000 shows as 3 000.00.
        QTRY_COMPARE(w.grdMoney->currentRow(), 2);
        QCOMPARE(w.grdMoney->item(1, TMoneyGrid::ColCount)->text(), QStringLiteral("3"));
        QCOMPARE(w.lTotal->text(), QStringLiteral("3 000.00"));
        // From the last line back to the first.
        w.grdMoney->setCurrentCell(4, TMoneyGrid::ColCount);
        QTest::keyClicks(w.grdMoney, QStringLiteral("2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(w.grdMoney->currentRow(), 0);
        QCOMPARE(w.lTotal->text(), QStringLiteral("3 100.00"));
        w.close();
    }

    void aSaveFailingOnItsBreakdownLeavesNothing()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        denominations(dm);
        // E_REFUS is committed before the trigger that raises it is created.
        dm.MAIN_DB.execute(QStringLiteral("CREATE EXCEPTION E_REFUS 'refus'"));
        dm.MAIN_DB.commit();
        dm.MAIN_DB.execute(QStringLiteral("CREATE TRIGGER T_REFUS FOR F_MONEY BEFORE INSERT AS BEGIN IF (NEW.ID_MONEY = 3) THEN EXCEPTION E_REFUS; END"));
        dm.MAIN_DB.commit();
        TfrmRetrait_Verse_C w(dm, fx.state(), Accounts::Deposit);
        showActive(w);
        typeMovement(w, QStringLiteral("10/06/2019"), QStringLiteral("2500"), {"", "2", "1"});
        // The database error reaches the caller as fb::Error. The window stays Inserting with the
        // amount kept, so the entry can be retried.
        QVERIFY_THROWS_EXCEPTION(fb::Error, w.Save());
        QCOMPARE(w.mode(), TRecordWindow::Inserting);
        QCOMPARE(w.edMontant->value(), m("2500"));
        // Whatever commits next, no movement without its breakdown.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, MONTANT) VALUES (1, 0, 1, '2019-06-01', 1)"));
        // Committing an unrelated insert on the same connection would also write anything the
        // failed save had left pending; zero rows in F_MVT and F_MONEY show it was undone.
        dm.MAIN_DB.commit();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MVT")), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MONEY")), 0);
        w.Cancel();
        w.close();
    }

    void twoMovementsWithOneIdAreLeftAlone()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        denominations(dm);
        // Both rows get id 77 and are inserted directly, with one breakdown row for that id.
        for (const char *amount : {"1000", "500"})
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, MONTANT) VALUES (77, 1, 0, '2019-03-01', :M)"),
                               {{"M", m(amount)}});
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_MONEY (ID_MVT, TYPE_MVT, ID_MONEY, NB_MONEY) VALUES (77, 1, 2, 1)"));
        dm.MAIN_DB.commit();
        TfrmRetrait_Verse_C w(dm, fx.state(), Accounts::Deposit);
        showActive(w);
        // The window still opens on id 77.
        QCOMPARE(w.shownId, 77);
        const QString refusal =
            QStringLiteral("Plusieurs mouvements portent le n° 77 !\rRien n'a été modifié : ce mouvement ne peut être ni modifié ni supprimé ici.");
        // Edit and Delete each show the same refusal and change nothing; Edit leaves the window
        // Browsing.
        m_ui->expectMessage(Msg::Information, refusal);
        w.btnEdit->click();
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        m_ui->expectMessage(Msg::Information, refusal);
        w.btnDelete->click();
        // Even past the window, the writes refuse.
        fb::Transaction t(dm.MAIN_DB);
        // Movements::remove and update also throw AppError for the shared id; the transaction is
        // rolled back afterwards.
        QVERIFY_THROWS_EXCEPTION(AppError, Movements::remove(dm, 77));
        QVERIFY_THROWS_EXCEPTION(AppError, Movements::update(dm, 77, {QDate(2019, 3, 2), m("1"), QString()}));
        t.rollback();
        // Both rows keep their date and their amounts (1000 + 500 = 1500), and the breakdown row
        // is untouched.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MVT WHERE ID_MVT=77 AND DATE_MVT='2019-03-01'")), 2);
        QCOMPARE(count(dm, QStringLiteral("SELECT SUM(MONTANT) FROM F_MVT")), 1500);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MONEY")), 1);
        w.close();
    }

    void theTreasuryHasNoBreakdown()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        denominations(dm);
        // TfrmRetrait_Verse_T is the treasury window: it has neither grid nor total label, so the
        // null checks here describe its normal state.
        TfrmRetrait_Verse_T w(dm, fx.state(), Accounts::Withdrawal);
        showActive(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Retrait - Tresor"));
        QVERIFY(!w.grdMoney && !w.lTotal);
        QVERIFY(!w.btnEdit->isEnabled() && !w.btnDelete->isEnabled());
        // Dated in the next year: refused. An Arabic note: refused, nothing written.
        typeMovement(w, QStringLiteral("01/01/2020"), QStringLiteral("100"));
        // A 2020 date is refused and puts focus on the date.
        m_ui->expectMessage(Msg::Information, QStringLiteral("La date du mouvement ne correspond pas à l'exercice en cours !"));
        QVERIFY(!w.Save());
        QCOMPARE(w.focusWidget(), w.edDateMvt);
        w.edDateMvt->setText(QStringLiteral("05/05/2019"));
        // A note in Arabic script is refused with a message containing the matched phrase. Focus
        // goes to the note, and F_MVT stays empty.
        w.edNota->setText(QStringLiteral("سحب"));
        m_ui->expectMessageMatching(Msg::Information, QStringLiteral("ne peut pas être enregistré"));
        QVERIFY(!w.Save());
        QCOMPARE(w.focusWidget(), w.edNota);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MVT")), 0);
        // A withdrawal above the balance (nothing was deposited), and one of the previous year: both saved.
        w.edNota->setText(QStringLiteral("Retrait"));
        // No balance is checked: a withdrawal of 1 000 000 saves though nothing was deposited.
        w.edMontant->setText(QStringLiteral("1000000"));
        QVERIFY(w.Save());
        // A date in 2018 is accepted for a treasury movement, while the transfer window below
        // refuses 31/12/2018.
        typeMovement(w, QStringLiteral("28/12/2018"), QStringLiteral("10"));
        QVERIFY(w.Save());
        // Both withdrawals are stored as TYPE_CPT 1, TYPE_MVT 0, with no breakdown rows.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MVT WHERE TYPE_CPT=1 AND TYPE_MVT=0")), 2);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MONEY")), 0);
        // Ordered by date, the last row shown: the window reopens on the latest.
        w.close();
        // A new window on the same direction opens on the latest date, 05/05/2019, not on the row
        // saved last (28/12/2018).
        TfrmRetrait_Verse_T again(dm, fx.state(), Accounts::Withdrawal);
        showActive(again);
        QCOMPARE(again.edDateMvt->text(), QStringLiteral("05/05/2019"));
        // Previous drops an entry and shows the earlier one.
        again.btnAdd->click();
        // Previous, while a new entry is open, drops the entry, returns to Browsing and moves to
        // the earlier row.
        again.MyNavigator->findChild<QToolButton *>(QStringLiteral("btnPrior"))->click();
        QCOMPARE(again.mode(), TRecordWindow::Browsing);
        QCOMPARE(again.edDateMvt->text(), QStringLiteral("28/12/2018"));
        // The other direction of the account holds nothing.
        TfrmRetrait_Verse_T deposits(dm, fx.state(), Accounts::Deposit);
        // Deposits and withdrawals are kept apart: the deposit direction shows no row.
        showActive(deposits);
        QCOMPARE(deposits.shownId, -1);
        QVERIFY(!deposits.btnEdit->isEnabled() && !deposits.btnDelete->isEnabled());
        again.close();
        deposits.close();
    }

    void fundTransfers()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        denominations(dm);
        // Held by pointer so it can be deleted and a fresh window built on the same data, to check
        // which row a new window opens on.
        auto *w = new TfrmMvt_Fonds(dm, fx.state());
        showActive(*w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Transfert de fonds"));
        // With no transfer, Edit, Delete and the navigator are off, but Print stays on.
        QVERIFY(!w->btnEdit->isEnabled() && !w->btnDelete->isEnabled() && !w->MyNavigator->isEnabled());
        QVERIFY(w->btnPrint->isEnabled());
        // The second status panel shows the year, 2019.
        QCOMPARE(w->statusPanel(1)->text(), QStringLiteral("2019"));
        w->btnAdd->click();
        // A new transfer starts dated today from the fixed clock, with focus on the source account
        // and no account selected.
        QCOMPARE(w->edDate->text(), QStringLiteral("15/06/2019"));
        QCOMPARE(w->focusWidget(), w->cmbCpt_Dep);
        QCOMPARE(w->cmbCpt_Dep->currentIndex(), -1);
        // The checks in order.
        struct Case
        {
            int from, to;
            const char *date;
            const char *amount;
            QStringList counts;
            QString message;
        };
        const Case refused[] = {
            {-1, 1, "01/06/2019", "1000", {}, QStringLiteral("Le compte dépense est manquant !")},
            {0, -1, "01/06/2019", "1000", {}, QStringLiteral("Le compte recette est manquant !")},
            {0, 0, "01/06/2019", "1000", {}, QStringLiteral("Le compte dépense doit être différent du compte recette !")},
            {0, 1, "1/13/2019", "1000", {}, QStringLiteral("La date du mouvement est incorrecte !")},
            {0, 1, "31/12/2018", "1000", {}, QStringLiteral("La date du mouvement ne correspond pas à l'exercice en cours !")},
            {0, 1, "01/06/2019", "0", {}, QStringLiteral("Le montant doit être différente de 0 !")},
            {0, 1, "01/06/2019", "1000", {"", "x"}, QStringLiteral("Valeur Incorrecte ou inférieure à zéro !")},
            {0, 1, "01/06/2019", "1000", {}, QStringLiteral("Le montant du transfert est différent du total de la monnaie !")},
        };
        for (const Case &c : refused) {
            w->cmbCpt_Dep->setCurrentIndex(c.from);
            w->cmbCpt_Rec->setCurrentIndex(c.to);
            w->edDate->setText(QLatin1String(c.date));
            w->edMt->setText(QLatin1String(c.amount));
            typeCounts(w->grdMoney, c.counts);
            m_ui->expectMessage(Msg::Information, c.message);
            QVERIFY(!w->Save());
            QCOMPARE(w->mode(), TRecordWindow::Inserting);
        }
        // No refused case writes a transfer.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_TRANS_FONDS")), 0);
        // Two transfers: the window shows the latest, "Transfert suivant" goes older.
        typeCounts(w->grdMoney, {"", "2"});
        // Accounts 0 to 1 and the date 01/06/2019 are kept from the last case; two 1000 notes
        // match 2000.
        w->edMt->setText(QStringLiteral("2000"));
        QVERIFY(w->Save());
        w->btnAdd->click();
        // The counts shown before stay as a starting point.
        QCOMPARE(w->grdMoney->item(1, TMoneyGrid::ColCount)->text(), QStringLiteral("2"));
        w->cmbCpt_Dep->setCurrentIndex(1);
        w->cmbCpt_Rec->setCurrentIndex(0);
        w->edDate->setText(QStringLiteral("02/06/2019"));
        w->edMt->setText(QStringLiteral("2500"));
        // One 2000 note and one 500 note make 2500, moved from account 1 to account 0.
        typeCounts(w->grdMoney, {"1", "", "1"});
        QVERIFY(w->Save());
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT CPT_DEP, CPT_REC, MONTANT, NOTA, TIME_MVT FROM F_TRANS_FONDS ORDER BY DATE_MVT"));
        const auto rows = q.fetchAll().rows;
        QCOMPARE(rows.size(), size_t(2));
        // Ordered by date, the first transfer runs from 0 to 1 and the second from 1 to 0. No note
        // was typed, so NOTA is blank.
        QVERIFY(rows[0][0].toInt() == 0 && rows[0][1].toInt() == 1 && rows[1][0].toInt() == 1 && rows[1][1].toInt() == 0);
        QVERIFY(rows[0][3].toString().trimmed().isEmpty());
        // Transfer breakdown rows carry TYPE_MVT 0: one line for the first transfer plus two for
        // the second gives 3.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MONEY WHERE TYPE_MVT=0")), 3);
        delete w;
        w = new TfrmMvt_Fonds(dm, fx.state());
        showActive(*w);
        // A new window opens on the latest date, 02/06/2019, whose source account 1 shows as "T R
        // E S O R".
        QCOMPARE(w->edDate->text(), QStringLiteral("02/06/2019"));
        QCOMPARE(w->shownAmount(), m("2500"));
        QCOMPARE(w->cmbCpt_Dep->currentText(), QStringLiteral("T R E S O R"));
        // Next goes to the older transfer, whose total of 2×1000 shows as 2 000.00.
        w->MyNavigator->findChild<QToolButton *>(QStringLiteral("btnNext"))->click();
        QCOMPARE(w->edDate->text(), QStringLiteral("01/06/2019"));
        QCOMPARE(w->lTotal->text(), QStringLiteral("2 000.00"));

        // The closing prompt: Cancel stays, Yes saves and stays, No closes without saving.
        const QString prompt = QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?");
        // Edit puts focus back on the source account.
        w->btnEdit->click();
        QCOMPARE(w->focusWidget(), w->cmbCpt_Dep);
        w->edDate->setText(QStringLiteral("03/06/2019"));
        m_ui->expectMessage(Msg::Warning, prompt, Msg::mrCancel);
        // Closing with unsaved changes asks first; Cancel keeps the window open and Editing.
        QVERIFY(!w->close());
        QCOMPARE(w->mode(), TRecordWindow::Editing);
        m_ui->expectMessage(Msg::Warning, prompt, Msg::mrYes);
        // Yes saves the change (a row dated 03/06/2019 now exists) and still keeps the window
        // open, now Browsing.
        QVERIFY(!w->close());
        QCOMPARE(w->mode(), TRecordWindow::Browsing);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_TRANS_FONDS WHERE DATE_MVT='2019-06-03'")), 1);
        w->btnEdit->click();
        w->edDate->setText(QStringLiteral("04/06/2019"));
        m_ui->expectMessage(Msg::Warning, prompt, Msg::mrNo);
        // No lets the window close and drops the change, so no row is dated 04/06/2019.
        QVERIFY(w->close());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_TRANS_FONDS WHERE DATE_MVT='2019-06-04'")), 0);
        delete w;

        // Deleting: the breakdown goes too; the last one leaves the window empty.
        TfrmMvt_Fonds last(dm, fx.state());
        showActive(last);
        // The second Delete works on the transfer shown after the first is removed; each asks for
        // confirmation.
        for (int i = 0; i < 2; ++i) {
            m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer ce transfert ?"), Msg::mrYes);
            last.btnDelete->click();
        }
        // Both transfers and all three breakdown rows are gone.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_TRANS_FONDS")), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_MONEY")), 0);
        QCOMPARE(last.shownId, -1);
        // With nothing left, the window returns to its empty state: no row, buttons and navigator
        // off, and no account, date, total or counts.
        QVERIFY(!last.btnEdit->isEnabled() && !last.btnDelete->isEnabled() && !last.MyNavigator->isEnabled());
        QVERIFY(last.cmbCpt_Dep->currentIndex() == -1 && last.edDate->text().isEmpty() && last.lTotal->text().isEmpty());
        QVERIFY(last.grdMoney->item(1, TMoneyGrid::ColCount)->text().isEmpty());
        last.close();
    }

    void theDateTakesTodayOnADoubleClick()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        TfrmMvt_Fonds w(dm, fx.state());
        showActive(w);
        w.btnAdd->click();
        // A date of spaces counts as empty: DateDoubleClicked fills in today without asking, since
        // no message is expected.
        w.edDate->setText(QStringLiteral("  "));
        w.DateDoubleClicked();
        QCOMPARE(w.edDate->text(), QStringLiteral("15/06/2019"));
        w.edDate->setText(QStringLiteral("01/02/2019"));
        // With a date present, a real double-click asks first; No keeps 01/02/2019 and Yes puts
        // back 15/06/2019.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Remplacer la date par la date du jour ?"), Msg::mrNo);
        QTest::mouseDClick(w.edDate, Qt::LeftButton);
        QCOMPARE(w.edDate->text(), QStringLiteral("01/02/2019"));
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Remplacer la date par la date du jour ?"), Msg::mrYes);
        QTest::mouseDClick(w.edDate, Qt::LeftButton);
        QCOMPARE(w.edDate->text(), QStringLiteral("15/06/2019"));
        w.Cancel();
        w.close();
    }

    void aClerkWhoMayOnlyReadWritesNothing()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        int n = 0;
        // Two menu items, in capitals, each get an access row with TYPE_ACCES 1 for the current
        // user; OpenSecurity loads them before the windows are built.
        for (const char *item : {"MNTRANSFONDS", "MNVRS_T"})
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_NAME, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                                              "VALUES (:I, :U, :O, 1, 0, 0, 0)"),
                               {{"I", ++n}, {"U", fx.state().CurrentUserId}, {"O", QString::fromLatin1(item)}});
        dm.MAIN_DB.commit();
        dm.OpenSecurity(fx.state().CurrentUserId);
        const QString alert = QStringLiteral("Alerte de sécurité : Ecriture non autorisée !");
        TfrmMvt_Fonds transfers(dm, fx.state());
        showActive(transfers);
        m_ui->expectMessage(Msg::Error, alert);
        // Add on a window whose item has such a row shows the alert and throws SilentAbort,
        // leaving the window Browsing.
        QVERIFY_THROWS_EXCEPTION(SilentAbort, transfers.Add());
        QCOMPARE(transfers.mode(), TRecordWindow::Browsing);
        TfrmRetrait_Verse_T deposits(dm, fx.state(), Accounts::Deposit);
        showActive(deposits);
        m_ui->expectMessage(Msg::Error, alert);
        QVERIFY_THROWS_EXCEPTION(SilentAbort, deposits.Add());
        // The other items stay open to him.
        TfrmRetrait_Verse_T withdrawals(dm, fx.state(), Accounts::Withdrawal);
        showActive(withdrawals);
        // The treasury withdrawal item has no such row, so Add works and the window goes to
        // Inserting.
        withdrawals.Add();
        QCOMPARE(withdrawals.mode(), TRecordWindow::Inserting);
        withdrawals.Cancel();
        // The windows live on the stack; each is closed here.
        for (QDialog *w : std::initializer_list<QDialog *>{&transfers, &deposits, &withdrawals})
            w->close();
    }

    void theDepositSheet()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        denominations(dm);
        // The establishment name and town set here appear on the printed sheet.
        fx.state().EstablishmentName = QStringLiteral("ETABLISSEMENT DE REEDUCATION");
        fx.state().EstablishmentTown = QStringLiteral("DUZI-RURAD");
        {
            // Both rows and their breakdowns are written in one transaction and committed
            // together.
            fb::Transaction t(dm.MAIN_DB);
            // Transfer 40 moves 2000 from the cash box to the treasury on 01/06/2019, counted as
            // two 1000 notes.
            Transfers::insert(dm, 40, {Accounts::CashBox, Accounts::Treasury, QDate(2019, 6, 1), m("2000")});
            Breakdown::write(dm, 40, Accounts::TransferBreakdown, Breakdown::denominations(dm), {"", "2"});
            // A cash-box movement with the same id counts other notes: the sheet ignores it.
            Movements::insert(dm, 40, Accounts::CashBox, Accounts::Deposit, {QDate(2019, 6, 1), m("500"), QString()});
            // A cash-box deposit with the same id 40 counts one 500 note under the movement
            // breakdown kind. The checks below show the sheet reads only the transfer's breakdown,
            // so its 500 line stays at 0.
            Breakdown::write(dm, 40, Accounts::MovementBreakdown, Breakdown::denominations(dm), {"", "", "1"});
            t.commit();
        }
        TfrmMvt_Fonds w(dm, fx.state());
        showActive(w);
        // The window opens on transfer 40, which Print uses.
        QCOMPARE(w.shownId, 40);
        const QString pdf = fx.folder() + QStringLiteral("fiche.pdf");
        // The preview is modal; ScriptedUi calls this once it opens, and it checks the pages,
        // writes them to a PDF and rejects the dialog.
        m_ui->expectModal(QStringLiteral("frmPreview"), [pdf](QDialog *d) {
            const rpt::PageSet &set = static_cast<TfrmPreview *>(d)->pages();
            QCOMPARE(set.pages.size(), size_t(1));
            // A single landscape page holds the sheet twice.
            QCOMPARE(set.layout.orientation(), QPageLayout::Landscape);
            // Bold lines: the denominations counted, in both copies.
            QStringList bold;
            // Only counted denominations are bold: the 1000 note, once per copy.
            for (const rpt::PageItem &i : set.pages[0].items)
                if (i.kind == rpt::PageItem::Text && i.font.bold() && i.text.startsWith(QLatin1String("Billet")))
                    bold << i.text;
            QCOMPARE(bold, (QStringList{"Billet de 1000 DA", "Billet de 1000 DA"}));
            QVERIFY(rpt::writePdf(set, pdf));
            d->reject();
        });
        w.btnPrint->click();
        QProcess text;
        // The PDF is turned back into text with the pdftotext tool, which must be installed.
        // -layout keeps columns on one line, so the patterns below can match label, count and
        // amount together.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // Allows pdftotext up to 20 seconds.
        QVERIFY(text.waitForFinished(20000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        // Each of these appears once per copy; the printed date is today's from the fixed clock,
        // not the transfer's 01/06/2019.
        for (const QString &s : {QStringLiteral("FICHE DE VERSEMENT"), QStringLiteral("DATE : 15/06/2019"), QStringLiteral("AU NOM DE : ETABLISSEMENT DE REEDUCATION"),
                                 QStringLiteral("Billet de 2000 DA"), QStringLiteral("Billet de 500 DA"),
                                 QStringLiteral("Piece de 100 DA"), QStringLiteral("Piece de 50 DA"), QStringLiteral("N° PARTICULIER : 674/69")})
            QVERIFY2(printed.count(s) == 2, qPrintable(s + QStringLiteral("\n") + printed));
        QCOMPARE(printed.count(QStringLiteral("DE DUZI-RURAD")), 4); // the heading and the town
        // The amount in the upper part (cash and total) and the sum of the lines, in each copy.
        QCOMPARE(printed.count(QStringLiteral("2 000.00")), 8);
        // The 1000 line shows count 2 and 2×1000 = 2 000.00. The 500 note from the movement does
        // not show: its line reads 0 and 0.00.
        QVERIFY2(printed.contains(QRegularExpression(QStringLiteral("Billet de 1000 DA +2 +2 000.00"))), qPrintable(printed));
        QVERIFY2(printed.contains(QRegularExpression(QStringLiteral("Billet de 500 DA +0 +0.00"))), qPrintable(printed));
        QVERIFY2(printed.contains(QRegularExpression(QStringLiteral("TOTAL +2 000.00"))), qPrintable(printed));
        w.close();
    }

    void withNoTransferTheSheetIsAllZeros()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        denominations(dm);
        // DepositSheetLines with id -1 gives lines for no transfer; the report is generated
        // directly, with no window.
        const rpt::PageSet set = rpt::generate(TfrmRptFiche_Vcr::RptFiche_Vcr(DepositSheetLines(dm, -1), Money(), fx.state()));
        const QStringList texts = set.pages.at(0).texts();
        // The 18 zeros are 5 denomination amounts × 2 copies = 10, plus cash, cheque and total × 2
        // = 6, plus the sum of the lines × 2 = 2.
        QCOMPARE(texts.count(QStringLiteral("0.00")), 5 * 2 + 3 * 2 + 2); // lines, cash/cheque/total, the sum
        // With no counts, no denomination line is bold.
        for (const rpt::PageItem &i : set.pages[0].items)
            QVERIFY(!(i.font.bold() && i.text.startsWith(QLatin1String("Billet"))));
    }
};

QTEST_MAIN(TestTreasury)
#include "tst_treasury.moc"
