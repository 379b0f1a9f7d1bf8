// Receipts and expenses entered by hand, and their listings.
#include "Admission.h"
#include "ClearingComboBox.h"
#include "Clock.h"
#include "MoneyEdit.h"
#include "Operations.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UDep.h"
#include "UListDep.h"
#include "UListDet.h"
#include "UListRec.h"
#include "URecette.h"
#include "YearFixture.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Each test builds its own YearFixture and detainees, then drives the forms directly. ScriptedUi
// answers the modal dialogs and messages the test announces in advance, and cleanup verifies that
// every announced expectation was met.
class TestAccounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Dereferences the parse result, so the text must be a valid amount.
    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }
    // NEW_SOLDE is the detainee's running balance, which the tests expect to move with every
    // receipt or expense written.
    static Money balance(TDM &dm, int detainee)
    {
        return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=:D"), {{"D", detainee}}).toMoney();
    }
    static int count(TDM &dm, const QString &sql) { return dm.MAIN_DB.selectValue(sql).toInt(); }
    // Waits until the window really is the active one, because focus checks in the tests depend on
    // it.
    static void showActive(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
    }
    // Two present detainees: 1 with 100.00 brought at entry, 2 with nothing.
    static void detainees(TDM &dm)
    {
        // Each admission is committed in its own transaction. Detainee 1 starts at 100, so a 40
        // expense later leaves 60.
        for (int id = 1; id <= 2; ++id) {
            AdmissionEntry e;
            e.number = QStringLiteral("D%1").arg(id);
            e.name = QStringLiteral("NOM %1").arg(id);
            e.arabicName = QStringLiteral("اسم %1").arg(id);
            e.entryDate = QDate(2019, 1, 10);
            e.openingBalance = id == 1 ? Money::fromInt(100) : Money();
            fb::Transaction t(dm.MAIN_DB);
            Admission::insert(dm, id, e, QStringLiteral("MANAGER"), QDate(2019, 1, 10));
            t.commit();
        }
    }
    // The picker answers with the detainee of that number (or is cancelled).
    void pick(const QString &number)
    {
        // The handler applies to the next frmListDet opened. An empty number rejects the picker;
        // any other number is typed into the search and the picker is accepted.
        m_ui->expectModal(QStringLiteral("frmListDet"), [number](QDialog *d) {
            auto *list = static_cast<TfrmListDet *>(d);
            if (number.isEmpty()) {
                list->reject();
                return;
            }
            list->edSearch->setText(number);
            list->accept();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init()
    {
        // The fixed clock gives the "15/06/2019" default date, the 11:30 time stored on new rows,
        // and the end date of the listings.
        Clock::setFixed(QDateTime(QDate(2019, 6, 15), QTime(11, 30)));
        m_ui = std::make_unique<ScriptedUi>();
        m_ui->menuNames = [] {
            return QStringList{"mnDep_Telex", "mnDep_Medic", "mnDep_Perm", "mnDep_Jrn", "mnDep_Cantine", "mnDep_Divers", "mnListDep",
                               "mnRec_Mandat", "mnRec_Travaux", "mnRec_Permission", "mnRec_Diverse", "mnListRec", "mnListDet"};
        };
    }
    void cleanup()
    {
        // The clock is unfixed for the next test. m_ui is moved out so the scripted UI is verified
        // and then destroyed even though the member is already empty.
        Clock::setFixed(QDateTime());
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }

    void aTypeWithoutRowsThenAnExpense()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainees(dm);
        TfrmDep w(dm, fx.state(), 1);
        showActive(w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Dépense : Visite médicale"));
        QCOMPARE(w.lType->text(), QStringLiteral("Visite médicale"));
        // With no rows of this type yet, only Add is enabled.
        QVERIFY(w.btnAdd->isEnabled() && !w.btnEdit->isEnabled() && !w.btnDelete->isEnabled());
        QVERIFY(w.edIdDet->text().isEmpty() && w.edDate->text().isEmpty());
        QCOMPARE(w.edMontant->text(), QStringLiteral("0.00"));
        // The picker must be armed before Add, because Add opens it modally.
        pick(QStringLiteral("D1"));
        w.btnAdd->click();
        QCOMPARE(w.mode(), TRecordWindow::Inserting);
        QCOMPARE(w.edIdDet->text(), QStringLiteral("1"));
        QCOMPARE(w.lNoEcrou->text(), QStringLiteral("D1"));
        QCOMPARE(w.edDate->text(), QStringLiteral("15/06/2019"));
        QCOMPARE(w.focusWidget(), w.edDate);
        w.edMontant->setText(QStringLiteral("40"));
        w.edNota->setText(QStringLiteral("   "));
        QVERIFY(w.Save());
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT TYPE_DEP, ID_DET, MONTANT, NOTA, MM, NUM, TIME_DEP FROM F_DEPENSE"));
        const auto row = q.fetchAll().rows.at(0);
        QCOMPARE(row[0].toInt(), 1);
        QCOMPARE(row[2].toMoney(), m("40"));
        QCOMPARE(row[3].toString(), QString()); // a note of blanks is saved empty
        // MM and NUM of -1 mark an expense typed by hand, as the canteen check below also counts.
        QCOMPARE(row[4].toInt(), -1);
        QCOMPARE(row[5].toInt(), -1);
        QCOMPARE(row[6].toTime(), QTime(11, 30));
        // 100 brought at entry minus the 40 expense gives 60.
        QCOMPARE(balance(dm, 1), m("60"));
        QVERIFY(w.btnEdit->isEnabled());
    }

    void saveChecks_data()
    {
        // Each row gives the detainee, date and amount typed, whether an expense or a receipt is
        // saved, the message expected, and the object name of the field that must get focus. An
        // empty message means the save must succeed.
        QTest::addColumn<QString>("detainee"); // picked at Add ("" cancels the picker)
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("expense");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no detainee") << "" << "15/06/2019" << "10" << true << "Le détenu est manquant !" << "btnGetDet";
        // 31 February is not a date, so the date field itself is refused.
        QTest::newRow("not a date") << "D1" << "31/02/2019" << "10" << true << "La Date de la dépense est incorrecte !" << "edDateDep";
        // A date in 2018 falls outside the 2019 fiscal year of the fixture.
        QTest::newRow("previous year") << "D1" << "31/12/2018" << "10" << false << "La Date de la recette ne correspond pas à l'exercie en cours !"
                                       << "edDateRec";
        QTest::newRow("zero amount") << "D1" << "15/06/2019" << "0" << false << "Le Montant de la recette doit être différent de zéro !" << "edMontant";
        // D1 holds exactly 100, so 100.01 is refused while 100 passes and leaves 0.
        QTest::newRow("one cent above the balance") << "D1" << "15/06/2019" << "100.01" << true << "Provision insuffisante !" << "edMontant";
        QTest::newRow("balance covered exactly") << "D1" << "15/06/2019" << "100" << true << "" << "";
        // Receipts need no balance: D2 has nothing and can still receive 5000.
        QTest::newRow("receipt without balance") << "D2" << "15/06/2019" << "5000" << false << "" << "";
    }

    void saveChecks()
    {
        QFETCH(QString, detainee);
        QFETCH(QString, date);
        QFETCH(QString, amount);
        QFETCH(bool, expense);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        YearFixture fx;
        TDM &dm = fx.dm();
        detainees(dm);
        // Both forms share the TfrmOperation steps. Type code 0 is used on both sides.
        std::unique_ptr<TfrmOperation> w;
        if (expense)
            w = std::make_unique<TfrmDep>(dm, fx.state(), 0);
        else
            w = std::make_unique<TfrmRecette>(dm, fx.state(), 0);
        showActive(*w);
        pick(detainee);
        w->Add();
        w->edDate->setText(date);
        w->edMontant->setText(amount);
        // The message must be announced before Save shows it, or the scripted UI fails the test.
        if (!message.isEmpty())
            m_ui->expectMessage(Msg::Information, message);
        // Save returns true exactly when no message is expected.
        QCOMPARE(w->Save(), message.isEmpty());
        const QString table = expense ? QStringLiteral("F_DEPENSE") : QStringLiteral("F_RECETTE");
        if (message.isEmpty()) {
            // Builds, for example, "SELECT COUNT(*) FROM F_DEPENSE WHERE TYPE_DEP=0" and expects
            // exactly one saved row.
            QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE TYPE_") +
                                   (expense ? QStringLiteral("DEP") : QStringLiteral("REC")) + QStringLiteral("=0")),
                     1);
            // The only successful expense row is D1 spending its whole 100.
            if (expense)
                QCOMPARE(balance(dm, 1), Money());
        } else {
            // A refused save leaves the window in Inserting, with focus on the faulty field.
            QCOMPARE(w->mode(), TRecordWindow::Inserting);
            QCOMPARE(w->focusWidget()->objectName(), focus);
        }
    }

    void editingAnExpenseNeedsOnlyTheIncrease()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainees(dm);
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT, MM, NUM) VALUES (50, 0, 1, '2019-06-01', 60, -1, -1)"));
        dm.MAIN_DB.commit();
        // The direct insert already lowered the balance: 100 − 60 = 40.
        QCOMPARE(balance(dm, 1), m("40"));
        TfrmDep w(dm, fx.state(), 0);
        showActive(w);
        w.Edit();
        w.edMontant->setText(QStringLiteral("100.01")); // 40.01 more: one cent too many
        m_ui->expectMessage(Msg::Information, QStringLiteral("Provision insuffisante !"));
        QVERIFY(!w.Save());
        // An increase of exactly 40 is covered, so the balance falls to 0.
        w.edMontant->setText(QStringLiteral("100"));
        QVERIFY(w.Save());
        QCOMPARE(balance(dm, 1), Money());
        // Given to the other detainee: the first gets it back, the second pays it whole.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (51, 0, 2, '2019-06-01', 150)"));
        dm.MAIN_DB.commit();
        w.Edit();
        pick(QStringLiteral("D2"));
        w.btnGetDet->click();
        QCOMPARE(w.edIdDet->text(), QStringLiteral("2"));
        w.edMontant->setText(QStringLiteral("150.01")); // the new detainee covers the whole amount
        m_ui->expectMessage(Msg::Information, QStringLiteral("Provision insuffisante !"));
        QVERIFY(!w.Save());
        // Moving 120 to D2 gives D1 back its 100 and leaves D2 with 150 − 120 = 30.
        w.edMontant->setText(QStringLiteral("120"));
        QVERIFY(w.Save());
        QCOMPARE(balance(dm, 1), m("100"));
        QCOMPARE(balance(dm, 2), m("30"));
    }

    void protectedRowsStayTheirOwners()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainees(dm);
        // MM and NUM of 0, not -1, so this expense was not typed by hand.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT, MM, NUM) VALUES (60, 6, 1, '2019-06-01', 10, 0, 0)"));
        dm.MAIN_DB.commit();
        // An exit expense: no Add, no edit, no delete.
        {
            TfrmDep w(dm, fx.state(), 6);
            showActive(w);
            QVERIFY(!w.btnAdd->isEnabled());
            m_ui->expectMessage(Msg::Information, QStringLiteral("Dépense de libération, de transfert ou de cantine !\rModification impossible."));
            w.Edit();
            // A refused edit leaves the window browsing.
            QCOMPARE(w.mode(), TRecordWindow::Browsing);
            m_ui->expectMessage(Msg::Information, QStringLiteral("Dépense de libération, de transfert ou de cantine !\rSuppression impossible."));
            w.Delete();
            QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE ID_DEP=60")), 1);
        }
        // The entry receipt written by the admission: no Add, no edit.
        {
            TfrmRecette w(dm, fx.state(), 4);
            showActive(w);
            QVERIFY(!w.btnAdd->isEnabled());
            m_ui->expectMessage(Msg::Information, QStringLiteral("Recette d'entrée ou de transfert !\rModification impossible."));
            w.Edit();
            m_ui->expectMessage(Msg::Information, QStringLiteral("Recette d'entrée ou de transfert !\rSuppression impossible."));
            w.Delete();
        }
        // The canteen: a hand expense may be added, then is the canteen's.
        TfrmDep canteen(dm, fx.state(), 4);
        showActive(canteen);
        // Canteen expenses (type 4) may be added by hand, but Edit is refused once they are saved.
        QVERIFY(canteen.btnAdd->isEnabled());
        pick(QStringLiteral("D1"));
        canteen.Add();
        canteen.edMontant->setText(QStringLiteral("5"));
        QVERIFY(canteen.Save());
        // The saved row has the hand marks, yet editing it is still refused below.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE TYPE_DEP=4 AND MM=-1 AND NUM=-1")), 1);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Dépense de libération, de transfert ou de cantine !\rModification impossible."));
        canteen.Edit();
    }

    void receiptsSharingAnId()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainees(dm);
        // A carry (type 4) and a hand receipt share id 7; two hand receipts of type 1 share id 8.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT, NOTA) VALUES (7, 4, 2, '2019-01-01', 300, 'REPORT SOLDE FIN EXER')"));
        // The carry of type 4 and this type-0 receipt share ID_REC 7. The form of type 0 must
        // touch only its own row.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (7, 0, 2, '2019-02-01', 20)"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (8, 1, 2, '2019-03-01', 30)"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (8, 1, 2, '2019-03-02', 40)"));
        dm.MAIN_DB.commit();
        const Money before = balance(dm, 2);
        {
            TfrmRecette w(dm, fx.state(), 0);
            // Set before the window is shown, so it opens on receipt 7.
            w.shownId = 7;
            showActive(w);
            m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::mrYes);
            w.Delete();
            QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE ID_REC=7 AND TYPE_REC=4")), 1);
            QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE ID_REC=7")), 1);
            // Only the 20 of the type-0 row left the balance. The 300 carry stays.
            QCOMPARE(balance(dm, 2), before - m("20"));
        }
        TfrmRecette w(dm, fx.state(), 1);
        w.shownId = 8;
        showActive(w);
        // Anchored at the start and followed by a literal CR, so any text after "modifié" still
        // matches.
        const QString refusal = QStringLiteral("^Plusieurs recettes de ce type portent le n° 8 !\\rRien n'a été modifié");
        w.Edit();
        w.edMontant->setText(QStringLiteral("99"));
        // With two rows under one id, Save throws instead of returning false.
        try {
            w.Save();
            QFAIL("a receipt sharing its id was changed");
        } catch (const AppError &e) {
            QVERIFY(QRegularExpression(refusal).match(e.message()).hasMatch());
        }
        // Cancel leaves the edit so Delete can be tried. Delete throws as well.
        w.Cancel();
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::mrYes);
        QVERIFY_THROWS_EXCEPTION(AppError, w.Delete());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE ID_REC=8")), 2);
        // Both receipts (30 + 40) and the balance are unchanged.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT SUM(MONTANT) FROM F_RECETTE WHERE ID_REC=8")).toMoney(), m("70"));
        QCOMPARE(balance(dm, 2), before - m("20"));
    }

    void rowsOfADetaineeWhoLeftStay()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainees(dm);
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (70, 0, 1, '2019-02-01', 20)"));
        // D1 now has an exit row, which blocks edits and deletes of its receipts.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, ID_DET, ID_ETAB) VALUES (1, 1, -1)"));
        dm.MAIN_DB.commit();
        TfrmRecette w(dm, fx.state(), 0);
        showActive(w);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Ce détenu a quitté l'établissement !\rModification impossible."));
        w.Edit();
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Ce détenu a quitté l'établissement !\rSuppression impossible."));
        w.Delete();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE ID_REC=70")), 1);
    }

    // Under the old trigger, moving receipt 80 (25) from D1 to D2 would add 25 − 25 = 0 to D2 and
    // leave D1 at 125. After the upgrade, D1 returns to 100 and D2 gets 25.
    void olderYearsGetTheNewUpdateTriggers()
    {
        YearFixture fx;
        {
            TDM &dm = fx.dm();
            detainees(dm);
            // The trigger as older years have it: the new detainee moves by the difference only.
            dm.MAIN_DB.execute(QStringLiteral("CREATE OR ALTER TRIGGER F_RECETTE_AU0 FOR F_RECETTE ACTIVE AFTER UPDATE POSITION 0 AS BEGIN "
                                              "IF (NEW.ID_DET > 0) THEN UPDATE T_DETENU SET NEW_SOLDE = NEW_SOLDE + (NEW.MONTANT - OLD.MONTANT) "
                                              "WHERE ID_DET = NEW.ID_DET; END"));
            dm.MAIN_DB.commit();
            // Closing makes the next dm() reopen the year.
            fx.closeDm();
        }
        TDM &dm = fx.dm(); // opening upgrades the year
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (80, 0, 1, '2019-02-01', 25)"));
        dm.MAIN_DB.commit();
        fb::Transaction t(dm.MAIN_DB);
        // Same date and amount; only the detainee changes, to 2.
        OperationEntry e{2, QDate(2019, 2, 1), m("25"), QString()};
        Operations::update(dm, OperationKind::Receipts(), 80, 0, e);
        t.commit();
        QCOMPARE(balance(dm, 1), m("100"));
        QCOMPARE(balance(dm, 2), m("25"));
    }

    // ------------------------------------------------------------ listings

    void receiptListFilters()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainees(dm); // D1 has its entry receipt of 100 dated 10/01
        const QString insert = QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (:I, :T, :D, :DT, :M)");
        dm.MAIN_DB.execute(insert, {{"I", 101}, {"T", 0}, {"D", 2}, {"DT", QDate(2019, 3, 1)}, {"M", m("20")}});
        dm.MAIN_DB.execute(insert, {{"I", 102}, {"T", 1}, {"D", 2}, {"DT", QDate(2019, 6, 15)}, {"M", m("30")}});
        // D1 is at 125 after this insert, though only the listing is checked.
        dm.MAIN_DB.execute(insert, {{"I", 103}, {"T", 0}, {"D", 1}, {"DT", QDate(2019, 7, 1)}, {"M", m("45")}}); // after today
        dm.MAIN_DB.commit();
        TfrmListRec list(dm, fx.state());
        showActive(list);
        // Collects ID_REC in the order the list shows its rows.
        const auto ids = [&list] {
            QList<int> out;
            for (int r = 0; r < list.rowCount(); ++r)
                out << list.model->value(r, QStringLiteral("ID_REC")).toInt();
            return out;
        };
        QCOMPARE(list.windowTitle(), QStringLiteral("Listing des Recettes"));
        // The default period runs from the start of the fiscal year to the fixed today.
        QCOMPARE(list.edDateD->date(), QDate(2019, 1, 1));
        QCOMPARE(list.edDateF->date(), QDate(2019, 6, 15));
        // 102 (15/06) comes before 101 (01/03), with D1's entry receipt third. The total is 30 +
        // 20 + 100 = 150.
        QCOMPARE(ids().mid(0, 2), QList<int>({102, 101})); // newest first; the future one hidden
        QCOMPARE(list.rowCount(), 3);
        QCOMPARE(list.lTotal->text(), QStringLiteral("150.00"));
        // Status panel 3 holds the row count.
        QCOMPARE(list.statusPanel(3)->text(), QStringLiteral("3"));
        // Column 4 shows the type label of receipt 102, which is type 1.
        QCOMPARE(list.model->index(0, 4).data().toString(), QStringLiteral("Paiement Travaux"));
        // Filters wait for "Afficher" in the receipt list.
        list.edDateF->setDate(QDate(2019, 7, 31));
        QCOMPARE(list.rowCount(), 3);
        list.btnAfficher->click();
        QCOMPARE(list.rowCount(), 4);
        // 150 + 45 from receipt 103 gives 195.
        QCOMPARE(list.lTotal->text(), QStringLiteral("195.00"));
        // A number selects the first detainee whose number starts with it; an unknown one removes the filter.
        list.edNoEcrou->setText(QStringLiteral("D2"));
        // The detainee is resolved as soon as the number is typed, before Afficher.
        QCOMPARE(list.chosenDetainee(), 2);
        list.btnAfficher->click();
        QCOMPARE(ids(), QList<int>({102, 101}));
        // D2 has only 20 + 30 = 50.
        QCOMPARE(list.lTotal->text(), QStringLiteral("50.00"));
        list.edNoEcrou->setText(QStringLiteral("D"));
        QCOMPARE(list.chosenDetainee(), 1);
        list.edNoEcrou->setText(QStringLiteral("X9"));
        QCOMPARE(list.chosenDetainee(), -1);
        // With the detainee filter gone, type index 0 keeps the type-0 receipts 103 and 101, so
        // D1's entry receipt drops out.
        list.cmbType->setCurrentIndex(0);
        list.btnAfficher->click();
        QCOMPARE(ids(), QList<int>({103, 101}));
        // First date after the last: nothing, and the money form of zero.
        list.cmbType->setCurrentIndex(-1);
        // A start date after the end date leaves the list empty.
        list.edDateD->setDate(QDate(2019, 8, 1));
        list.btnAfficher->click();
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(list.lTotal->text(), QStringLiteral("0.00"));
        // On an empty list Delete is disabled while Modif stays enabled.
        QVERIFY(!list.btnDelete->isEnabled() && list.btnModif->isEnabled());
    }

    void expenseListFollowsItsFiltersAndComesBackOnTheRow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainees(dm);
        const QString insert = QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT, MM, NUM) VALUES (:I, :T, 1, :DT, :M, -1, -1)");
        // All three expenses belong to D1, whose 100 falls to 100 − 10 − 15 − 5 = 70.
        dm.MAIN_DB.execute(insert, {{"I", 201}, {"T", 0}, {"DT", QDate(2019, 2, 1)}, {"M", m("10")}});
        dm.MAIN_DB.execute(insert, {{"I", 202}, {"T", 1}, {"DT", QDate(2019, 3, 1)}, {"M", m("15")}});
        dm.MAIN_DB.execute(insert, {{"I", 203}, {"T", 6}, {"DT", QDate(2019, 4, 1)}, {"M", m("5")}});
        dm.MAIN_DB.commit();
        TfrmListDep list(dm, fx.state());
        showActive(list);
        QCOMPARE(list.rowCount(), 3);
        // A type chosen in the drop-down refreshes at once.
        list.cmbType->showPopup();
        list.cmbType->setCurrentIndex(1);
        list.cmbType->hidePopup();
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.lTotal->text(), QStringLiteral("15.00"));
        // Opening and closing the popup again without a choice brings all three rows back.
        list.cmbType->showPopup();
        list.cmbType->hidePopup();
        QCOMPARE(list.rowCount(), 3);
        // Sorting by amount, twice; the type label does not sort.
        list.grdList->horizontalHeader()->sectionClicked(3);
        QCOMPARE(list.model->value(0, QStringLiteral("ID_DEP")).toInt(), 203);
        list.grdList->horizontalHeader()->sectionClicked(3);
        QCOMPARE(list.model->value(0, QStringLiteral("ID_DEP")).toInt(), 202);
        // Clicking the type column leaves the order as it was.
        list.grdList->horizontalHeader()->sectionClicked(4);
        QCOMPARE(list.model->value(0, QStringLiteral("ID_DEP")).toInt(), 202);
        // An exit expense is not deleted here.
        list.moveTo(203);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Dépense de libération, de transfert ou de cantine !\rSuppression impossible."));
        list.btnDelete->click();
        QCOMPARE(list.rowCount(), 3);
        // Opened in its sheet, changed, and the list comes back on it.
        list.moveTo(201);
        // Modif opens the sheet modally on type 0 and row 201. The amount is raised from 10 to 12,
        // so D1 is at 68.
        m_ui->expectModal(QStringLiteral("frmDep"), [](QDialog *d) {
            auto *sheet = static_cast<TfrmDep *>(d);
            QCOMPARE(sheet->code(), 0);
            QCOMPARE(sheet->shownId, 201);
            sheet->Edit();
            sheet->edMontant->setText(QStringLiteral("12"));
            QVERIFY(sheet->Save());
            d->close();
        });
        list.btnModif->click();
        // The list comes back on the edited row, with a total of 12 + 15 + 5 = 32.
        QCOMPARE(list.currentId(), 201);
        QCOMPARE(list.lTotal->text(), QStringLiteral("32.00"));
        // A hand expense deleted from the list moves the balance back.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::mrYes);
        list.btnDelete->click();
        QCOMPARE(list.rowCount(), 2);
        // Deleting the 12 restores D1 from 68 to 80.
        QCOMPARE(balance(dm, 1), m("80"));
    }
};

// Creates the application and runs every private slot as a test, with init and cleanup around each
// one.
QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
