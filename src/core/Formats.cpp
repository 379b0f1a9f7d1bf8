/*
 * Formatting and parsing with fixed formats. An invalid date or time formats as an empty string,
 * and a malformed date text parses to an invalid QDate.
 */
#include "Formats.h"

#include <QRegularExpression>

namespace Formats {

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(QLatin1String(DateFormat)) : QString();
}

QString formatTime(const QTime &time)
{
    return time.isValid() ? time.toString(QLatin1String(TimeFormat)) : QString();
}

QString formatMoney(Money amount)
{
    return amount.toString(2, true);
}

QDate parseDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    // The pattern checks only the shape and accepts surrounding blanks and one-digit fields. QDate
    // then rejects impossible values, such as day 31 in a 30-day month.
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

} // namespace Formats
