#pragma once

#include "Money.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class TDM;

// The general recap: for each detainee, his balance before a period and at
// its end, and his receipts and expenses of the period by type — from two
// grouped statements over every detainee at once.
struct RecapFigures
{
    Money before; // balance the day before the start (his rows, as DetaineeBalanceAt counts)
    Money after;  // balance at the end date
    // Expense types 0 to 5 and receipt types 0 to 3 of the period; nothing
    // when the type has no movement (a sum of zero is 0.00).
    std::array<std::optional<Money>, 6> expenses;
    std::array<std::optional<Money>, 4> receipts;
};

struct RecapDetainee
{
    int id = -1;
    QString number;
    QString name;
};

namespace Recap {

// The statements, one place for the window, the tests and the bench.
extern const char *const ReceiptsSql;
extern const char *const ExpensesSql;

// The present detainees, in registration-number order.
std::vector<RecapDetainee> presentDetainees(TDM &dm);
// The figures of every detainee over the period, by ID_DET.
QHash<int, RecapFigures> compute(TDM &dm, const QDate &start, const QDate &end);

} // namespace Recap
