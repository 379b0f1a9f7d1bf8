/*
 * Writes a detainee's exit (F_SORTIE) together with the expense that pays out his balance, and
 * removes the two together. save and saveNew both go through write. write locks the detainee's row
 * and refuses a second exit. It then removes his earlier exit expenses and inserts one new expense
 * for the balance the data module reports after that. balances compares that balance with the
 * NEW_SOLDE kept on his row.
 */
#include "Exits.h"

#include "Clock.h"
#include "Errors.h"
#include "UDM.h"

namespace Exits {

Balances balances(TDM &dm, int detainee)
{
    Balances b;
    b.fromRows = dm.DetaineeBalanceAt(detainee);
    const fb::Value kept = dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=:ID_DET"), {{"ID_DET", detainee}});
    // A null NEW_SOLDE is recorded apart from a zero, so differ() reports it even when the rows
    // sum to 0.
    b.keptIsNull = kept.isNull();
    b.kept = kept.isNull() ? Money() : kept.toMoney();
    return b;
}

namespace {

void removeExitExpenses(TDM &dm, int detainee)
{
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_DEPENSE WHERE ID_DET=:ID_DET AND TYPE_DEP IN (6, 7)"), {{"ID_DET", detainee}});
}

} // namespace

namespace {

int write(TDM &dm, int exitId, bool inserting, const ExitEntry &e, int formerDetainee);

} // namespace

int save(TDM &dm, int exitId, const ExitEntry &e, int formerDetainee)
{
    // A negative id means a new exit, and write takes its id from GEN_ID_OUT.
    return write(dm, exitId, exitId < 0, e, formerDetainee);
}

void saveNew(TDM &dm, int newId, const ExitEntry &e)
{
    // This always inserts, keeps the given id as it is and passes no former detainee, so only this
    // detainee's earlier exit expenses are removed.
    write(dm, newId, true, e, -1);
}

namespace {

int write(TDM &dm, int exitId, bool inserting, const ExitEntry &e, int formerDetainee)
{
    if (e.detainee <= 0)
        throw AppError(QStringLiteral("Le détenu est manquant !"));
    fb::Transaction transaction(dm.MAIN_DB);
    // His row first: whatever is saved for him elsewhere now waits for this save, or this one for it.
    const fb::Value locked = dm.MAIN_DB.selectValue(QStringLiteral("SELECT ID_DET FROM T_DETENU WHERE ID_DET=:ID_DET WITH LOCK"),
                                                    {{"ID_DET", e.detainee}});
    if (locked.isNull())
        throw AppError(QStringLiteral("Ce détenu n'existe plus : il a été supprimé sur un autre poste."));
    const bool other = !dm.MAIN_DB
                            .selectValue(QStringLiteral("SELECT FIRST 1 ID_OUT FROM F_SORTIE WHERE ID_DET=:ID_DET AND ID_OUT<>:ID_OUT"),
                                         {{"ID_DET", e.detainee}, {"ID_OUT", exitId}})
                            .isNull();
    if (other)
        throw AppError(QStringLiteral("Ce détenu a déjà une sortie enregistrée !"));

    // The destination is kept only for a transfer (type 1); a release stores -1.
    const int establishment = e.type == 1 ? e.establishment : -1;
    int id = exitId;
    if (inserting) {
        if (id < 0)
            id = dm.NextId(QStringLiteral("GEN_ID_OUT"));
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_SORTIE (ID_OUT, TYPE_OUT, ID_DET, ID_ETAB, DATE_OUT, TIME_OUT) "
                                          "VALUES (:ID_OUT, :TYPE_OUT, :ID_DET, :ID_ETAB, :DATE_OUT, :TIME_OUT)"),
                           {{"ID_OUT", id}, {"TYPE_OUT", e.type}, {"ID_DET", e.detainee}, {"ID_ETAB", establishment},
                            {"DATE_OUT", e.date}, {"TIME_OUT", Clock::timeOfDay()}});
    } else {
        // TIME_OUT is not rewritten here, so a changed exit keeps the time of its first save.
        dm.MAIN_DB.execute(QStringLiteral("UPDATE F_SORTIE SET DATE_OUT=:DATE_OUT, ID_DET=:ID_DET, TYPE_OUT=:TYPE_OUT, ID_ETAB=:ID_ETAB "
                                          "WHERE ID_OUT=:ID_OUT"),
                           {{"ID_OUT", id}, {"TYPE_OUT", e.type}, {"ID_DET", e.detainee}, {"ID_ETAB", establishment}, {"DATE_OUT", e.date}});
        // What the exit paid out before, whatever its type, goes back first.
        if (formerDetainee > 0)
            removeExitExpenses(dm, formerDetainee);
    }
    // This also covers an exit moved to another detainee, or a new one: any exit expense the
    // chosen detainee already has goes before his balance is read.
    if (formerDetainee != e.detainee)
        removeExitExpenses(dm, e.detainee);
    // The balance is read after the removals, so the old payout is not counted. Read before them,
    // a balance of 500 already paid out by an earlier expense would show 0, and the new expense
    // would pay nothing.
    const Money amount = dm.DetaineeBalanceAt(e.detainee);
    dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, TIME_DEP, MONTANT, NOTA, MM, NUM) "
                                      "VALUES (:ID_DEP, :TYPE_DEP, :ID_DET, :DATE_DEP, :TIME_DEP, :MONTANT, :NOTA, -1, -1)"),
                       {{"ID_DEP", dm.NextId(QStringLiteral("GEN_ID_RD"))}, {"TYPE_DEP", expenseType(e.type)}, {"ID_DET", e.detainee},
                        {"DATE_DEP", e.date}, {"TIME_DEP", Clock::timeOfDay()}, {"MONTANT", amount},
                        {"NOTA", QString::fromUtf8(ExpenseNote)}});
    transaction.commit();
    return id;
}

} // namespace

void remove(TDM &dm, int exitId)
{
    fb::Transaction transaction(dm.MAIN_DB);
    // The detainee is read before the delete, since the row that names him is gone afterwards; an
    // unknown id deletes nothing and removes no expense.
    const fb::Value detainee = dm.MAIN_DB.selectValue(QStringLiteral("SELECT ID_DET FROM F_SORTIE WHERE ID_OUT=:ID_OUT"), {{"ID_OUT", exitId}});
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_SORTIE WHERE ID_OUT=:ID_OUT"), {{"ID_OUT", exitId}});
    if (!detainee.isNull())
        removeExitExpenses(dm, detainee.toInt());
    transaction.commit();
}

} // namespace Exits
