#pragma once

#include "Money.h"

#include <QDate>
#include <QString>

class TDM;

// The figures of the monthly statement of the detainees' money, each family
// from one grouped statement.
namespace MonthlyRecap {

namespace Sql {
// Receipts of the period by code, the closing's carry receipts left out
// (their money is already in the accounts' balances).
extern const char Receipts[];
// Expenses of the period by code.
extern const char Expenses[];
// The treasury's own deposits and withdrawals of the period.
extern const char TreasuryMovements[];
// Fund transfers of the period, by direction.
extern const char Transfers[];
} // namespace Sql

// The part of the cash box kept for convicted detainees leaving within the week.
inline const Money WeekReserve = Money::fromInt(10000);

struct Figures
{
    Money CS, TR;                                           // the accounts' balances before the start
    Money RecIn, RecTrIn, RecMdt, RecTrav, RecDivers, TotRec;
    Money DepOut, DepTrOut, DepCantine, DepMedic, DepJrn, DepDivers, TotDep;
    Money VrsTR, RetTR;                                     // into and out of the treasury, transfers included
    Money ownVrsTR, ownRetTR;                               // its own deposits and withdrawals only

    // The money held at the end of the period.
    Money newBalance() const { return CS + TR + TotRec - TotDep; }
    Money cashRest() const { return CS - WeekReserve; }
    // Equals the treasury's balance the day after the end.
    Money treasuryNewBalance() const { return TR + VrsTR - RetTR; }
    // A transfer moves money between the two accounts: it leaves this total unchanged.
    Money generalTotal() const { return CS + TR + ownVrsTR - ownRetTR; }
};

Figures compute(TDM &dm, const QDate &start, const QDate &end);

// " شهــر " and the month when the period is a whole month, else " مــن " … " إلى " ….
QString periodLine(const QDate &start, const QDate &end);

} // namespace MonthlyRecap
