/*
 * Holds small string and number helpers, ASCII folding and Windows-1252 decoding. foldCharacter
 * maps one code point to ASCII, first through a fixed table and then through canonical
 * decomposition. forEachCharacter walks UTF-16 text one code point at a time. The two FoldToAscii
 * overloads stop at the first character that cannot be folded, while FoldToAsciiLossy writes "?"
 * in its place. FromUtf8OrWindows1252 decodes as UTF-8 and falls back on the byte table on any
 * error.
 */
#include "TextUtil.h"

#include <QStringDecoder>

#include <QLocale>

QString StripAmpersand(const QString &text)
{
    QString out = text;
    // Removes the first ampersand only: "&&Save" becomes "&Save".
    const int i = out.indexOf(QLatin1Char('&'));
    if (i >= 0)
        out.remove(i, 1);
    return out;
}

bool IsNumericText(const QString &text)
{
    // A lone point is refused before parsing. The C locale makes "." the only decimal separator.
    if (text == QLatin1String("."))
        return false;
    bool ok = false;
    QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

QString PadLeft(const QString &text, const QString &filler, int length)
{
    QString out = text;
    // One filler is prepended per missing character of text, so a filler longer than one character
    // overshoots. With text "7", filler "0" and length 3, the result is "007".
    for (int i = text.size(); i < length; ++i)
        out.prepend(filler);
    return out;
}

double TruncateDecimals(int decimals, double value)
{
    // Truncates on the text form, with 15 significant digits: 2.567 with 2 decimals gives "2.56".
    // A value printed in exponent form is returned unchanged.
    QString text = QString::number(value, 'g', 15);
    const int point = text.indexOf(QLatin1Char('.'));
    if (point >= 0 && !text.contains(QLatin1Char('e')))
        text.truncate(point + 1 + decimals);
    return QLocale::c().toDouble(text);
}

int YearOfDate(const QDate &date)
{
    return date.year();
}

QString DateTextToYMD(const QString &text)
{
    // Takes fixed positions of "DD/MM/YYYY" text and returns "YYYY/MM/DD"; other layouts give
    // mixed-up parts.
    return text.mid(6, 4) + QLatin1Char('/') + text.mid(3, 2) + QLatin1Char('/') + text.mid(0, 2);
}

namespace {

// Appends the folding of one character; false when it has none.
bool foldCharacter(char32_t u, QString &out)
{
    if (u < 0x80) {
        out += QChar(char16_t(u));
        return true;
    }
    switch (u) {
    case U'œ': out += QLatin1String("oe"); return true;
    case U'Œ': out += QLatin1String("OE"); return true;
    case U'æ': out += QLatin1String("ae"); return true;
    case U'Æ': out += QLatin1String("AE"); return true;
    case U'ß': out += QLatin1String("ss"); return true;
    case 0x00A0: out += QLatin1Char(' '); return true;
    case U'°': out += QLatin1Char('o'); return true; // N° → No
    case U'’': case U'‘': out += QLatin1Char('\''); return true;
    case U'«': case U'»': case U'“': case U'”': out += QLatin1Char('"'); return true;
    default: break;
    }
    // Code points beyond the 16-bit range are never folded.
    if (u > 0xFFFF)
        return false;
    // Latin letters with diacritics decompose into a plain letter and marks.
    const QString decomposed = QString(QChar(char16_t(u))).normalized(QString::NormalizationForm_D);
    // The decomposition must be an ASCII letter followed only by nonspacing marks. é becomes e
    // plus U+0301 and gives "e"; a letter with no decomposition, such as ø, stays non-ASCII and is
    // refused.
    if (decomposed.isEmpty() || decomposed[0].unicode() >= 0x80 || !decomposed[0].isLetter())
        return false;
    for (int i = 1; i < decomposed.size(); ++i)
        if (decomposed[i].category() != QChar::Mark_NonSpacing)
            return false;
    out += decomposed[0];
    return true;
}

// Calls fold(character, position, length) for each character of the text, a
// surrogate pair making one character; stops when fold returns false.
template <typename Fold>
void forEachCharacter(const QString &text, Fold fold)
{
    for (qsizetype i = 0; i < text.size();) {
        char32_t u = text[i].unicode();
        qsizetype length = 1;
        // An unpaired surrogate is passed on as its own 16-bit value, with length 1.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (!fold(u, i, length))
            return;
        i += length;
    }
}

} // namespace

std::optional<QString> FoldToAscii(const QString &text, QString *refusedText)
{
    QString out;
    out.reserve(text.size());
    bool ok = true;
    forEachCharacter(text, [&](char32_t u, qsizetype at, qsizetype length) {
        if (foldCharacter(u, out))
            return true;
        if (refusedText)
            *refusedText = text.mid(at, length);
        ok = false;
        return false;
    });
    if (!ok)
        return std::nullopt;
    return out;
}

std::optional<QString> FoldToAscii(const QString &text, QChar *refused)
{
    QString refusedText;
    auto out = FoldToAscii(text, &refusedText);
    if (!out && refused)
        *refused = refusedText.size() == 1 ? refusedText[0] : QChar(QChar::ReplacementCharacter);
    return out;
}

QString FoldToAsciiLossy(const QString &text)
{
    QString out;
    out.reserve(text.size());
    forEachCharacter(text, [&](char32_t u, qsizetype, qsizetype) {
        if (!foldCharacter(u, out))
            out += QLatin1Char('?');
        return true;
    });
    return out;
}

QString FromWindows1252(const QByteArray &bytes)
{
    // 0x80 to 0x9F; the other bytes are those of Latin-1.
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // One QChar per byte: bytes below 0x80 and from 0xA0 up keep their own value as the code
    // point.
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
    return out;
}

QString ListedLines(const QStringList &lines, int most, const QString &more)
{
    // Example: 25 lines with most 20 give 20 lines plus "... et 5 autre(s)".
    QStringList shown = lines.mid(0, most);
    if (lines.size() > most)
        shown << more.arg(lines.size() - most);
    return shown.join(QLatin1Char('\r'));
}

QString FromUtf8OrWindows1252(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    // A single invalid sequence makes the whole text be decoded again as Windows-1252.
    return utf8.hasError() ? FromWindows1252(bytes) : text;
}
