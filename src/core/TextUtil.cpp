#include "TextUtil.h"

#include <QLocale>

QString StripAmpersand(const QString &text)
{
    QString out = text;
    const int i = out.indexOf(QLatin1Char('&'));
    if (i >= 0)
        out.remove(i, 1);
    return out;
}

bool IsNumericText(const QString &text)
{
    if (text == QLatin1String("."))
        return false;
    bool ok = false;
    QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

QString PadLeft(const QString &text, const QString &filler, int length)
{
    QString out = text;
    for (int i = text.size(); i < length; ++i)
        out.prepend(filler);
    return out;
}

double TruncateDecimals(int decimals, double value)
{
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
    return text.mid(6, 4) + QLatin1Char('/') + text.mid(3, 2) + QLatin1Char('/') + text.mid(0, 2);
}

std::optional<QString> FoldToAscii(const QString &text, QChar *refused)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += c;
            continue;
        }
        switch (u) {
        case u'œ': out += QLatin1String("oe"); continue;
        case u'Œ': out += QLatin1String("OE"); continue;
        case u'æ': out += QLatin1String("ae"); continue;
        case u'Æ': out += QLatin1String("AE"); continue;
        case u'ß': out += QLatin1String("ss"); continue;
        case 0x00A0: out += QLatin1Char(' '); continue;
        case u'°': out += QLatin1Char('o'); continue; // N° → No
        case u'’': case u'‘': out += QLatin1Char('\''); continue;
        case u'«': case u'»': case u'“': case u'”': out += QLatin1Char('"'); continue;
        default: break;
        }
        // Latin letters with diacritics decompose into a plain letter and marks.
        const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
        if (!decomposed.isEmpty() && decomposed[0].unicode() < 0x80 && decomposed[0].isLetter()) {
            bool marksOnly = true;
            for (int i = 1; i < decomposed.size(); ++i)
                marksOnly = marksOnly && decomposed[i].category() == QChar::Mark_NonSpacing;
            if (marksOnly) {
                out += decomposed[0];
                continue;
            }
        }
        if (refused)
            *refused = c;
        return std::nullopt;
    }
    return out;
}

QString FoldToAsciiLossy(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const auto folded = FoldToAscii(QString(c));
        out += folded ? *folded : QStringLiteral("?");
    }
    return out;
}
