#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// The program's one clock: today's date and the time of day. Everything that
// dates or times a record, fills a default date or prints "today" asks it, so
// that a test can set the moment.
namespace Clock {

QDateTime now();
QDate today();
QTime timeOfDay();

// Tests: the clock then reads this moment until it is set again; an invalid
// moment gives the system clock back.
void setFixed(const QDateTime &moment);

} // namespace Clock
