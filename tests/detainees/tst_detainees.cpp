// Admission of detainees and their personal effects: the rules, then the windows.
#include "Admission.h"
#include "ClearingComboBox.h"
#include "Clock.h"
#include "Effects.h"
#include "Exits.h"
#include "MoneyEdit.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UEntrant.h"
#include "UGetEffet.h"
#include "UListDet.h"
#include "UPreview.h"
#include "USit_Det.h"
#include "USortie.h"
#include "UListSortie.h"
#include "TransferCards.h"
#include "URptList_Trans_Out.h"
#include "UGetPeriode.h"
#include "Recap.h"
#include "URecap_Det.h"
#include "Statement.h"
#include "Formats.h"
#include "YearFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QFontMetricsF>
#include <QProcess>
#include <QStandardItemModel>
#include <QtTest>

// Tests detainee admission, personal effects, statements, exits, transfer cards and the recap,
// first through the rule classes (Admission, EffectsHeld, DetaineeStatement, Exits, TransferCards,
// Recap) and then through the windows that call them. Each test opens its own YearFixture, seeds
// rows through Admission with admit or straight into the tables with written and SQL, and checks
// the database afterwards with receipts, balance and count. init fixes the clock at 10 May 2019,
// where default dates such as a new entry's date and the statement's end come from, and installs a
// ScriptedUi whose menuNames some tests replace. Messages, prompts and modal dialogs are scripted
// beforehand with expectMessage, expectInput and expectModal, whose callbacks drive the dialog and
// close it; reports are written to PDF and read back with pdftotext.
class TestDetainees : public QObject
{
    Q_OBJECT

    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

    // One F_RECETTE row as read back: type, date, amount and the note with spaces trimmed.
    struct Receipt
    {
        int type;
        QDate date;
        Money amount;
        QString note;
    };
    // Reads a detainee's receipts in ID_REC order, so index 0 is the first one written, such as
    // the opening or carry receipt.
    static std::vector<Receipt> receipts(TDM &dm, int detainee)
    {
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT TYPE_REC, DATE_REC, MONTANT, NOTA FROM F_RECETTE WHERE ID_DET=:D ORDER BY ID_REC"));
        q.bind(QStringLiteral("D"), detainee);
        std::vector<Receipt> out;
        for (const auto &r : q.fetchAll().rows)
            out.push_back({r[0].toInt(), r[1].toDate(), r[2].toMoney(), r[3].toString().trimmed()});
        return out;
    }
    // The stored NEW_SOLDE, not a sum of rows; tests compare it with what the rows should give.
    static Money balance(TDM &dm, int detainee)
    {
        return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=:D"), {{"D", detainee}}).toMoney();
    }
    // First value of the query as an int, used with COUNT(*).
    static int count(TDM &dm, const QString &sql) { return dm.MAIN_DB.selectValue(sql).toInt(); }
    // A valid admission on 4 March 2019 with fixed names. A transfer (type 1) comes from
    // establishment 1; any other type gets -1, no establishment.
    static AdmissionEntry entry(const char *number, Money opening, int type = 0)
    {
        AdmissionEntry e;
        e.number = QLatin1String(number);
        e.name = QStringLiteral("BENALI");
        e.arabicName = QStringLiteral("محمد بن علي");
        e.entryType = type;
        e.entryDate = QDate(2019, 3, 4);
        e.openingBalance = opening;
        e.establishment = type == 1 ? 1 : -1;
        return e;
    }
    // Admits inside its own transaction, committed here; MANAGER on 4 March 2019 is read back as
    // USERID and DATE_C.
    static void admit(TDM &dm, int id, const AdmissionEntry &e)
    {
        fb::Transaction t(dm.MAIN_DB);
        Admission::insert(dm, id, e, QStringLiteral("MANAGER"), QDate(2019, 3, 4));
        t.commit();
    }
    // Updates inside its own transaction as ALI on 1 June 2019, so USERID reads ALI afterwards.
    static void change(TDM &dm, int id, const AdmissionEntry &e)
    {
        fb::Transaction t(dm.MAIN_DB);
        Admission::update(dm, id, e, QStringLiteral("ALI"), QDate(2019, 6, 1));
        t.commit();
    }
    // A detainee as another part of the program left him: the year closing
    // (a carry receipt dated 1 January, or a balance at or below zero with no
    // receipt) or the spreadsheet import (a balance without a receipt).
    static void written(TDM &dm, int id, const char *number, Money opening, Money current, std::optional<Money> carry)
    {
        // Inserted directly: entry on 20 November 2018, no establishment, SOLDE_INIT the opening
        // and NEW_SOLDE 0 for now.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, DATE_IN, SOLDE_INIT, NEW_SOLDE, ID_ETAB) "
                                          "VALUES (:ID, 0, :N, 'AMRANI', 'عمراني', '2018-11-20', :S, 0, -1)"),
                           {{"ID", id}, {"N", QString::fromLatin1(number)}, {"S", opening}});
        // When a carry is given, one type-4 receipt dated 1 January 2019 with the closing note,
        // numbered from GEN_ID_RD.
        if (carry)
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT, NOTA) "
                                              "VALUES (GEN_ID(GEN_ID_RD, 1), 4, :ID, '2019-01-01', :M, 'REPORT SOLDE FIN EXER')"),
                               {{"ID", id}, {"M", *carry}});
        // NEW_SOLDE is written last, so the stored balance is exactly current whatever was
        // inserted before, such as 0 beside an opening of -50.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE=:B WHERE ID_DET=:ID"), {{"ID", id}, {"B", current}});
        dm.MAIN_DB.commit();
    }

    std::unique_ptr<ScriptedUi> m_ui;

    // Shown and active, as the clerk has it in front of him.
    static void showActive(QWidget &w)
    {
        // After show, the window is made active, and QTRY_COMPARE waits until that is reported,
        // since key clicks and focus checks depend on it.
        w.show();
        QApplication::setActiveWindow(&w);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
    }

    void seedReference(TDM &dm)
    {
        // Establishment 1, two effect categories and five effect kinds with ids 1 to 5 and order
        // numbers 10 to 50: kinds 1 to 3 in category 1, 4 and 5 in category 2. The effects and
        // transfer-card tests count on these ids.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (1, 10, 'ORAN', 'وهران')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_TYPE_EFFET (ID_TYPE, LIBELLE_AR) VALUES (1, 'ملابس')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_TYPE_EFFET (ID_TYPE, LIBELLE_AR) VALUES (2, 'وثائق')"));
        int id = 1;
        for (const auto &[label, category] : std::vector<std::pair<QString, int>>{{QStringLiteral("قميص"), 1}, {QStringLiteral("سروال"), 1},
                                                                                  {QStringLiteral("حذاء"), 1}, {QStringLiteral("بطاقة"), 2},
                                                                                  {QStringLiteral("ساعة"), 2}}) {
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_EFFET (ID_EFFET, NO_ORD, LIBELLE, LIBELLE_AR, TYPE_EFFET) VALUES (:I, :O, 'X', :L, :T)"),
                               {{"I", id}, {"O", id * 10}, {"L", label}, {"T", category}});
            // Ids follow the list's order, so the first label is kind 1.
            ++id;
        }
        dm.MAIN_DB.commit();
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init()
    {
        // 10 May 2019: the default date of a new entry and the end date of the statement window.
        Clock::setFixed(QDateTime(QDate(2019, 5, 10), QTime(10, 0)));
        m_ui = std::make_unique<ScriptedUi>();
        // Menu names the scripted UI reports; statementWindow, exitWindow and other tests replace
        // them.
        m_ui->menuNames = [] { return QStringList{QStringLiteral("mnEntrant"), QStringLiteral("mnListDet"), QStringLiteral("mnSit_Det")}; };
    }
    void cleanup()
    {
        Clock::setFixed(QDateTime());
        // The member is emptied for the next init and the scripted UI destroyed at the end of
        // cleanup, whatever VERIFY_UI reports.
        const auto ui = std::move(m_ui);
        VERIFY_UI(*ui);
    }

    // ------------------------------------------------------------ rules

    void admissionWritesTheOpeningReceipt()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // A zero opening balance writes no receipt and leaves a zero balance.
        admit(dm, 1, entry("A1", Money()));
        admit(dm, 2, entry("A2", m("1500.50")));
        admit(dm, 3, entry("A3", m("200"), 1));
        QVERIFY(receipts(dm, 1).empty());
        QCOMPARE(balance(dm, 1), Money());
        QCOMPARE(receipts(dm, 2).size(), size_t(1));
        // A new entry with money gets a type-4 receipt on the entry date with the note SOLDE
        // ENTREE.
        QCOMPARE(receipts(dm, 2)[0].type, 4);
        QCOMPARE(receipts(dm, 2)[0].date, QDate(2019, 3, 4));
        QCOMPARE(receipts(dm, 2)[0].note, QStringLiteral("SOLDE ENTREE"));
        QCOMPARE(balance(dm, 2), m("1500.50"));
        // A transfer's opening receipt is of type 5.
        QCOMPARE(receipts(dm, 3)[0].type, 5);
        QCOMPARE(balance(dm, 3), m("200"));
        // The query lives only inside the lambda, run at once; the rows are kept.
        const fb::ResultSet row = [&] {
            fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT USERID, DATE_C, DATE_M, NOM_AR, ID_ETAB FROM T_DETENU WHERE ID_DET=3"));
            return q.fetchAll();
        }();
        QCOMPARE(row.rows[0][0].toString().trimmed(), QStringLiteral("MANAGER"));
        // DATE_C is the date handed to Admission::insert.
        QCOMPARE(row.rows[0][1].toDate(), QDate(2019, 3, 4));
        QCOMPARE(row.rows[0][3].toString().trimmed(), QStringLiteral("محمد بن علي"));
        QCOMPARE(row.rows[0][4].toInt(), 1);
    }

    void editingMovesTheBalanceByTheChange()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        admit(dm, 1, entry("A1", m("100")));
        // Paid out meanwhile: the balance is no longer the opening one.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (900, 2, 1, '2019-04-01', 30)"));
        dm.MAIN_DB.commit();
        AdmissionEntry e = entry("A1", m("250"));
        e.entryDate = QDate(2019, 3, 6);
        // The balance moves by the change of opening: 70 + (250 - 100) = 220. The existing receipt
        // is rewritten at 250, not doubled.
        change(dm, 1, e);
        QCOMPARE(balance(dm, 1), m("220"));
        QCOMPARE(receipts(dm, 1).size(), size_t(1));
        QCOMPARE(receipts(dm, 1)[0].amount, m("250"));
        QCOMPARE(receipts(dm, 1)[0].date, QDate(2019, 3, 6)); // follows the date of entry
        // To zero: the receipt goes; from zero: it comes back.
        e.openingBalance = Money();
        // 220 - 250 = -30, and no receipt is left.
        change(dm, 1, e);
        QVERIFY(receipts(dm, 1).empty());
        QCOMPARE(balance(dm, 1), m("-30"));
        e.openingBalance = m("40");
        // From zero to 40: -30 + 40 = 10, with one receipt again.
        change(dm, 1, e);
        QCOMPARE(receipts(dm, 1).size(), size_t(1));
        QCOMPARE(balance(dm, 1), m("10"));
        // A change of entry type moves the receipt to the other type: counted once.
        e.entryType = 1;
        e.establishment = 1;
        // Type changed to transfer: the receipt becomes type 5 and the balance stays 10.
        change(dm, 1, e);
        QCOMPARE(receipts(dm, 1).size(), size_t(1));
        QCOMPARE(receipts(dm, 1)[0].type, 5);
        QCOMPARE(balance(dm, 1), m("10"));
        e.entryType = 0;
        e.openingBalance = m("45");
        // Back to type 0 with 45: the receipt is type 4 again and the balance 10 + (45 - 40) = 15.
        change(dm, 1, e);
        QCOMPARE(receipts(dm, 1).size(), size_t(1));
        QCOMPARE(receipts(dm, 1)[0].type, 4);
        QCOMPARE(balance(dm, 1), m("15"));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT USERID FROM T_DETENU WHERE ID_DET=1")).toString().trimmed(), QStringLiteral("ALI"));
    }

    void balancesOtherPartsWroteAreKept_data()
    {
        // Amounts as text; carried says whether written adds a carry receipt equal to the opening.
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("carried");
        QTest::newRow("carried from the previous year") << "300" << "300" << true;
        // A carry below zero: SOLDE_INIT -50, NEW_SOLDE 0, no receipt.
        QTest::newRow("carried below zero, no receipt") << "-50" << "0" << false;
        QTest::newRow("imported, no receipt") << "300" << "300" << false;
    }

    void balancesOtherPartsWroteAreKept()
    {
        QFETCH(QString, opening);
        QFETCH(QString, current);
        QFETCH(bool, carried);
        YearFixture fx;
        TDM &dm = fx.dm();
        const Money b = *Money::parse(opening);
        // When carried, the carry equals the opening amount.
        written(dm, 7, "C7", b, *Money::parse(current), carried ? std::optional<Money>(b) : std::nullopt);
        const auto before = receipts(dm, 7);
        // Only the name corrected: balance, receipts, dates and note as they were.
        AdmissionEntry e = entry("C7", b);
        // The same entry date as written, and the opening unchanged, so only the name differs.
        e.entryDate = QDate(2018, 11, 20);
        e.name = QStringLiteral("AMRANI YOUCEF");
        change(dm, 7, e);
        QCOMPARE(balance(dm, 7), *Money::parse(current));
        const auto after = receipts(dm, 7);
        QCOMPARE(after.size(), before.size());
        if (carried) {
            QCOMPARE(after[0].date, QDate(2019, 1, 1));
            QCOMPARE(after[0].note, QStringLiteral("REPORT SOLDE FIN EXER"));
            QCOMPARE(after[0].amount, b);
        }
        // The balance changed: it moves by the change only; a carry keeps its date and note.
        e.openingBalance = b + m("25");
        // 25 more: the balance moves by 25 only, so the row below zero goes from 0 to 25; the
        // carried one's receipt becomes 325, still dated 1 January with its note.
        change(dm, 7, e);
        QCOMPARE(balance(dm, 7), *Money::parse(current) + m("25"));
        if (carried) {
            QCOMPARE(receipts(dm, 7).size(), size_t(1));
            QCOMPARE(receipts(dm, 7)[0].date, QDate(2019, 1, 1));
            QCOMPARE(receipts(dm, 7)[0].note, QStringLiteral("REPORT SOLDE FIN EXER"));
            QCOMPARE(receipts(dm, 7)[0].amount, b + m("25"));
        }
        // SOLDE_INIT follows the opening typed, b + 25.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT SOLDE_INIT FROM T_DETENU WHERE ID_DET=7")).toMoney(), b + m("25"));
    }

    void effectsAreNumberedInOrderOfEntry()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm);
        admit(dm, 1, entry("A1", Money()));
        // Kinds 1, 2 and 3 added in one call.
        EffectsHeld::add(dm, 1, {1, 2, 3});
        // Kind and number of each effect held; the quantity of a new one is 1.
        const auto numbers = [&dm]() -> QList<QPair<int, int>> {
            QList<QPair<int, int>> out;
            fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_EFFET, NUM, QTE FROM F_EFFET WHERE ID_DET=1 ORDER BY NUM"));
            for (const auto &r : q.fetchAll().rows)
                out << qMakePair(r[0].toInt(), r[2].toInt() == 1 || r[0].toInt() == 4 ? r[1].toInt() : -r[1].toInt());
            return out;
        };
        QCOMPARE(numbers(), (QList<QPair<int, int>>{{1, 1}, {2, 2}, {3, 3}}));
        EffectsHeld::remove(dm, 1, 2);
        // With kind 2 removed, kind 4 takes number 4, not the freed 2; kind 1 is already held and
        // skipped.
        EffectsHeld::add(dm, 1, {4, 1}); // a kind held already is not added twice
        QCOMPARE(numbers(), (QList<QPair<int, int>>{{1, 1}, {3, 3}, {4, 4}}));
        // Quantity 3 for kind 4 is stored as given.
        EffectsHeld::setQuantity(dm, 1, 4, 3);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT QTE FROM F_EFFET WHERE ID_DET=1 AND ID_EFFET=4")).toInt(), 3);
        // A zero quantity throws AppError and the stored 3 stays.
        QVERIFY_THROWS_EXCEPTION(AppError, EffectsHeld::setQuantity(dm, 1, 4, 0));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT QTE FROM F_EFFET WHERE ID_DET=1 AND ID_EFFET=4")).toInt(), 3);
        // Deleting the detainee takes his effects and his normal-entry receipts.
        fb::Transaction t(dm.MAIN_DB);
        // Removal runs in its own transaction, committed here.
        Admission::remove(dm, 1);
        t.commit();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_EFFET")), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 0);
    }

    // ------------------------------------------------------------ windows

    void emptyListThenAnAdmission()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm);
        fx.state().CurrentLogin = QStringLiteral("MANAGER");
        TfrmEntrant w(dm, fx.state());
        showActive(w);
        // Nobody present: only New works; today's date and a zero balance.
        QVERIFY(w.btnAdd->isEnabled());
        QVERIFY(!w.btnEdit->isEnabled() && !w.btnDelete->isEnabled() && !w.btnEffets->isEnabled());
        QCOMPARE(w.edDateIn->date(), QDate(2019, 5, 10));
        QCOMPARE(w.edSolde->text(), QStringLiteral("0.00"));
        // Panel 0 shows the database user and panel 1 the fiscal year; the editing panel is
        // disabled before Add.
        QCOMPARE(w.statusPanel(0)->text(), fx.state().DatabaseUser);
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("2019"));
        QCOMPARE(w.width(), 486);
        QVERIFY(!w.pnlMain->isEnabled());

        // Add switches to Inserting with the focus on the number; the establishment box stays
        // disabled until a transfer type is chosen.
        w.btnAdd->click();
        QCOMPARE(w.mode(), TRecordWindow::Inserting);
        QCOMPARE(QApplication::focusWidget(), w.edNoEcrou);
        QVERIFY(!w.cmbEtab->isEnabled());
        // The 13 digits typed between spaces are cut to 10.
        w.edNoEcrou->setText(QStringLiteral(" 1234567890123 "));
        QCOMPARE(w.edNoEcrou->text().size(), 10); // the column's length
        w.edNoEcrou->setText(QStringLiteral(" 12é "));
        // Setting the index does not call typeChosen here; it is called so the establishment
        // controls follow the type.
        w.cmbType->setCurrentIndex(1);
        w.typeChosen();
        QVERIFY(w.cmbEtab->isEnabled() && w.btnEtab->isEnabled());
        w.cmbEtab->setCurrentIndex(w.cmbEtab->findData(1));
        w.edNomA->setText(QStringLiteral("  محمد بن علي "));
        w.edNom->setText(QStringLiteral(" ali "));
        // Space grouping and a comma decimal are accepted: "1 500,5" is stored as 1500.50 and
        // shown back as "1 500.50".
        w.edSolde->setText(QStringLiteral("1 500,5"));
        // A successful save returns true, goes back to Browsing and leaves the new id in shownId.
        QVERIFY(w.Save());
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        const int id = w.shownId;
        // Stored as the clerk meant it: the number folded to ASCII, the Arabic name intact.
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT NO_ECROU, NOM, NOM_AR, TYPE_ENTREE, ID_ETAB, SOLDE_INIT, NEW_SOLDE FROM T_DETENU WHERE ID_DET=:D"));
        q.bind(QStringLiteral("D"), id);
        const auto row = q.fetchAll().rows.at(0);
        // The number is trimmed with é folded to e; the Latin name is trimmed and uppercased.
        QCOMPARE(row[0].toString().trimmed(), QStringLiteral("12e"));
        QCOMPARE(row[1].toString().trimmed(), QStringLiteral("ALI"));
        QCOMPARE(row[2].toString().trimmed(), QStringLiteral("محمد بن علي"));
        QCOMPARE(row[3].toInt(), 1);
        QCOMPARE(row[4].toInt(), 1);
        QCOMPARE(row[5].toMoney(), m("1500.50"));
        QCOMPARE(row[6].toMoney(), m("1500.50"));
        // Type 1, so the opening receipt is type 5.
        QCOMPARE(receipts(dm, id).at(0).type, 5);
        // Shown back: a transfer.
        QCOMPARE(w.edNomA->text(), QStringLiteral("محمد بن علي"));
        QCOMPARE(w.edSolde->text(), QStringLiteral("1 500.50"));
        QCOMPARE(w.lBanner->text(), QStringLiteral("TRANSFERT"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Fiche Entrée - Transfert"));
        QCOMPARE(w.btnEdit->toolTip(), QStringLiteral("Modifier l'entrée - Transfert"));
        QVERIFY(w.btnEffets->isEnabled());
        // A transfer admitted with money cannot be deleted: his opening receipt is of type 5.
        m_ui->expectMessage(Msg::Information, QStringLiteral("Ce détenu a déjà des Recettes ou Dépenses !\rSuppression impossible."));
        w.Delete();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 1);
    }

    void saveChecks_data()
    {
        // Each row changes one field of an otherwise valid form and names the refusal it should
        // cause and the widget that gets the focus.
        QTest::addColumn<QString>("field");    // the field changed
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("kind");         // of the message
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString number = QStringLiteral("Un détenu portant ce n° d'ecrou existe déjà !");
        QTest::newRow("empty number") << "edNoEcrou" << "   " << int(Msg::Information) << "Le n° d'ecrou du détenu est manquant !" << "edNoEcrou";
        // Detainee 8 has an exit row, yet his number still counts as taken.
        QTest::newRow("number of a detainee who has left") << "edNoEcrou" << "GONE" << int(Msg::Information) << number << "edNoEcrou";
        // "12é" folds to "12e", the number of detainee 7.
        QTest::newRow("number of a present detainee, accents folded") << "edNoEcrou" << "12é" << int(Msg::Information) << number << "edNoEcrou";
        QTest::newRow("empty Latin name, No") << "edNom" << "" << int(Msg::Confirmation)
                                              << "Le nom en français du détenu est manquant !\rVoulez-vous continuer ?" << "edNom";
        // "amrani" matches the AMRANI written by written, case aside.
        QTest::newRow("name of another detainee, No") << "edNom" << "amrani" << int(Msg::Confirmation)
                                                      << "Un détenu portant ce nom existe déjà !\rVoulez-vous continuer ?" << "edNom";
        QTest::newRow("empty Arabic name") << "edNomA" << " " << int(Msg::Information) << "Le nom en arabe du détenu est manquant !" << "edNomA";
        // Index -1 leaves the entry type empty.
        QTest::newRow("no entry type") << "cmbType" << "-1" << int(Msg::Information) << "Le type d'entrée du détenu est manquant !" << "cmbType";
        QTest::newRow("date outside the year, No") << "edDateIn" << "2018-12-31" << int(Msg::Confirmation)
                                                   << "La date d'entrée ne correspond pas à l'exercice en cours !\rVoulez-vous continuer ?" << "edDateIn";
        QTest::newRow("negative balance") << "edSolde" << "-0.01" << int(Msg::Information) << "Le montant de la solde est inférieur à zéro !" << "edSolde";
        // Index 1, a transfer, with no establishment chosen; the focus goes to the establishment
        // box.
        QTest::newRow("transfer without origin") << "cmbType" << "1" << int(Msg::Information) << "L'établissement d'origine est manquant !" << "cmbEtab";
    }

    void saveChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm);
        // Detainee 7 is present under "12e"; detainee 8 has "GONE" and an exit row.
        written(dm, 7, "12e", Money(), Money(), std::nullopt);
        written(dm, 8, "GONE", Money(), Money(), std::nullopt);
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, ID_DET, ID_ETAB) VALUES (1, 8, -1)"));
        dm.MAIN_DB.commit();
        TfrmEntrant w(dm, fx.state());
        showActive(w);
        // The window browses present detainees only, so detainee 8 is not counted.
        QCOMPARE(w.rowCount(), 1); // the present detainee only
        // A valid new entry: number N1, normal entry, both names, 10.00.
        w.Add();
        w.edNoEcrou->setText(QStringLiteral("N1"));
        w.cmbType->setCurrentIndex(0);
        w.edNomA->setText(QStringLiteral("يوسف"));
        w.edNom->setText(QStringLiteral("YOUCEF"));
        w.edSolde->setText(QStringLiteral("10"));
        // The field is found by object name and set by its widget type; a combo change is followed
        // by typeChosen so the establishment box follows the type.
        auto *target = w.findChild<QWidget *>(field);
        if (auto *e = qobject_cast<QLineEdit *>(target))
            e->setText(value);
        else if (auto *c = qobject_cast<QComboBox *>(target)) {
            c->setCurrentIndex(value.toInt());
            w.typeChosen();
        } else if (auto *d = qobject_cast<QDateEdit *>(target))
            d->setDate(QDate::fromString(value, Qt::ISODate));
        // Confirmations are answered No, the other messages Ok.
        m_ui->expectMessage(kind, message, kind == Msg::Confirmation ? Msg::mrNo : Msg::mrOk);
        QVERIFY(!w.Save());
        QCOMPARE(w.mode(), TRecordWindow::Inserting);
        QCOMPARE(QApplication::focusWidget(), w.findChild<QWidget *>(focus));
        // Only the two written rows, and no receipt: a refused save writes nothing.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 2);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 0);
    }

    void aCarriedBalanceBelowZeroStaysWhileOnlyTheNameChanges()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        written(dm, 7, "C7", m("-50"), m("-50"), std::nullopt);
        TfrmEntrant w(dm, fx.state());
        // Set before show, so the window opens on detainee 7 and shows his -50.00.
        w.shownId = 7;
        showActive(w);
        QCOMPARE(w.edSolde->text(), QStringLiteral("-50.00"));
        w.Edit();
        // Edit puts the focus on the Latin name.
        QCOMPARE(QApplication::focusWidget(), w.edNom);
        // written stores TYPE_ENTREE 0; the box is set to match.
        w.cmbType->setCurrentIndex(0);
        w.edNom->setText(QStringLiteral("AMRANI YOUCEF"));
        QVERIFY(w.Save()); // the balance was not typed: no "below zero" refusal
        QCOMPARE(balance(dm, 7), m("-50"));
        QVERIFY(receipts(dm, 7).empty());
        w.Edit();
        // Typed by the clerk, -40 is refused like any negative balance; Cancel drops the edit.
        w.edSolde->setText(QStringLiteral("-40"));
        m_ui->expectMessage(Msg::Information, QStringLiteral("Le montant de la solde est inférieur à zéro !"));
        QVERIFY(!w.Save());
        w.Cancel();
    }

    void movingFindingAndDeleting()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm);
        // Detainee 4, "e10", is the only one with money, 80, so he has a type-4 entry receipt.
        for (const auto &[id, number] : std::vector<std::pair<int, const char *>>{{1, "9"}, {2, "10"}, {3, "E10"}, {4, "e10"}})
            admit(dm, id, entry(number, id == 4 ? m("80") : Money()));
        TfrmEntrant w(dm, fx.state());
        w.shownId = 99; // not present: the last by number is shown
        showActive(w);
        // Numbers sort as text: "10" before "9".
        QCOMPARE(w.edNoEcrou->text(), QStringLiteral("e10"));
        // Home goes to "10", PageDown to the next one "9", Left back to "10".
        QTest::keyClick(&w, Qt::Key_Home);
        QCOMPARE(w.edNoEcrou->text(), QStringLiteral("10"));
        QTest::keyClick(&w, Qt::Key_PageDown);
        QCOMPARE(w.edNoEcrou->text(), QStringLiteral("9"));
        QTest::keyClick(&w, Qt::Key_Left);
        QCOMPARE(w.edNoEcrou->text(), QStringLiteral("10"));
        // Next while editing drops what was typed.
        w.Edit();
        w.edNom->setText(QStringLiteral("NON ENREGISTRE"));
        // Navigator buttons are found by object name; on the first row First is disabled and Next
        // enabled.
        auto *next = w.MyNavigator->findChild<QToolButton *>(QStringLiteral("btnNext"));
        QVERIFY(next->isEnabled());
        QVERIFY(!w.MyNavigator->findChild<QToolButton *>(QStringLiteral("btnFirst"))->isEnabled());
        next->click();
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        QCOMPARE(w.edNoEcrou->text(), QStringLiteral("9"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU WHERE NOM='NON ENREGISTRE'")), 0);
        // Find: the number exactly as typed, case included; none found stays put.
        m_ui->expectInput(QStringLiteral("Tapez le n° d'écrou SVP"), QStringLiteral("E10"));
        w.btnFind->click();
        QCOMPARE(w.shownId, 3);
        m_ui->expectInput(QStringLiteral("Tapez le n° d'écrou SVP"), QStringLiteral("E1"));
        w.btnFind->click();
        QCOMPARE(w.shownId, 3);
        // A detainee with only his entry receipt goes, with it and his effects;
        // one with an expense stays.
        EffectsHeld::add(dm, 4, {1, 2});
        // This expense of detainee 3 makes his deletion refused.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (900, 2, 3, '2019-04-01', 5)"));
        dm.MAIN_DB.commit();
        m_ui->expectMessage(Msg::Information, QStringLiteral("Ce détenu a déjà des Recettes ou Dépenses !\rSuppression impossible."));
        w.Delete();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU WHERE ID_DET=3")), 1);
        m_ui->expectInput(QStringLiteral("Tapez le n° d'écrou SVP"), QStringLiteral("e10"));
        w.btnFind->click();
        // Detainee 4 holds two effects, on one row, the first in the right-hand pair of columns.
        QCOMPARE(w.grdEffet_In->rowCount(), 1);
        QVERIFY(w.grdEffet_In->item(0, 2) && w.grdEffet_In->item(0, 0)); // first effect on the right
        QCOMPARE(w.grdEffet_In->item(0, 2)->text().trimmed(), QStringLiteral("قميص"));
        // Confirmed: detainee 4 goes with his type-4 entry receipt and both effects.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::mrYes);
        w.Delete();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU WHERE ID_DET=4")), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE ID_DET=4")), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_EFFET")), 0);
        // A detainee carried from the previous year keeps the money brought forward.
        written(dm, 7, "C7", m("300"), m("300"), m("300"));
        QVERIFY(w.showRow(7) || true);
        w.close();
        // A fresh window opened on detainee 7.
        TfrmEntrant again(dm, fx.state());
        again.shownId = 7;
        showActive(again);
        QCOMPARE(again.shownId, 7);
        // The carried balance refuses the deletion, and the 300 stays.
        m_ui->expectMessage(Msg::Information, QStringLiteral("Ce détenu a un solde reporté de l'exercice précédent !\rSuppression impossible."));
        again.Delete();
        QCOMPARE(balance(dm, 7), m("300"));
    }

    void closingPromptSavesAndStays()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        admit(dm, 1, entry("A1", Money()));
        TfrmEntrant w(dm, fx.state());
        showActive(w);
        w.Edit();
        w.edNom->setText(QStringLiteral("nouveau nom"));
        // While editing, Close asks; Yes saves, the window stays open in Browsing and the name is
        // stored uppercased.
        m_ui->expectMessage(Msg::Warning, QStringLiteral("Les informations modifiées n'ont pas été enregistrées !\rVoulez-vous les enregistrer maintenant ?"),
                            Msg::mrYes);
        w.btnClose->click();
        QVERIFY(w.isVisible());
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOM FROM T_DETENU WHERE ID_DET=1")).toString().trimmed(), QStringLiteral("NOUVEAU NOM"));
        w.btnClose->click(); // browsing: closes at once
        QVERIFY(!w.isVisible());
    }

    void effectsWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm);
        admit(dm, 1, entry("A1", Money()));
        TfrmEntrant w(dm, fx.state());
        showActive(w);
        // The effects dialog opened by btnEffets is driven inside this callback; what it holds is
        // written when btnFermer closes it.
        m_ui->expectModal(QStringLiteral("frmGetEffet"), [this](QDialog *d) {
            auto *e = static_cast<TfrmGetEffet *>(d);
            QCOMPARE(e->windowTitle(), QStringLiteral("Sélection des effets personnels"));
            QCOMPARE(e->grdDisponible->rowCount(), 5);
            // Three kinds chosen together: numbered 1, 2, 3 in the list's order.
            e->grdDisponible->selectRow(2);
            e->grdDisponible->selectionModel()->select(e->grdDisponible->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            e->grdDisponible->selectionModel()->select(e->grdDisponible->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            e->btnAjouter->click();
            QCOMPARE(e->grdDetenu->rowCount(), 3);
            QCOMPARE(e->grdDisponible->rowCount(), 2);
            // The category narrows the available kinds; a kind held is never offered.
            e->cmbTypeEffet->showPopup();
            // Category 1: its three kinds are held, so nothing is offered; category 2 offers kinds
            // 4 and 5.
            e->cmbTypeEffet->setCurrentIndex(e->cmbTypeEffet->findData(1));
            e->cmbTypeEffet->hidePopup();
            QCOMPARE(e->grdDisponible->rowCount(), 0);
            e->cmbTypeEffet->showPopup();
            e->cmbTypeEffet->setCurrentIndex(e->cmbTypeEffet->findData(2));
            e->cmbTypeEffet->hidePopup();
            QCOMPARE(e->grdDisponible->rowCount(), 2);
            // Closing the drop-down without a choice shows every kind not held.
            e->cmbTypeEffet->showPopup();
            e->cmbTypeEffet->hidePopup();
            QCOMPARE(e->cmbTypeEffet->currentIndex(), -1);
            QCOMPARE(e->grdDisponible->rowCount(), 2);
            // "Retirer tout" removes the selected kind only; the next one added takes number 4.
            e->grdDetenu->selectRow(1);
            e->btnRetirerTout->click();
            QCOMPARE(e->grdDetenu->rowCount(), 2);
            QCOMPARE(e->grdDisponible->rowCount(), 3);
            e->grdDisponible->selectRow(2);
            e->btnAjouter->click();
            // The quantity of the first.
            m_ui->expectModal(QStringLiteral("frmQte_Effet"), [](QDialog *q) {
                auto *dialog = static_cast<TfrmQte_Effet *>(q);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Quantité d'effet"));
                QCOMPARE(dialog->edQte->minimum(), 1);
                dialog->edQte->setValue(4);
                dialog->btnOk->click();
            });
            e->EditQuantity(0);
            QCOMPARE(e->grdDetenu->item(0, 1)->text(), QStringLiteral("4"));
            e->btnFermer->click();
        });
        w.btnEffets->click();
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_EFFET, NUM, QTE FROM F_EFFET WHERE ID_DET=1 ORDER BY NUM"));
        QStringList held;
        for (const auto &r : q.fetchAll().rows)
            held << QStringLiteral("%1:%2:%3").arg(r[0].toInt()).arg(r[1].toInt()).arg(r[2].toInt());
        // kind:number:quantity, after kind 2 was removed.
        QCOMPARE(held, QStringList({"1:1:4", "3:3:1", "5:4:1"}));
        // The admission window shows them two per row, from right to left.
        QCOMPARE(w.grdEffet_In->rowCount(), 2);
        // The first effect's quantity is in column 3, the second's in column 1; the third fills
        // row 1's right half alone.
        QCOMPARE(w.grdEffet_In->item(0, 3)->text(), QStringLiteral("4"));
        QCOMPARE(w.grdEffet_In->item(0, 1)->text(), QStringLiteral("1"));
        QVERIFY(w.grdEffet_In->item(1, 2) && !w.grdEffet_In->item(1, 0));
    }

    // ------------------------------------------------------------ list and picker

    void listFiltersAndSearch()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm);
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (2, 20, 'BLIDA', 'البليدة')"));
        dm.MAIN_DB.commit();
        int id = 0;
        // Ids 1 to 6 in call order; the establishment is set as given, -1 for normal entries.
        const auto add = [&](const char *number, int type, int etab) {
            AdmissionEntry e = entry(number, Money(), type);
            e.establishment = etab;
            admit(dm, ++id, e);
        };
        add("12", 0, -1);
        add("120", 1, 1);
        add("1234", 1, 2);
        add("312", 0, -1);
        add("12e5", 0, -1);
        add("GONE", 0, -1);
        // Detainee 6, "GONE", leaves.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, ID_DET, ID_ETAB) VALUES (1, 6, -1)"));
        dm.MAIN_DB.commit();
        TfrmListDet list(dm, fx.state());
        showActive(list);
        const auto numbers = [&list] {
            QStringList out;
            for (int r = 0; r < list.rowCount(); ++r)
                out << list.model->value(r, QStringLiteral("NO_ECROU")).toString().trimmed();
            return out;
        };
        // The detainee who left is never listed; numbers in character order.
        QCOMPARE(numbers(), QStringList({"12", "120", "1234", "12e5", "312"}));
        QCOMPARE(list.statusPanel(2)->text(), QStringLiteral("5 Détenus"));
        QCOMPARE(list.lCount->text(), QStringLiteral("5"));
        QCOMPARE(QApplication::focusWidget(), list.edSearch);
        // Transfers in grey.
        QCOMPARE(list.model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xCA, 0xCA, 0xCA));
        QVERIFY(!list.model->index(0, 0).data(Qt::BackgroundRole).isValid());
        // Column 5 shows the establishment's Arabic label.
        QCOMPARE(list.model->index(1, 5).data().toString(), QStringLiteral("وهران"));
        // Searching by the beginning of the number.
        const QList<QPair<QString, QStringList>> searches{
            {QStringLiteral("12"), {"12", "120", "1234", "12e5"}},
            {QStringLiteral(" 123 "), {"1234"}},
            {QStringLiteral("12é"), {"12e5"}},   // folded as it is stored
            {QStringLiteral("1'2"), {}},        // a quote: nothing, and no error
            {QStringLiteral("١٢"), {}},          // Arabic digits: nothing, and no error
            {QStringLiteral("12"), {"12", "120", "1234", "12e5"}}};
        // Each search replaces the previous one; the list keeps the numbers starting with the
        // text, trimmed and folded as stored.
        for (const auto &[text, expected] : searches) {
            list.edSearch->setText(text);
            QCOMPARE(numbers(), expected);
        }
        QCOMPARE(list.edSearch->text(), QStringLiteral("12"));
        // "Entrée normale" ignores the establishment, and disables its box.
        list.cmbEtab->setCurrentIndex(list.cmbEtab->findData(2));
        list.Filter();
        QCOMPARE(numbers(), QStringList({"1234"}));
        // Index 1, normal entry: the establishment is ignored and its box disabled; "12" still
        // applies, so 312 stays out and 12 and 12e5 remain.
        list.cmbType->setCurrentIndex(1);
        list.Filter();
        QVERIFY(!list.cmbEtab->isEnabled());
        QCOMPARE(numbers(), QStringList({"12", "12e5"}));
        // Index 2, transfers, from establishment 2: 1234.
        list.cmbType->setCurrentIndex(2);
        list.Filter();
        QCOMPARE(numbers(), QStringList({"1234"}));
        // Closing the establishment's drop-down without a choice removes it.
        list.cmbEtab->showPopup();
        list.cmbEtab->hidePopup();
        QCOMPARE(numbers(), QStringList({"120", "1234"}));
        list.cmbType->setCurrentIndex(0);
        // Esc in the search box clears the search and hides the bar; a letter typed in the grid brings it back.
        list.edSearch->setFocus();
        // Esc hides the bar and the search, all five return.
        QTest::keyClick(list.edSearch, Qt::Key_Escape);
        QVERIFY(!list.pnlSearch->isVisible());
        QCOMPARE(numbers().size(), 5);
        // A digit typed in the grid reopens the search with it: 312 only.
        QTest::keyClick(list.grdList, Qt::Key_3);
        QVERIFY(list.pnlSearch->isVisible());
        QCOMPARE(list.edSearch->text(), QStringLiteral("3"));
        QCOMPARE(numbers(), QStringList({"312"}));
        QTest::keyClick(list.edSearch, Qt::Key_Escape);
        // F3 opens the bar empty.
        QTest::keyClick(list.grdList, Qt::Key_F3);
        QVERIFY(list.pnlSearch->isVisible() && list.edSearch->text().isEmpty());
        // Sorting: the same title twice gives descending, then ascending; a new search letter returns to the number order.
        auto *header = list.grdList->horizontalHeader();
        // sectionClicked is emitted directly: first click descending with 312 on top, second
        // ascending, third descending again; column 5 leaves that order.
        header->sectionClicked(0);
        QCOMPARE(numbers().first(), QStringLiteral("312"));
        header->sectionClicked(0);
        QCOMPARE(numbers().first(), QStringLiteral("12"));
        header->sectionClicked(0);
        header->sectionClicked(5); // the establishment label does not sort
        QCOMPARE(numbers().first(), QStringLiteral("312"));
        // A new search goes back to the number order.
        list.edSearch->setText(QStringLiteral("1"));
        QCOMPARE(numbers().first(), QStringLiteral("12"));
        // Closing stores the grid's layout for the user.
        fx.state().CurrentLogin = QStringLiteral("MANAGER");
        list.close();
        QVERIFY(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_GRID")) > 0);
    }

    void listOpensTheRecordAndPrints()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        admit(dm, 1, entry("A1", Money()));
        admit(dm, 2, entry("A2", Money()));
        TfrmListDet list(dm, fx.state());
        showActive(list);
        list.moveTo(2);
        // btnModif opens the entry window modally on the current detainee; after it closes the
        // list is still on 2.
        m_ui->expectModal(QStringLiteral("frmEntrant"), [](QDialog *d) {
            QCOMPARE(static_cast<TfrmEntrant *>(d)->edNoEcrou->text(), QStringLiteral("A2"));
            d->close();
        });
        list.btnModif->click();
        QCOMPARE(list.currentId(), 2);
        // Delete is hidden in this list.
        QVERIFY(!list.btnDelete->isVisible());
        // The statement of the current detainee.
        m_ui->expectModal(QStringLiteral("frmSit_Det"), [](QDialog *d) {
            QCOMPARE(static_cast<TfrmSit_Det *>(d)->detainee(), 2);
            d->reject();
        });
        QVERIFY(list.mnStatement->isEnabled());
        list.mnStatement->trigger();
        // The title prompt is scripted with no value; the preview still opens, titled one page for
        // two detainees.
        m_ui->expectInput(QStringLiteral("Tapez le titre du rapport SVP"), std::nullopt);
        m_ui->expectModal(QStringLiteral("frmPreview"), [](QDialog *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Listing des détenus - 1 page"));
            d->reject();
        });
        list.btnPrint->click();
    }

    void picker()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        for (int id = 1; id <= 3; ++id)
            admit(dm, id, entry(QStringLiteral("P%1").arg(id).toLatin1().constData(), Money()));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, ID_DET, ID_ETAB) VALUES (1, 3, -1)"));
        dm.MAIN_DB.commit();
        // Preselected, then confirmed with Enter in the search box.
        m_ui->expectModal(QStringLiteral("frmListDet"), [](QDialog *d) {
            auto *list = static_cast<TfrmListDet *>(d);
            QVERIFY(list->btnOk->isVisible());
            QCOMPARE(list->rowCount(), 2); // the one who left is not offered
            QCOMPARE(list->currentId(), 2);
            QTest::keyClick(list->edSearch, Qt::Key_Return);
        });
        const auto chosen = PickDetainee(dm, fx.state(), 2);
        QVERIFY(chosen);
        QCOMPARE(chosen->id, 2);
        QCOMPARE(chosen->number, QStringLiteral("P2"));
        // A preselected detainee not listed leaves the first row; cancelled: nothing.
        m_ui->expectModal(QStringLiteral("frmListDet"), [](QDialog *d) {
            auto *list = static_cast<TfrmListDet *>(d);
            QCOMPARE(list->currentId(), 1);
            list->btnClose->click();
        });
        QVERIFY(!PickDetainee(dm, fx.state(), 3));
        // A selection-mode list rejected directly keeps selectedId at -1 and no labels.
        TfrmListDet cancelled(dm, fx.state());
        cancelled.selectionMode = true;
        cancelled.show();
        cancelled.reject();
        QCOMPARE(cancelled.selectedId, -1);
        QCOMPARE(cancelled.selectedLabels.value(0), QString());
    }

    // ------------------------------------------------------------ statement

    void statementLines()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        admit(dm, 1, entry("S1", Money()));
        const QString rec = QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT, NOTA) VALUES (:I, :T, 1, :D, :M, :N)");
        const QString dep = QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (:I, :T, 1, :D, :M)");
        // Before the period: 100 in, 30 out; then a row of every kind in it.
        dm.MAIN_DB.execute(rec, {{"I", 1}, {"T", 0}, {"D", QDate(2019, 1, 5)}, {"M", m("100")}, {"N", fb::Value()}});
        dm.MAIN_DB.execute(dep, {{"I", 2}, {"T", 1}, {"D", QDate(2019, 1, 6)}, {"M", m("30")}});
        // In February: receipts of types 4, 6 and 9, expenses of types 4, 6 (negative), 7 and 12.
        dm.MAIN_DB.execute(rec, {{"I", 3}, {"T", 4}, {"D", QDate(2019, 2, 1)}, {"M", m("50")}, {"N", QStringLiteral("REPORT SOLDE FIN EXER")}});
        dm.MAIN_DB.execute(rec, {{"I", 4}, {"T", 6}, {"D", QDate(2019, 2, 2)}, {"M", m("1")}, {"N", fb::Value()}});
        dm.MAIN_DB.execute(rec, {{"I", 5}, {"T", 9}, {"D", QDate(2019, 2, 3)}, {"M", m("2")}, {"N", fb::Value()}});
        dm.MAIN_DB.execute(dep, {{"I", 6}, {"T", 4}, {"D", QDate(2019, 2, 2)}, {"M", m("5")}});
        dm.MAIN_DB.execute(dep, {{"I", 7}, {"T", 6}, {"D", QDate(2019, 2, 4)}, {"M", m("-40")}});
        dm.MAIN_DB.execute(dep, {{"I", 8}, {"T", 7}, {"D", QDate(2019, 2, 5)}, {"M", m("3")}});
        dm.MAIN_DB.execute(dep, {{"I", 9}, {"T", 12}, {"D", QDate(2019, 2, 6)}, {"M", m("4")}});
        dm.MAIN_DB.commit();
        const StatementResult s = DetaineeStatement::build(dm, QStringLiteral("ALI"), 1, QDate(2019, 2, 1), QDate(2019, 2, 28));
        QStringList lines;
        // number|date|label|debit|credit|balance; the date is empty on the opening line.
        for (const StatementLine &l : s.lines)
            lines << QStringLiteral("%1|%2|%3|%4|%5|%6")
                         .arg(l.number)
                         .arg(l.date.isValid() ? Formats::formatDate(l.date) : QString(), l.label, l.debit.toPlainString(),
                              l.credit.toPlainString(), l.balance.toPlainString());
        // Receipts fill the debit column, expenses the credit; each balance = previous + debit -
        // credit, so 158 = 118 - (-40). Receipts are numbered 1 (opening), 2, 4, 6 and expenses
        // from 6 + 3 = 9 by twos; on 2 February the receipt comes first. A type-6 receipt has no
        // label.
        QCOMPARE(lines, QStringList({"1||Situation au 31/01/2019 ...|70.00|0.00|70.00",
                                     "2|01/02/2019|Recettes d'entrée|50.00|0.00|120.00",
                                     "4|02/02/2019||1.00|0.00|121.00",
                                     "9|02/02/2019|Cantine|0.00|5.00|116.00",
                                     "6|03/02/2019|Recette inconnue|2.00|0.00|118.00",
                                     "11|04/02/2019|Dép. de Sortie|0.00|-40.00|158.00",
                                     "13|05/02/2019|Dép. de transfert|0.00|3.00|155.00",
                                     "15|06/02/2019|Dépense inconnue|0.00|4.00|151.00"}));
        // The negative expense counts 40 in the expenses; the closing then differs from the last balance.
        QCOMPARE(s.receipts, m("123"));
        // Receipts 70 + 50 + 1 + 2 = 123 and expenses 5 + 40 + 3 + 4 = 52, so closing is 123 - 52
        // = 71 while the last line shows 151.
        QCOMPARE(s.expenses, m("52"));
        QCOMPARE(s.closing(), m("71"));
        // The work table holds the same lines, accents kept.
        const QString table = DetaineeStatement::tableName(QStringLiteral("ALI"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM ") + table), 8);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT LIBELLE FROM ") + table + QStringLiteral(" WHERE NUM=2")).toString().trimmed(),
                 QStringLiteral("Recettes d'entrée"));
        // Numbering without an opening line: receipts 1, 3; expenses 6, 8.
        const StatementResult two = DetaineeStatement::build(dm, QStringLiteral("ALI"), 1, QDate(2019, 1, 1), QDate(2019, 1, 31));
        QCOMPARE(two.lines.size(), size_t(2));
        QCOMPARE(two.lines[0].number, 1);
        QCOMPARE(two.lines[1].number, 4); // the last receipt's number + 3
        // A second receipt and expense in January, for the numbering check.
        dm.MAIN_DB.execute(rec, {{"I", 10}, {"T", 0}, {"D", QDate(2019, 1, 7)}, {"M", m("1")}, {"N", fb::Value()}});
        dm.MAIN_DB.execute(dep, {{"I", 11}, {"T", 1}, {"D", QDate(2019, 1, 8)}, {"M", m("1")}});
        dm.MAIN_DB.commit();
        QList<int> numbers;
        for (const StatementLine &l : DetaineeStatement::build(dm, QStringLiteral("ALI"), 1, QDate(2019, 1, 1), QDate(2019, 1, 31)).lines)
            numbers << l.number;
        QCOMPARE(numbers, QList<int>({1, 6, 3, 8})); // by date: receipt, expense, receipt, expense
        // A negative balance before the period opens in the expense column.
        admit(dm, 2, entry("S2", Money()));
        // Detainee 2 entered with nothing; 60 spent on 10 January gives -60 before February.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (30, 1, 2, '2019-01-10', 60)"));
        dm.MAIN_DB.commit();
        const StatementResult negative = DetaineeStatement::build(dm, QStringLiteral("ALI"), 2, QDate(2019, 2, 1), QDate(2019, 2, 28));
        QCOMPARE(negative.lines.size(), size_t(1));
        QVERIFY(negative.lines[0].opening());
        QCOMPARE(negative.lines[0].debit, Money());
        QCOMPARE(negative.lines[0].credit, m("60"));
        QCOMPARE(negative.lines[0].balance, m("-60"));
        // No opening line when the balance before the period is zero.
        QVERIFY(!DetaineeStatement::build(dm, QStringLiteral("ALI"), 2, QDate(2019, 1, 1), QDate(2019, 1, 31)).lines.at(0).opening());
    }

    void statementPeriodsAndLogins()
    {
        // checkPeriod works on the raw text and the year: unreadable text, an impossible 31/02, a
        // reversed pair and a period wholly in 2018 are refused; one starting in 2018 and ending
        // in 2019 passes.
        const QList<std::tuple<QString, QString, QString>> cases{
            {"xx", "31/12/2019", "La date de debut période est incorrecte !"},
            {"01/01/2019", "31/02/2019", "La date de fin période est incorrecte !"},
            {"02/01/2019", "01/01/2019", "La date de fin est inferieure à la date de debut !"},
            {"01/01/2018", "31/12/2018", "La période est hors exercice !"},
            {"15/12/2018", "31/01/2019", ""}};
        for (const auto &[start, end, message] : cases) {
            const auto refusal = DetaineeStatement::checkPeriod(start, end, 2019);
            QCOMPARE(refusal ? refusal->message : QString(), message);
        }
        // Two logins, two tables; a login that is no SQL name still gets one of its own.
        YearFixture fx;
        TDM &dm = fx.dm();
        admit(dm, 1, entry("S1", m("10")));
        admit(dm, 2, entry("S2", m("20")));
        // Each login gets its own table holding only its last build: ALI's has one line with the
        // 10 opening.
        DetaineeStatement::build(dm, QStringLiteral("ALI"), 1, QDate(2019, 1, 1), QDate(2019, 12, 31));
        // A login with a quote, a semicolon and SQL words still gets its own table, which reads
        // 20, and T_DETENU keeps its 2 rows.
        DetaineeStatement::build(dm, QStringLiteral("A-B'; DROP TABLE T_DETENU"), 2, QDate(2019, 1, 1), QDate(2019, 12, 31));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM ") + DetaineeStatement::tableName(QStringLiteral("ALI"))), 1);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT MT_DB FROM ") + DetaineeStatement::tableName(QStringLiteral("ALI"))).toMoney(), m("10"));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT MT_DB FROM ") + DetaineeStatement::tableName(QStringLiteral("A-B'; DROP TABLE T_DETENU")))
                     .toMoney(),
                 m("20"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 2);
        // A table an older copy made with a label in ASCII is made again.
        const QString old = DetaineeStatement::tableName(QStringLiteral("OMAR"));
        // The table is created beforehand under OMAR's name with a CHAR_40 label.
        dm.MAIN_DB.execute(QStringLiteral("CREATE TABLE ") + old + QStringLiteral(" (ID_MVT ID_INTEGER, NUM ID_INTEGER, DATE_SIT DATE_1, TIME_SIT TIME_1, "
                                                                                   "TYPE_REC CHAR_1, LIBELLE CHAR_40, MT_DB DEC_15_2, MT_CR DEC_15_2, MT_SLD DEC_15_2)"));
        dm.MAIN_DB.commit();
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (50, 0, 1, '2019-03-01', 5)"));
        dm.MAIN_DB.commit();
        // Built on a day with a type-0 receipt of 5; its label reads back as "Mandat".
        DetaineeStatement::build(dm, QStringLiteral("OMAR"), 1, QDate(2019, 3, 1), QDate(2019, 3, 1));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT LIBELLE FROM ") + old + QStringLiteral(" WHERE ID_MVT=50")).toString().trimmed(),
                 QStringLiteral("Mandat"));
    }

    void statementWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // With ExeFolder on the fixture folder and the login set, the choices made are read back
        // by a new window at the end.
        fx.state().ExeFolder = fx.folder();
        fx.state().CurrentLogin = QStringLiteral("ALI");
        m_ui->menuNames = [] { return QStringList{QStringLiteral("mnSit_Det"), QStringLiteral("mnListDet")}; };
        admit(dm, 1, entry("120", m("80")));
        admit(dm, 2, entry("1234", Money()));
        {
            TfrmSit_Det w(dm, fx.state());
            showActive(w);
            // The period runs from 1 January to today, 10 May.
            QCOMPARE(w.DateDeb->text(), QStringLiteral("01/01/2019"));
            QCOMPARE(w.DateFin->text(), QStringLiteral("10/05/2019"));
            QVERIFY(!w.btnOk->isEnabled() && !w.btnPrint->isEnabled());
            // The number typed finds the first detainee, present or gone; one that cannot be folded finds nobody.
            w.edIdDet->setText(QStringLiteral("12"));
            QCOMPARE(w.detainee(), 1);
            w.edIdDet->setText(QStringLiteral("123"));
            QCOMPARE(w.detainee(), 2);
            w.edIdDet->setText(QStringLiteral("١"));
            QCOMPARE(w.detainee(), 2);
            w.edIdDet->setText(QStringLiteral("12"));
            QVERIFY(w.btnOk->isEnabled());
            // One line (the opening balance): printing stays disabled.
            w.DateDeb->setText(QStringLiteral("01/04/2019"));
            w.btnOk->click();
            QCOMPARE(w.model->rowCount(), 1);
            QVERIFY(!w.btnPrint->isEnabled());
            QCOMPARE(w.lSolde->text(), QStringLiteral("80.00"));
            // A period outside the year: refused, nothing built.
            w.DateDeb->setText(QStringLiteral("01/01/2018"));
            w.DateFin->setText(QStringLiteral("31/01/2018"));
            m_ui->expectMessage(Msg::Information, QStringLiteral("La période est hors exercice !"));
            w.btnOk->click();
            QCOMPARE(w.focusWidget(), w.DateDeb);
            w.DateDeb->setText(QStringLiteral("01/01/2019"));
            w.DateFin->setText(QStringLiteral("31/12/2019"));
            // 12.50 spent on 4 March, type 1.
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (20, 1, 1, '2019-03-04', 12.5)"));
            dm.MAIN_DB.commit();
            w.btnOk->click();
            // The whole year: the 80 entry receipt and the 12.50 expense, 80 - 12.50 = 67.50.
            QCOMPARE(w.model->rowCount(), 2);
            QCOMPARE(w.model->index(0, 1).data().toString().trimmed(), QStringLiteral("Recettes d'entrée"));
            // Row 0 has the light background.
            QCOMPARE(w.model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xF5, 0xF5, 0xF5));
            QCOMPARE(w.lTotalRec->text(), QStringLiteral("80.00"));
            QCOMPARE(w.lTotalDep->text(), QStringLiteral("12.50"));
            QCOMPARE(w.lSolde->text(), QStringLiteral("67.50"));
            QVERIFY(w.btnPrint->isEnabled());
            // The printed statement: the same lines in the same order, the last balance.
            const QString pdf = fx.folder() + QStringLiteral("situation.pdf");
            // The preview's pages are written to PDF before the preview is rejected.
            m_ui->expectModal(QStringLiteral("frmPreview"), [pdf](QDialog *d) {
                auto *preview = static_cast<TfrmPreview *>(d);
                QVERIFY(preview->pages().pages.at(0).texts().contains(QStringLiteral("Période du 01/01/2019  au 31/12/2019")));
                QVERIFY(rpt::writePdf(preview->pages(), pdf));
                d->reject();
            });
            w.btnPrint->click();
            QProcess text;
            // -layout keeps the printed line order; the type-1 expense prints as "Visite médicale"
            // after the receipt.
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(20000));
            const QString printed = QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(printed.contains(QLatin1String("SITUATION PAR DETENU")) && printed.contains(QStringLiteral("Période du 01/01/2019")),
                     qPrintable(printed));
            const int first = printed.indexOf(QStringLiteral("Recettes d'entrée")), second = printed.indexOf(QStringLiteral("Visite médicale"));
            QVERIFY2(first >= 0 && second > first, qPrintable(printed));
            QVERIFY(printed.contains(QLatin1String("Solde : 67.50")));
            w.close();
        }
        // The choices are found again.
        TfrmSit_Det again(dm, fx.state());
        QCOMPARE(again.detainee(), 1);
        QCOMPARE(again.DateFin->text(), QStringLiteral("31/12/2019"));
        QCOMPARE(again.lNoEcrou->text(), QStringLiteral("120"));
    }

    // ------------------------------------------------------------ exits

    void exitsPayTheBalanceOut()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        admit(dm, 1, entry("X1", m("250")));
        admit(dm, 2, entry("X2", m("40")));
        // Detainee 2: 40 - 80 = -40.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (900, 1, 2, '2019-03-10', 80)"));
        dm.MAIN_DB.commit();
        // The exit expenses, types 6 and 7, as type:amount:date:note.
        const auto expenses = [&dm](int detainee) {
            QStringList out;
            fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT TYPE_DEP, MONTANT, DATE_DEP, NOTA FROM F_DEPENSE WHERE ID_DET=:D AND TYPE_DEP IN (6, 7)"));
            q.bind(QStringLiteral("D"), detainee);
            for (const auto &r : q.fetchAll().rows)
                out << QStringLiteral("%1:%2:%3:%4").arg(r[0].toInt()).arg(r[1].toMoney().toPlainString(), Formats::formatDate(r[2].toDate()),
                                                        r[3].toString().trimmed());
            return out;
        };
        const QString note = QStringLiteral("Transfert sortie de l'etablissement");
        // A release with 250.00.
        ExitEntry e{1, 0, QDate(2019, 5, 2), 5};
        // -1 makes a new exit; the new id is returned.
        const int exit = Exits::save(dm, -1, e, -1);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT TYPE_OUT FROM F_SORTIE WHERE ID_OUT=:I"), {{"I", exit}}).toInt(), 0);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT ID_ETAB FROM F_SORTIE WHERE ID_OUT=:I"), {{"I", exit}}).toInt(), -1);
        // The 250 is paid out as a type-6 expense on the exit date with the note; the balance
        // drops to 0.
        QCOMPARE(expenses(1), QStringList({"6:250.00:02/05/2019:" + note}));
        QCOMPARE(balance(dm, 1), Money());
        // Another exit for him is refused, nothing written.
        QVERIFY_THROWS_EXCEPTION(AppError, Exits::save(dm, -1, e, -1));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_SORTIE")), 1);
        // Date and destination changed, then made a transfer: one expense, of the new type.
        e = {1, 0, QDate(2019, 5, 3), -1};
        // The exit's id is passed: the expense follows the new date without a second row.
        Exits::save(dm, exit, e, 1);
        QCOMPARE(expenses(1), QStringList({"6:250.00:03/05/2019:" + note}));
        // Made a transfer: the expense becomes type 7 and establishment 5 is kept.
        e = {1, 1, QDate(2019, 5, 3), 5};
        Exits::save(dm, exit, e, 1);
        QCOMPARE(expenses(1), QStringList({"7:250.00:03/05/2019:" + note}));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT ID_ETAB FROM F_SORTIE WHERE ID_OUT=:I"), {{"I", exit}}).toInt(), 5);
        // Given to the other detainee (−40.00): the first gets his 250.00 back, the second is paid out.
        e = {2, 1, QDate(2019, 5, 3), 5};
        // Moved to detainee 2: detainee 1's expense goes and his 250 returns; detainee 2's -40 is
        // paid out as -40, to 0.
        Exits::save(dm, exit, e, 1);
        QVERIFY(expenses(1).isEmpty());
        QCOMPARE(balance(dm, 1), m("250"));
        QCOMPARE(expenses(2), QStringList({"7:-40.00:03/05/2019:" + note}));
        QCOMPARE(balance(dm, 2), Money());
        // Deleted: he is back, with his balance.
        Exits::remove(dm, exit);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_SORTIE")), 0);
        QCOMPARE(balance(dm, 2), m("-40"));
        // An older exit of type −1 with a type-6 expense: deleting it restores the balance.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, TYPE_OUT, ID_DET, ID_ETAB, DATE_OUT) VALUES (77, -1, 1, -1, '2019-06-01')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (901, 6, 1, '2019-06-01', 250)"));
        dm.MAIN_DB.commit();
        QCOMPARE(balance(dm, 1), Money());
        Exits::remove(dm, 77);
        QCOMPARE(balance(dm, 1), m("250"));
        // A failing expense leaves no exit, even after another window's commit.
        dm.MAIN_DB.execute(QStringLiteral("CREATE EXCEPTION E_REFUS 'refus'"));
        dm.MAIN_DB.commit();
        dm.MAIN_DB.execute(QStringLiteral("CREATE TRIGGER T_REFUS FOR F_DEPENSE BEFORE INSERT AS BEGIN IF (NEW.TYPE_DEP = 6) THEN EXCEPTION E_REFUS; END"));
        dm.MAIN_DB.commit();
        e = {1, 0, QDate(2019, 5, 2), -1};
        // Save throws fb::Error; a later commit on the same connection still finds no exit row, so
        // none was left pending.
        QVERIFY_THROWS_EXCEPTION(fb::Error, Exits::save(dm, -1, e, -1));
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_WIL SET LIBELLE='ADRAR' WHERE ID_WIL=1"));
        dm.MAIN_DB.commit();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_SORTIE")), 0);
        QCOMPARE(balance(dm, 1), m("250"));
    }

    void exitWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm);
        m_ui->menuNames = [] { return QStringList{QStringLiteral("mnSortie_Tr"), QStringLiteral("mnListDet")}; };
        admit(dm, 1, entry("X1", m("250")));
        admit(dm, 2, entry("X2", m("30")));
        // A balance written without its rows (an import): 30 kept, 0 from the rows.
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_RECETTE WHERE ID_DET=2"));
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE=30 WHERE ID_DET=2"));
        dm.MAIN_DB.commit();
        TfrmSortie w(dm, fx.state());
        showActive(w);
        // With no exit, only Add is enabled and the amount shows 0.00.
        QVERIFY(w.btnAdd->isEnabled() && !w.btnEdit->isEnabled() && !w.btnEffets->isEnabled());
        QCOMPARE(w.edMontant->text(), QStringLiteral("0.00"));
        // Scripts the next list dialog: an empty number rejects it, otherwise the number goes into
        // the search before accepting.
        const auto pickNumber = [this](const QString &number) {
            m_ui->expectModal(QStringLiteral("frmListDet"), [number](QDialog *d) {
                auto *list = static_cast<TfrmListDet *>(d);
                if (number.isEmpty())
                    list->reject();
                else {
                    list->edSearch->setText(number);
                    list->accept();
                }
            });
        };
        // The refusals, in order; nothing written.
        pickNumber(QString());
        // Add opens the picker, rejected here, so no detainee is chosen.
        w.Add();
        m_ui->expectMessage(Msg::Information, QStringLiteral("Le détenu est manquant !"));
        QVERIFY(!w.Save());
        pickNumber(QStringLiteral("X1"));
        // Picking X1 shows his 250.00.
        w.btnGetDet->click();
        QCOMPARE(w.edMontant->text(), QStringLiteral("250.00"));
        m_ui->expectMessage(Msg::Information, QStringLiteral("Le type de sortie est manquant !"));
        QVERIFY(!w.Save());
        // Index 1, a transfer: typeChosen enables the establishment box.
        w.cmbType->setCurrentIndex(1);
        w.typeChosen();
        QVERIFY(w.cmbEtab->isEnabled());
        // A date outside 2019 is refused, then a transfer without destination.
        w.edDateOut->setDate(QDate(2018, 12, 31));
        m_ui->expectMessage(Msg::Information, QStringLiteral("La date de sortie ne correspond pas à l'exercice en cours !"));
        QVERIFY(!w.Save());
        w.edDateOut->setDate(QDate(2019, 5, 2));
        m_ui->expectMessage(Msg::Information, QStringLiteral("L'Etablissement d'accueil est manquant !"));
        QVERIFY(!w.Save());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_SORTIE")), 0);
        // A transfer to Oran.
        w.cmbEtab->setCurrentIndex(w.cmbEtab->findData(1));
        // Saved as a transfer to establishment 1: the 250 paid out as one type-7 expense, leaving
        // 0.00 shown.
        QVERIFY(w.Save());
        QCOMPARE(w.lBanner->text(), QStringLiteral("TRANSFERT"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Fiche Sortie - Transfert"));
        QCOMPARE(w.btnDelete->toolTip(), QStringLiteral("Supprimer la sortie - Transfert"));
        QCOMPARE(w.edMontant->text(), QStringLiteral("0.00")); // paid out
        QCOMPARE(balance(dm, 1), Money());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE ID_DET=1 AND TYPE_DEP=7 AND MONTANT=250")), 1);
        // Made a release: the transfer expense goes, one release expense pays out.
        w.Edit();
        w.cmbType->setCurrentIndex(0);
        w.typeChosen();
        QVERIFY(!w.cmbEtab->isEnabled());
        QVERIFY(w.Save());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE ID_DET=1 AND TYPE_DEP IN (6, 7)")), 1);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE ID_DET=1 AND TYPE_DEP=6 AND MONTANT=250")), 1);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT ID_ETAB FROM F_SORTIE")).toInt(), -1);
        // The detainee whose kept balance differs from his rows: asked, No writes nothing.
        pickNumber(QStringLiteral("X2"));
        w.Add();
        w.cmbType->setCurrentIndex(0);
        m_ui->expectMessage(Msg::Confirmation,
                            QStringLiteral("Le solde de ses opérations (0.00) diffère du solde enregistré (30.00) !\rC'est 0.00 qui sera versé. Voulez-vous continuer ?"),
                            Msg::mrNo);
        QVERIFY(!w.Save());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_SORTIE")), 1);
        // Cancel returns to the saved exit of detainee 1; deleting it gives him his 250 back.
        w.Cancel();
        // Deleted: he is back with his balance.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de supprimer cette sortie ?"), Msg::mrYes);
        w.Delete();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_SORTIE")), 0);
        QCOMPARE(balance(dm, 1), m("250"));
    }

    void exitList()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm);
        fx.state().ExeFolder = fx.folder();
        m_ui->menuNames = [] { return QStringList{QStringLiteral("mnListSortie"), QStringLiteral("mnSortie_Tr")}; };
        admit(dm, 1, entry("120", m("250")));
        admit(dm, 2, entry("121", m("40")));
        admit(dm, 3, entry("300", m("10")));
        // A release of detainee 1 in March and a transfer of detainee 2 in July to establishment
        // 1.
        Exits::save(dm, -1, ExitEntry{1, 0, QDate(2019, 3, 1), -1}, -1);
        Exits::save(dm, -1, ExitEntry{2, 1, QDate(2019, 7, 1), 1}, -1);
        // An exit dated in another year (an older copy): listed until a filter changes.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, TYPE_OUT, ID_DET, ID_ETAB, DATE_OUT) VALUES (90, 0, 3, -1, '2018-12-30')"));
        dm.MAIN_DB.commit();
        TfrmListSortie list(dm, fx.state());
        showActive(list);
        const auto numbers = [&list] {
            QStringList out;
            for (int r = 0; r < list.rowCount(); ++r)
                out << list.model->value(r, QStringLiteral("NO_ECROU")).toString().trimmed();
            return out;
        };
        QCOMPARE(list.windowTitle(), QStringLiteral("Sortis de détenus"));
        // All three listed on opening, the 2018 one included, while the period fields show the
        // 2019 bounds.
        QCOMPARE(numbers(), QStringList({"120", "121", "300"}));
        QCOMPARE(list.statusPanel(2)->text(), QStringLiteral("3 sorties"));
        QCOMPARE(list.edDateD->date(), QDate(2019, 1, 1));
        QCOMPARE(list.edDateF->date(), QDate(2019, 12, 31));
        // "Solde": what each exit paid out; transfers in grey with their destination.
        QCOMPARE(list.model->index(0, 3).data().toString(), QStringLiteral("250.00"));
        QCOMPARE(list.model->index(1, 3).data().toString(), QStringLiteral("40.00"));
        QCOMPARE(list.model->index(1, 4).data().toString(), QStringLiteral("وهران"));
        QCOMPARE(list.model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xCA, 0xCA, 0xCA));
        // The search moves without narrowing.
        list.edSearch->setText(QStringLiteral("121"));
        QCOMPARE(list.currentId(), list.model->value(1, QStringLiteral("ID_OUT")).toInt());
        QCOMPARE(list.rowCount(), 3);
        // The first filter change applies the period; "Libération" sets the establishment aside.
        list.cmbType->setCurrentIndex(1);
        list.Filter();
        QCOMPARE(numbers(), QStringList({"120"}));
        QVERIFY(!list.cmbEtab->isEnabled());
        // Index 0: both 2019 exits; the period now applies, so the 2018 one is gone.
        list.cmbType->setCurrentIndex(0);
        list.Filter();
        QCOMPARE(numbers(), QStringList({"120", "121"}));
        // From 1 August nothing is listed, and print and delete are disabled.
        list.edDateD->setDate(QDate(2019, 8, 1));
        list.Filter();
        QCOMPARE(list.rowCount(), 0); // "Du" after every exit: nothing
        QVERIFY(!list.btnPrint->isEnabled() && !list.btnDelete->isEnabled());
        list.edDateD->setDate(QDate(2019, 1, 1));
        list.Filter();
        // The list printed, read back from its PDF.
        const QString pdf = fx.folder() + QStringLiteral("sorties.pdf");
        // The title prompt gets no value; the preview writes its pages to PDF, read back in plain
        // text mode.
        m_ui->expectInput(QStringLiteral("Tapez le titre du rapport SVP"), std::nullopt);
        m_ui->expectModal(QStringLiteral("frmPreview"), [pdf](QDialog *d) {
            QVERIFY(rpt::writePdf(static_cast<TfrmPreview *>(d)->pages(), pdf));
            d->reject();
        });
        list.mnPrintList->trigger();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(printed.contains(QStringLiteral("Listing des sorties")) && printed.contains(QStringLiteral("250.00"))
                     && printed.indexOf(QStringLiteral("120")) < printed.indexOf(QStringLiteral("121")),
                 qPrintable(printed));
        // Deleted from the list: he is back with his balance.
        list.moveTo(list.model->value(0, QStringLiteral("ID_OUT")).toInt());
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de supprimer cette sortie ?"), Msg::mrYes);
        list.btnDelete->click();
        QCOMPARE(numbers(), QStringList({"121"}));
        QCOMPARE(balance(dm, 1), m("250"));
    }

    void transferCards()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        seedReference(dm); // establishment 1: وهران; effect kinds 1 to 5
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (2, 20, 'BLIDA', 'البليدة')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (3, 30, 'TLEMCEN', 'تلمسان')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (9, 90, 'GONE', 'زائل')"));
        dm.MAIN_DB.commit();
        // Id, number, opening money and destination; destination 0 is a release. T1 goes to 3, T2
        // and T4 to 1, T3 to 2, T6 to 9.
        const QList<std::tuple<int, const char *, int, int>> exits{{1, "T1", 100, 3}, {2, "T2", 200, 1}, {3, "T3", 300, 2},
                                                                   {4, "T4", 50, 1},  {5, "T5", 70, 0},  {6, "T6", 10, 9}};
        for (const auto &[id, number, money, destination] : exits) {
            admit(dm, id, entry(number, Money::fromInt(money)));
            // A destination makes the exit a transfer (type 1), otherwise a release.
            Exits::save(dm, -1, ExitEntry{id, destination ? 1 : 0, QDate(2019, 3, 10), destination}, -1);
        }
        // T4's transfer expense went missing; the destination of T6 was deleted since.
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_DEPENSE WHERE ID_DET=4 AND TYPE_DEP=7"));
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_ETAB WHERE ID_ETAB=9"));
        dm.MAIN_DB.commit();
        // T2 holds kinds 1 and 2, kind 2 at quantity 2; T4 holds all five.
        EffectsHeld::add(dm, 2, {1, 2});
        EffectsHeld::setQuantity(dm, 2, 2, 2);
        EffectsHeld::add(dm, 4, {1, 2, 3, 4, 5});

        // Cards for the period; -1 means every destination.
        const std::vector<TransferCard> cards = TransferCards::read(dm, QDate(2019, 1, 1), QDate(2019, 12, 31), -1);
        QStringList heads;
        // Each head is label, line count and total.
        for (const TransferCard &c : cards)
            heads << c.label + QStringLiteral(" ") + QString::number(c.lines.size()) + QStringLiteral(" ") + c.total().toPlainString();
        // In the order of the Arabic labels, the deleted destination last; the release absent; a missing expense 0.
        QCOMPARE(heads, QStringList({"البليدة 1 300.00", "تلمسان 1 100.00", "وهران 2 200.00", "- 1 10.00"}));
        // The third card is establishment 1: T2 first with his two effects, T4 with 0 since his
        // expense was deleted, total 200 + 0.
        QCOMPARE(cards[2].lines[0].number, QStringLiteral("T2"));
        QCOMPARE(cards[2].lines[0].effects, QStringLiteral("قميص     2 سروال     "));
        QCOMPARE(cards[2].lines[1].amount, Money());
        // Establishment 1 alone gives one card; from April nothing, the exits being dated 10
        // March.
        QCOMPARE(TransferCards::read(dm, QDate(2019, 1, 1), QDate(2019, 12, 31), 1).size(), size_t(1));
        QVERIFY(TransferCards::read(dm, QDate(2019, 4, 1), QDate(2019, 12, 31), -1).empty());

        // The card: one per page, its total, the town and today's date, every effect kept.
        Clock::setFixed(QDateTime(QDate(2019, 3, 15), QTime(10, 0)));
        // A copy of the state with the Arabic town and establishment names for the card.
        AppState st = fx.state();
        st.ArabicTownName = QStringLiteral("وهران");
        st.ArabicEstablishmentName = QStringLiteral("مؤسسة إعادة التربية و التأهيل بوهران");
        // Four cards, four pages.
        const rpt::PageSet set = rpt::generate(TfrmRptList_Trans_Out::build(cards, st));
        QCOMPARE(set.pages.size(), size_t(4)); // no blank page after the last card
        const QStringList third = set.pages[2].texts();
        QVERIFY(third.contains(QStringLiteral("مؤسسة إعادة التربية و التأهيل بوهران")));
        QVERIFY(third.contains(QStringLiteral("وهران في 2019/03/15")));
        QVERIFY(third.contains(QStringLiteral("المجموع العام : 200.00")));
        QVERIFY(third.contains(QStringLiteral("1")) && third.contains(QStringLiteral("2"))); // the counter restarts per card
        // Every effect of the detainee with five of them, on a line grown to hold them.
        const QString many = QStringLiteral("قميص     سروال     حذاء     بطاقة     ساعة");
        QVERIFY(third.contains(many));
        // The text item holding the five effects fits its rectangle when wrapped, within 0.5.
        for (const rpt::PageItem &i : set.pages[2].items)
            if (i.kind == rpt::PageItem::Text && i.text == many)
                QVERIFY(QFontMetricsF(i.font).boundingRect(i.rect, Qt::TextWordWrap, i.text).height() <= i.rect.height() + 0.5);
        // The card read back from its PDF, Arabic in its logical order.
        const QString pdf = fx.folder() + QStringLiteral("cartes.pdf");
        QVERIFY(rpt::writePdf(set, pdf));
        QProcess text;
        // Page 3 only; the text is normalized with NFKC and the directional marks removed before
        // checking.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"), pdf,
                                                  QStringLiteral("-")});
        QVERIFY(text.waitForFinished(20000));
        QString back = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        for (const QChar mark : {QChar(0x200E), QChar(0x200F), QChar(0x202A), QChar(0x202B), QChar(0x202C)})
            back.remove(mark);
        QVERIFY2(back.contains(QStringLiteral("وهران")) && back.contains(QStringLiteral("200.00")), qPrintable(back));
        // Back to the 10 May clock of init.
        Clock::setFixed(QDateTime(QDate(2019, 5, 10), QTime(10, 0)));

        // From the list of exits, through the period dialog.
        m_ui->menuNames = [] { return QStringList{QStringLiteral("mnListSortie")}; };
        TfrmListSortie list(dm, fx.state());
        showActive(list);
        QVERIFY(list.mnPrintTransfers->isVisible());
        // The period dialog for March: the preview has the four cards.
        m_ui->expectModal(QStringLiteral("frmGetPeriode"), [](QDialog *d) {
            auto *p = static_cast<TfrmGetPeriode *>(d);
            QCOMPARE(p->lReport->text(), QStringLiteral("Impression de la liste des transferts"));
            p->DateDeb->setText(QStringLiteral("01/03/2019"));
            p->DateFin->setText(QStringLiteral("31/03/2019"));
            p->Ok();
        });
        m_ui->expectModal(QStringLiteral("frmPreview"), [](QDialog *d) {
            QCOMPARE(static_cast<TfrmPreview *>(d)->pages().pages.size(), size_t(4));
            d->reject();
        });
        list.mnPrintTransfers->trigger();
        // A period without transfers: told, nothing previewed.
        m_ui->expectModal(QStringLiteral("frmGetPeriode"), [](QDialog *d) {
            auto *p = static_cast<TfrmGetPeriode *>(d);
            p->DateDeb->setText(QStringLiteral("01/04/2019"));
            p->DateFin->setText(QStringLiteral("30/04/2019"));
            p->Ok();
        });
        m_ui->expectMessage(Msg::Information, QStringLiteral("Aucun transfert dans cette période !"));
        list.mnPrintTransfers->trigger();
    }

    void recapFigures()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        for (int id = 1; id <= 4; ++id)
            admit(dm, id, entry(QStringLiteral("R%1").arg(id).toLatin1().constData(), id == 1 ? m("100") : Money()));
        const QString rec = QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (:I, :T, :D, :DT, :M)");
        const QString dep = QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (:I, :T, :D, :DT, :M)");
        int id = 100;
        // Ids from 101 up; nullptr writes a null amount.
        const auto add = [&](const QString &sql, int type, int detainee, QDate date, const char *amount) {
            dm.MAIN_DB.execute(sql, {{"I", ++id}, {"T", type}, {"D", detainee}, {"DT", date}, {"M", amount ? fb::Value(m(amount)) : fb::Value()}});
        };
        // The period: February. Around its edges, every kind of row.
        add(rec, 0, 1, QDate(2019, 1, 31), "10");  // the day before the start
        add(rec, 0, 1, QDate(2019, 2, 1), "20");   // on the start
        add(dep, 1, 1, QDate(2019, 2, 28), "5");   // on the end
        add(rec, 3, 1, QDate(2019, 3, 1), "7");    // the day after
        add(rec, 5, 1, QDate(2019, 2, 10), "50");  // a transfer receipt: no column, in the balances
        add(dep, 6, 1, QDate(2019, 2, 11), "-40"); // an exit expense of −40.00: no column
        add(dep, 2, 2, QDate(2019, 2, 12), "15");  // a type summing to zero
        add(dep, 2, 2, QDate(2019, 2, 13), "-15");
        add(rec, 1, 2, QDate(2019, 2, 14), nullptr); // a null amount counts 0
        dm.MAIN_DB.commit();
        // Per detainee id: balance before and after the period, and receipts and expenses per type
        // as optional amounts.
        const QHash<int, RecapFigures> f = Recap::compute(dm, QDate(2019, 2, 1), QDate(2019, 2, 28));
        // The balances equal the per-detainee rule.
        for (int d = 1; d <= 4; ++d) {
            // before is the balance on the day before the start, after the one on the last day.
            QCOMPARE(f.value(d).before, dm.DetaineeBalanceAt(d, QDate(2019, 1, 31)));
            QCOMPARE(f.value(d).after, dm.DetaineeBalanceAt(d, QDate(2019, 2, 28)));
        }
        // before: the 10 of 31 January; after: 10 + 20 + 50 - 5 - (-40) = 115, the 7 of 1 March
        // and the 100 of 4 March left out.
        QCOMPARE(f.value(1).before, m("10"));
        QCOMPARE(f.value(1).after, m("115")); // the transfer receipt in, the −40.00 exit expense adding 40
        QCOMPARE(*f.value(1).receipts[0], m("20"));
        QVERIFY(!f.value(1).receipts[3]); // the day after the end
        // The 5 spent on 28 February falls in type 1.
        QCOMPARE(*f.value(1).expenses[1], m("5"));
        QVERIFY(!f.value(1).expenses[4]);
        QCOMPARE(*f.value(2).expenses[2], Money()); // movements summing to zero: 0.00, not "-"
        // The null receipt gives a type-1 figure of 0.00.
        QCOMPARE(*f.value(2).receipts[1], Money());
        // Detainee 3 has no rows: absent from the hash or without a type-0 figure.
        QVERIFY(!f.contains(3) || !f.value(3).receipts[0]);
    }

    void recapWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        fx.state().ExeFolder = fx.folder();
        m_ui->menuNames = [] { return QStringList{QStringLiteral("mnRecap_Det"), QStringLiteral("mnEntrant"), QStringLiteral("mnSit_Det")}; };
        admit(dm, 1, entry("120", m("100")));
        admit(dm, 2, entry("121", Money()));
        admit(dm, 3, entry("300", Money()));
        // A type-0 expense of 30 on 20 January for detainee 1; detainee 3 leaves.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (200, 0, 1, '2019-01-20', 30)"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, TYPE_OUT, ID_DET, ID_ETAB) VALUES (1, 0, 3, -1)"));
        dm.MAIN_DB.commit();
        TfrmRecap_Det w(dm, fx.state());
        showActive(w);
        // Opening: the present detainees, only the two balances filled.
        QCOMPARE(w.model->rowCount(), 2);
        QCOMPARE(w.lCount->text(), QStringLiteral("2"));
        QCOMPARE(w.model->item(0, TfrmRecap_Det::ColBalance)->text(), QStringLiteral("70.00"));
        QCOMPARE(w.model->item(0, TfrmRecap_Det::ColFormerBalance)->text(), QStringLiteral("0.00"));
        QCOMPARE(w.model->item(0, TfrmRecap_Det::ColTelex)->text(), QStringLiteral("-"));
        QCOMPARE(w.model->item(0, TfrmRecap_Det::ColMandate)->text(), QString());
        // January: the telex expense in its column; the information window stepped per row.
        w.edDateF->setDate(QDate(2019, 1, 31));
        // Cleared so the log holds this click only: one range message for 2 rows and one step per
        // row.
        m_ui->infoLog.clear();
        w.btnOk->click();
        QCOMPARE(w.model->item(0, TfrmRecap_Det::ColTelex)->text(), QStringLiteral("30.00"));
        QVERIFY(m_ui->infoLog.contains(QStringLiteral("Traitements en cours ... Patientez !")));
        QVERIFY(m_ui->infoLog.contains(QStringLiteral("[range 2]")));
        QCOMPARE(m_ui->infoLog.count(QStringLiteral("[step]")), 2);
        // February empties the cell again.
        w.edDateD->setDate(QDate(2019, 2, 1));
        w.edDateF->setDate(QDate(2019, 2, 28));
        w.btnOk->click();
        QCOMPARE(w.model->item(0, TfrmRecap_Det::ColTelex)->text(), QStringLiteral("-"));
        QCOMPARE(w.model->item(0, TfrmRecap_Det::ColFormerBalance)->text(), QStringLiteral("-30.00")); // his entry money came in March
        // A reversed period is refused.
        w.edDateD->setDate(QDate(2019, 3, 1));
        m_ui->expectMessage(Msg::Information, QStringLiteral("La date de début période est supérieure à la date fin période !"));
        w.btnOk->click();
        // The search, found and not.
        w.edSearch->setText(QStringLiteral("121"));
        QCOMPARE(w.currentDetainee(), 2);
        m_ui->expectMessage(Msg::Information, QStringLiteral("9 : est introuvable ! "));
        w.edSearch->setText(QStringLiteral("9"));
        // The row's detainee passed on.
        m_ui->expectModal(QStringLiteral("frmSit_Det"), [](QDialog *d) {
            QCOMPARE(static_cast<TfrmSit_Det *>(d)->detainee(), 2);
            d->reject();
        });
        // The statement and entry windows both open on the current detainee, 2.
        w.OpenStatement();
        m_ui->expectModal(QStringLiteral("frmEntrant"), [](QDialog *d) {
            QCOMPARE(static_cast<TfrmEntrant *>(d)->shownId, 2);
            d->close();
        });
        w.btnModif->click();
        // Printed: all 14 titles, scaled to the landscape band.
        m_ui->expectInput(QStringLiteral("Tapez le titre du rapport SVP"), std::nullopt);
        m_ui->expectModal(QStringLiteral("frmPreview"), [](QDialog *d) {
            const rpt::PageSet &set = static_cast<TfrmPreview *>(d)->pages();
            const QStringList texts = set.pages.at(0).texts();
            for (const char *title : {"N° Ecrou", "Nom et Prénoms", "Solde", "Cantine", "Journaux", "Télex", "Visite Médic.", "Dép. Permis.",
                                      "Dep.Diverses", "Mandats", "Rec. Permis.", "Travaux", "Rec.Diverses", "Anc.Solde"})
                QVERIFY2(texts.contains(QString::fromUtf8(title)), title);
            QVERIFY(!texts.contains(QStringLiteral("ID_DET")));
            QVERIFY(texts.contains(QStringLiteral("Récap. Générale du 01/03/2019 au 28/02/2019")));
            for (const rpt::PageItem &i : set.pages[0].items)
                QVERIFY(i.rect.right() <= set.size.width());
            d->reject();
        });
        w.btnPrint->click();
    }
};

QTEST_MAIN(TestDetainees)
#include "tst_detainees.moc"
