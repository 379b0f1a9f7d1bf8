#pragma once

#include "Money.h"

#include <QDate>
#include <QString>

class TDM;

// What the exit window saves.
struct ExitEntry
{
    int detainee = -1;
    int type = -1;          // TYPE_OUT: 0 release, 1 transfer
    QDate date;
    int establishment = -1; // destination of a transfer; -1 otherwise
};

// A detainee's exit and the expense that pays his balance out, written and
// removed together.
namespace Exits {

inline constexpr int ReleaseExpense = 6;  // "Dép. de Sortie"
inline constexpr int TransferExpense = 7; // "Dép. de transfert"
// The note of the exit expense (its column keeps plain letters: stored as
// "Transfert sortie de l'etablissement").
inline constexpr char ExpenseNote[] = "Transfert sortie de l'établissement";

inline int expenseType(int exitType) { return exitType == 1 ? TransferExpense : ReleaseExpense; }

// The exits, with their detainees, in registration-number order.
inline constexpr char ExitsSql[] =
    "SELECT S.ID_OUT, S.ID_DET, D.NOM_AR, D.NO_ECROU, S.TYPE_OUT, S.DATE_OUT, S.EFFET, S.ID_ETAB FROM F_SORTIE S "
    "LEFT JOIN T_DETENU D ON D.ID_DET = S.ID_DET ORDER BY D.NO_ECROU";

// Saves a new exit (exitId -1) or changes one, in one transaction committed
// here: the detainee's row is locked first, so that a receipt or expense saved
// for him elsewhere meanwhile is counted (or this save waits, then gets the
// conflict message); a detainee who has another exit is refused; the exit
// expenses (both types) of the detainee the exit had are removed, then one
// expense of the chosen type pays out his whole balance. Returns the exit's id;
// throws (nothing written) otherwise.
int save(TDM &dm, int exitId, const ExitEntry &entry, int formerDetainee);
// The same for a new exit whose id was already taken from GEN_ID_OUT.
void saveNew(TDM &dm, int newId, const ExitEntry &entry);

// Removes the exit and its detainee's exit expenses of both types: he is
// present again with his balance back.
void remove(TDM &dm, int exitId);

// The balance his rows give (what Save pays out) and the one kept on his
// row; they differ when a balance was written without its rows.
struct Balances
{
    Money fromRows;
    Money kept;
    bool keptIsNull = false;
    bool differ() const { return keptIsNull || fromRows != kept; }
};
Balances balances(TDM &dm, int detainee);

} // namespace Exits
