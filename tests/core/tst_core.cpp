// Money, settings files, labels and text helpers.
#include "AppState.h"
#include "Errors.h"
#include "IniFile.h"
#include "Labels.h"
#include "Money.h"
#include "TextUtil.h"

#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

class TestCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Amounts are held as whole ten-thousandths, so "1234.5" becomes 12345000 units and "-0.05"
    // becomes -500. toString groups thousands with a space and always shows two decimals, so "42"
    // prints as "42.00".
    void moneyParseAndFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "1234.5" << qint64(12345000) << "1 234.50";
        QTest::newRow("grouped") << "1 234 567.89" << qint64(12345678900) << "1 234 567.89";
        QTest::newRow("negative") << "-0.05" << qint64(-500) << "-0.05";
        QTest::newRow("integer") << "42" << qint64(420000) << "42.00";
        // "0.00005" is half of one unit and rounds away from zero to 1 unit. The two-decimal
        // display still prints it as "0.00".
        QTest::newRow("fifth decimal rounds") << "0.00005" << qint64(1) << "0.00";
        // The largest accepted amount, 99999999999999900 units, is still far below the int64
        // maximum, so arithmetic has headroom above it.
        QTest::newRow("largest") << "9999999999999.99" << qint64(99999999999999900) << "9 999 999 999 999.99";
    }

    void moneyParseAndFormat()
    {
        QFETCH(QString, text);
        QFETCH(qint64, units);
        QFETCH(QString, shown);
        const auto m = Money::parse(text);
        QVERIFY(m.has_value());
        QCOMPARE(m->units(), units);
        QCOMPARE(m->toString(), shown);
    }

    void moneyRefusesAndRounds()
    {
        // Each entry must be refused: an empty text, a lone dot, two dots, a letter, a comma used
        // as the decimal mark, a doubled sign, and twenty digits that overflow int64 once scaled
        // to units.
        for (const char *bad : {"", ".", "1.2.3", "12a", "1,5", "--1", "99999999999999999999"})
            QVERIFY2(!Money::parse(QString::fromLatin1(bad)), bad);
        // toScaled(-2) turns units into hundredths and rounds half away from zero. For example,
        // 0.285 is 2850 units, which is 28.5 hundredths, which becomes 29; 0.284 gives 28.4, which
        // becomes 28.
        QCOMPARE(Money::parse(QStringLiteral("0.285"))->toScaled(-2), 29);
        QCOMPARE(Money::parse(QStringLiteral("-0.285"))->toScaled(-2), -29);
        // 1.005 is exactly 10050 units, so the half-way case of 100.5 hundredths rounds up to 101
        // without any binary fraction error.
        QCOMPARE(Money::parse(QStringLiteral("1.005"))->toScaled(-2), 101);
        QCOMPARE(Money::parse(QStringLiteral("0.284"))->toScaled(-2), 28);
        // fromScaled(12345, -2) reads 12345 as hundredths, that is 123.45. toPlainString prints it
        // without thousands grouping.
        QCOMPARE(Money::fromScaled(12345, -2).toPlainString(), QStringLiteral("123.45"));
        QCOMPARE(Money::fromScaled(-5, -5).units(), -1); // -0.00005 rounds away from zero
        QCOMPARE(Money::parse(QStringLiteral("2.675"))->rounded(2).toPlainString(), QStringLiteral("2.68"));

        // Arithmetic beyond the representable range throws, never wraps.
        const Money top = Money::fromUnits(std::numeric_limits<int64_t>::max());
        const Money bottom = Money::fromUnits(std::numeric_limits<int64_t>::min());
        const Money cent = *Money::parse(QStringLiteral("0.01"));
        // Each overflow direction is checked: adding above the maximum, subtracting below the
        // minimum, negating the minimum (which has no positive counterpart in int64), and
        // multiplying by either sign.
        QVERIFY_THROWS_EXCEPTION(AppError, top + cent);
        QVERIFY_THROWS_EXCEPTION(AppError, bottom - cent);
        QVERIFY_THROWS_EXCEPTION(AppError, -bottom);
        QVERIFY_THROWS_EXCEPTION(AppError, top * 2);
        QVERIFY_THROWS_EXCEPTION(AppError, bottom * -1);
        Money sum = top;
        // A compound assignment that overflows throws before storing anything, so the target keeps
        // its previous value.
        QVERIFY_THROWS_EXCEPTION(AppError, sum += cent);
        QCOMPARE(sum, top); // left as it was
        // The refusal carries a fixed user-facing text, which callers may show as it is.
        try {
            (void)(top * 3);
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Montant hors limites"));
        }
        // Results just inside the limits must still succeed, so the checks refuse only true
        // overflow.
        QCOMPARE((top - cent) + cent, top);
        QCOMPARE((cent * 3).toPlainString(), QStringLiteral("0.03"));
    }

    // Section and key names are matched without regard to case, and writes go straight to disk
    // while keeping every untouched byte of the file.
    void iniFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PROG.INI"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file has CRLF line ends, a comment line, mixed-case names and a blank line
            // between sections. All of these must survive a rewrite.
            f.write("; kept comment\r\n[Param]\r\nExer=2019\r\nOther=x\r\n\r\n[SEC]\r\nUSER=1\r\n");
        }
        IniFile ini(path);
        QCOMPARE(ini.readInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), 0), 2019);
        QCOMPARE(ini.readInteger(QStringLiteral("PARAM"), QStringLiteral("MISSING"), 7), 7);
        // Writes report success as a bool instead of throwing.
        QVERIFY(ini.writeInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), 2020));
        QVERIFY(ini.writeString(QStringLiteral("PARAM"), QStringLiteral("IP_ADR"), QStringLiteral("10.0.0.2")));
        // A section that does not exist yet is created on write.
        QVERIFY(ini.writeString(QStringLiteral("#FB"), QStringLiteral("RootDirectory"), QStringLiteral("/opt/x/")));

        // A fresh object re-reads the file, which proves the earlier writes reached the disk.
        IniFile again(path);
        QCOMPARE(again.readInteger(QStringLiteral("param"), QStringLiteral("exer"), 0), 2020);
        QCOMPARE(again.readString(QStringLiteral("PARAM"), QStringLiteral("IP_ADR")), QStringLiteral("10.0.0.2"));
        QCOMPARE(again.readString(QStringLiteral("#FB"), QStringLiteral("RootDirectory")), QStringLiteral("/opt/x/"));
        QCOMPARE(again.readString(QStringLiteral("SEC"), QStringLiteral("USER")), QStringLiteral("1"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Byte-for-byte check of the rewrite. The comment and the key's original case "Exer" stay
        // and only its value changes. A new key goes after the last key of its section, before the
        // blank line. A new section is appended at the end with CRLF.
        QCOMPARE(f.readAll(), QByteArray("; kept comment\r\n[Param]\r\nExer=2020\r\nOther=x\r\nIP_ADR=10.0.0.2\r\n\r\n[SEC]\r\nUSER=1\r\n"
                                         "[#FB]\r\nRootDirectory=/opt/x/\r\n"));
        // A folder cannot be written as a file: the write says so.
        IniFile bad(dir.path());
        // When the path names a folder, the write returns false instead of throwing.
        QVERIFY(!bad.writeInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), 1));
    }

    void iniFileValuesAndEncodings_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("rewritten"); // the line after another key was written
        QTest::newRow("utf-8") << QByteArray("[CONFIG]\r\nVILLE=Béjaïa\r\n") << "Béjaïa" << QByteArray("VILLE=Béjaïa\r\n");
        // Bytes that are not valid UTF-8 are read as Windows-1252, so 0xE9 and 0xEF become
        // accented letters and 0x80 becomes the euro sign.
        QTest::newRow("windows-1252") << QByteArray("[CONFIG]\r\nVILLE=B\xE9ja\xEF" "a \x80\r\n") << "Béjaïa €"
                                      << QByteArray("VILLE=Béjaïa €\r\n");
        QTest::newRow("utf-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF[CONFIG]\r\nVILLE=Oran\r\n") << "Oran"
                                                     << QByteArray("[CONFIG]\r\nVILLE=Oran\r\n");
        // Reads trim spaces and tabs around the value. The stored line itself is rewritten
        // unchanged when a different key is written.
        QTest::newRow("blanks around the value") << QByteArray("[CONFIG]\r\nVILLE =  Oran \t\r\n") << "Oran"
                                                 << QByteArray("VILLE =  Oran \t\r\n");
        // A value made only of blanks reads as an empty string, not as the default "-".
        QTest::newRow("blanks only") << QByteArray("[CONFIG]\r\nVILLE=   \r\n") << "" << QByteArray("VILLE=   \r\n");
    }

    void iniFileValuesAndEncodings()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, value);
        QFETCH(QByteArray, rewritten);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PROG.INI"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        IniFile ini(path);
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("VILLE"), QStringLiteral("-")), value);
        // The value is written with its blanks, but reading it back trims them, giving "1".
        QVERIFY(ini.writeString(QStringLiteral("CONFIG"), QStringLiteral("RESEAU"), QStringLiteral(" 1 ")));
        QCOMPARE(ini.readString(QStringLiteral("CONFIG"), QStringLiteral("RESEAU")), QStringLiteral("1"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        QVERIFY2(written.contains(rewritten), written.constData());
        // After any write, the whole file must decode as UTF-8 without error, so a Windows-1252
        // file is converted when it is saved.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(written);
        QVERIFY2(!utf8.hasError(), written.constData());
        // Reading the converted file again must still give the same value as before.
        QCOMPARE(IniFile(path).readString(QStringLiteral("CONFIG"), QStringLiteral("VILLE")), value);
    }

    void iniFileOverTheLimitIsNeitherReadNorWritten_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        // MaxSize is inclusive: a file of exactly that many bytes is still loaded.
        QTest::newRow("at the limit") << IniFile::MaxSize << true;
        QTest::newRow("one byte over") << IniFile::MaxSize + 1 << false;
        QTest::newRow("far over") << 8 * IniFile::MaxSize << false;
    }

    void iniFileOverTheLimitIsNeitherReadNorWritten()
    {
        QFETCH(qint64, size);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("PROG.INI"));
        QByteArray content("[PARAM]\r\nEXER=2019\r\n");
        // The padding makes the file exactly `size` bytes long while the first two lines still
        // parse as a section and a key.
        content += QByteArray(size - content.size(), ';');
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        IniFile ini(path);
        // loadResult tells an oversized file apart from a file that was read normally.
        QCOMPARE(ini.loadResult(), read ? IniFile::Load::Read : IniFile::Load::TooLarge);
        // A refused file behaves as empty for reads, so the default 0 comes back.
        QCOMPARE(ini.readInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), 0), read ? 2019 : 0);
        // A write is accepted only when the file was loaded, so an oversized file is never
        // truncated by a rewrite.
        QCOMPARE(ini.writeInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), 2020), read);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        if (read)
            QVERIFY(after.startsWith("[PARAM]\r\nEXER=2020\r\n"));
        else
            QVERIFY(after == content); // a refused file keeps every byte
    }

    // With no file on disk, Config::load falls back to built-in defaults and writes them into the
    // file.
    void configurationDefaults()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath(QStringLiteral("PROG.INI")));
        AppState st;
        Config::load(ini, st);
        QCOMPARE(st.DatabasePassword, QStringLiteral("quillsand"));
        QVERIFY(!st.NetworkEdition);
        // The defaults used are written, so that the file documents itself.
        IniFile back(ini.path());
        QCOMPARE(back.readString(QStringLiteral("CONFIG"), QStringLiteral("DB_PASSWORD")), QStringLiteral("quillsand"));
        QCOMPARE(back.readString(QStringLiteral("CONFIG"), QStringLiteral("RESEAU")), QStringLiteral("0"));
        // After RESEAU is set to "1", loading into the same AppState flips NetworkEdition. This
        // shows that load overwrites fields from the file instead of only filling empty ones.
        back.writeString(QStringLiteral("CONFIG"), QStringLiteral("RESEAU"), QStringLiteral("1"));
        Config::load(back, st);
        QVERIFY(st.NetworkEdition);
    }

    // The label tables are compared entry by entry. The trailing space, the empty eighth receipt
    // label, the U+200E mark after the second month and the spacing inside the eighth month are
    // all part of the expected text.
    void labels()
    {
        QCOMPARE(Labels::ExpenseTypeLabels().size(), 8);
        QCOMPARE(Labels::ExpenseTypeLabels().at(5), QStringLiteral("Dép. Diverses "));
        QCOMPARE(Labels::ReceiptTypeLabels().size(), 8);
        QCOMPARE(Labels::ReceiptTypeLabels().at(4), QStringLiteral("Recettes d'entrée"));
        QVERIFY(Labels::ReceiptTypeLabels().at(7).isEmpty());
        QCOMPARE(Labels::ArabicMonthNames().size(), 12);
        QCOMPARE(Labels::ArabicMonthNames().at(0), QStringLiteral("جانفي"));
        QCOMPARE(Labels::ArabicMonthNames().at(1), QStringLiteral("فيفري\u200E"));
        QCOMPARE(Labels::ArabicMonthNames().at(2), QStringLiteral("مــارس"));
        QCOMPARE(Labels::ArabicMonthNames().at(7), QStringLiteral(" أ و ت"));
        QCOMPARE(Labels::ArabicTownName(), QStringLiteral("تيزي وزو"));
    }

    void foldToAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        // Holds the first character that cannot be folded; it is empty when folding succeeds.
        QTest::addColumn<QString>("refused");
        QTest::newRow("accents") << "Éléonore à l'été, ça" << "Eleonore a l'ete, ca" << "";
        // Ligatures expand to two letters, and "Æ" becomes "AE".
        QTest::newRow("ligatures") << "œuvre Cœur Æ" << "oeuvre Coeur AE" << "";
        QTest::newRow("degree") << "N° 12" << "No 12" << "";
        QTest::newRow("arabic") << "abc ب" << "" << "ب";
        QTest::newRow("euro") << "10 €" << "" << "€";
        QTest::newRow("emoji") << "ok 😀 !" << "" << "😀";
        // A flag is made of two code points. Only the first one is reported, and it takes two
        // UTF-16 units.
        QTest::newRow("emoji after accents") << "été 🇩🇿" << "" << "🇩";
    }

    void foldToAscii()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QFETCH(QString, refused);
        QString badText;
        // On failure, the result is empty and badText receives the offending character.
        const auto out = FoldToAscii(text, &badText);
        QCOMPARE(out.has_value(), refused.isEmpty());
        if (out)
            QCOMPARE(*out, folded);
        else
            QCOMPARE(badText, refused);
        // The one-character form: the same answer, U+FFFD for a character that needs two units.
        QChar bad;
        // The QChar overload must give the same result. A character that needs a surrogate pair
        // cannot fit in one QChar, so it is reported as U+FFFD.
        const auto again = FoldToAscii(text, &bad);
        QCOMPARE(again, out);
        if (!again)
            QCOMPARE(bad, refused.size() == 1 ? refused[0] : QChar(QChar::ReplacementCharacter));
    }

    // The lossy form never fails. Each code point that cannot be folded becomes one '?', so five
    // Arabic letters give five, a surrogate pair gives one, and a lone high surrogate gives one.
    void foldToAsciiLossy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents") << "Arial Gras Étendu" << "Arial Gras Etendu";
        QTest::newRow("arabic") << "عنوان A" << "????? A";
        QTest::newRow("emoji") << "a😀b" << "a?b";
        QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) + QLatin1Char('x') << "?x";
    }

    void foldToAsciiLossy()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(FoldToAsciiLossy(text), folded);
    }

    void windows1252MatchesTheSystemConverter()
    {
        // Our table serves where Qt has no converter for the code page; it must agree with Qt's where Qt has one.
        QStringDecoder system("Windows-1252");
        if (!system.isValid())
            QSKIP("Qt has no Windows-1252 converter here");
        // A new decoder is made for each byte, so no state from the previous byte can affect the
        // next result.
        for (int b = 0; b < 256; ++b) {
            if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
                continue; // undefined in the code page
            const QByteArray byte(1, char(b));
            QStringDecoder one("Windows-1252");
            QCOMPARE(FromWindows1252(byte), one.decode(byte));
        }
        // A mixed string checks that the table decodes several bytes in order, not only one byte
        // at a time.
        QCOMPARE(FromWindows1252("\x80 \x9C\xC9"), QStringLiteral("€ œÉ"));
    }

    void textHelpers()
    {
        // PadLeft fills to the given width on the left and never shortens a longer text, so "1234"
        // stays as it is at width 3.
        QCOMPARE(PadLeft(QStringLiteral("7"), QStringLiteral("0"), 3), QStringLiteral("007"));
        QCOMPARE(PadLeft(QStringLiteral("1234"), QStringLiteral("0"), 3), QStringLiteral("1234"));
        // A single decimal point is accepted inside digits, but a lone dot does not count as a
        // number.
        QVERIFY(!IsNumericText(QStringLiteral(".")));
        QVERIFY(IsNumericText(QStringLiteral("2019")));
        QVERIFY(!IsNumericText(QStringLiteral("20a9")));
        QVERIFY(IsNumericText(QStringLiteral("12.5")));
        // TruncateDecimals cuts off extra digits instead of rounding, so 12.349 gives 12.34.
        QCOMPARE(TruncateDecimals(2, 12.349), 12.34);
        QCOMPARE(TruncateDecimals(2, 12.0), 12.0);
        // A day/month/year text is reordered to year/month/day, keeping the slashes.
        QCOMPARE(DateTextToYMD(QStringLiteral("25/12/2019")), QStringLiteral("2019/12/25"));
        // The ampersand before a letter is removed. The one that stands between spaces is kept.
        QCOMPARE(StripAmpersand(QStringLiteral("&Fichier & co")), QStringLiteral("Fichier & co"));
        QCOMPARE(StripAmpersand(QStringLiteral("A propos ...")), QStringLiteral("A propos ..."));
        QCOMPARE(YearOfDate(QDate(2019, 12, 31)), 2019);
    }
};

QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
