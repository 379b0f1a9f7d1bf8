#pragma once

#include "Money.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class TDM;

// The ledger of one account over a period: every deposit, withdrawal and
// transfer with the running balance, written into a work table of the
// login's own, in one statement.
namespace Ledger {

// The statements, kept here for the window, the report, the benchmark and
// the plan check; "%1" is the login's table.
namespace Sql {
// The whole ledger: the opening line (the balance before the first day, when
// not zero), then the lines by date, time, kind (deposit, transfer in,
// withdrawal, transfer out) and id, each with its balance. Parameters: CPT,
// DATE_D, DATE_F and the labels.
extern const char Insert[];
// The lines in their order, as shown and printed.
extern const char Lines[];
} // namespace Sql

// "caisse" or "tresor".
QString accountWord(int account);
// The account as the lists show it.
QString accountText(int account);

// The login's table (any login: the name is always valid and never shared).
QString tableName(const QString &login);
// Makes it when missing (or when an older layout is found).
void prepareTable(TDM &dm, const QString &table);

struct Result
{
    int lines = 0;
    Money finalBalance;
};
// Replaces the login's lines by those of the account from `from` to `to`
// (both included), in one transaction committed here; progress(step, message)
// before each of the five steps. Throws on a database error (nothing written).
Result compute(TDM &dm, const QString &login, int account, const QDate &from, const QDate &to,
               const std::function<void(int, const QString &)> &progress = {});

// What the login's lines were computed for (none when there are no lines).
struct Computed
{
    int account = -1;
    QDate from;
    QDate to;
    Money finalBalance;
};
std::optional<Computed> computedFor(TDM &dm, const QString &login);

} // namespace Ledger
