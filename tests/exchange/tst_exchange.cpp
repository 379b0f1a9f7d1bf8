// The canteen exchange: the export file byte for byte, the expense file's
// reading, the import's preview and writing, and their windows.
#include "Canteen.h"
#include "CanteenFiles.h"
#include "CanteenTree.h"
#include "Clock.h"
#include "Cp1256.h"
#include "Errors.h"
#include "FbQuery.h"
#include "GuiServices.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "UExp_Cantine.h"
#include "UImpDepCantine.h"
#include "UListDep_Cant.h"
#include "UPreview.h"
#include "URptListSld_Negatif.h"
#include "YearFixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtEndian>
#include <QtTest>

#include <unistd.h>

class TestExchange : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedUi> m_ui;

    // Parses a decimal text into Money and dereferences the result without a check, so every
    // caller passes text that parses, such as "100", "-0.01" or "1234.5".
    static Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }
    // Inserts a detainee with a stored balance NEW_SOLDE of 0 and ID_ETAB -1; an omitted name or
    // Arabic name is written as a database NULL rather than an empty string, which the export must
    // turn into an empty field.
    static void detainee(TDM &dm, int id, const QString &number, const QString &arabic = QString(), const QString &name = QString())
    {
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, NEW_SOLDE, ID_ETAB) "
                                          "VALUES (:I, 0, :N, :NOM, :AR, 0, -1)"),
                           {{"I", id}, {"N", number}, {"NOM", name.isNull() ? fb::Value() : fb::Value(name)}, {"AR", arabic.isNull() ? fb::Value() : fb::Value(arabic)}});
    }
    // Adds a type 1 receipt for the detainee; the default day lies in 2019, the year the tests
    // export and import against.
    static void receipt(TDM &dm, int detainee, const char *amount, const QDate &day = QDate(2019, 1, 10))
    {
        // The counter is shared by every call in the process, so receipt ids keep rising across
        // tests even though each test builds its own fixture.
        static int id = 1000;
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, MONTANT) VALUES (:I, 1, :D, :DAY, :M)"),
                           {{"I", ++id}, {"D", detainee}, {"DAY", day}, {"M", m(amount)}});
    }
    // Records the detainee's exit, which keeps the detainee out of the export and marks them as
    // departed for the import.
    static void leave(TDM &dm, int detainee)
    {
        // Like the receipt counter, this one runs on across tests; the first exit gets id 1.
        static int id = 0;
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, ID_DET, ID_ETAB) VALUES (:I, :D, -1)"), {{"I", ++id}, {"D", detainee}});
    }
    // Reads the stored NEW_SOLDE column, which the tests compare with the computed
    // DetaineeBalanceAt to check that the import keeps both in step.
    static Money stored(TDM &dm, int detainee)
    {
        return dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=:D"), {{"D", detainee}}).toMoney();
    }
    // Runs a single-value query, here always a COUNT(*), and returns it as an int.
    static int count(TDM &dm, const QString &sql)
    {
        return dm.MAIN_DB.selectValue(sql).toInt();
    }
    // Concatenates one fixed-size expense record per tuple of id, registration number and amount
    // text, all with the same month and operation, laid out like a canteen answer file.
    static QByteArray expenses(int month, int operation, const std::vector<std::tuple<int, QString, const char *>> &records)
    {
        QByteArray out;
        for (const auto &[id, number, amount] : records)
            out += CanteenFiles::expenseRecord(month, operation, id, number, m(amount));
        return out;
    }
    // Returns the path, or an empty string if the file cannot be opened or is written short, so a
    // failure surfaces at the later read rather than here.
    static QString write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return QString();
        return path;
    }
    // Renders the report to a PDF and extracts its text with pdftotext in layout mode to standard
    // output, waiting up to 20 seconds; returns an empty string if the PDF cannot be written.
    static QString pdfText(const rpt::Report &report, const QString &pdf)
    {
        if (!rpt::writePdf(rpt::generate(report), pdf))
            return QString();
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        text.waitForFinished(20000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }
    // 100 (أحمد) and 200 (بشير), 100.00 each.
    static void twoDetainees(TDM &dm)
    {
        detainee(dm, 1, QStringLiteral("100"), QStringLiteral("أحمد"));
        detainee(dm, 2, QStringLiteral("200"), QStringLiteral("بشير"));
        receipt(dm, 1, "100");
        receipt(dm, 2, "100");
    }
    // Shows the window and polls until it really is the active window, so later focus checks, such
    // as the date field getting focus back, mean something.
    static void showActive(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        QTRY_COMPARE(QApplication::activeWindow(), &w);
    }
    // Inserts one T_SECUR row for the current user and the given menu item, commits it so the
    // reload can see it, then reloads that user's rights; the write-guard test calls this before
    // opening a new import window.
    static void readOnly(YearFixture &fx, const char *item)
    {
        TDM &dm = fx.dm();
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_SECUR (ID_SECUR, ID_USER, OBJECT_NAME, TYPE_ACCES, TV_LEVEL, NB_CHILD, OBJECT_TYPE) "
                                          "VALUES (1, :U, :O, 1, 0, 0, 0)"),
                           {{"U", fx.state().CurrentUserId}, {"O", QString::fromLatin1(item)}});
        dm.MAIN_DB.commit();
        dm.OpenSecurity(fx.state().CurrentUserId);
    }

private Q_SLOTS:
    // Runs once: prepares the database engine's environment and turns real pauses off so the
    // windows' waits do not slow the suite.
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
    }
    void init()
    {
        // Every test sees 20 September 2019 at 10:15; this sets the windows' default month and
        // date, the recorded export date 20/09/2019, and the import rows' TIME_DEP.
        Clock::setFixed(QDateTime(QDate(2019, 9, 20), QTime(10, 15)));
        m_ui = std::make_unique<ScriptedUi>();
        // The menu names the scripted UI reports, one for each exchange window tested here.
        m_ui->menuNames = [] { return QStringList{"mnExportToCantine", "mnImpDepCantine", "mnListDep_Cant"}; };
    }
    void cleanup()
    {
        // Releases the fixed clock, then checks the scripted UI before dropping it, so the next
        // test starts with a fresh one.
        Clock::setFixed(QDateTime());
        VERIFY_UI(*m_ui);
        m_ui.reset();
    }

    // ------------------------------------------------------------ formats

    void exportRecordsByteForByte()
    {
        // The header is a 152-byte record, all zero except month 9 at byte 1, operation 2 at byte
        // 2 and the constant 5 at byte 3; a detail record differs by a 1 at byte 0.
        QByteArray header(152, '\0');
        header[1] = 9;
        header[2] = 2;
        header[3] = 5;
        QCOMPARE(CanteenFiles::exportHeader(9, 2), header);
        // The name joins the French month abbreviation and the operation number: September and 2
        // give GREF_SEPT_2.DAT, August and 5 give GREF_AOUT_5.DAT.
        QCOMPARE(CanteenFiles::exportFileName(9, 2), QStringLiteral("GREF_SEPT_2.DAT"));
        QCOMPARE(CanteenFiles::exportFileName(8, 5), QStringLiteral("GREF_AOUT_5.DAT"));

        // A 40-letter Arabic name is 40 bytes in code page 1256 (UTF-8 would take 80 and be cut);
        // a letter the code page lacks becomes "?"; a number of 10 characters fills its field.
        const QString arabic = QString(40, QChar(0x0628));
        // The fields, in order, are id, registration number, name, Arabic name and balance.
        const QByteArray rec = CanteenFiles::exportRecord(9, 2, {-7, QStringLiteral("1234567890"), QStringLiteral("DUPONT \u0416"), arabic, m("-0.01")});
        QByteArray expected(152, '\0');
        expected[0] = 1;
        expected[1] = 9;
        expected[2] = 2;
        expected[3] = 5;
        // The id -7 is written as a four-byte little-endian two's-complement integer at bytes 4 to
        // 7.
        const char id[] = {char(0xF9), char(0xFF), char(0xFF), char(0xFF)};
        expected.replace(4, 4, QByteArray(id, 4));
        // Byte 8 holds the number's length; up to 10 bytes of number follow from byte 9.
        expected[8] = 10;
        expected.replace(9, 10, "1234567890");
        // Byte 19 holds the name's length and the name follows from byte 20; the Cyrillic letter
        // is outside code page 1256 and becomes one "?" byte, so "DUPONT ?" is 8 bytes.
        expected[19] = 8;
        expected.replace(20, 8, "DUPONT ?");
        // Byte 80 holds the Arabic name's length and the bytes follow from 81; all 40 are the code
        // page's one byte for the repeated letter.
        expected[80] = 40;
        expected.replace(81, 40, QByteArray(40, char(0xC8)));
        // The balance takes the last 8 bytes, 144 to 151, as a little-endian signed count of
        // ten-thousandths, so -0.01 is -100 units.
        const char balance[] = {char(0x9C), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF)}; // -100
        expected.replace(144, 8, QByteArray(balance, 8));
        QCOMPARE(rec.size(), 152);
        // Comparing hex dumps makes a failure print the differing bytes.
        QCOMPARE(rec.toHex(' '), expected.toHex(' '));

        // 1.00 is 10 000; a null column is an empty string; longer values are cut to the field.
        const QByteArray one = CanteenFiles::exportRecord(1, 1, {3, QStringLiteral("12345678901"), QString(), QString(70, QLatin1Char('A')), m("1")});
        QCOMPARE(qFromLittleEndian<qint64>(one.constData() + 144), qint64(10000));
        // Eleven characters go into the 10-byte number field and are cut to 10.
        QCOMPARE(int(one[8]), 10);
        // A null name is written with length 0.
        QCOMPARE(int(one[19]), 0);
        // Seventy letters are cut to the Arabic field's 60 bytes, which end at byte 140; bytes 141
        // to 143 stay zero before the balance.
        QCOMPARE(int(one[80]), 60);
        QCOMPARE(one.mid(141, 3), QByteArray(3, '\0'));
    }

    // Each row holds the file's bytes and a text the refusal must contain; an empty text means the
    // file must be accepted.
    void expenseFileReading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault"); // empty: accepted

        // A valid 32-byte record: month 9, operation 2, id 5, number "123" and 10.00.
        const QByteArray good = CanteenFiles::expenseRecord(9, 2, 5, QStringLiteral("123"), m("10"));
        // Thirty-two plus 20 bytes leave the second record incomplete; records are numbered from 1
        // in the message.
        QTest::newRow("truncated") << good + good.left(20) << QStringLiteral("Enregistrement n° 2 : le fichier s'arrête au milieu");
        // A single byte is already an incomplete first record, even though 9 would be a valid
        // month.
        QTest::newRow("one byte") << QByteArray(1, '\x09') << QStringLiteral("Enregistrement n° 1 : le fichier s'arrête au milieu");
        QByteArray month0 = good;
        month0[0] = 0;
        // The month byte, byte 0, must be 1 to 12, and the operation byte, byte 1, must be 1 to 5,
        // as the 0 and 6 rows show.
        QTest::newRow("month 0") << month0 << QStringLiteral("mois 0");
        QByteArray month13 = good;
        month13[0] = 13;
        QTest::newRow("month 13") << month13 << QStringLiteral("mois 13");
        QByteArray op6 = good;
        op6[1] = 6;
        QTest::newRow("operation 6") << op6 << QStringLiteral("numéro de cantine 6");
        QByteArray op0 = good;
        op0[1] = 0;
        QTest::newRow("operation 0") << op0 << QStringLiteral("numéro de cantine 0");
        QByteArray longNumber = good;
        // Byte 8 is the number's length; 16 is refused, and because the first record is valid the
        // error names record 2.
        longNumber[8] = 16;
        QTest::newRow("length byte 16") << good + longNumber << QStringLiteral("Enregistrement n° 2 : longueur du N° Ecrou 16");
        QByteArray huge = good;
        // The amount is a little-endian 64-bit count of ten-thousandths at bytes 24 to 31; the
        // largest such value cannot fit a 15,2 amount.
        qToLittleEndian<qint64>(std::numeric_limits<qint64>::max(), huge.data() + 24);
        QTest::newRow("amount beyond 15,2") << huge << QStringLiteral("montant hors limites");
        QByteArray justBeyond = good;
        // -99999999999999950 units is -9999999999999.995, which rounds away from zero to
        // -10000000000000.00; that has 14 integer digits, one more than 15,2 allows, so the range
        // check applies after rounding.
        qToLittleEndian<qint64>(-99999999999999950, justBeyond.data() + 24);
        QTest::newRow("amount rounding beyond") << justBeyond << QStringLiteral("montant hors limites");
        QByteArray garbled(96, '\0');
        for (int i = 0; i < garbled.size(); ++i)
            garbled[i] = char((i * 73 + 41) & 0xFF);
        QTest::newRow("garbled") << garbled << QStringLiteral("Enregistrement n° 1");
        // A 32-byte text is read as exactly one record; its first byte 'N' is 78, hence "mois 78".
        QTest::newRow("text file") << QByteArray("N_ECROU;MONTANT\r\n123;10.00\r\n4;5\r\n", 32) << QStringLiteral("Enregistrement n° 1 : mois 78");
        QByteArray largest = good;
        // 99999999999999949 units is 9999999999999.9949, which rounds down to 9999999999999.99,
        // the largest amount accepted.
        qToLittleEndian<qint64>(99999999999999949, largest.data() + 24);
        QTest::newRow("largest amount") << largest << QString();
        // An empty file parses to zero records; the import window reports an empty file itself.
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void expenseFileReading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        try {
            const auto file = CanteenFiles::parseExpenses(content);
            QVERIFY2(fault.isEmpty(), "the file should have been refused");
            // An accepted file has a whole number of 32-byte records, one parsed record for each.
            QCOMPARE(int(file.records.size()), int(content.size() / 32));
        } catch (const AppError &e) {
            QVERIFY2(!fault.isEmpty(), qPrintable(e.message()));
            // Every refusal starts with the same first line, ended by a carriage return, before
            // the specific reason.
            QVERIFY2(e.message().startsWith(QStringLiteral("Le fichier d'import est invalide !\r")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(fault), qPrintable(e.message()));
        }
    }

    void expenseRecordFields()
    {
        // Bytes 2-3 and those after the number are not read; fractions of a cent
        // are rounded half away from zero, once.
        QByteArray rec = CanteenFiles::expenseRecord(3, 4, 77, QStringLiteral(" 12A "), Money::fromUnits(12350));
        // Bytes 2 and 3 and the byte right after the 5-character number are overwritten; the parse
        // must ignore them and trim the number " 12A " to "12A".
        rec[2] = char(0xAB);
        rec[3] = char(0xCD);
        rec[8 + 1 + 5] = 'Z';
        QByteArray second = CanteenFiles::expenseRecord(7, 1, -2, QString(), Money::fromUnits(-12350));
        // 12350 units is 1.235, rounded half away from zero to 1.24, and -1.235 goes to -1.24;
        // 12349 units is 1.2349 and gives 1.23, because it is rounded to cents directly rather
        // than first to 1.235.
        QByteArray third = CanteenFiles::expenseRecord(7, 1, 5, QStringLiteral("9"), Money::fromUnits(12349));
        const auto file = CanteenFiles::parseExpenses(rec + second + third);
        QCOMPARE(file.month, 3);
        QCOMPARE(file.operation, 4);
        QCOMPARE(file.records[0].id, 77);
        QCOMPARE(file.records[0].number, QStringLiteral("12A"));
        QCOMPARE(file.records[0].amount, m("1.24"));
        QCOMPARE(file.records[1].id, -2);
        QCOMPARE(file.records[1].amount, m("-1.24"));
        QCOMPARE(file.records[2].amount, m("1.23"));
        // index is the record's position in the file, counted from 1.
        QCOMPARE(file.records[2].index, 3);
    }

    // Filters written as label|pattern pairs become Qt "label (patterns)" entries joined by ";;";
    // a pattern that differs only in case from the one in the label is added so both cases match,
    // a label without parentheses gets its pattern appended, a repeated pattern is listed once,
    // and patterns separated by ";" become spaces.
    void qtFilterListsBothCases_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::newRow("canteen") << "Dat files (*.dat)|*.DAT" << "Dat files (*.dat *.DAT)";
        QTest::newRow("plain label") << "Fichiers Backup FB|*.fbk|Tous|*.*" << "Fichiers Backup FB (*.fbk);;Tous (*.*)";
        QTest::newRow("same pattern") << "Images (*.bmp)|*.bmp" << "Images (*.bmp)";
        QTest::newRow("several") << "Classeurs|*.xls;*.XLS" << "Classeurs (*.xls *.XLS)";
    }

    void qtFilterListsBothCases()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(qtFilter(filter), qt);
    }

    // ------------------------------------------------------------ export

    void exportOfTheYear()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Detainee 1 gets 1.00 in 2019 and 5.00 on 1 January 2020, both counted, while 7.00 on 2
        // January is not, so the exported balance is 6.00.
        detainee(dm, 1, QStringLiteral("B2"), QStringLiteral("بشير"), QStringLiteral("BACHIR"));
        detainee(dm, 2, QStringLiteral("A1"));
        detainee(dm, 3, QStringLiteral("C3"));
        receipt(dm, 1, "1.00");
        receipt(dm, 1, "5.00", QDate(2020, 1, 1));   // 1 January of the next year: counted
        receipt(dm, 1, "7.00", QDate(2020, 1, 2));   // later: not
        // Detainee 2 has no receipt and one 0.01 expense, so their balance is -0.01.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT, MM, NUM) VALUES (1, 1, 2, '2019-02-01', 0.01, -1, -1)"));
        // Detainee 3 has money but has left, so they are not exported; only two records follow the
        // header.
        receipt(dm, 3, "50");
        leave(dm, 3);
        // An exit row without a detainee empties nothing (NOT IN would).
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, ID_DET, ID_ETAB) VALUES (99, NULL, -1)"));
        dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NEW_SOLDE = 999 WHERE ID_DET = 1")); // a wrong stored balance is not used
        dm.MAIN_DB.commit();

        const QString folder = fx.folder() + QStringLiteral("usb");
        QVERIFY(QDir().mkpath(folder));
        std::vector<std::pair<int, int>> steps;
        // The progress callback is called once per detainee record with the pair (done, total).
        const QString file = Canteen::writeExport(dm, 9, 2, folder, [&steps](int done, int total) { steps.push_back({done, total}); });
        QCOMPARE(file, folder + QStringLiteral("/GREF_SEPT_2.DAT"));
        QCOMPARE(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file holds the header and two 152-byte records, sorted so A1 comes before B2.
        QCOMPARE(bytes.size(), 3 * 152);
        QCOMPARE(bytes.left(152), CanteenFiles::exportHeader(9, 2));
        // By registration number; each balance is the one of the rows.
        QCOMPARE(bytes.mid(152), CanteenFiles::exportRecord(9, 2, {2, QStringLiteral("A1"), QString(), QString(), m("-0.01")})
                                     + CanteenFiles::exportRecord(9, 2, {1, QStringLiteral("B2"), QStringLiteral("BACHIR"), QStringLiteral("بشير"), m("6")}));
        // Each exported balance must equal the computed balance for the id read back from bytes 4
        // to 7.
        for (int r = 1; r <= 2; ++r) {
            const int id = qFromLittleEndian<qint32>(bytes.constData() + r * 152 + 4);
            QCOMPARE(Money::fromUnits(qFromLittleEndian<qint64>(bytes.constData() + r * 152 + 144)), dm.DetaineeBalanceAt(id));
        }
        // The first export of (9, 2) records the clock's day.
        QCOMPARE(Canteen::exportDate(dm, 9, 2), std::optional<QDate>(QDate(2019, 9, 20)));
        // Only the finished file is in the folder, with no temporary or partial file beside it.
        QVERIFY(QDir(folder).entryList(QDir::Files) == QStringList{QStringLiteral("GREF_SEPT_2.DAT")});

        // Exported again later: the first date stays.
        Clock::setFixed(QDateTime(QDate(2019, 9, 25), QTime(9, 0)));
        Canteen::writeExport(dm, 9, 2, folder);
        QCOMPARE(Canteen::exportDate(dm, 9, 2), std::optional<QDate>(QDate(2019, 9, 20)));
        // The set of exported operations holds a single key, the one for (9, 2).
        QCOMPARE(Canteen::exportedOperations(dm), QSet<int>{Canteen::operationKey(9, 2)});

        // A folder that is gone: a French message naming the file, nothing recorded.
        try {
            Canteen::writeExport(dm, 10, 1, fx.folder() + QStringLiteral("gone"));
            QFAIL("an export into a missing folder succeeded");
        } catch (const AppError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Le fichier n'a pas été exporté : ")) && e.message().contains(QStringLiteral("GREF_OCT_1.DAT"))
                         && e.message().contains(QStringLiteral("introuvable ou protégé")),
                     qPrintable(e.message()));
        }
        // A failed export records no date for (10, 1).
        QVERIFY(!Canteen::exportDate(dm, 10, 1));

        // A target that cannot be replaced keeps what was there, and no partial file is left.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/GREF_OCT_2.DAT/old")));
        QVERIFY_THROWS_EXCEPTION(AppError, Canteen::writeExport(dm, 10, 2, folder));
        QVERIFY(QFileInfo(folder + QStringLiteral("/GREF_OCT_2.DAT/old")).isDir());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("GREF_SEPT_2.DAT")});
        QVERIFY(!Canteen::exportDate(dm, 10, 2));
        // Root ignores directory permissions, so this check runs only under another user.
        if (geteuid() != 0) {
            // A folder the clerk may not write into: the old file stays whole.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            QVERIFY_THROWS_EXCEPTION(AppError, Canteen::writeExport(dm, 9, 2, folder));
            // Write permission is given back before the old file is read again and the test ends.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QFile again(file);
            QVERIFY(again.open(QIODevice::ReadOnly));
            QCOMPARE(again.readAll(), bytes);
        }
    }

    void balancesPlan()
    {
        // One statement for every balance: each table read once and grouped by a sort.
        YearFixture fx;
        // Prepares the balances statement without running it and compares the engine's plan text:
        // the exit table is read by index and the other three tables once each.
        fb::Query q(fx.dm().MAIN_DB, QLatin1String(Canteen::BalancesSql));
        QCOMPARE(q.plan(), QStringLiteral("PLAN (S INDEX (IDX_F_SORTIE_DET))\nPLAN (D NATURAL, SORT (R NATURAL), SORT (P NATURAL))"));
    }

    void anEmptyEstablishmentExportsTheHeaderAlone()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // With no detainees the file holds only the 152-byte header.
        const QString file = Canteen::writeExport(dm, 1, 5, fx.folder());
        QCOMPARE(QFileInfo(file).size(), qint64(152));
    }

    // ------------------------------------------------------------ import

    void importPreviewAndApply()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainee(dm, 1, QStringLiteral("100"), QStringLiteral("أحمد"));
        detainee(dm, 2, QStringLiteral("200"), QStringLiteral("بشير"));
        detainee(dm, 3, QStringLiteral("300"), QStringLiteral("جمال"));
        detainee(dm, 4, QStringLiteral("400"));
        receipt(dm, 1, "100");
        receipt(dm, 2, "100");
        receipt(dm, 3, "500");
        receipt(dm, 4, "80");
        dm.MAIN_DB.commit();

        const QByteArray content = expenses(9, 2,
                                            {{1, "100", "150"},   // 100 against 150: listed, -50
                                             {2, "200", "60"},    // 60 + 60 against 100: listed once, 120
                                             {2, "200", "60"},
                                             {3, "300", "20"},    // can pay
                                             {0, "555", "10"},    // no id
                                             {999, "999", "10"},  // an id nobody has
                                             {3, "400", "10"},    // another detainee's number
                                             {4, "NOBODY", "30"}, // a number nobody has, a valid id: imported under the id
                                             {4, "400", "0"},     // nothing spent
                                             {1, "100", "-5"}});
        // fromContent parses the file and classifies its records; nothing is written until apply.
        const auto import = Canteen::Import::fromContent(dm, content);
        QCOMPARE(import.month(), 9);
        QCOMPARE(import.operation(), 2);
        // There are two negatives: 100 - 150 = -50 for 100, and 100 - 120 = -20 for 200, whose two
        // rows add up to one line; the -5 row for 100 does not enter its sum.
        QCOMPARE(int(import.negatives().size()), 2);
        const auto &a = import.negatives()[0];
        QCOMPARE(a.number, QStringLiteral("100"));
        QCOMPARE(a.name, QStringLiteral("أحمد"));
        QCOMPARE(a.oldBalance, m("100"));
        QCOMPARE(a.spent, m("150"));
        QCOMPARE(a.balance(), m("-50"));
        QCOMPARE(import.negatives()[1].spent, m("120"));
        QCOMPARE(import.negatives()[1].balance(), m("-20"));
        QStringList unknown;
        for (const auto &r : import.unknown())
            unknown << r.number;
        // The unknown records are a missing id (0), an id nobody has (999) and an id whose number
        // disagrees (3 with "400"); the NOBODY row has a valid id and is not listed, and neither
        // are the rows of 0 or -5.
        QCOMPARE(unknown, (QStringList{"555", "999", "400"}));
        QVERIFY(import.departed().empty());
        QCOMPARE(import.earlier().count, 0);

        // The date must lie in the file's month; a year after the fiscal year 2019 is refused,
        // while 2018 is accepted.
        QCOMPARE(import.dateRefusal(QDate(2019, 8, 31), 2019), QStringLiteral("La date de la cantine ne correspond pas au mois !"));
        QCOMPARE(import.dateRefusal(QDate(2019, 9, 30), 2019), QString());
        QCOMPARE(import.dateRefusal(QDate(2020, 9, 1), 2019), QStringLiteral("La date de la cantine ne correspond pas à l'exercice en cours !"));
        QCOMPARE(import.dateRefusal(QDate(2018, 9, 1), 2019), QString());

        // Five rows are written: 150, 60, 60, 20 and 30; the rows of 0 and -5 and the three
        // unknown rows are skipped, giving 100-150=-50, 100-120=-20, 500-20=480 and 80-30=50.
        QCOMPARE(import.apply(dm, QDate(2019, 9, 21), true), 5);
        QCOMPARE(stored(dm, 1), m("-50"));
        // The stored balance and the computed balance agree.
        QCOMPARE(dm.DetaineeBalanceAt(1), m("-50"));
        QCOMPARE(stored(dm, 2), m("-20"));
        QCOMPARE(stored(dm, 3), m("480"));
        QCOMPARE(stored(dm, 4), m("50"));
        fb::Query rows(dm.MAIN_DB, QStringLiteral("SELECT TYPE_DEP, DATE_DEP, MM, NUM, TIME_DEP, NOTA FROM F_DEPENSE WHERE ID_DET = 1"));
        const auto r = rows.fetchAll().rows.at(0);
        // Each row gets type 4, the chosen date, month 9 and operation 2 in MM and NUM, the
        // clock's time, and a note naming the month and operation.
        QCOMPARE(r[0].toInt(), 4);
        QCOMPARE(r[1].toDate(), QDate(2019, 9, 21));
        QCOMPARE(r[2].toInt(), 9);
        QCOMPARE(r[3].toInt(), 2);
        QCOMPARE(r[4].toTime(), QTime(10, 15));
        QCOMPARE(r[5].toString(), QStringLiteral("Import Cantine SEPT - 2"));

        // The same operation again after corrections: the preview gives back the
        // first import, and applying replaces it (debited once).
        const QByteArray corrected = expenses(9, 2, {{1, "100", "150"}, {2, "200", "60"}, {2, "200", "60"}, {3, "300", "20"}, {4, "NOBODY", "40"}});
        const auto again = Canteen::Import::fromContent(dm, corrected);
        // The preview reports the earlier import of this operation: 5 rows totalling
        // 150+60+60+20+30 = 320; the amounts differ because detainee 4 now spends 40.
        QCOMPARE(again.earlier().count, 5);
        QCOMPARE(again.earlier().total, m("320"));
        QVERIFY(!again.earlier().sameAmounts);
        // The old balance shown adds the earlier 150 back, giving 100 rather than -50.
        QCOMPARE(again.negatives()[0].oldBalance, m("100"));
        // Until apply runs, detainee 2's earlier 120 for (9, 2) is still stored.
        QCOMPARE(dm.CanteenExpenseAmount(2, 9, 2), m("120"));
        again.apply(dm, QDate(2019, 9, 22), true);
        QCOMPARE(stored(dm, 1), m("-50"));
        // The import is replaced, not added: 80 - 40 = 40, with 5 rows in all.
        QCOMPARE(stored(dm, 4), m("40"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE")), 5);
        // Read against its own import, the file now shows the same amounts.
        QVERIFY(Canteen::Import::fromContent(dm, corrected).earlier().sameAmounts);

        // A file of one record of 0 imports nothing but removes the earlier import.
        Canteen::Import::fromContent(dm, expenses(9, 2, {{1, "100", "0"}})).apply(dm, QDate(2019, 9, 23), true);
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE")), 0);
        QCOMPARE(stored(dm, 1), m("100"));
        QCOMPARE(stored(dm, 2), m("100"));
    }

    void importKeepsWhatIsNotItsOwn()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainee(dm, 1, QStringLiteral("100"));
        detainee(dm, 2, QStringLiteral("200"));
        receipt(dm, 1, "500");
        receipt(dm, 2, "500");
        // The workbook import's canteen rows of January (month 1, operation 1), and a hand-entered one.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT, MM, NUM, NOTA) "
                                          "VALUES (1, 4, 1, '2019-01-15', 70, 1, 1, 'Import via MS-Excel')"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT, MM, NUM, NOTA) "
                                          "VALUES (2, 4, 2, '2019-01-15', 5, -1, -1, 'main')"));
        dm.MAIN_DB.execute(QStringLiteral("SET GENERATOR GEN_ID_RD TO 10"));
        dm.MAIN_DB.commit();
        // Neither row counts as an earlier import of (1, 1), and both balances stay positive.
        const auto import = Canteen::Import::fromContent(dm, expenses(1, 1, {{1, "100", "30"}, {2, "200", "40"}}));
        QCOMPARE(import.earlier().count, 0);
        QCOMPARE(import.negatives().size(), size_t(0));
        import.apply(dm, QDate(2019, 1, 20), true);
        // 500 - 70 - 30 = 400 and 500 - 5 - 40 = 455: the other rows are kept, not replaced.
        QCOMPARE(stored(dm, 1), m("400"));
        QCOMPARE(stored(dm, 2), m("455"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE NOTA = 'Import via MS-Excel'")), 1);

        // A failure at the second insert: nothing of the apply stays, the earlier import is whole.
        dm.MAIN_DB.execute(QStringLiteral("CREATE EXCEPTION E_TEST 'refused'"));
        dm.MAIN_DB.commit();
        // The trigger lets detainee 1's insert through and fails the insert for detainee 2, the
        // second row written.
        dm.MAIN_DB.execute(QStringLiteral("CREATE TRIGGER T_TEST FOR F_DEPENSE BEFORE INSERT AS BEGIN IF (NEW.ID_DET = 2) THEN EXCEPTION E_TEST; END"));
        dm.MAIN_DB.commit();
        const auto failing = Canteen::Import::fromContent(dm, expenses(1, 1, {{1, "100", "300"}, {2, "200", "300"}}));
        QVERIFY_THROWS_EXCEPTION(fb::Error, failing.apply(dm, QDate(2019, 1, 21), true));
        // Everything is rolled back: no pending writes, unchanged balances, the earlier 30 still
        // there, and 2 hand rows plus 2 imported rows.
        QVERIFY(!dm.MAIN_DB.hasPendingWrites());
        QCOMPARE(stored(dm, 1), m("400"));
        QCOMPARE(stored(dm, 2), m("455"));
        QCOMPARE(dm.CanteenExpenseAmount(1, 1, 1), m("30"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE")), 4);
    }

    void departedDetainees()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainee(dm, 1, QStringLiteral("100"), QStringLiteral("أحمد"));
        detainee(dm, 2, QStringLiteral("200"), QStringLiteral("بشير"));
        detainee(dm, 3, QStringLiteral("300"));
        for (int d : {1, 2, 3})
            receipt(dm, d, "100");
        dm.MAIN_DB.commit();
        // The first import, on 5 June, leaves balances of 90, 80 and 70.
        Canteen::Import::fromContent(dm, expenses(6, 3, {{1, "100", "10"}, {2, "200", "20"}, {3, "300", "30"}})).apply(dm, QDate(2019, 6, 5), true);
        leave(dm, 2);
        leave(dm, 3);
        dm.MAIN_DB.commit();

        // Detainee 2 left and is in the new file; 3 left and is only in the earlier import.
        const auto import = Canteen::Import::fromContent(dm, expenses(6, 3, {{1, "100", "15"}, {2, "200", "25"}}));
        // Listed by number: 200 with 25 in the file and 20 earlier, and 300 with nothing in the
        // file.
        QCOMPARE(int(import.departed().size()), 2);
        QCOMPARE(import.departed()[0].number, QStringLiteral("200"));
        QCOMPARE(import.departed()[0].inFile, m("25"));
        QCOMPARE(import.departed()[0].earlier, m("20"));
        QCOMPARE(import.departed()[1].number, QStringLiteral("300"));
        QCOMPARE(import.departed()[1].inFile, Money());
        // Left out: their accounts stay exactly as they were.
        import.apply(dm, QDate(2019, 6, 6), false);
        QCOMPARE(stored(dm, 1), m("85"));
        QCOMPARE(stored(dm, 2), m("80"));
        QCOMPARE(stored(dm, 3), m("70"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE ID_DET IN (2, 3) AND DATE_DEP = '2019-06-05'")), 2);
        // Included: debited like the others, the earlier rows replaced.
        Canteen::Import::fromContent(dm, expenses(6, 3, {{1, "100", "15"}, {2, "200", "25"}})).apply(dm, QDate(2019, 6, 6), true);
        // Detainee 2 goes to 100 - 25 = 75; detainee 3's earlier 30 is removed with nothing new
        // added, so they are back to 100.
        QCOMPARE(stored(dm, 2), m("75"));
        QCOMPARE(stored(dm, 3), m("100"));
    }

    void roundTrip()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        // Detainee d gets number 1000+d and a receipt of 7d.35, for example 7.35 when d is 1.
        for (int d = 1; d <= 30; ++d) {
            detainee(dm, d, QString::number(1000 + d), QStringLiteral("سجين %1").arg(d));
            receipt(dm, d, QByteArray::number(d * 7).append(".35").constData());
        }
        // Detainee 30 leaves, so 29 records are exported.
        leave(dm, 30);
        dm.MAIN_DB.commit();
        const QString file = Canteen::writeExport(dm, 11, 4, fx.folder());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray exported = f.readAll();
        // The canteen answers each record with what the detainee spent (a third of his balance).
        QByteArray answer;
        QHash<int, Money> expected;
        for (qsizetype at = 152; at < exported.size(); at += 152) {
            const int id = qFromLittleEndian<qint32>(exported.constData() + at + 4);
            // The length byte at offset 8 gives how many number bytes follow from offset 9.
            const QString number = Cp1256::toUnicode(exported.mid(at + 9, exported[at + 8]));
            const Money balance = Money::fromUnits(qFromLittleEndian<qint64>(exported.constData() + at + 144));
            // The balance's units are divided by three and rounded to cents: 7.35 is 73500 units,
            // a third is 24500 units or 2.45, leaving 4.90.
            const Money spent = Money::fromUnits(balance.units() / 3).rounded(2);
            answer += CanteenFiles::expenseRecord(11, 4, id, number, spent);
            expected.insert(id, balance - spent);
        }
        QCOMPARE(expected.size(), 29);
        // read takes a file path, unlike fromContent.
        const auto import = Canteen::Import::read(dm, write(fx.folder() + QStringLiteral("GREF_NOV_4.DAT"), answer));
        QVERIFY(import.negatives().empty());
        QVERIFY(import.unknown().empty());
        // Every record is imported, and both the computed and the stored balance must match.
        QCOMPARE(import.apply(dm, QDate(2019, 11, 30), true), 29);
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
            QCOMPARE(dm.DetaineeBalanceAt(it.key()), it.value());
            QCOMPARE(stored(dm, it.key()), it.value());
        }
    }

    void negativeListPrinted()
    {
        YearFixture fx;
        fx.state().EstablishmentName = QStringLiteral("ETABLISSEMENT DE REEDUCATION");
        fx.state().EstablishmentTown = QStringLiteral("TAVREL");
        // Each PreviewLine holds an id, a number, a name, the old balance and the amount spent.
        std::vector<Canteen::Import::PreviewLine> lines{{1, QStringLiteral("A17"), QStringLiteral("أحمد"), m("100"), m("150")},
                                                        {2, QString(), QStringLiteral("????"), m("0"), m("5")},
                                                        {3, QStringLiteral("B20"), QStringLiteral("????"), m("-3"), m("1234.5")}};
        const QString printed = pdfText(TfrmRptListSld_Negatif::build(lines, fx.state()), fx.folder() + QStringLiteral("neg.pdf"));
        QVERIFY2(printed.contains(QStringLiteral("ETABLISSEMENT DE REEDUCATION, TAVREL")) && printed.contains(QStringLiteral("Liste des détenus avec Solde Négatif"))
                     && printed.contains(QStringLiteral("Observations")) && printed.contains(QStringLiteral("Page : 1")),
                 qPrintable(printed));
        // The line without a number is not printed; the others are numbered from 1 with their final balance.
        const int first = printed.indexOf(QStringLiteral("A17")), second = printed.indexOf(QStringLiteral("B20"));
        QVERIFY2(first > 0 && second > first, qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("-50.00")));
        QVERIFY(printed.contains(QStringLiteral("-1 237.50")));
        QVERIFY(!printed.contains(QStringLiteral("-5.00")));
        QVERIFY(QRegularExpression(QStringLiteral("\\b2\\s+B20")).match(printed).hasMatch());
    }

    // ------------------------------------------------------------ windows

    void exportWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainee(dm, 1, QStringLiteral("100"));
        dm.MAIN_DB.commit();
        TfrmExp_Cantine w(dm, fx.state());
        showActive(w);
        // The current month is selected: no operation yet.
        QCOMPARE(w.TreeView1->month(), 9);
        QCOMPARE(w.lMois->text(), QStringLiteral("Septembre"));
        QCOMPARE(w.lCantine->text(), QStringLiteral("Toutes"));
        QVERIFY(!w.btnExport->isEnabled());
        QCOMPARE(w.TreeView1->topLevelItem(8)->foreground(0).color(), QColor(0, 0, 128));
        // The export menu, with a month but no operation selected, only shows this message.
        m_ui->expectMessage(Msg::Information, QStringLiteral("Veuillez choisir un numéro de cantine SVP !"));
        w.mnExport->trigger();

        QTreeWidgetItem *second = w.TreeView1->topLevelItem(8)->child(1);
        QCOMPARE(second->text(0), QStringLiteral("Cantine 2"));
        // Before its export the operation is drawn red; afterwards both the operation and its
        // month turn grey.
        QCOMPARE(second->foreground(0).color(), QColor(255, 0, 0));
        w.TreeView1->setCurrentItem(second);
        QCOMPARE(w.lCantine->text(), QStringLiteral("2"));
        QVERIFY(w.btnExport->isEnabled());
        const QString folder = fx.folder() + QStringLiteral("usb");
        QVERIFY(QDir().mkpath(folder));
        // The scripted UI answers the folder dialog with this folder.
        m_ui->expectFolder(folder);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Exportation terminée !"));
        w.btnExport->click();
        QVERIFY(QFile::exists(folder + QStringLiteral("/GREF_SEPT_2.DAT")));
        QCOMPARE(second->foreground(0).color(), QColor(128, 128, 128));
        QCOMPARE(w.TreeView1->topLevelItem(8)->foreground(0).color(), QColor(128, 128, 128));
        // After the export the buttons are enabled again and the progress bar is hidden.
        QVERIFY(w.btnExport->isEnabled() && w.btnClose->isEnabled() && !w.ProgressBar1->isVisible());

        // Again: the first export's date, then the file already there; No stops.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Le fichier Import/Export a déjà été exporté le 20/09/2019\rVoulez-vous le réexporter une autre fois ?"),
                            Msg::mrYes);
        m_ui->expectFolder(folder);
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Le fichier Import/Export existe déjà sur le support.\rVoulez-vous le remplacer ?"), Msg::mrNo);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Opération interrompue par l'utilisateur !"));
        w.btnExport->click();
        // A folder that is gone: the reason, the buttons back.
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("Le fichier Import/Export a déjà été exporté le 20/09/2019\rVoulez-vous le réexporter une autre fois ?"),
                            Msg::mrYes);
        m_ui->expectFolder(fx.folder() + QStringLiteral("gone"));
        m_ui->expectMessageMatching(Msg::Error, QStringLiteral("^Le fichier n'a pas été exporté : .*GREF_SEPT_2\\.DAT"));
        w.btnExport->click();
        // After the error the buttons and the main panel are enabled again.
        QVERIFY(w.btnExport->isEnabled() && w.btnClose->isEnabled() && w.pnlMain->isEnabled());
        w.close();
    }

    void importWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        twoDetainees(dm);
        dm.MAIN_DB.commit();
        const QString file = write(fx.folder() + QStringLiteral("GREF_SEPT_2.dat"), expenses(9, 2, {{1, "100", "150"}, {2, "200", "20"}, {0, "777", "5"}}));
        const QString empty = write(fx.folder() + QStringLiteral("EMPTY.DAT"), QByteArray());
        // Forty bytes of 0x01 give a first record with month 1 and operation 1 that passes, and
        // the remaining 8 bytes leave record 2 incomplete.
        const QString bad = write(fx.folder() + QStringLiteral("BAD.DAT"), QByteArray(40, '\x01'));

        TfrmImpDepCantine w(dm, fx.state());
        showActive(w);
        // The canteen date starts at the clock's day.
        QCOMPARE(w.edDateCant->date(), QDate(2019, 9, 20));
        QVERIFY(w.btnOpen->isEnabled() && !w.btnApply->isEnabled() && !w.btnPrint->isEnabled());

        m_ui->expectOpenFile(empty);
        m_ui->expectMessage(Msg::Information, QStringLiteral("Le fichcer d'import est vide !"));
        w.btnOpen->click();
        m_ui->expectOpenFile(bad);
        m_ui->expectMessageMatching(Msg::Error, QStringLiteral("^Le fichier d'import est invalide !\rEnregistrement n° 2 : "));
        w.btnOpen->click();
        QVERIFY(w.btnOpen->isEnabled() && w.btnClose->isEnabled() && !w.btnApply->isEnabled());

        m_ui->expectOpenFile(file);
        w.btnOpen->click();
        QCOMPARE(w.lMois->text(), QStringLiteral("Septembre"));
        QCOMPARE(w.lCantine->text(), QStringLiteral("2"));
        // Only negative balances are listed: 100 - 150 = -50 for 100, while 200 ends at 80 and is
        // not shown.
        QCOMPARE(w.grdImpDep->rowCount(), 1);
        QCOMPARE(w.grdImpDep->item(0, 0)->text(), QStringLiteral("100"));
        QCOMPARE(w.grdImpDep->item(0, 1)->text(), QStringLiteral("أحمد"));
        QCOMPARE(w.grdImpDep->item(0, 2)->text().trimmed(), QStringLiteral("100.00"));
        QCOMPARE(w.grdImpDep->item(0, 3)->text().trimmed(), QStringLiteral("150.00"));
        QCOMPARE(w.grdImpDep->item(0, 4)->text().trimmed(), QStringLiteral("-50.00"));
        QVERIFY(w.btnApply->isEnabled() && w.btnPrint->isEnabled());

        // The print button opens the preview dialog; the callback checks the first page's texts
        // and then closes it.
        m_ui->expectModal(QStringLiteral("frmPreview"), [](QDialog *d) {
            const QStringList texts = static_cast<TfrmPreview *>(d)->pages().pages.at(0).texts();
            QVERIFY(texts.contains(QStringLiteral("Liste des détenus avec Solde Négatif")));
            QVERIFY(texts.contains(QStringLiteral("-50.00")));
            d->reject();
        });
        w.btnPrint->click();

        // A date in another month, then after the year: refused, nothing written.
        w.edDateCant->setDate(QDate(2019, 8, 31));
        m_ui->expectMessage(Msg::Information, QStringLiteral("La date de la cantine ne correspond pas au mois !"));
        w.btnApply->click();
        // A refused date sends focus back to the date field.
        QCOMPARE(w.focusWidget(), w.edDateCant);
        w.edDateCant->setDate(QDate(2020, 9, 2));
        m_ui->expectMessage(Msg::Information, QStringLiteral("La date de la cantine ne correspond pas à l'exercice en cours !"));
        w.btnApply->click();
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE")), 0);

        w.edDateCant->setDate(QDate(2019, 9, 21));
        // The unknown number is reported during apply, before the final message.
        m_ui->expectMessage(Msg::Information, QStringLiteral("N° Ecrou Inconnu : 777"));
        m_ui->expectMessage(Msg::Information, QStringLiteral("Importation terminée !"));
        w.btnApply->click();
        // Pauses are off, yet the window still asks for at least one second of them in total,
        // which the scripted UI records.
        QCOMPARE(m_ui->pausedMs >= 1000, true);
        QCOMPARE(stored(dm, 1), m("-50"));
        QCOMPARE(stored(dm, 2), m("80"));
        // After apply, only the open and print buttons stay available.
        QVERIFY(!w.btnApply->isEnabled() && w.btnOpen->isEnabled() && w.btnPrint->isEnabled());

        // Opened again: the earlier import is named and replaced only on Yes.
        m_ui->expectOpenFile(file);
        w.btnOpen->click();
        // The grid shows the old balance with the earlier import added back, so 100.00 again.
        QCOMPARE(w.grdImpDep->item(0, 2)->text().trimmed(), QStringLiteral("100.00"));
        // The earlier import holds 150 + 20 = 170 in 2 rows, and the file's amounts per detainee
        // match it.
        m_ui->expectMessage(Msg::Confirmation,
                            QStringLiteral("La cantine 2 du mois de Septembre a déjà été importée : 2 dépense(s) pour un total de 170.00.\r"
                                           "Le fichier porte les mêmes montants par détenu.\rVoulez-vous remplacer l'importation précédente ?"),
                            Msg::mrNo);
        w.btnApply->click();
        // Answering No leaves the import pending and the apply button enabled.
        QVERIFY(w.btnApply->isEnabled());
        m_ui->expectMessage(Msg::Confirmation, QStringLiteral("La cantine 2 du mois de Septembre a déjà été importée : 2 dépense(s) pour un total de 170.00.\r"
                                                              "Le fichier porte les mêmes montants par détenu.\rVoulez-vous remplacer l'importation précédente ?"),
                            Msg::mrYes);
        m_ui->expectMessage(Msg::Information, QStringLiteral("N° Ecrou Inconnu : 777"));
        m_ui->expectMessage(Msg::Information, QStringLiteral("Importation terminée !"));
        w.btnApply->click();
        QCOMPARE(stored(dm, 1), m("-50"));
        // The import is replaced: still 2 rows, and the balance stays at -50.
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE")), 2);
        w.close();
    }

    void importWindowDepartedAndWriteGuard()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        twoDetainees(dm);
        leave(dm, 2);
        dm.MAIN_DB.commit();
        // Detainee 2 has left and appears in the file for 20.00.
        const QString file = write(fx.folder() + QStringLiteral("GREF_SEPT_1.DAT"), expenses(9, 1, {{1, "100", "10"}, {2, "200", "20"}}));
        {
            TfrmImpDepCantine w(dm, fx.state());
            showActive(w);
            m_ui->expectOpenFile(file);
            // Opening the file already lists the departed detainees with their amounts in the
            // file.
            m_ui->expectMessage(Msg::Information, QStringLiteral("Détenus sortis de l'établissement concernés par ce fichier :\r200 - بشير : 20.00\r"
                                                                 "L'application vous demandera s'il faut aussi modifier leurs comptes."));
            w.btnOpen->click();
            // On apply the departed detainees are confirmed; No keeps 200 at 100, while 100 goes
            // to 90.
            m_ui->expectMessage(Msg::Confirmation, QStringLiteral("1 détenu(s) sorti(s) de l'établissement figurent dans cette opération :\r200 - بشير\r"
                                                                  "Modifier aussi leurs comptes ?\r(Non : leurs comptes restent tels qu'ils sont.)"),
                                Msg::mrNo);
            m_ui->expectMessage(Msg::Information, QStringLiteral("Importation terminée !"));
            w.btnApply->click();
            QCOMPARE(stored(dm, 1), m("90"));
            QCOMPARE(stored(dm, 2), m("100"));
        }
        // A clerk who may only read: refused, nothing written.
        readOnly(fx, "MNIMPDEPCANTINE");
        // The file still opens without a message; only apply is refused, leaving the one row from
        // the first window's import.
        const QString other = write(fx.folder() + QStringLiteral("GREF_SEPT_3.DAT"), expenses(9, 3, {{1, "100", "10"}}));
        TfrmImpDepCantine w(dm, fx.state());
        showActive(w);
        m_ui->expectOpenFile(other);
        w.btnOpen->click();
        m_ui->expectMessage(Msg::Error, QStringLiteral("Alerte de sécurité : Ecriture non autorisée !"));
        w.btnApply->click();
        QCOMPARE(stored(dm, 1), m("90"));
        QCOMPARE(count(dm, QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE")), 1);
        w.close();
    }

    void listingWindow()
    {
        YearFixture fx;
        TDM &dm = fx.dm();
        detainee(dm, 1, QStringLiteral("120"), QStringLiteral("أحمد"));
        detainee(dm, 2, QStringLiteral("1234"), QStringLiteral("بشير"));
        detainee(dm, 3, QStringLiteral("300"), QStringLiteral("جمال"));
        for (int d : {1, 2, 3})
            receipt(dm, d, "500");
        dm.MAIN_DB.commit();
        // September's imports: operation 1 with 10, 20 and 30, and operation 2 with 1 and 2 for
        // detainee 120.
        Canteen::Import::fromContent(dm, expenses(9, 1, {{1, "120", "10"}, {2, "1234", "20"}, {3, "300", "30"}})).apply(dm, QDate(2019, 9, 5), true);
        Canteen::Import::fromContent(dm, expenses(9, 2, {{1, "120", "1"}, {1, "120", "2"}})).apply(dm, QDate(2019, 9, 15), true);
        // Hand-entered canteen expenses carry no month.
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, MONTANT, MM, NUM) VALUES (900, 4, 3, '2019-09-10', 99, -1, -1)"));
        dm.MAIN_DB.commit();

        TfrmListDep_Cant w(dm, fx.state());
        showActive(w);
        QCOMPARE(w.lMois->text(), QStringLiteral("Septembre"));
        QCOMPARE(w.lCantine->text(), QStringLiteral("Toutes"));
        // The month: every operation, one line per detainee, by number.
        QCOMPARE(w.rowCount(), 3);
        QCOMPARE(w.model->index(0, 0).data().toString().trimmed(), QStringLiteral("120"));
        QCOMPARE(w.model->index(0, 2).data().toString().trimmed(), QStringLiteral("13.00"));
        QCOMPARE(w.lTotal->text(), QStringLiteral("63.00"));
        QCOMPARE(w.statusPanel(3)->text(), QStringLiteral("3 Enregistr."));
        QCOMPARE(w.TreeView1->topLevelItem(8)->foreground(0).color(), QColor(0, 0, 128));
        QCOMPARE(w.TreeView1->topLevelItem(8)->child(1)->foreground(0).color(), QColor(255, 0, 0));
        QCOMPARE(w.TreeView1->topLevelItem(8)->child(2)->foreground(0).color(), QColor(192, 192, 192));
        QCOMPARE(w.TreeView1->topLevelItem(7)->foreground(0).color(), QColor(128, 128, 128));
        QVERIFY(w.btnPrint->isEnabled());

        // Numbers starting with 12, and their total only.
        w.edNoEcrou->setText(QStringLiteral("12"));
        QCOMPARE(w.rowCount(), 2);
        QCOMPARE(w.lTotal->text(), QStringLiteral("33.00"));
        // One operation.
        w.TreeView1->setCurrentItem(w.TreeView1->topLevelItem(8)->child(1));
        QCOMPARE(w.lCantine->text(), QStringLiteral("2"));
        QCOMPARE(w.rowCount(), 1);
        QCOMPARE(w.lTotal->text(), QStringLiteral("3.00"));
        // A quote, a wildcard or a letter no number holds: nothing listed, no error.
        for (const QString &text : {QStringLiteral("1' OR '1'='1"), QStringLiteral("%"), QStringLiteral("ب")}) {
            w.edNoEcrou->setText(text);
            QCOMPARE(w.rowCount(), 0);
            QCOMPARE(w.lTotal->text(), QStringLiteral("0.00"));
            QVERIFY(!w.btnPrint->isEnabled());
        }
        w.close();
    }
};

// QTEST_MAIN builds the application object and runs each private slot in turn, with init and
// cleanup around each test.
QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
