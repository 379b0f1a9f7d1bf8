#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <vector>

class TDM;

// One line of a detainee's account statement.
struct StatementLine
{
    int movement = -1;  // ID_REC / ID_DEP; -1 for the opening line
    int number = 0;     // NUM
    QDate date;         // none for the opening line
    QTime time;
    QString kind;       // "R", "D", or empty for the opening line
    QString label;
    Money debit;        // MT_DB: credited to the detainee (receipts)
    Money credit;       // MT_CR: debited from him (expenses)
    Money balance;      // MT_SLD: running balance after the line
    bool opening() const { return movement == -1; }
};

struct StatementResult
{
    std::vector<StatementLine> lines; // in display order
    Money receipts;  // MT_DB summed with its sign (the opening line included)
    Money expenses;  // |MT_CR| summed
    Money closing() const { return receipts - expenses; }
};

// The statement of one detainee over a period: his balance before it, every
// receipt and expense of the period whatever its type, a running balance.
// The lines are written to a work table of the login (for the windows and
// reports that read it), one table per login, emptied at each build.
namespace DetaineeStatement {

// The work table of a login: a name no other login shares.
QString tableName(const QString &login);

// A period refused, with the field to focus (0 start, 1 end); nothing when it is accepted.
struct PeriodRefusal
{
    QString message;
    int field = 0;
};
std::optional<PeriodRefusal> checkPeriod(const QString &start, const QString &end, int fiscalYear);

// Builds the lines, writes them to the login's work table (created, or
// recreated when an older copy made it with a label in ASCII) and commits.
StatementResult build(TDM &dm, const QString &login, int detainee, const QDate &start, const QDate &end);

} // namespace DetaineeStatement
