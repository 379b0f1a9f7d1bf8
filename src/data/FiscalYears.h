#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace fb {
class Connection;
}
class TDM;
struct AppState;

// One database file per fiscal year: a new year built from the one before,
// the closing that carries the balances into it, the recompute of balances.
namespace FiscalYears {

// The tables a new year takes from the year before, in this order.
struct CopyEntry
{
    const char *table;
    const char *select;    // the rows taken
    const char *generator; // restarted after the copy (empty: none)
    const char *key;
};
const std::vector<CopyEntry> &YearCopyList();

// The note of the receipts that carry a balance into the next year.
inline constexpr char CarryNote[] = "REPORT SOLDE FIN EXER";

// Copies the list from the previous year into the new one, in the new one's
// transaction (not committed); step() after each table.
void CopyTableFromYear(fb::Connection &previous, fb::Connection &target, const std::function<void()> &step = {});

// What a closing did, and what the clerk must look at.
struct ClosingReport
{
    int carried = 0;       // carry receipts written or updated
    QStringList notes;     // balances not carried, detainees released since, late movements
};

// Carries the balances of `year` (read on `current`) into the next year (on
// `next`, in its transaction, not committed): the accounts' opening balances
// (marked as carried), each present detainee's opening balance and carry
// receipt; every balance of the next year is then recomputed from its rows.
ClosingReport CloseYear(fb::Connection &current, fb::Connection &next, int year, const std::function<void(int, int)> &progress = {});

// Every NEW_SOLDE set to the sum of the detainee's receipts minus his
// expenses (a missing amount counts, and is set to, 0), in one statement; in
// the caller's transaction.
void RecomputeBalances(fb::Connection &db);

// The year's file: on this machine or, in the network edition, on the server.
QString yearPath(const AppState &state, int year);
// Whether a year's file is there (a remote one: by connecting to it).
bool yearExists(TDM &dm, int year);

// Builds the year after FiscalYear from it, under a temporary name, and gives
// the file its name once whole (a file that appeared meanwhile is kept and
// ours dropped). Throws on any failure, leaving no file behind.
ClosingReport BuildNextYear(TDM &dm);
// Carries the balances of FiscalYear again into the existing next year.
ClosingReport CarryAgain(TDM &dm);

// The end list of a closing as the clerk reads it (empty when nothing to say).
QString reportText(const ClosingReport &report, int year);

} // namespace FiscalYears
