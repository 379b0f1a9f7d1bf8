#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QTime>

// The program's own formats, whatever the system locale: dates DD/MM/YYYY,
// "." as decimal point, a blank as thousands separator.
namespace Formats {

inline constexpr char DateFormat[] = "dd/MM/yyyy";
inline constexpr char TimeFormat[] = "hh:mm:ss";
inline constexpr char MoneyDisplayFormat[] = "### ### ##0.00";

QString formatDate(const QDate &date);
QString formatTime(const QTime &time);
QString formatMoney(Money amount);
// Strict DD/MM/YYYY (D/M accepted with one digit); an invalid QDate otherwise.
QDate parseDate(const QString &text);

} // namespace Formats
