#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <QHash>
#include <QStringList>

#include <vector>

class TDM;

// The establishment's two accounts and the codes of their movements.
namespace Accounts {
inline constexpr int CashBox = 0;  // "Caisse"
inline constexpr int Treasury = 1; // "Tresor"
inline constexpr int Deposit = 1;     // F_MVT.TYPE_MVT: adds to the account
inline constexpr int Withdrawal = 0;  // takes from it
// F_MONEY.TYPE_MVT: whose breakdown a row is.
inline constexpr int MovementBreakdown = 1; // a row of F_MVT
inline constexpr int TransferBreakdown = 0; // a row of F_TRANS_FONDS
} // namespace Accounts

// The notes and coins counted in a cash-box movement or a fund transfer.
struct Denomination
{
    int id = -1;
    QString label;
    int value = 0;
};

namespace Breakdown {

inline constexpr int MaxCount = 32767; // NB_MONEY is a SMALLINT

// The denominations, notes first, each from the largest value down.
std::vector<Denomination> denominations(TDM &dm);

// The counts typed, one per denomination (empty: not counted). A count must be
// a whole number from 1 to MaxCount: the first line that is not is badLine.
struct Check
{
    int badLine = -1;
    Money total;
};
Check check(const std::vector<Denomination> &denominations, const QStringList &counts);

// The counts stored for a movement or transfer, by denomination id.
QHash<int, int> read(TDM &dm, int owner, int ownerType);
// Replaces them (in the caller's transaction).
void write(TDM &dm, int owner, int ownerType, const std::vector<Denomination> &denominations, const QStringList &counts);

} // namespace Breakdown

struct MovementEntry
{
    QDate date;
    Money amount;
    QString note;
};

// Deposits and withdrawals of an account (F_MVT), in the caller's transaction.
// A movement whose id another movement shares is neither changed nor deleted
// (an AppError says so): stored years may hold such pairs.
namespace Movements {

void insert(TDM &dm, int id, int account, int direction, const MovementEntry &entry);
void update(TDM &dm, int id, const MovementEntry &entry);
// The movement and its breakdown.
void remove(TDM &dm, int id);

} // namespace Movements

struct TransferEntry
{
    int from = Accounts::CashBox; // CPT_DEP
    int to = Accounts::Treasury;  // CPT_REC
    QDate date;
    Money amount;
};

// Fund transfers between the two accounts (F_TRANS_FONDS), in the caller's
// transaction, under the same rule for a shared id.
namespace Transfers {

void insert(TDM &dm, int id, const TransferEntry &entry);
void update(TDM &dm, int id, const TransferEntry &entry);
// The transfer and its breakdown.
void remove(TDM &dm, int id);

} // namespace Transfers

// The refusal of a change to a movement (F_MVT) or a transfer (F_TRANS_FONDS)
// whose id is no longer unique or no longer there; empty when it may be changed.
QString SharedIdRefusal(TDM &dm, const QString &table, int id);

// The lines of a deposit sheet: every denomination, with what a transfer
// counted of it (0 when nothing; id -1: nothing at all).
struct SheetLine
{
    QString label;
    int count = 0;
    Money amount;
};
std::vector<SheetLine> DepositSheetLines(TDM &dm, int transfer);

