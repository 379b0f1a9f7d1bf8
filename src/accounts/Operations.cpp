/*
 * Describes the two kinds of account operation, receipts and expenses, as table and column names
 * plus rules per type code, and writes their rows. The two OperationKind singletons supply the
 * names spliced into the SQL text, so one code path serves both tables. update and remove first
 * refuse protected codes, then require exactly one row with that id and type before touching it.
 * insert makes neither check. Nothing here commits; the caller's transaction holds the write.
 */
#include "Operations.h"

#include "Clock.h"
#include "Errors.h"
#include "Labels.h"
#include "UDM.h"

// A function-local static, built on the first call and returned by reference, so a caller may keep
// the reference.
const OperationKind &OperationKind::Receipts()
{
    static const OperationKind k{false, "F_RECETTE", "ID_REC", "TYPE_REC", "DATE_REC", "TIME_REC"};
    return k;
}

const OperationKind &OperationKind::Expenses()
{
    static const OperationKind k{true, "F_DEPENSE", "ID_DEP", "TYPE_DEP", "DATE_DEP", "TIME_DEP"};
    return k;
}

const QStringList &OperationKind::labels() const
{
    return expense ? Labels::ExpenseTypeLabels() : Labels::ReceiptTypeLabels();
}

// Expenses protect codes 4, 6 and 7; receipts protect every code above 3. For example, receipt
// code 3 can be edited and code 4 cannot.
bool OperationKind::isProtected(int code) const
{
    return expense ? (code == 4 || code == 6 || code == 7) : code > 3;
}

bool OperationKind::addAllowed(int code) const
{
    // Expense code 4 is protected yet may still be added by hand. Receipts accept only codes below
    // 4.
    return expense ? (code != 6 && code != 7) : code < 4;
}

QString OperationKind::editRefusal() const
{
    return expense ? QStringLiteral("Dépense de libération, de transfert ou de cantine !\rModification impossible.")
                   : QStringLiteral("Recette d'entrée ou de transfert !\rModification impossible.");
}

QString OperationKind::deleteRefusal() const
{
    return expense ? QStringLiteral("Dépense de libération, de transfert ou de cantine !\rSuppression impossible.")
                   : QStringLiteral("Recette d'entrée ou de transfert !\rSuppression impossible.");
}

// A code indexes the list by position, so expense code 4 gives mnDep_Cantine. A code outside the
// list, such as receipt 4 or any negative, falls back to the listing's menu item.
QString OperationKind::menuObject(int code) const
{
    static const QStringList expenses{"mnDep_Telex", "mnDep_Medic", "mnDep_Perm", "mnDep_Jrn", "mnDep_Cantine", "mnDep_Divers"};
    static const QStringList receipts{"mnRec_Mandat", "mnRec_Travaux", "mnRec_Permission", "mnRec_Diverse"};
    const QStringList &items = expense ? expenses : receipts;
    if (code >= 0 && code < items.size())
        return items[code];
    return expense ? QStringLiteral("mnListDep") : QStringLiteral("mnListRec");
}

namespace Operations {

namespace {

// The row alone under its id and type; an AppError otherwise.
void requireSingle(TDM &dm, const OperationKind &k, int id, int code)
{
    // Counting rather than fetching tells three cases apart: no row, one row, or several sharing
    // the id and type. Table and column names come from the kind, so only the id and type are
    // bound.
    const int rows = dm.MAIN_DB
                         .selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=:ID AND %3=:CODE")
                                          .arg(QLatin1String(k.table), QLatin1String(k.idColumn), QLatin1String(k.typeColumn)),
                                      {{"ID", id}, {"CODE", code}})
                         .toInt();
    if (rows == 0)
        throw AppError(QStringLiteral("Cette %1 n'existe plus : elle a été supprimée sur un autre poste.").arg(k.noun()));
    // With several matches nothing is changed, because the UPDATE or DELETE that follows would hit
    // every matching row.
    if (rows > 1)
        throw AppError(QStringLiteral("Plusieurs %1s de ce type portent le n° %2 !\rRien n'a été modifié : "
                                      "cette %1 ne peut être ni modifiée ni supprimée ici.")
                           .arg(k.noun())
                           .arg(id));
}

} // namespace

void insert(TDM &dm, const OperationKind &k, int id, int code, const OperationEntry &e)
{
    // The time is the clock's time of day at insertion, not a field of the entry. The same
    // parameter list serves both statements.
    const fb::Params common{{"ID", id},         {"CODE", code},          {"DATE_OP", e.date},
                            {"ID_DET", e.detainee}, {"TIME_OP", Clock::timeOfDay()}, {"MONTANT", e.amount},
                            {"NOTA", e.note}};
    // There are two statements because only F_DEPENSE takes MM and NUM, which are fixed at -1
    // here.
    if (k.expense)
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, DATE_DEP, MM, NUM, ID_DET, TIME_DEP, MONTANT, NOTA) "
                                          "VALUES (:ID, :CODE, :DATE_OP, -1, -1, :ID_DET, :TIME_OP, :MONTANT, :NOTA)"),
                           common);
    else
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, DATE_REC, ID_DET, TIME_REC, MONTANT, NOTA) "
                                          "VALUES (:ID, :CODE, :DATE_OP, :ID_DET, :TIME_OP, :MONTANT, :NOTA)"),
                           common);
}

void update(TDM &dm, const OperationKind &k, int id, int code, const OperationEntry &e)
{
    // The type is checked before the count, so a protected row gets its refusal without a query.
    if (k.isProtected(code))
        throw AppError(k.editRefusal());
    requireSingle(dm, k, id, code);
    // Only the detainee, date, amount and note change; the id, type and time stay as stored.
    dm.MAIN_DB.execute(QStringLiteral("UPDATE %1 SET ID_DET=:ID_DET, %2=:DATE_OP, MONTANT=:MONTANT, NOTA=:NOTA WHERE %3=:ID AND %4=:CODE")
                           .arg(QLatin1String(k.table), QLatin1String(k.dateColumn), QLatin1String(k.idColumn), QLatin1String(k.typeColumn)),
                       {{"ID", id}, {"CODE", code}, {"ID_DET", e.detainee}, {"DATE_OP", e.date}, {"MONTANT", e.amount}, {"NOTA", e.note}});
}

void remove(TDM &dm, const OperationKind &k, int id, int code)
{
    if (k.isProtected(code))
        throw AppError(k.deleteRefusal());
    requireSingle(dm, k, id, code);
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM %1 WHERE %2=:ID AND %3=:CODE")
                           .arg(QLatin1String(k.table), QLatin1String(k.idColumn), QLatin1String(k.typeColumn)),
                       {{"ID", id}, {"CODE", code}});
}

bool detaineeHasLeft(TDM &dm, int detainee)
{
    // Any F_SORTIE row for the detainee counts. When there is no row the value is NULL, which
    // means the detainee has not left.
    return !dm.MAIN_DB.selectValue(QStringLiteral("SELECT FIRST 1 ID_DET FROM F_SORTIE WHERE ID_DET=:ID_DET"), {{"ID_DET", detainee}}).isNull();
}

} // namespace Operations
