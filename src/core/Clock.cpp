/*
 * now() returns the fixed moment while it is valid, and the system time otherwise; today and
 * timeOfDay both derive from now().
 */
#include "Clock.h"

namespace Clock {

namespace {
QDateTime g_fixed;
} // namespace

QDateTime now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

QTime timeOfDay()
{
    return now().time();
}

void setFixed(const QDateTime &moment)
{
    g_fixed = moment;
}

} // namespace Clock
