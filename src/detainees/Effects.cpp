/*
 * Keeps the F_EFFET rows of one detainee: add numbers new kinds after the highest NUM in use, and
 * remove and setQuantity change one row found by its kind. Each call opens its own transaction and
 * ends it through the data module's CommitOrRestore.
 */
#include "Effects.h"

#include "Errors.h"
#include "UDM.h"

namespace EffectsHeld {

void add(TDM &dm, int detaineeId, const QList<int> &kinds)
{
    // An empty list returns before any transaction is opened.
    if (kinds.isEmpty())
        return;
    fb::Transaction transaction(dm.MAIN_DB);
    const fb::Value last = dm.MAIN_DB.selectValue(QStringLiteral("SELECT MAX(NUM) FROM F_EFFET WHERE ID_DET=:ID_DET"), {{"ID_DET", detaineeId}});
    // With no rows the MAX is null, so the first kind gets 1; with NUM 1 and 3 in use, the next
    // kinds get 4 and 5.
    int number = last.isNull() ? 0 : last.toInt();
    for (const int kind : kinds) {
        // This is read inside the same transaction, so a kind listed twice finds the row just
        // inserted and is added once.
        const bool held = !dm.MAIN_DB
                               .selectValue(QStringLiteral("SELECT FIRST 1 NUM FROM F_EFFET WHERE ID_DET=:ID_DET AND ID_EFFET=:ID_EFFET"),
                                            {{"ID_DET", detaineeId}, {"ID_EFFET", kind}})
                               .isNull();
        if (held)
            continue;
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_EFFET (ID_DET, ID_EFFET, NUM, QTE) VALUES (:ID_DET, :ID_EFFET, :NUM, 1)"),
                           {{"ID_DET", detaineeId}, {"ID_EFFET", kind}, {"NUM", ++number}});
    }
    dm.CommitOrRestore(transaction);
}

void remove(TDM &dm, int detaineeId, int kind)
{
    fb::Transaction transaction(dm.MAIN_DB);
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_EFFET WHERE ID_DET=:ID_DET AND ID_EFFET=:ID_EFFET"),
                       {{"ID_DET", detaineeId}, {"ID_EFFET", kind}});
    dm.CommitOrRestore(transaction);
}

void setQuantity(TDM &dm, int detaineeId, int kind, int quantity)
{
    // The range is checked before the transaction opens, so a quantity of 0 or 40000 throws and
    // writes nothing.
    if (quantity < 1 || quantity > MaxQuantity)
        throw AppError(QStringLiteral("La quantité doit être comprise entre 1 et %1 !").arg(MaxQuantity));
    fb::Transaction transaction(dm.MAIN_DB);
    dm.MAIN_DB.execute(QStringLiteral("UPDATE F_EFFET SET QTE=:QTE WHERE ID_DET=:ID_DET AND ID_EFFET=:ID_EFFET"),
                       {{"ID_DET", detaineeId}, {"ID_EFFET", kind}, {"QTE", quantity}});
    dm.CommitOrRestore(transaction);
}

} // namespace EffectsHeld
