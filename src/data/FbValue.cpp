/*
 * Converts a Value's variant to the type a caller asks for, and folds text for columns of the
 * ASCII character set. Each conversion looks at the alternative held: matching types pass through,
 * related ones convert (a date becomes a midnight date-time, text is parsed as a number, money or
 * date), and the rest give a zero, empty or invalid result instead of failing. ascii() raises an
 * AppError on text it cannot store.
 */
#include "FbValue.h"

#include "Errors.h"
#include "Formats.h"
#include "TextUtil.h"

#include <cmath>

namespace fb {

namespace {
// Overload merges the lambdas into one visitor for std::visit; the deduction guide below lets it
// be built from a brace list without naming the lambda types.
template <class... Ts> struct Overload : Ts... { using Ts::operator()...; };
template <class... Ts> Overload(Ts...) -> Overload<Ts...>;
} // namespace

int64_t Value::toInt64() const
{
    // Text is trimmed before parsing, so " 42 " gives 42; text that is not a whole number gives 0
    // (QString::toLongLong on failure), and so do dates, times and byte arrays.
    return std::visit(Overload{
                          [](std::monostate) -> int64_t { return 0; },
                          [](int64_t v) -> int64_t { return v; },
                          [](Money v) -> int64_t { return v.toScaled(0); },
                          [](bool v) -> int64_t { return v ? 1 : 0; },
                          [](const QString &v) -> int64_t { return v.trimmed().toLongLong(); },
                          [](const auto &) -> int64_t { return 0; },
                      },
                      m_data);
}

Money Value::toMoney() const
{
    // Text that Money::parse rejects becomes a default Money rather than an error; null, bool,
    // dates and bytes give the same.
    return std::visit(Overload{
                          [](int64_t v) { return Money::fromInt(v); },
                          [](Money v) { return v; },
                          [](const QString &v) { return Money::parse(v).value_or(Money()); },
                          [](const auto &) { return Money(); },
                      },
                      m_data);
}

QString Value::toString() const
{
    // Every alternative of the variant has its own branch; a null value gives an empty string, and
    // bool gives "1" or "0", as toInt64 would.
    return std::visit(Overload{
                          [](std::monostate) { return QString(); },
                          [](int64_t v) { return QString::number(v); },
                          [](Money v) { return v.toPlainString(2); },
                          [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); },
                          [](const QString &v) { return v; },
                          [](const QDate &v) { return Formats::formatDate(v); },
                          [](const QTime &v) { return Formats::formatTime(v); },
                          [](const QDateTime &v) {
                              return Formats::formatDate(v.date()) + QLatin1Char(' ') + Formats::formatTime(v.time());
                          },
                          [](const QByteArray &v) { return QString::fromUtf8(v); },
                      },
                      m_data);
}

QDate Value::toDate() const
{
    if (const auto *d = std::get_if<QDate>(&m_data))
        return *d;
    if (const auto *dt = std::get_if<QDateTime>(&m_data))
        return dt->date();
    // Text is parsed with Formats::parseDate; a time or any other alternative gives an invalid
    // QDate.
    if (const auto *s = std::get_if<QString>(&m_data))
        return Formats::parseDate(*s);
    return {};
}

QTime Value::toTime() const
{
    // Unlike toDate, text is not parsed here: only a QTime or the time part of a QDateTime gives a
    // valid result.
    if (const auto *t = std::get_if<QTime>(&m_data))
        return *t;
    if (const auto *dt = std::get_if<QDateTime>(&m_data))
        return dt->time();
    return {};
}

QDateTime Value::toDateTime() const
{
    if (const auto *dt = std::get_if<QDateTime>(&m_data))
        return *dt;
    // A lone date becomes that day at 00:00.
    if (const auto *d = std::get_if<QDate>(&m_data))
        return QDateTime(*d, QTime(0, 0));
    return {};
}

QByteArray Value::toByteArray() const
{
    if (const auto *b = std::get_if<QByteArray>(&m_data))
        return *b;
    // Anything but a byte array is the UTF-8 of toString(), so a null value gives an empty array.
    return toString().toUtf8();
}

Value ascii(const QString &text, int maxLength)
{
    QString refused;
    // FoldToAscii gives no value when a character cannot be folded and puts that character in
    // refused, which the message names along with the whole text.
    const auto folded = FoldToAscii(text, &refused);
    if (!folded)
        throw AppError(QStringLiteral("Le caractère « %1 » du texte « %2 » ne peut pas être enregistré.\r"
                                      "Seules les lettres latines (les accents sont retirés), les chiffres "
                                      "et la ponctuation courante sont acceptés dans ce champ.")
                           .arg(refused, text));
    // The length is checked after folding, so a letter folded to two characters counts twice: with
    // maxLength 4, "cœur" becomes "coeur", 5 characters, and is refused.
    if (maxLength > 0 && folded->size() > maxLength)
        throw AppError(QStringLiteral("Le texte « %1 » est trop long pour ce champ : %2 caractères au plus.")
                           .arg(text)
                           .arg(maxLength));
    return Value(*folded);
}

} // namespace fb
