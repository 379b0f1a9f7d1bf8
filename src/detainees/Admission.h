#pragma once

#include "Money.h"

#include <QDate>
#include <QString>

class TDM;

// What the admission window writes for one detainee.
struct AdmissionEntry
{
    QString number;      // NO_ECROU, trimmed
    QString name;        // NOM, upper case, trimmed (may be empty)
    QString arabicName;  // NOM_AR, trimmed
    int entryType = 0;   // TYPE_ENTREE: 0 normal entry, 1 transfer
    QDate entryDate;     // DATE_IN
    Money openingBalance;// SOLDE_INIT
    int establishment = -1; // ID_ETAB of origin, -1 none
    // The opening receipt's date when it cannot be the date of entry (an
    // import whose entry falls after the year); invalid: the date of entry.
    QDate receiptDate;
    QDate openingReceiptDate() const { return receiptDate.isValid() ? receiptDate : entryDate; }
};

// The admission of a detainee and its opening-balance receipt. Every function
// writes in the caller's transaction and commits nothing.
namespace Admission {

inline constexpr int NormalEntryReceipt = 4;   // "Recettes d'entrée"
inline constexpr int TransferReceipt = 5;      // "Recettes de transfert"
inline constexpr char OpeningNote[] = "SOLDE ENTREE";
// The note of the receipt that carries a balance into the next year.
inline constexpr char CarryNote[] = "REPORT SOLDE FIN EXER";

// The receipt type of the opening balance for an entry type.
inline int receiptType(int entryType) { return entryType == 0 ? NormalEntryReceipt : TransferReceipt; }

// The present detainees (no exit recorded), in registration-number order.
inline constexpr char PresentDetainees[] =
    "SELECT * FROM T_DETENU D WHERE NOT EXISTS (SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET) ORDER BY D.NO_ECROU";

// A new detainee with a balance of 0, then his opening-balance receipt when
// he brought money: the triggers carry it into his balance.
void insert(TDM &dm, int id, const AdmissionEntry &entry, const QString &login, const QDate &today);

// A saved detainee changed. His balance moves only by the change made to the
// opening balance (B to B' moves it by B' - B), whatever wrote that balance
// (an admission, a year closing, an import with or without a receipt): the
// difference goes into his opening receipt (or a new one when he has none),
// a receipt that comes to zero is deleted. A carried receipt keeps its date
// and note; an admission receipt follows the date of entry. A change of entry
// type changes the opening receipt's type with it: nothing counts twice.
void update(TDM &dm, int id, const AdmissionEntry &entry, const QString &login, const QDate &today);

// The detainee's stored opening balance (0 when he has none).
Money storedOpeningBalance(TDM &dm, int id);

// Whether the detainee holds money carried from the previous year.
bool hasCarriedBalance(TDM &dm, int id);

// Deletes the detainee, his normal-entry receipts and his effects.
void remove(TDM &dm, int id);

// Non-null while the detainee has receipts other than normal-entry ones or
// expenses other than exit expenses (type 6): he cannot be deleted then.
inline constexpr char InUse[] =
    "SELECT FIRST 1 1 FROM RDB$DATABASE WHERE "
    "EXISTS (SELECT 1 FROM F_RECETTE WHERE ID_DET=:ID_DET AND TYPE_REC IS DISTINCT FROM 4) OR "
    "EXISTS (SELECT 1 FROM F_DEPENSE WHERE ID_DET=:ID_DET AND TYPE_DEP IS DISTINCT FROM 6)";

} // namespace Admission
