// The list and record window bases, driven through the reference-table editors and the users' windows.
#include "Errors.h"
#include "Passwords.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UEffet.h"
#include "UEtab.h"
#include "UListEffet.h"
#include "UListMoney.h"
#include "UListEtab.h"
#include "UListTable.h"
#include "UListUsers.h"
#include "UListWilaya.h"
#include "UMoney.h"
#include "UTableSQL.h"
#include "UUsers.h"
#include "UWilaya.h"
#include "UCalendar.h"
#include "YearFixture.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QStyle>
#include <QtTest>

// Each private slot is one Qt Test case, run after initTestCase. Every case builds its own
// ScriptedUi and YearFixture, so no database rows, rights or scripted answers carry over from one
// case to the next.
class TestReference : public QObject
{
    Q_OBJECT

    static void setup(ScriptedUi &ui, YearFixture &fx)
    {
        // These are the menu object names the code under test can look up. deny() and TfrmTable
        // refer to the same names, and deny() upper-cases them before storing them as rights.
        ui.menuNames = [] { return QStringList{"mnWilaya", "mnTypeEffet", "mnTypeMoney", "mnUsers", "mnSecure", "mnEtab", "mnEffet"}; };
        // The session is user 1, logged in as MANAGER and marked administrator. Status panel 0
        // shows this login, T_GRID rows are stored under it, and deny() writes its rights for user
        // 1.
        fx.state().CurrentLogin = QStringLiteral("MANAGER");
        fx.state().CurrentUserId = 1;
        fx.state().IsAdministrator = true;
        // The data module is fetched once here, after the session fields are filled in. The result
        // is thrown away, and each case fetches it again.
        fx.dm();
    }
    // Runs a one-value query and converts the result with QVariant::toInt. It is used for COUNT(*)
    // checks, and a null or non-numeric value would read as 0.
    static int count(TDM &dm, const QString &sql) { return dm.MAIN_DB.selectValue(sql).toInt(); }
    // Stores a T_SECUR row for user 1 with TYPE_ACCES set to the given right. The object name is
    // upper-cased, so "mnWilaya" is stored as MNWILAYA. In these cases a right of 1 makes
    // writeAllowed() false, while the rows seeded with 2 grant writing.
    static void deny(TDM &dm, const char *object, int right)
    {
        // The key is taken from the GEN_ID_SECUR generator, so repeated calls in one case each get
        // a new ID_SECUR.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_NAME, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                                          "VALUES (GEN_ID(GEN_ID_SECUR, 1), 1, :N, :R, 2, 0, 0)"),
                           {{"N", QString::fromLatin1(object).toUpper()}, {"R", right}});
        // Commits the row, then reloads user 1's rights. Windows built later in the case start
        // with the restricted right, as writeFlagOff and the end of users() check.
        dm.CommitOrRestore();
        dm.OpenSecurity(1);
    }
    // Returns the display text of one grid column, top row first, so a sort order can be checked
    // with first(). The callers take first(), so the grid must have at least one row.
    static QStringList column(QTableView *grid, int col)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, col).data().toString();
        return out;
    }

private Q_SLOTS:
    // Runs once before every case. It prepares the database engine environment that each
    // YearFixture relies on and turns pauses off for the whole run.
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }

    // ---- the bases, through the establishment and effect-kind windows

    void emptyTableAddEditDeleteAndEsc()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        TfrmEtab w(dm, fx.state());
        w.show();
        // A new year has no establishments, so the window shows no row. shownId stays -1, the
        // label is empty, only Add is enabled and the label field is read-only.
        QCOMPARE(w.shownId, -1);
        QCOMPARE(w.edLib->text(), QString());
        QVERIFY(w.btnAdd->isEnabled() && !w.btnEdit->isEnabled() && !w.btnDelete->isEnabled());
        QVERIFY(!w.edLib->isEnabled());
        // Panel 0 shows the login from setup() and panel 3 shows the mode: Affichage while
        // browsing, Insertion after Add, Edition after Edit.
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("MANAGER"));
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("Affichage"));
        // Add, Save; Add a second; Edit the second and Save: the first stays as it was.
        w.Add();
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("Insertion"));
        QVERIFY(w.edLib->isEnabled() && w.btnPost->isEnabled() && !w.btnAdd->isEnabled());
        // The surrounding spaces are typed on purpose: Save trims them, as the next check shows.
        w.edLib->setText(QStringLiteral("  Prison d'Oran  "));
        QVERIFY(w.Save());
        QCOMPARE(w.edLib->text(), QStringLiteral("Prison d'Oran"));
        // Save leaves the new row's id in shownId. It is kept to prove later that editing the
        // second row leaves this one alone.
        const int first = w.shownId;
        QVERIFY(first > 0);
        w.Add();
        w.edLib->setText(QStringLiteral("Prison de Blida"));
        QVERIFY(w.Save());
        const int second = w.shownId;
        w.Edit();
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("Edition"));
        // The accented label is stored and shown without its accents, as "Prison de Medea". The
        // query below and the Esc check further down both read it back that way.
        w.edLib->setText(QStringLiteral("Prison de Médéa"));
        QVERIFY(w.Save());
        QCOMPARE(w.shownId, second);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT LIBELLE FROM T_ETAB WHERE ID_ETAB=:I"), {{"I", second}}).toString(),
                 QStringLiteral("Prison de Medea"));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT LIBELLE FROM T_ETAB WHERE ID_ETAB=:I"), {{"I", first}}).toString(),
                 QStringLiteral("Prison d'Oran"));
        // Esc in Inserting drops what was typed and comes back to the row shown before.
        w.Add();
        w.edLib->setText(QStringLiteral("abandon"));
        // Esc while Inserting cancels rather than closes. The mode goes back to Browsing, and the
        // row shown before Add (the second one) is displayed again with its stored label.
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.mode(), TRecordWindow::Browsing);
        QCOMPARE(w.shownId, second);
        QCOMPARE(w.edLib->text(), QStringLiteral("Prison de Medea"));
        // Delete acts on the row just saved.
        ui.expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer cet établissement ?"), Msg::mrYes);
        w.Delete();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_ETAB")), 1);
        QCOMPARE(w.shownId, first);
        // A second Esc (nothing to cancel) closes the window.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // Each case ends by checking the expectations queued on ScriptedUi with expectMessage and
        // expectModal.
        VERIFY_UI(ui);
    }

    void missingIdShowsTheFirstOrTheLastRow()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        for (int i = 1; i <= 3; ++i) {
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE) VALUES (:I, :I, :L)"),
                               {{"I", i}, {"L", QStringLiteral("ETAB %1").arg(i)}});
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_EFFET (ID_EFFET, NO_ORD, LIBELLE) VALUES (:I, :I, :L)"),
                               {{"I", 10 + i}, {"L", QStringLiteral("EFFET %1").arg(i)}});
        }
        dm.CommitOrRestore();
        TfrmEtab etab(dm, fx.state());
        // Id 99 does not exist. The establishment window falls back to its first row (id 1), while
        // the effect window falls back to its last row (id 13).
        etab.shownId = 99;
        etab.show();
        QCOMPARE(etab.shownId, 1);
        TfrmEffet effet(dm, fx.state());
        effet.shownId = 99;
        effet.show();
        QCOMPARE(effet.shownId, 13);
        // The navigator moves through the rows.
        effet.navigate(0);
        QCOMPARE(effet.shownId, 11);
        effet.navigate(2);
        QCOMPARE(effet.edLib->text(), QStringLiteral("EFFET 2"));
        VERIFY_UI(ui);
    }

    void closingWithUnsavedChanges()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        // Seeds two kinds. Below, BAGUE is edited to "montre", which matches MONTRE once
        // upper-cased, so answering Yes runs into the duplicate-label check.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_EFFET (ID_EFFET, NO_ORD, LIBELLE) VALUES (1, 10, 'MONTRE')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_EFFET (ID_EFFET, NO_ORD, LIBELLE) VALUES (2, 20, 'BAGUE')"));
        dm.CommitOrRestore();
        TfrmEffet w(dm, fx.state());
        w.shownId = 2;
        w.show();
        w.Edit();
        w.edLib->setText(QStringLiteral("montre"));
        // Closing while Editing asks this question each time. The three answers are scripted in
        // turn: Cancel, Yes, then No.
        const QString prompt = QStringLiteral("Voulez-vous enregistrer les modifications apportées à cet élément ?");
        // Cancel keeps the window open with what was typed.
        ui.expectMessage(Msg::Warning, prompt, Msg::mrCancel);
        // With Cancel, the close is refused. The window stays open in Editing and keeps the typed
        // text.
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(w.mode(), TRecordWindow::Editing);
        QCOMPARE(w.edLib->text(), QStringLiteral("montre"));
        // Yes with a failing check: the check's message, still open in Editing.
        ui.expectMessage(Msg::Warning, prompt, Msg::mrYes);
        ui.expectMessage(Msg::Information, QStringLiteral("Le libelle en français existe déjà. Veuillez vérifier SVP !"));
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(w.mode(), TRecordWindow::Editing);
        // No drops the changes and closes.
        ui.expectMessage(Msg::Warning, prompt, Msg::mrNo);
        w.close();
        QVERIFY(!w.isVisible());
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT LIBELLE FROM T_EFFET WHERE ID_EFFET=2")).toString(), QStringLiteral("BAGUE"));

        // Yes with a save that the database layer refuses (a label in Arabic
        // for a Latin column): the refusal, and the new record is still there.
        TfrmWilaya wil(dm, fx.state());
        wil.shownId = 1;
        wil.show();
        wil.Add();
        wil.edCode->setText(QStringLiteral("49"));
        wil.edLib->setText(QStringLiteral("TIMIMOUN تيميمون"));
        ui.expectMessage(Msg::Warning, prompt, Msg::mrYes);
        // The pattern matches only the start of the Custom message, up to its first carriage
        // return. That part names the first character that cannot be stored and the full text.
        ui.expectMessageMatching(Msg::Custom, QStringLiteral("^Le caractère « ت » du texte « TIMIMOUN تيميمون » ne peut pas être enregistré\\.\r"));
        wil.btnClose->click();
        QVERIFY(wil.isVisible());
        QCOMPARE(wil.mode(), TRecordWindow::Inserting);
        QCOMPARE(wil.edCode->text(), QStringLiteral("49"));
        QCOMPARE(wil.edLib->text(), QStringLiteral("TIMIMOUN تيميمون"));
        // After the refusal there is no row with code 49 and no pending write. The window, though,
        // is still Inserting with both typed values.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_WIL WHERE CODE='49'")), 0);
        QVERIFY(!dm.MAIN_DB.hasPendingWrites());
        // Corrected, it is saved from the same prompt and the window closes.
        wil.edLib->setText(QStringLiteral("TIMIMOUN"));
        ui.expectMessage(Msg::Warning, QStringLiteral("Voulez-vous enregistrer les modifications apportées à cet élément ?"), Msg::mrYes);
        wil.btnClose->click();
        QVERIFY(!wil.isVisible());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_WIL WHERE CODE='49'")), 1);
        VERIFY_UI(ui);
    }

    void writeFlagOff()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        // Gives user 1 right 1 on both objects. deny() reloads the rights, so both windows below
        // start without write access.
        deny(dm, "mnWilaya", 1);
        deny(dm, "mnTypeEffet", 1);
        // Gated window: the commands are disabled, their shortcuts do nothing.
        TfrmWilaya wil(dm, fx.state());
        wil.shownId = 1;
        wil.show();
        // In TfrmWilaya, Add, Edit and Delete are disabled. Pressing Insert and F2 leaves the
        // window in Browsing.
        QVERIFY(!wil.writeAllowed());
        QVERIFY(!wil.btnAdd->isEnabled() && !wil.btnEdit->isEnabled() && !wil.btnDelete->isEnabled());
        QTest::keyClick(&wil, Qt::Key_Insert);
        QTest::keyClick(&wil, Qt::Key_F2);
        QCOMPARE(wil.mode(), TRecordWindow::Browsing);
        // Ungated window: Add stays enabled and the write guard refuses it.
        TfrmTable cat(dm, fx.state(), QStringLiteral("mnTypeEffet"), QStringLiteral("T_TYPE_EFFET"), QStringLiteral("ID_TYPE"),
                      QStringLiteral("LIBELLE_AR"), QStringLiteral("Type d'effets"));
        cat.show();
        QCOMPARE(cat.windowTitle(), QStringLiteral("Fiche Type d'effets"));
        QVERIFY(cat.btnAdd->isEnabled());
        // Calling Add shows the security alert and then throws SilentAbort. The mode stays
        // Browsing.
        ui.expectMessage(Msg::Error, QStringLiteral("Alerte de sécurité : Ecriture non autorisée !"));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, cat.Add());
        QCOMPARE(cat.mode(), TRecordWindow::Browsing);
        VERIFY_UI(ui);
    }

    void titleClickSorting()
    {
        // SortedSql replaces the ORDER BY clause with the clicked field, upper-cased, so "code"
        // becomes CODE. When the clause already equals that single field, it sorts DESCENDING
        // instead. The double space before ORDER BY is part of the expected text.
        QCOMPARE(*SortedSql(QStringLiteral("SELECT * FROM T_WIL ORDER BY LIBELLE"), QStringLiteral("code")),
                 QStringLiteral("SELECT * FROM T_WIL  ORDER BY CODE"));
        QCOMPARE(*SortedSql(QStringLiteral("SELECT * FROM T_WIL ORDER BY LIBELLE"), QStringLiteral("LIBELLE")),
                 QStringLiteral("SELECT * FROM T_WIL  ORDER BY LIBELLE DESCENDING"));
        // A query without an ORDER BY clause gives an empty result.
        QVERIFY(!SortedSql(QStringLiteral("SELECT * FROM T_WIL"), QStringLiteral("CODE")));
        // A prefixed column or several columns never equal a field: ascending on the first click.
        QCOMPARE(*SortedSql(QStringLiteral("SELECT * FROM T_MONEY M ORDER BY M.VAL_MONEY"), QStringLiteral("VAL_MONEY")),
                 QStringLiteral("SELECT * FROM T_MONEY M  ORDER BY VAL_MONEY"));
        QCOMPARE(*SortedSql(QStringLiteral("SELECT * FROM T_MONEY ORDER BY TYPE_MONEY, VAL_MONEY DESC"), QStringLiteral("TYPE_MONEY")),
                 QStringLiteral("SELECT * FROM T_MONEY  ORDER BY TYPE_MONEY"));

        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TfrmListWilaya list(fx.dm(), fx.state());
        list.show();
        // A new year comes with 48 wilayas sorted by label, so ADRAR is first.
        QCOMPARE(list.statusPanel(1)->text(), QStringLiteral("48 Wilayas"));
        QCOMPARE(column(list.grdList, 1).first(), QStringLiteral("ADRAR"));
        // Section 0 is CODE. Tracing the three clicks: LIBELLE becomes CODE, so 01 is first. CODE
        // equals the field, so it becomes CODE DESCENDING and 48 is first. "CODE DESCENDING" does
        // not equal the field, so it is ascending again and 01 is first.
        for (const char *expected : {"01", "48", "01"}) {
            list.grdList->horizontalHeader()->sectionClicked(0);
            QCOMPARE(column(list.grdList, 0).first(), QLatin1String(expected));
        }
        VERIFY_UI(ui);
    }

    void openingProtocol()
    {
        // The list opens its record window modally on its current row, then
        // re-reads and moves back to that row.
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TfrmListWilaya list(fx.dm(), fx.state());
        list.show();
        // Selects the row with id 16, ALGER.
        list.moveTo(16);
        // The handler runs when frmWilaya is opened modally. It checks that the window opened on
        // the list's current row, edits and saves the label, then closes.
        ui.expectModal(QStringLiteral("frmWilaya"), [](QDialog *d) {
            auto *w = static_cast<TfrmWilaya *>(d);
            QCOMPARE(w->shownId, 16);
            QCOMPARE(w->edLib->text(), QStringLiteral("ALGER"));
            w->Edit();
            w->edLib->setText(QStringLiteral("EL DJAZAIR"));
            QVERIFY(w->Save());
            w->close();
        });
        // After the modal window closes, the list re-reads its rows and moves back to id 16, which
        // now shows the saved label.
        list.btnModif->click();
        QCOMPARE(list.currentId(), 16);
        QCOMPARE(list.model->value(list.grdList->currentIndex().row(), QStringLiteral("LIBELLE")).toString(), QStringLiteral("EL DJAZAIR"));
        VERIFY_UI(ui);
    }

    void selectionModeAndGridLayout()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        {
            TfrmListWilaya list(fx.dm(), fx.state());
            // In selection mode the list is preselected on id 16. resultFields lists, in order,
            // the columns copied into selectedLabels when a row is chosen.
            list.selectionMode = true;
            list.selectedId = 16;
            list.resultFields = {QStringLiteral("CODE"), QStringLiteral("LIBELLE")};
            list.saveGridLayout = true;
            list.show();
            QVERIFY(list.btnOk->isVisible());
            QCOMPARE(list.currentId(), 16);
            // A double-click in selection mode accepts the dialog. It fills selectedId, plus
            // selectedLabels from CODE and LIBELLE in that order.
            list.grdList->doubleClicked(list.grdList->currentIndex());
            QCOMPARE(list.result(), int(QDialog::Accepted));
            QCOMPARE(list.selectedId, 16);
            QCOMPARE(list.selectedLabels, QStringList({"16", "ALGER"}));
        }
        // The list was destroyed at the end of the block above. With saveGridLayout set, two
        // T_GRID rows are expected for MANAGER under the grid name GRDLIST.
        QCOMPARE(count(fx.dm(), QStringLiteral("SELECT COUNT(*) FROM T_GRID WHERE USER_NAME='MANAGER' AND GRID_NAME='GRDLIST'")), 2);
        // Without selection mode the OK button is hidden, and reject() leaves selectedId at -1.
        TfrmListWilaya plain(fx.dm(), fx.state());
        plain.show();
        QVERIFY(!plain.btnOk->isVisible());
        plain.reject();
        QCOMPARE(plain.selectedId, -1);
        VERIFY_UI(ui);
    }

    // ---- the reference tables

    void effectKinds()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        // Category 5, VETEMENTS, is the only category. Index 0 of the category combo below
        // therefore picks it, and the list filter further on uses it.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_TYPE_EFFET (ID_TYPE, LIBELLE_AR) VALUES (5, 'VETEMENTS')"));
        dm.CommitOrRestore();
        TfrmEffet w(dm, fx.state());
        w.show();
        w.Add();
        // On an empty table Add proposes order number 10. With one row at 10, the next proposal is
        // 20, which is the largest plus 10.
        QCOMPARE(w.edNoOrd->value(), 10); // empty table
        w.edLib->setText(QStringLiteral("montre"));
        // The French label is typed in lower case and saved upper-cased as MONTRE.
        w.cmbTypeEffet->setCurrentIndex(0);
        QVERIFY(w.Save());
        QCOMPARE(w.edLib->text(), QStringLiteral("MONTRE"));
        w.Add();
        QCOMPARE(w.edNoOrd->value(), 20);
        // The same label in another case collides.
        w.edLib->setText(QStringLiteral("Montre"));
        ui.expectMessage(Msg::Information, QStringLiteral("Le libelle en français existe déjà. Veuillez vérifier SVP !"));
        QVERIFY(!w.Save());
        // Only an Arabic label is accepted; no category stores -1.
        w.edLib->clear();
        w.edLibA->setText(QStringLiteral("ساعة"));
        QVERIFY(w.Save());
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT TYPE_EFFET FROM T_EFFET WHERE LIBELLE_AR=:A"), {{"A", QStringLiteral("ساعة")}}).toInt(), -1);
        // An Arabic label held by another kind is refused even with another French label.
        w.Add();
        w.edLib->setText(QStringLiteral("BRACELET"));
        w.edLibA->setText(QStringLiteral("ساعة"));
        ui.expectMessage(Msg::Information, QStringLiteral("Le libelle en arabe existe déjà. Veuillez vérifier SVP !"));
        QVERIFY(!w.Save());
        w.edLib->clear();
        w.edLibA->clear();
        // When both labels are empty, the save is refused with the message that at least one label
        // is required.
        ui.expectMessage(Msg::Information, QStringLiteral("La présence, d'au moins, un libellé est obligatoire !"));
        QVERIFY(!w.Save());
        w.Cancel();
        // Order numbers stay within the field's limit.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_EFFET SET NO_ORD=1995 WHERE LIBELLE='MONTRE'"));
        dm.CommitOrRestore();
        w.Add();
        QCOMPARE(w.edNoOrd->value(), 2000);
        w.Cancel();

        // The list: the category filter keeps the kinds of the category; none shows all.
        TfrmListEffet list(dm, fx.state());
        list.show();
        QCOMPARE(list.statusPanel(2)->text(), QStringLiteral("2 Effets"));
        list.filterOn(5);
        QCOMPARE(list.rowCount(), 1);
        list.filterOn(-1);
        QCOMPARE(list.rowCount(), 2);
        // Opening the drop-down clears the choice; closing it with Esc shows every kind.
        list.filterOn(5);
        QCOMPARE(list.rowCount(), 1);
        list.activateWindow();
        list.cmbFiltre->showPopup();
        QTRY_VERIFY(list.cmbFiltre->view()->isVisible());
        QTest::keyClick(list.cmbFiltre->view(), Qt::Key_Escape);
        QTRY_VERIFY(!list.cmbFiltre->view()->isVisible());
        QCOMPARE(list.cmbFiltre->currentIndex(), -1);
        QCOMPARE(list.rowCount(), 2);
        // A kind deposited by a detainee cannot be deleted.
        const int watch = dm.MAIN_DB.selectValue(QStringLiteral("SELECT ID_EFFET FROM T_EFFET WHERE LIBELLE='MONTRE'")).toInt();
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_EFFET (ID_DET, ID_EFFET, NUM, QTE) VALUES (1, :E, 1, 1)"), {{"E", watch}});
        dm.CommitOrRestore();
        list.moveTo(watch);
        ui.expectMessage(Msg::Information, QStringLiteral("Cet élement est déjà utilisé !\rSuppression impossible."));
        list.DeleteRow();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_EFFET")), 2);
        VERIFY_UI(ui);
    }

    void establishments()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        // ORAN has order 10 and BLIDA 50. Detainee 1 belongs to ORAN, and BLIDA is named only by
        // an exit record.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE) VALUES (1, 10, 'ORAN')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE) VALUES (2, 50, 'BLIDA')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, ID_ETAB) VALUES (1, 0, 'X', 1)"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, ID_DET, ID_ETAB) VALUES (1, 1, 2)"));
        dm.CommitOrRestore();
        TfrmEtab w(dm, fx.state());
        w.shownId = 1;
        w.show();
        // The Arabic label reads from the right edge of its field.
        QCOMPARE(w.edLibA->layoutDirection(), Qt::RightToLeft);
        QVERIFY(QStyle::visualAlignment(w.edLibA->layoutDirection(), w.edLibA->alignment()) & Qt::AlignRight);
        // Saving without changing the labels passes, and moves NO_ORD to the largest plus 10.
        w.Edit();
        QVERIFY(w.Save());
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NO_ORD FROM T_ETAB WHERE ID_ETAB=1")).toInt(), 60);
        // At the column's limit the establishments are numbered again, in their order.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_ETAB SET NO_ORD=32760 WHERE ID_ETAB=2"));
        dm.CommitOrRestore();
        w.Edit();
        QVERIFY(w.Save());
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NO_ORD FROM T_ETAB WHERE ID_ETAB=1")).toInt(), 30);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NO_ORD FROM T_ETAB WHERE ID_ETAB=2")).toInt(), 20);
        // In use by a detainee: refused; named only by an exit: deleted.
        ui.expectMessage(Msg::Information, QStringLiteral("Cet établissement est déjà utilisé !\rSuppression impossible."));
        w.Delete();
        TfrmListEtab list(dm, fx.state());
        list.show();
        QCOMPARE(list.statusPanel(2)->text(), QStringLiteral("2 Elément(s)"));
        // BLIDA is named only by an exit record, so after confirmation it is deleted and one
        // establishment is left.
        list.moveTo(2);
        ui.expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::mrYes);
        list.DeleteRow();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_ETAB")), 1);
        VERIFY_UI(ui);
    }

    void categoriesTypeAheadFilter()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        int id = 1;
        // Four labels in mixed case. The type-ahead filter ignores case: "c" keeps Chaussures,
        // CHEMISES and CEINTURE, and "ch" keeps the first two.
        for (const char *label : {"Chaussures", "CHEMISES", "CEINTURE", "HABITS"})
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_TYPE_EFFET (ID_TYPE, LIBELLE_AR) VALUES (:I, :L)"),
                               {{"I", id++}, {"L", QString::fromLatin1(label)}});
        dm.CommitOrRestore();
        TfrmListTable list(dm, fx.state(), QStringLiteral("mnTypeEffet"), QStringLiteral("T_TYPE_EFFET"), QStringLiteral("ID_TYPE"),
                           QStringLiteral("LIBELLE_AR"), QStringLiteral("Type d'effets"));
        list.show();
        QCOMPARE(list.windowTitle(), QStringLiteral("Type d'effets"));
        QCOMPARE(list.statusPanel(0)->text(), QStringLiteral("MANAGER"));
        // Panel 1 shows the fiscal year and panel 2 the record count.
        QCOMPARE(list.statusPanel(1)->text(), QString::number(fx.state().FiscalYear));
        QCOMPARE(list.statusPanel(2)->text(), QStringLiteral("4 Enregs"));
        QTest::keyClick(list.grdList, Qt::Key_C);
        QCOMPARE(list.rowCount(), 3);
        QTest::keyClick(list.grdList, Qt::Key_H);
        QCOMPARE(list.rowCount(), 2);
        // While filtering, panel 3 shows "Filtre ..." and panel 4 the typed text in lower case.
        QCOMPARE(list.statusPanel(3)->text(), QStringLiteral("Filtre ..."));
        QCOMPARE(list.statusPanel(4)->text(), QStringLiteral("ch"));
        // Backspace goes back to "c" and three rows. Esc then clears the whole filter, showing
        // four rows, and leaves the window open.
        QTest::keyClick(list.grdList, Qt::Key_Backspace);
        QCOMPARE(list.rowCount(), 3);
        QTest::keyClick(list.grdList, Qt::Key_Escape);
        QCOMPARE(list.rowCount(), 4);
        QCOMPARE(list.statusPanel(3)->text(), QString());
        QVERIFY(list.isVisible());
        // Deleting asks twice; a category still named by effect kinds may go.
        list.moveTo(4);
        ui.expectMessage(Msg::Warning, QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::mrYes);
        ui.expectMessage(Msg::Confirmation, QStringLiteral("Confirmez la suppression définitive de cet enregistrement ?"), Msg::mrYes);
        list.DeleteRow();
        QCOMPARE(list.rowCount(), 3);
        // With no filter left, Esc closes the list.
        QTest::keyClick(list.grdList, Qt::Key_Escape);
        QVERIFY(!list.isVisible());
        VERIFY_UI(ui);
    }

    void denominations()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        {
            // The year starts without denominations: the list still opens its
            // record window, where the first one is created.
            TfrmListMoney list(dm, fx.state());
            list.show();
            QCOMPARE(list.rowCount(), 0);
            QVERIFY(list.btnModif->isEnabled() && list.mnOpen->isEnabled());
            QVERIFY(!list.btnDelete->isEnabled());
            // Inside the modal window, the first denomination is added: type index 0, value 200.
            ui.expectModal(QStringLiteral("frmMoney"), [](QDialog *d) {
                auto *m = static_cast<TfrmMoney *>(d);
                m->Add();
                m->cmbTypeMoney->setCurrentIndex(0);
                m->edValMoney->setValue(200);
                QVERIFY(m->Save());
                m->close();
            });
            // After the modal window closes, the list shows the new row. The rows are then deleted
            // directly, so the record window below starts on an empty table.
            list.btnModif->click();
            QCOMPARE(list.rowCount(), 1);
            dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_MONEY"));
            dm.CommitOrRestore();
        }
        TfrmMoney w(dm, fx.state());
        w.show();
        // On an empty table the value field shows 0.
        QCOMPARE(w.edValMoney->value(), 0);
        // The add helper expects Add to propose the value 1. If it does not, the helper returns
        // false without saving, so the calling QVERIFY fails. Otherwise it sets the type and value
        // and returns Save's result.
        auto add = [&](int type, int value) -> bool {
            w.Add();
            if (w.edValMoney->value() != 1)
                return false;
            w.cmbTypeMoney->setCurrentIndex(type);
            w.edValMoney->setValue(value);
            return w.Save();
        };
        QVERIFY(add(0, 1000));
        // The same value with another type is accepted, so uniqueness covers the type together
        // with the value. Repeating type 0 with 1000 is refused.
        QVERIFY(add(1, 1000)); // a coin of the same value
        ui.expectMessage(Msg::Warning, QStringLiteral("Cette monnaie vendeur existe déjà !"));
        QVERIFY(!add(0, 1000));
        // A refused Save leaves the window Inserting, so Cancel is needed before the next Add.
        w.Cancel();
        QVERIFY(add(0, 500));
        // Changing another note's value to 1000 collides too.
        w.Edit();
        w.edValMoney->setValue(1000);
        ui.expectMessage(Msg::Warning, QStringLiteral("Cette monnaie vendeur existe déjà !"));
        QVERIFY(!w.Save());
        // A value of 0 is refused, and so is 50000, which exceeds the 32767 limit.
        w.edValMoney->setValue(0);
        ui.expectMessage(Msg::Warning, QStringLiteral("La valeur de la monnaie est incorrecte !"));
        QVERIFY(!w.Save());
        // The column holds at most 32767.
        w.edValMoney->setValue(50000);
        ui.expectMessage(Msg::Warning, QStringLiteral("La valeur de la monnaie ne peut pas dépasser 32767 !"));
        QVERIFY(!w.Save());
        w.Cancel();
        // A fresh Add with no type chosen is refused for the missing type. Only 1000/type 0,
        // 1000/type 1 and 500/type 0 remain stored.
        w.Add();
        ui.expectMessage(Msg::Warning, QStringLiteral("Le type de monnaie est manquant !"));
        QVERIFY(!w.Save());
        w.Cancel();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_MONEY")), 3);
        VERIFY_UI(ui);
    }

    void wilayas()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        TfrmWilaya w(dm, fx.state());
        // Id 31 shows the stored label "O R A N". Saving it unchanged passes, because its own code
        // does not count as a duplicate.
        w.shownId = 31;
        w.show();
        QCOMPARE(w.edLib->text(), QStringLiteral("O R A N"));
        w.Edit();
        QVERIFY(w.Save()); // its own code does not collide
        w.Edit();
        w.edCode->setText(QStringLiteral("16"));
        // The duplicate message names the wilaya already holding code 16, with its code and label.
        ui.expectMessage(Msg::Information, QStringLiteral("Le code wilaya existe déjà !\r\rWilaya : 16 - ALGER"));
        QVERIFY(!w.Save());
        w.edCode->clear();
        ui.expectMessage(Msg::Information, QStringLiteral("Le code wilaya est manquant !"));
        QVERIFY(!w.Save());
        w.Cancel();
        // A new wilaya with a code but no label is refused. With a label it is saved, and shownId
        // becomes 49.
        w.Add();
        w.edCode->setText(QStringLiteral("49"));
        ui.expectMessage(Msg::Information, QStringLiteral("Le libellé de la wilaya est est manquant !"));
        QVERIFY(!w.Save());
        w.edLib->setText(QStringLiteral("TIMIMOUN"));
        QVERIFY(w.Save());
        QCOMPARE(w.shownId, 49);
        // A wilaya named by the establishment's identity is in use.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO FDOS (ID_WIL) VALUES (49)"));
        dm.CommitOrRestore();
        ui.expectMessage(Msg::Information, QStringLiteral("Cet élement est déjà utilisé !\rSuppression impossible."));
        w.Delete();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_WIL")), 49);
        VERIFY_UI(ui);
    }

    void users()
    {
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        // Id 100 matches none of the seeded users, so the connected-user guard does not block the
        // deletes below.
        fx.state().CurrentUserId = 100; // not one of the users below
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, ACCESS, NOM, PRENOM, TYPE_USER, PW_HASH) "
                                          "VALUES (GEN_ID(GEN_ID_USERS, 1), 'ALI', '', 0, 'BENALI', 'ALI', 0, 'x')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_NAME, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                                          "VALUES (1, 2, 'MNETAB', 2, 2, 0, 0)"));
        dm.CommitOrRestore();
        TfrmUsers w(dm, fx.state());
        w.shownId = 1;
        w.show();
        // The password field stays empty even for a user whose hash is stored.
        QCOMPARE(w.edPW->text(), QString()); // a stored password is never shown
        w.Add();
        w.edNom->setText(QStringLiteral("omar"));
        w.cmbType->setCurrentIndex(1);
        // "ali" collides with the stored login ALI, so the login check ignores case.
        w.edUserId->setText(QStringLiteral("ali"));
        ui.expectMessage(Msg::Warning, QStringLiteral("Ce Code Utilisateur existe déjà !"));
        QVERIFY(!w.Save());
        w.edUserId->setText(QStringLiteral("omar"));
        // The spaces are trimmed before hashing, so the stored hash verifies "SECRET". The last
        // name is saved upper-cased as OMAR.
        w.edPW->setText(QStringLiteral(" SECRET "));
        QVERIFY(w.Save());
        QCOMPARE(w.edNom->text(), QStringLiteral("OMAR"));
        const int omar = w.shownId;
        QVERIFY(VerifyPassword(dm.MAIN_DB.selectValue(QStringLiteral("SELECT PW_HASH FROM T_USERS WHERE ID_USER=:I"), {{"I", omar}}).toString(),
                               QStringLiteral("SECRET")));
        // Editing without changing the login passes; an empty password field keeps the password.
        w.Edit();
        w.cbBloquer->setChecked(true);
        QVERIFY(w.Save());
        QVERIFY(VerifyPassword(dm.MAIN_DB.selectValue(QStringLiteral("SELECT PW_HASH FROM T_USERS WHERE ID_USER=:I"), {{"I", omar}}).toString(),
                               QStringLiteral("SECRET")));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT IS_BLOQUED FROM T_USERS WHERE ID_USER=:I"), {{"I", omar}}).toInt(), 1);
        // "Mot de passe vide" empties it.
        w.Edit();
        // With chkEmptyPW checked, the stored hash is replaced by one that verifies the empty
        // string.
        w.chkEmptyPW->setChecked(true);
        QVERIFY(w.Save());
        QVERIFY(VerifyPassword(dm.MAIN_DB.selectValue(QStringLiteral("SELECT PW_HASH FROM T_USERS WHERE ID_USER=:I"), {{"I", omar}}).toString(), QString()));
        // Deleting a user takes his rights with him.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_SECUR SET ID_USER=:I"), {{"I", omar}});
        dm.CommitOrRestore();
        ui.expectMessage(Msg::Confirmation, QStringLiteral("Etes-vous sûr de vouloir supprimer cet enregistrement ?"), Msg::mrYes);
        w.Delete();
        QCOMPARE(w.shownId, -1);
        QVERIFY(!w.btnEdit->isEnabled());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_SECUR")), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_USERS")), 1);
        // The last administrator stays, and the user at the keyboard: told
        // before any question is asked.
        TfrmListUsers list(dm, fx.state());
        list.show();
        ui.expectMessage(Msg::Information, QStringLiteral("Impossible de supprimer le dernier administrateur !"));
        list.DeleteRow();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_USERS")), 1);
        const int saved = fx.state().CurrentUserId;
        // The same row is made the connected user. The connected-user message comes back instead
        // of the last-administrator one, so that check is made first.
        fx.state().CurrentUserId = list.currentId();
        ui.expectMessage(Msg::Information, QStringLiteral("Vous ne pouvez pas supprimer l'utilisateur connecté !"));
        list.DeleteRow();
        fx.state().CurrentUserId = saved;
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_USERS")), 1);
        VERIFY_UI(ui);

        // Without the write right the list opens no user.
        fx.state().CurrentUserId = 1;
        deny(dm, "mnUsers", 1);
        TfrmListUsers ro(dm, fx.state());
        ro.show();
        QVERIFY(!ro.btnDelete->isEnabled());
        ui.expectMessage(Msg::Error, QStringLiteral("Alerte de sécurité : Ecriture non autorisée !"));
        QVERIFY_THROWS_EXCEPTION(SilentAbort, ro.OpenRow());
        VERIFY_UI(ui);
    }

    void aSimpleUserManagesOnlySimpleUsers()
    {
        // A simple user given the write right on the users' windows still
        // cannot take over an administrator's account nor make one.
        ScriptedUi ui;
        YearFixture fx;
        setup(ui, fx);
        TDM &dm = fx.dm();
        // CHEF is type 0, the MANAGER type, while ALI and OMAR are type 1. Each hash comes from
        // HashPassword, so VerifyPassword can check it later.
        const QString insert = QStringLiteral("INSERT INTO T_USERS (ID_USER, USER_ID, PW, PW_HASH, ACCESS, IS_BLOQUED, NOM, PRENOM, TYPE_USER) "
                                              "VALUES (:ID, :U, '', :H, 0, 0, :N, 'X', :T)");
        dm.MAIN_DB.execute(insert, {{"ID", 1}, {"U", "CHEF"}, {"H", HashPassword(QStringLiteral("P0"))}, {"N", "ADMIN"}, {"T", 0}});
        dm.MAIN_DB.execute(insert, {{"ID", 2}, {"U", "ALI"}, {"H", HashPassword(QStringLiteral("P1"))}, {"N", "BENALI"}, {"T", 1}});
        dm.MAIN_DB.execute(insert, {{"ID", 3}, {"U", "OMAR"}, {"H", HashPassword(QStringLiteral("P3"))}, {"N", "OMARI"}, {"T", 1}});
        // The write right on the users' windows, as older years gave every user.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_NAME, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                                          "VALUES (GEN_ID(GEN_ID_SECUR, 1), 2, 'MNUSERS', 2, 2, 0, 0)"));
        dm.CommitOrRestore();
        AppState &st = fx.state();
        // The session becomes ALI, a simple user who is not administrator.
        st.CurrentLogin = QStringLiteral("ALI");
        st.CurrentUserId = 2;
        st.CurrentUserType = 1;
        st.IsAdministrator = false;
        // row(id) reads NOM, IS_BLOQUED, TYPE_USER and PW_HASH of one user. at(0) requires that
        // the user exists.
        const auto row = [&dm](int id) {
            return fb::Query(dm.MAIN_DB, QStringLiteral("SELECT NOM, IS_BLOQUED, TYPE_USER, PW_HASH FROM T_USERS WHERE ID_USER=%1").arg(id))
                .fetchAll()
                .rows.at(0);
        };
        // A snapshot of the administrator's row, compared with the stored row after the refused
        // attempts.
        const auto admin = row(1);
        const QString adminRefusal = QStringLiteral("Seul un administrateur peut modifier, bloquer ou supprimer le compte d'un administrateur !");

        // Each call to open() replaces the previous window, so the earlier TfrmUsers is destroyed
        // and the returned reference holds only until the next open.
        std::unique_ptr<TfrmUsers> window;
        const auto open = [&](int id) -> TfrmUsers & {
            window = std::make_unique<TfrmUsers>(dm, st);
            window->shownId = id;
            window->show();
            return *window;
        };
        TfrmUsers *w = &open(1); // the administrator
        // Writing is allowed, so the refusals below come from the account rules, not from the
        // security gate.
        QVERIFY(w->writeAllowed());
        // Changing, blocking or giving a password to the administrator: refused, nothing written.
        for (int attempt = 0; attempt < 3; ++attempt) {
            w->Edit();
            if (attempt == 0)
                w->edNom->setText(QStringLiteral("PIRATE"));
            else if (attempt == 1)
                w->cbBloquer->setChecked(true);
            else
                w->edPW->setText(QStringLiteral("P9"));
            ui.expectMessage(Msg::Warning, adminRefusal);
            QVERIFY(!w->Save());
            w->Cancel();
        }
        // Name, block flag and hash are still the snapshot values, so nothing was written.
        QCOMPARE(row(1)[0].toString(), admin[0].toString());
        QCOMPARE(row(1)[1].toInt(), 0);
        QCOMPARE(row(1)[3].toString(), admin[3].toString());
        // Deleting him: refused before any question.
        ui.expectMessage(Msg::Information, adminRefusal);
        w->Delete();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_USERS WHERE ID_USER=1")), 1);

        // Another simple user: neither made an administrator nor given a password…
        w = &open(3);
        w->Edit();
        w->cmbType->setCurrentIndex(0);
        ui.expectMessage(Msg::Warning, QStringLiteral("Seul un administrateur peut donner le type MANAGER à un utilisateur !"));
        QVERIFY(!w->Save());
        w->cmbType->setCurrentIndex(1);
        w->chkEmptyPW->setChecked(true);
        ui.expectMessage(Msg::Warning, QStringLiteral("Seul un administrateur peut changer le mot de passe d'un autre utilisateur !"));
        QVERIFY(!w->Save());
        // …but the rest of his account can be kept up to date.
        w->chkEmptyPW->setChecked(false);
        w->edPrenom->setText(QStringLiteral("YOUCEF"));
        QVERIFY(w->Save());
        QVERIFY(VerifyPassword(row(3)[3].toString(), QStringLiteral("P3")));
        // His own password, and a new simple user with one: allowed.
        w = &open(2);
        w->Edit();
        w->edPW->setText(QStringLiteral("P2"));
        QVERIFY(w->Save());
        QVERIFY(VerifyPassword(row(2)[3].toString(), QStringLiteral("P2")));
        // A new user of type MANAGER is refused, while type 1 with a password is saved. CHEF stays
        // the only type 0 user.
        w->Add();
        w->edNom->setText(QStringLiteral("KARIM"));
        w->edUserId->setText(QStringLiteral("KARIM"));
        w->cmbType->setCurrentIndex(0);
        ui.expectMessage(Msg::Warning, QStringLiteral("Seul un administrateur peut donner le type MANAGER à un utilisateur !"));
        QVERIFY(!w->Save());
        w->cmbType->setCurrentIndex(1);
        w->edPW->setText(QStringLiteral("K1"));
        QVERIFY(w->Save());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_USERS WHERE TYPE_USER=0")), 1);

        // The supervisor and administrators are not limited.
        st.IsAdministrator = true;
        w = &open(1);
        w->Edit();
        w->edPrenom->setText(QStringLiteral("CHEF"));
        QVERIFY(w->Save());
        VERIFY_UI(ui);
    }

    void calendar()
    {
        ScriptedUi ui;
        // host owns the date field and the button. AttachCalendar links them and sets the button's
        // tooltip.
        QWidget host;
        auto *field = new QLineEdit(QStringLiteral("25/12/2019"), &host);
        auto *button = new QToolButton(&host);
        AttachCalendar(field, button);
        QCOMPARE(button->toolTip(), QStringLiteral("Afficher le calendrier"));
        // The handler checks the dialog size, the Sunday week start and the date read from the
        // field as day/month/year. It also checks that Cancel sits 1 pixel right of OK's right
        // edge.
        ui.expectModal(QStringLiteral("frmCalendar"), [](QDialog *d) {
            auto *c = static_cast<TfrmCalendar *>(d);
            QCOMPARE(c->size(), QSize(311, 284));
            QCOMPARE(c->Calendar->firstDayOfWeek(), Qt::Sunday);
            QCOMPARE(c->selectedDate(), QDate(2019, 12, 25));
            QCOMPARE(c->btnCancel->x(), c->btnOk->x() + c->btnOk->width() + 1);
            // French names, a week-day row that can be read, silver neighbouring days.
            QCOMPARE(c->Calendar->locale().language(), QLocale::French);
            // This is QCalendarWidget's inner table view. Its row 0 holds the week-day header,
            // Sunday through Saturday.
            auto *view = c->Calendar->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
            QVERIFY(view);
            const QAbstractItemModel *m = view->model();
            QStringList header;
            for (int col = 0; col < m->columnCount(); ++col)
                header << m->data(m->index(0, col)).toString();
            QCOMPARE(header.first(), QLocale(QLocale::French).dayName(Qt::Sunday, QLocale::ShortFormat));
            QCOMPARE(header.last(), QLocale(QLocale::French).dayName(Qt::Saturday, QLocale::ShortFormat));
            const QColor headerText = m->data(m->index(0, 0), Qt::ForegroundRole).value<QBrush>().color();
            const QColor headerBack = m->data(m->index(0, 0), Qt::BackgroundRole).value<QBrush>().color();
            // The header text and background must differ by more than 60 grey levels. The failure
            // message shows both colours.
            QVERIFY2(qAbs(qGray(headerText.rgb()) - qGray(headerBack.rgb())) > 60, qPrintable(headerText.name() + headerBack.name()));
            // December 2019 is shown with the end of November before it and
            // the beginning of January after it: the 25th of each month, then
            // the 4th of January last.
            QList<QModelIndex> the25th;
            // Rows start at 1 to skip the header. December 1 2019 is a Sunday, so row 1 shows
            // November 24–30 and two cells hold 25. Row order makes November first (silver) and
            // the selected December 25 second (white on black).
            for (int row = 1; row < m->rowCount(); ++row)
                for (int col = 0; col < m->columnCount(); ++col)
                    if (m->data(m->index(row, col)).toInt() == 25)
                        the25th << m->index(row, col);
            QCOMPARE(the25th.size(), 2);
            const QColor silver(192, 192, 192);
            QCOMPARE(m->data(the25th[0], Qt::ForegroundRole).value<QBrush>().color(), silver);
            QCOMPARE(m->data(the25th[1], Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
            QCOMPARE(m->data(the25th[1], Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::black));
            // December 31 is a Tuesday in the last row, so the bottom-right cell is Saturday,
            // January 4, in silver.
            const QModelIndex january = m->index(m->rowCount() - 1, m->columnCount() - 1);
            QCOMPARE(m->data(january).toInt(), 4);
            QCOMPARE(m->data(january, Qt::ForegroundRole).value<QBrush>().color(), silver);
            // Esc closes the dialog without a choice, and the field keeps its text.
            QTest::keyClick(c, Qt::Key_Escape);
        });
        button->click();
        QCOMPARE(field->text(), QStringLiteral("25/12/2019")); // Esc: unchanged
        ui.expectModal(QStringLiteral("frmCalendar"), [](QDialog *d) {
            auto *c = static_cast<TfrmCalendar *>(d);
            // Choosing January 2, 2020 and pressing OK writes "02/01/2020": two-digit day, then
            // month, then the four-digit year.
            c->Calendar->setSelectedDate(QDate(2020, 1, 2));
            c->btnOk->click();
        });
        button->click();
        QCOMPARE(field->text(), QStringLiteral("02/01/2020"));
        VERIFY_UI(ui);
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReference)
#include "tst_reference.moc"
