// The loading of an earlier bookkeeping's workbooks: the cell rules, each
// command's rows, its refusals, and the window driven through real workbooks.
#include "Admission.h"
#include "Clock.h"
#include "Errors.h"
#include "ExcelImport.h"
#include "FbQuery.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UImpFromExcel.h"
#include "Workbook.h"
#include "YearFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <xlsxwriter.h>

using Workbook::Cell;

namespace {

// num, txt, day and none build the cells a workbook reader would hand over, so each rule and
// command can be driven without a file on disk.
Cell num(double v)
{
    Cell c;
    c.type = Cell::Number;
    c.number = v;
    return c;
}
Cell txt(const QString &v)
{
    Cell c;
    // An empty string becomes an Empty cell rather than Text, so txt("") and none() reach the
    // rules alike; a string of spaces stays Text.
    c.type = v.isEmpty() ? Cell::Empty : Cell::Text;
    c.text = v;
    return c;
}
Cell day(const QDate &d)
{
    Cell c;
    c.type = Cell::Date;
    c.date = d;
    return c;
}
Cell none()
{
    // A default-constructed Cell; the rule table expects it refused as a number, read as 0.00 as
    // money and as today as a date.
    return Cell();
}

// A sheet "DETENU" with these columns and rows (rows numbered from 2, the header being row 1).
Workbook::Sheet sheet(const QStringList &columns, const std::vector<std::vector<Cell>> &rows, const QString &file = QStringLiteral("/x/PRINC_2013.XLS"))
{
    Workbook::Sheet s;
    s.file = file;
    s.name = QStringLiteral("DETENU");
    s.columns = columns;
    // n starts at 1 and is incremented before use, so element i of rows becomes sheet row i + 2;
    // the refusal test relies on this when rows[35] is reported as "Ligne 37".
    int n = 1;
    for (const auto &cells : rows) {
        Workbook::Sheet::Row r;
        r.number = ++n;
        r.cells = cells;
        // resize pads a short row with default cells, or cuts a long one, to the column count;
        // receiptsExpensesAndBalances passes six cells for seven columns and ID_ETAB is left
        // empty.
        r.cells.resize(size_t(columns.size()));
        s.rows.push_back(r);
    }
    return s;
}

} // namespace

// Each test builds its own YearFixture and database; only m_ui is shared, recreated by init and
// checked then dropped by cleanup.
class TestExcelImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Expected amounts are written as decimal text, such as "1000.50", and turned into Money here
    // so comparisons use the same type as the database reads.
    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }
    // Reads the first value of a single-value query as an int; used with COUNT(*) queries
    // throughout.
    static int count(TDM &dm, const QString &sql) { return dm.MAIN_DB.selectValue(sql).toInt(); }
    static Money balanceOf(TDM &dm, const QString &number)
    {
        // NEW_SOLDE is the stored balance that the tests compare with receipts and with
        // DetaineeBalanceAt.
        return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE NO_ECROU=:N"), {{"N", number}}).toMoney();
    }
    static int idOf(TDM &dm, const QString &number)
    {
        // ID_DET of the detainee with that N° Ecrou; the reload check expects these ids to keep
        // rising across loads.
        return dm.MAIN_DB.selectValue(QStringLiteral("SELECT ID_DET FROM T_DETENU WHERE NO_ECROU=:N"), {{"N", number}}).toInt();
    }
    static const QStringList &registerColumns()
    {
        // The seven columns of the register command "btnInTrans"; ID_ETAB is the only one not
        // named when absent in faultyCellsRefuseTheSheet. A function-local static, so the list is
        // built once and returned by reference.
        static const QStringList c{"NO_ECROU", "NOM", "DATE_IN", "DATE_OUT", "SOLDE", "EFFET", "ID_ETAB"};
        return c;
    }
    static ExcelImport::Outcome run(YearFixture &fx, const char *command, const Workbook::Sheet &s)
    {
        // Maps a button name to its command through ExcelImport::command and runs it on the
        // fixture's database and state; the Outcome gives the rows written and the unmatched rows.
        return ExcelImport::run(fx.dm(), fx.state(), ExcelImport::command(command), s);
    }
    static QString refusal(YearFixture &fx, const char *command, const Workbook::Sheet &s)
    {
        // Any run that does not throw AppError yields an empty string, so comparing with an
        // expected message also fails when nothing was refused; other exceptions, such as
        // fb::Error, pass through.
        try {
            run(fx, command, s);
        } catch (const AppError &e) {
            return e.message();
        }
        return QString();
    }
    // A workbook made by libxlsxwriter: a sheet of that name, a header row and rows of text or numbers.
    static QString xlsx(const QString &path, const QString &sheetName, const QStringList &header, const std::vector<QVariantList> &rows)
    {
        // Only workbook_close writes the file; until then the workbook lives in memory.
        lxw_workbook *wb = workbook_new(path.toUtf8().constData());
        lxw_worksheet *ws = workbook_add_worksheet(wb, sheetName.toUtf8().constData());
        // The header goes in row 0 and data from row 1, matching sheet()'s numbering where row 2
        // is the first data row.
        for (int c = 0; c < header.size(); ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), header[c].toUtf8().constData(), nullptr);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant &v = rows[r][c];
                // An int or double QVariant is written as a number; anything else as a string, and
                // an empty string leaves the cell blank so the reader sees an empty cell.
                // "02/01/2019" is therefore text, exercising the text date rule.
                if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
                    worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toDouble(), nullptr);
                else if (!v.toString().isEmpty())
                    worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
            }
        // Returns the path on success and an empty string on failure, which callers test with
        // isEmpty.
        return workbook_close(wb) == LXW_NO_ERROR ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        // Pauses are disabled once for the whole run.
        SetPausesEnabled(false);
    }
    void init()
    {
        // Every test runs at 10 April 2019 9:30, which is why an empty date becomes 10/04/2019 in
        // cellRules and registerLoad.
        Clock::setFixed(QDateTime(QDate(2019, 4, 10), QTime(9, 30)));
        m_ui = std::make_unique<ScriptedUi>();
    }
    void cleanup()
    {
        // An invalid QDateTime clears the fixed time so it does not leak into the next test.
        Clock::setFixed(QDateTime());
        // The scripted dialogue is checked before m_ui is reset, so dialogs expected but never
        // raised are caught while the object still exists.
        VERIFY_UI(*m_ui);
        m_ui.reset();
    }

    void cellRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<bool>("date1904");
        // For a refused case the test also demands a non-empty fault text.
        QTest::addColumn<QString>("expected"); // empty: refused

        QTest::newRow("number text trimmed") << "number" << txt("  1234 ") << false << "1234";
        QTest::newRow("number whole") << "number" << num(1234.0) << false << "1234";
        // A whole number is required: 12.5 is refused rather than truncated.
        QTest::newRow("number fraction") << "number" << num(12.5) << false << "";
        // Eleven digits are refused; ten-character numbers such as those in the register are
        // accepted.
        QTest::newRow("number 11 characters") << "number" << txt("12345678901") << false << "";
        QTest::newRow("number not ascii") << "number" << txt(QStringLiteral("12é")) << false << "";
        // Only ASCII digits count; Arabic-Indic digits are refused like any other non-ASCII
        // character.
        QTest::newRow("number arabic digits") << "number" << txt(QStringLiteral("١٢")) << false << "";
        QTest::newRow("number empty") << "number" << none() << false << "";
        // A double carrying stray binary digits is read at its shortest decimal form and rounded
        // to cents: 1234.5600000001 gives 1234.56.
        QTest::newRow("money shortest text") << "money" << num(1234.5600000001) << false << "1234.56";
        // Halves round away from zero in both signs: 1234.565 gives 1234.57 and -0.125 gives
        // -0.13.
        QTest::newRow("money half away") << "money" << num(1234.565) << false << "1234.57";
        QTest::newRow("money negative half away") << "money" << num(-0.125) << false << "-0.13";
        // A space as thousands separator is accepted; 1 250.505 gives 1250.51.
        QTest::newRow("money text") << "money" << txt(QStringLiteral("1 250.505")) << false << "1250.51";
        // Rounded once to two places: 0.00499 gives 0.00, not 0.005 rounded again to 0.01.
        QTest::newRow("money text once") << "money" << txt(QStringLiteral("0.00499")) << false << "0.00";
        QTest::newRow("money empty") << "money" << none() << false << "0.00";
        // A decimal comma is refused; only the point is accepted.
        QTest::newRow("money comma") << "money" << txt(QStringLiteral("12,50")) << false << "";
        QTest::newRow("money too large") << "money" << num(1e13) << false << "";
        // 9999999999999.99, thirteen whole digits, is the largest accepted amount, while 1e13 is
        // refused.
        QTest::newRow("money largest") << "money" << txt(QStringLiteral("9999999999999.99")) << false << "9999999999999.99";
        QTest::newRow("date cell") << "date" << day(QDate(2018, 11, 3)) << false << "03/11/2018";
        QTest::newRow("date serial 1900") << "date" << num(43831) << false << "01/01/2020";
        // The same day in the other system: 43831 - 42369 = 1462 days between the two epochs, both
        // giving 01/01/2020.
        QTest::newRow("date serial 1904") << "date" << num(42369) << true << "01/01/2020";
        // Serial 60 is refused in the 1900 system rather than mapped to a day.
        QTest::newRow("date serial 60") << "date" << num(60) << false << "";
        // Text dates are day first and accept single digits: 7/3/2019 is 7 March.
        QTest::newRow("date text") << "date" << txt(QStringLiteral("7/3/2019")) << false << "07/03/2019";
        QTest::newRow("date text wrong") << "date" << txt(QStringLiteral("31/02/2019")) << false << "";
        // An empty date takes cells.today rather than being refused.
        QTest::newRow("date empty") << "date" << none() << false << "10/04/2019";
        // Characters that the 1256 set cannot hold become "?", while Arabic letters and spaces are
        // kept.
        QTest::newRow("name outside 1256") << "name" << txt(QStringLiteral("محمد Ж")) << false << QStringLiteral("محمد ?");
    }

    void cellRules()
    {
        QFETCH(QString, rule);
        QFETCH(Cell, cell);
        QFETCH(bool, date1904);
        QFETCH(QString, expected);
        // Cells carries the date system and the day used for empty dates; each rule reports its
        // refusal through the fault pointer.
        ExcelImport::Cells cells;
        cells.date1904 = date1904;
        cells.today = QDate(2019, 4, 10);
        QString fault;
        QString got;
        bool ok = true;
        if (rule == QLatin1String("number")) {
            const auto v = cells.number(cell, &fault);
            ok = v.has_value();
            got = v.value_or(QString());
        } else if (rule == QLatin1String("money")) {
            const auto v = cells.money(cell, &fault);
            ok = v.has_value();
            got = v ? v->toPlainString() : QString();
        } else if (rule == QLatin1String("date")) {
            const auto v = cells.date(cell, &fault);
            ok = v.has_value();
            got = v ? v->toString(QStringLiteral("dd/MM/yyyy")) : QString();
        } else {
            // The name rule is a static conversion with no refusal, so ok stays true and only the
            // text is compared.
            got = ExcelImport::Cells::arabicText(cell);
        }
        if (expected.isEmpty()) {
            // On a refused case any value produced is printed in the failure message.
            QVERIFY2(!ok, qPrintable(got));
            QVERIFY(!fault.isEmpty());
        } else {
            QVERIFY2(ok, qPrintable(fault));
            QCOMPARE(got, expected);
        }
    }

    void registerLoad()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Establishment 500 carries both labels, so rows can match it by Arabic label or, case
        // ignored, by French label.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (500, 10, 'ORAN', 'وهران')"));
        // A pre-existing effect kind for "ساعة"; registerLoad checks it is reused and not
        // duplicated.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_EFFET (ID_EFFET, NO_ORD, LIBELLE, LIBELLE_AR, TYPE_EFFET) VALUES (600, 1995, '', 'ساعة', 1)"));
        // Committed so the import starts from rows that are already stored.
        dm.MAIN_DB.commit();
        // Rows 2 to 7: a text number with a trailing space; 1235.0 as a number with empty date and
        // zero balance; an entry in 2020; a detainee with DATE_OUT; an empty row; a negative
        // balance with an unknown establishment.
        const Workbook::Sheet s = sheet(registerColumns(),
                                        {{txt("1234 "), txt(QStringLiteral("محمد بن علي")), day(QDate(2019, 2, 1)), none(), num(1000.5),
                                          txt(QStringLiteral("قلم;ساعة;")), none()},
                                         {num(1235.0), txt(QStringLiteral("أحمد Ж")), none(), none(), num(0), txt(QStringLiteral("قلم;ساعة")), txt(QStringLiteral("وهران"))},
                                         {txt("1236"), txt(QStringLiteral("سعيد")), day(QDate(2020, 3, 5)), none(), txt("250"), txt(QStringLiteral("قلم;قلم;خاتم;")),
                                          txt(QStringLiteral("oran"))},
                                         {txt("1237"), txt(QStringLiteral("خرج")), day(QDate(2019, 1, 5)), day(QDate(2019, 3, 1)), num(80), none(), none()},
                                         {none(), none(), none(), none(), none(), none(), none()},
                                         {txt("1238"), txt(QStringLiteral("مراد")), day(QDate(2019, 1, 7)), none(), num(-40), none(), txt(QStringLiteral("Sétif"))}});
        const auto outcome = run(fx, "btnInTrans", s);
        // Four of six rows are written: 1234, 1235, 1236 and 1238.
        QCOMPARE(outcome.written, 4);
        // The left detainee and the empty row are not loaded; numbers trimmed, 1235.0 read as 1235.
        fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT NO_ECROU, NOM_AR, TYPE_ENTREE, ID_ETAB, DATE_IN, SOLDE_INIT, NEW_SOLDE, NOM FROM T_DETENU ORDER BY NO_ECROU"));
        const auto rows = q.fetchAll().rows;
        QCOMPARE(int(rows.size()), 4);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("1234"));
        QCOMPARE(rows[0][1].toString(), QStringLiteral("محمد بن علي"));
        QCOMPARE(rows[0][2].toInt(), 0);
        // No establishment cell gives ID_ETAB -1.
        QCOMPARE(rows[0][3].toInt(), -1);
        QCOMPARE(rows[1][0].toString(), QStringLiteral("1235"));
        // "Ж" is outside the 1256 set and is stored as "?".
        QCOMPARE(rows[1][1].toString(), QStringLiteral("أحمد ?"));
        QCOMPARE(rows[1][2].toInt(), 1);
        QCOMPARE(rows[1][3].toInt(), 500);   // by its Arabic label
        QCOMPARE(rows[1][4].toDate(), QDate(2019, 4, 10)); // empty: today
        QCOMPARE(rows[2][3].toInt(), 500);   // by its French label, case ignored
        QCOMPARE(rows[2][4].toDate(), QDate(2020, 3, 5));
        // An unknown establishment is created with a new id.
        QVERIFY(rows[3][3].toInt() != 500 && rows[3][3].toInt() > 0); // created
        // The created establishment's French label drops the accent: "Sétif" is stored as "Setif".
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT LIBELLE FROM T_ETAB WHERE ID_ETAB=:I"), {{"I", rows[3][3]}}).toString(), QStringLiteral("Setif"));
        // Balances live in receipts: each equal to the rows and to the stored balance.
        for (const auto &r : rows) {
            const int id = idOf(dm, r[0].toString());
            QCOMPARE(r[6].toMoney(), dm.DetaineeBalanceAt(id));
        }
        QCOMPARE(balanceOf(dm, "1234"), m("1000.50"));
        QCOMPARE(balanceOf(dm, "1235"), Money());
        // A zero opening balance writes no receipt at all.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE ID_DET = (SELECT ID_DET FROM T_DETENU WHERE NO_ECROU='1235')")), 0);
        // An entry after the year: the date kept, the receipt on 31 December.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT DATE_REC FROM F_RECETTE WHERE ID_DET=:I"), {{"I", idOf(dm, "1236")}}).toDate(), QDate(2019, 12, 31));
        // The opening-balance receipt has TYPE_REC 5.
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT TYPE_REC FROM F_RECETTE WHERE ID_DET=:I"), {{"I", idOf(dm, "1236")}}).toInt(), 5);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT NOTA FROM F_RECETTE WHERE ID_DET=:I"), {{"I", idOf(dm, "1234")}}).toString(), QStringLiteral("SOLDE ENTREE"));
        // A negative balance: kept as the opening balance, no receipt (as the closing does).
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT SOLDE_INIT FROM T_DETENU WHERE NO_ECROU='1238'")).toMoney(), m("-40"));
        QCOMPARE(balanceOf(dm, "1238"), Money());

        // Effects: two labels each ended by ";" give NUM 1 and 2; without the last ";" only the first;
        // a label twice is one row of 2; a known kind is reused; a new one follows the editor's numbering within 2000.
        const auto effects = [&dm](const char *number) {
            fb::Query e(dm.MAIN_DB, QStringLiteral("SELECT K.LIBELLE_AR, F.NUM, F.QTE FROM F_EFFET F JOIN T_EFFET K ON K.ID_EFFET=F.ID_EFFET "
                                                   "WHERE F.ID_DET=(SELECT ID_DET FROM T_DETENU WHERE NO_ECROU=:N) ORDER BY F.NUM"));
            e.bind({{"N", QString::fromLatin1(number)}});
            QStringList out;
            for (const auto &r : e.fetchAll().rows)
                out << QStringLiteral("%1 %2x%3").arg(r[0].toString()).arg(r[1].toInt()).arg(r[2].toInt());
            return out;
        };
        QCOMPARE(effects("1234"), (QStringList{QStringLiteral("قلم 1x1"), QStringLiteral("ساعة 2x1")}));
        QCOMPARE(effects("1235"), QStringList{QStringLiteral("قلم 1x1")});
        QCOMPARE(effects("1236"), (QStringList{QStringLiteral("قلم 1x2"), QStringLiteral("خاتم 2x1")}));
        // "قلم" appears for three detainees but its kind is created once and shared.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_EFFET WHERE LIBELLE_AR = 'قلم'")), 1);
        // Kinds other than 600 are the ones created by the load: "قلم" and "خاتم".
        fb::Query kinds(dm.MAIN_DB, QStringLiteral("SELECT NO_ORD, TYPE_EFFET FROM T_EFFET WHERE ID_EFFET <> 600 ORDER BY NO_ORD"));
        const auto made = kinds.fetchAll().rows;
        QCOMPARE(int(made.size()), 2);
        QCOMPARE(made[0][0].toInt(), 2000);
        QCOMPARE(made[1][0].toInt(), 2000);
        QCOMPARE(made[0][1].toInt(), -1);

        // Loaded again after a correction: the register is replaced, not doubled.
        const auto again = run(fx, "btnInTrans", sheet(registerColumns(), {{txt("1234"), txt(QStringLiteral("محمد")), none(), none(), num(10), none(), none()}}));
        // The second load writes one detainee and leaves only its own receipt; the effects of the
        // first load are gone with the old register.
        QCOMPARE(again.written, 1);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 1);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 1);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_EFFET")), 0);
        QCOMPARE(balanceOf(dm, "1234"), m("10"));
        QCOMPARE(idOf(dm, "1234"), 5); // the generator went on (four loaded before), never back
    }

    void faultyCellsRefuseTheSheet()
    {
        // Forty rows so that the faults sit deep in the sheet and are reported together.
        YearFixture fx;
        TDM &dm = fx.dm();
        std::vector<std::vector<Cell>> rows;
        for (int i = 0; i < 40; ++i)
            rows.push_back({txt(QString::number(100 + i)), txt(QStringLiteral("اسم")), none(), none(), num(5), txt(QStringLiteral("قلم;")), none()});
        rows[35][4] = txt(QStringLiteral("cinq"));         // row 37 of the sheet
        // Element 20 repeats 105, the N° Ecrou of element 5, which is sheet row 7.
        rows[20][0] = txt(QStringLiteral("105"));          // twice
        const QString message = refusal(fx, "btnInTrans", sheet(registerColumns(), rows));
        // The message begins with the workbook path and a carriage return, lists every fault
        // rather than the first one only, and ends by saying nothing was imported.
        QVERIFY2(message.startsWith(QStringLiteral("Le classeur ne peut pas être importé : /x/PRINC_2013.XLS\r")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Ligne 37, colonne SOLDE : montant « cinq » non valide")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Ligne 22, colonne NO_ECROU : le N° Ecrou 105 figure déjà à la ligne 7")), qPrintable(message));
        QVERIFY(message.endsWith(QStringLiteral("Rien n'a été importé.")));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 0);
        // Valid rows name "قلم;" yet no effect kind was created, so every row is checked before
        // anything is written.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_EFFET WHERE TYPE_EFFET = -1")), 0);
        // A missing column is named.
        const QString missing = refusal(fx, "btnInTrans", sheet({"NO_ECROU", "NOM", "DATE_IN", "SOLDE"}, {}));
        // Missing columns are named together, separated by commas, in the command's column order.
        QVERIFY2(missing.contains(QStringLiteral("DATE_OUT, EFFET")), qPrintable(missing));
    }

    void aFailureAtTheNthInsertLeavesEverything()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // A first register with one detainee, a balance of 70 and one effect, to check that it
        // survives the failed replacement.
        run(fx, "btnInTrans", sheet(registerColumns(), {{txt("1"), txt(QStringLiteral("قديم")), none(), none(), num(70), txt(QStringLiteral("ساعة;")), none()}}));
        // The exception is committed before the trigger that raises it is created.
        dm.MAIN_DB.execute(QStringLiteral("CREATE EXCEPTION E_TEST 'refused'"));
        dm.MAIN_DB.commit();
        // The trigger fails the insert of N° Ecrou '3', the second row, after the first row has
        // already created a new effect kind and establishment.
        dm.MAIN_DB.execute(QStringLiteral("CREATE TRIGGER T_TEST FOR T_DETENU BEFORE INSERT AS BEGIN IF (NEW.NO_ECROU = '3') THEN EXCEPTION E_TEST; END"));
        dm.MAIN_DB.commit();
        const Workbook::Sheet s = sheet(registerColumns(), {{txt("2"), txt(QStringLiteral("أ")), none(), none(), num(5), txt(QStringLiteral("قلم;")), txt(QStringLiteral("جديد"))},
                                                            {txt("3"), txt(QStringLiteral("ب")), none(), none(), num(6), none(), none()}});
        // The database error escapes as fb::Error, not as an AppError refusal.
        QVERIFY_THROWS_EXCEPTION(fb::Error, run(fx, "btnInTrans", s));
        // No writes are left pending: the deletion of the old register and the new rows are undone
        // together.
        QVERIFY(!dm.MAIN_DB.hasPendingWrites());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 1);
        QCOMPARE(balanceOf(dm, "1"), m("70"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_EFFET")), 1);
        // The effect kind and the establishment created before the failure are not kept either.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_EFFET WHERE LIBELLE_AR = 'قلم'")), 0);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_ETAB WHERE LIBELLE_AR = 'جديد'")), 0);
    }

    void loadsRefusedOnAYearWithOperations()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Only four columns, from a chosen file: "btnInLibre" reads no DATE_OUT, EFFET or ID_ETAB.
        const Workbook::Sheet free = sheet({"NO_ECROU", "NOM", "DATE_IN", "SOLDE"}, {{txt("7"), txt(QStringLiteral("أ")), day(QDate(2019, 1, 2)), num(30)}},
                                           QStringLiteral("/x/ENTREE.xlsx"));
        // "In Libre" writes the balance as an opening receipt and can run again on its own rows.
        run(fx, "btnInLibre", free);
        QCOMPARE(balanceOf(dm, "7"), m("30"));
        QCOMPARE(ExcelImport::situation(dm, ExcelImport::command("btnInLibre")).detainees, 1);
        // A second run replaces its own opening receipt instead of adding one, so one receipt
        // remains.
        run(fx, "btnInLibre", free);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 1);
        // A money order: "In Libre" is refused now, "In Trans" still loads (it empties every receipt).
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (900, 0, 1, '2019-01-03', 5)"));
        dm.MAIN_DB.commit();
        const QString refused = QStringLiteral("La base contient déjà des opérations !\rImportation impossible.");
        QCOMPARE(refusal(fx, "btnInLibre", free), refused);
        // With a money order present the register command still reports no refusal.
        QCOMPARE(ExcelImport::situation(dm, ExcelImport::command("btnInTrans")).refusal, QString());
        // An expense: both refused, nothing touched.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT) VALUES (901, 1, 1, '2019-01-04', 2)"));
        dm.MAIN_DB.commit();
        // After an expense, both loads refuse with the same message before touching anything.
        QCOMPARE(refusal(fx, "btnInTrans", sheet(registerColumns(), {{txt("8"), none(), none(), none(), none(), none(), none()}})), refused);
        QCOMPARE(refusal(fx, "btnInLibre", free), refused);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 1);
        // Still the opening receipt and the money order: the refused runs changed nothing.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 2);
    }

    void receiptsExpensesAndBalances()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        run(fx, "btnInTrans", sheet(registerColumns(), {{txt("1234"), txt(QStringLiteral("أ")), day(QDate(2019, 1, 2)), none(), num(1000), none()},
                                                        {txt("99"), txt(QStringLiteral("ب")), day(QDate(2019, 1, 2)), none(), num(0), none()}}));
        QCOMPARE(balanceOf(dm, "1234"), m("1000"));
        const int id = idOf(dm, "1234");
        // Opening balance 1 000 → 1 500 → 0: the receipt follows, the triggers move the balance.
        run(fx, "btnImpSolde", sheet({"NO_ECROU", "SOLDE"}, {{txt("1234 "), num(1500)}}));
        QCOMPARE(balanceOf(dm, "1234"), m("1500"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 1);
        // 1234.0 read as a number matches "1234"; a balance of 0 removes the receipt and sets
        // SOLDE_INIT to 0.
        run(fx, "btnImpSolde", sheet({"NO_ECROU", "SOLDE"}, {{num(1234.0), num(0)}}));
        QCOMPARE(balanceOf(dm, "1234"), Money());
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE")), 0);
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT SOLDE_INIT FROM T_DETENU WHERE ID_DET=:I"), {{"I", id}}).toMoney(), Money());
        // Detainee 99 had no receipt; a new balance of 40 creates one dated its entry day, 2
        // January.
        run(fx, "btnImpSolde", sheet({"NO_ECROU", "SOLDE"}, {{txt("99"), num(40)}}));
        QCOMPARE(balanceOf(dm, "99"), m("40"));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT DATE_REC FROM F_RECETTE WHERE ID_DET=:I"), {{"I", idOf(dm, "99")}}).toDate(), QDate(2019, 1, 2));

        // Money orders: MDT_2 and MDT_4 give two receipts dated 6 January.
        const auto orders = run(fx, "btnRecMdt", sheet({"NO_ECROU", "MDT_1", "MDT_2", "MDT_3", "MDT_4", "MDT_5"},
                                                       {{txt("1234"), none(), num(20), num(0), num(30), none()}, {txt("555"), num(9), none(), none(), none(), none()}}));
        QCOMPARE(orders.written, 2);
        QCOMPARE(orders.unmatched, QStringList{QStringLiteral("Ligne 3 : N° Ecrou 555")});
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE TYPE_REC=0 AND DATE_REC='2019-01-06' AND NOTA='Import via MS-Excel'")), 2);
        // earlierRows counts the rows already imported by this command, here the two money orders.
        QCOMPARE(ExcelImport::situation(dm, ExcelImport::command("btnRecMdt")).earlierRows, 2);
        // A receipt of 0 is still written; an expense of 0 or less is not.
        QCOMPARE(run(fx, "btnRecTrav", sheet({"NO_ECROU", "MONTANT"}, {{txt("1234"), num(0)}, {txt("1234"), num(12.5)}})).written, 2);
        // Of 0, -3 and 7.25 only the 7.25 expense is written.
        QCOMPARE(run(fx, "btnDepMed", sheet({"NO_ECROU", "MONTANT"}, {{txt("1234"), num(0)}, {txt("1234"), num(-3)}, {txt("1234"), num(7.25)}})).written, 1);
        // The canteen workbooks: month 1, operation 1 for "_2", 2 for the others.
        run(fx, "btnDepCant2", sheet({"NO_ECROU", "MONTANT"}, {{txt("1234"), num(4)}}));
        run(fx, "btnDepCant", sheet({"NO_ECROU", "MONTANT"}, {{txt("1234"), num(6)}}));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE TYPE_DEP=4 AND MM=1 AND NUM=1")), 1);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE TYPE_DEP=4 AND MM=1 AND NUM=2")), 1);
        // The medical expense is stored with TYPE_DEP 1 and -1 for both MM and NUM.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE TYPE_DEP=1 AND MM=-1 AND NUM=-1")), 1);
        // Balance was 0 before the orders: 20 + 30 + 12.5 - 7.25 - (4 + 6) = 45.25.
        QCOMPARE(balanceOf(dm, "1234"), m("50") + m("12.5") - m("7.25") - m("10"));
        QCOMPARE(balanceOf(dm, "1234"), dm.DetaineeBalanceAt(id));
        // "1234" and the number 1234 are the same N° Ecrou, so the second row is a duplicate and
        // the balance command refuses.
        QVERIFY_THROWS_EXCEPTION(AppError, run(fx, "btnImpSolde", sheet({"NO_ECROU", "SOLDE"}, {{txt("1234"), num(1)}, {num(1234), num(2)}})));

        // After the year, "today" is 31 December.
        Clock::setFixed(QDateTime(QDate(2020, 2, 3), QTime(8, 0)));
        run(fx, "btnRecDiv", sheet({"NO_ECROU", "MONTANT"}, {{txt("99"), num(1)}}));
        QCOMPARE(dm.MAIN_DB.selectValue(QStringLiteral("SELECT DATE_REC FROM F_RECETTE WHERE TYPE_REC=3")).toDate(), QDate(2019, 12, 31));
    }

    void theWindowWithRealWorkbooks()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // The fixed workbook found whatever the case of its name; the chosen one for "In Libre".
        QVERIFY(!xlsx(fx.folder() + QStringLiteral("princ_2013.xls"), QStringLiteral("detenu"), {" no_ecrou ", "NOM", "DATE_IN", "DATE_OUT", "SOLDE", "EFFET"},
                      {{1234, QStringLiteral("محمد"), QString(), QString(), 1234.5600000001, QStringLiteral("قلم;")}})
                     .isEmpty());
        const QString chosen = xlsx(fx.folder() + QStringLiteral("Entrees.XLSX"), QStringLiteral("DETENU"), {"NO_ECROU", "NOM", "DATE_IN", "SOLDE"},
                                    {{QStringLiteral("77"), QStringLiteral("علي"), QStringLiteral("02/01/2019"), 10}});
        // A workbook without a DETENU sheet, used to check the error names the sheet it expected.
        const QString wrong = xlsx(fx.folder() + QStringLiteral("autre.xlsx"), QStringLiteral("Feuil1"), {"A"}, {});
        QFile text(fx.folder() + QStringLiteral("texte.xls"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // A text file named .xls, which is not a workbook.
        text.write("NO_ECROU;SOLDE\n1;2\n");
        text.close();

        TfrmImpFromExcel w(dm, fx.state());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Importation des Etudiants à partir d'Excel"));
        QCOMPARE(w.statusPanel(0)->text(), QStringLiteral("LATIN"));
        // "btnInLibre" stays disabled until a workbook is chosen with btnImporter.
        QVERIFY(!w.commandButtons.value(QStringLiteral("btnInLibre"))->isEnabled());
        m_ui->expectMessage(Msg::Information, QStringLiteral("Importation terminée !"));
        // "btnInTrans" needs no choice: it loads the fixed workbook from the fixture folder.
        w.commandButtons.value(QStringLiteral("btnInTrans"))->click();
        // 1234.5600000001 in the sheet is stored as 1234.56.
        QCOMPARE(balanceOf(dm, "1234"), m("1234.56"));

        // Each expectation is set up before the click that raises the dialog.
        m_ui->expectOpenFile(fx.folder() + QStringLiteral("texte.xls"));
        m_ui->expectMessageMatching(Msg::Error, QStringLiteral("texte\\.xls"));
        w.btnImporter->click();
        m_ui->expectOpenFile(wrong);
        m_ui->expectMessageMatching(Msg::Error, QStringLiteral("DETENU"));
        w.btnImporter->click();
        // A rejected workbook leaves "btnInLibre" disabled.
        QVERIFY(!w.commandButtons.value(QStringLiteral("btnInLibre"))->isEnabled());
        m_ui->expectOpenFile(chosen);
        w.btnImporter->click();
        QVERIFY(w.commandButtons.value(QStringLiteral("btnInLibre"))->isEnabled() && w.mnAppliquer->isEnabled());
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Le registre contient déjà 1 détenu(s) : il sera remplacé par celui du classeur.\rContinuer ?"), Msg::mrNo);
        w.mnAppliquer->trigger();
        // The answer "No" leaves the register untouched: 1234 is still there.
        QCOMPARE(idOf(dm, "1234") > 0, true);
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Le registre contient déjà 1 détenu(s) : il sera remplacé par celui du classeur.\rContinuer ?"), Msg::mrYes);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Importation terminée !"));
        w.commandButtons.value(QStringLiteral("btnInLibre"))->click();
        QCOMPARE(balanceOf(dm, "77"), m("10"));
        // After "Yes" the register holds only the chosen workbook's detainee.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU")), 1);

        // A receipt workbook that is missing; then one run twice asks first.
        m_ui->expectMessageMatching(Msg::Error, QStringLiteral("LIST_REC_TRAV\\.XLS"));
        // The workbook for this command is absent, so the click ends in an error naming it.
        w.commandButtons.value(QStringLiteral("btnRecTrav"))->click();
        xlsx(fx.folder() + QStringLiteral("LIST_REC_TRAV.XLS"), QStringLiteral("DETENU"), {"NO_ECROU", "MONTANT"}, {{77, 5}, {78, 6}});
        // Unmatched rows are reported before the completion message.
        m_ui->expectMessage(Msg::Information, QStringLiteral("Lignes sans détenu de ce N° Ecrou, non importées :\rLigne 3 : N° Ecrou 78"));
        m_ui->expectMessage(Msg::Information, QStringLiteral("Importation terminée !"));
        w.commandButtons.value(QStringLiteral("btnRecTrav"))->click();
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("1 ligne(s) de ce type ont déjà été importées d'un classeur.\rLes importer encore une fois ?"), Msg::mrNo);
        // The second run asks first, with one earlier row; "No" means it imports nothing.
        w.commandButtons.value(QStringLiteral("btnRecTrav"))->click();
        // 10 + 5 from the single import, not 20.
        QCOMPARE(balanceOf(dm, "77"), m("15"));
        w.close();
    }
};

// QTEST_MAIN builds the application object and runs every private slot in declaration order, with
// init and cleanup around each.
QTEST_MAIN(TestExcelImport)
#include "tst_excelimport.moc"
