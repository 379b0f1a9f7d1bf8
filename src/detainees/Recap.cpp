/*
 * Gathers the general recap: the present detainees, and two grouped statements over all receipts
 * and all expenses, one row per ID_DET each. Their rows are merged into one RecapFigures per
 * detainee, where receipts add to the balances and expenses take from them.
 */
#include "Recap.h"

#include "UDM.h"

namespace Recap {

// A null amount counts as 0; a type of the period without rows stays null.
const char *const ReceiptsSql =
    "SELECT ID_DET, "
    "SUM(CASE WHEN DATE_REC <= :BEFORE THEN COALESCE(MONTANT, 0) ELSE 0 END), "
    "SUM(CASE WHEN DATE_REC <= :ENDD THEN COALESCE(MONTANT, 0) ELSE 0 END), "
    "SUM(CASE WHEN TYPE_REC = 0 AND DATE_REC BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END), "
    "SUM(CASE WHEN TYPE_REC = 1 AND DATE_REC BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END), "
    "SUM(CASE WHEN TYPE_REC = 2 AND DATE_REC BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END), "
    "SUM(CASE WHEN TYPE_REC = 3 AND DATE_REC BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END) "
    "FROM F_RECETTE GROUP BY ID_DET";
// Same shape as ReceiptsSql but with six expense types, so its columns 3 to 8 fill expenses 0 to
// 5.
const char *const ExpensesSql =
    "SELECT ID_DET, "
    "SUM(CASE WHEN DATE_DEP <= :BEFORE THEN COALESCE(MONTANT, 0) ELSE 0 END), "
    "SUM(CASE WHEN DATE_DEP <= :ENDD THEN COALESCE(MONTANT, 0) ELSE 0 END), "
    "SUM(CASE WHEN TYPE_DEP = 0 AND DATE_DEP BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END), "
    "SUM(CASE WHEN TYPE_DEP = 1 AND DATE_DEP BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END), "
    "SUM(CASE WHEN TYPE_DEP = 2 AND DATE_DEP BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END), "
    "SUM(CASE WHEN TYPE_DEP = 3 AND DATE_DEP BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END), "
    "SUM(CASE WHEN TYPE_DEP = 4 AND DATE_DEP BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END), "
    "SUM(CASE WHEN TYPE_DEP = 5 AND DATE_DEP BETWEEN :START AND :ENDD THEN COALESCE(MONTANT, 0) END) "
    "FROM F_DEPENSE GROUP BY ID_DET";

// A detainee with any F_SORTIE row is left out, whatever the exit's date.
std::vector<RecapDetainee> presentDetainees(TDM &dm)
{
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_DET, NO_ECROU, NOM_AR FROM T_DETENU D WHERE NOT EXISTS "
                                           "(SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET) ORDER BY NO_ECROU"));
    std::vector<RecapDetainee> out;
    for (const auto &row : q.fetchAll().rows)
        out.push_back({row[0].toInt(), row[1].toString().trimmed(), row[2].toString().trimmed()});
    return out;
}

QHash<int, RecapFigures> compute(TDM &dm, const QDate &start, const QDate &end)
{
    // BEFORE is the day before the start, so a row dated on the start day falls in the period and
    // not in the opening balance.
    const fb::Params params{{QStringLiteral("BEFORE"), start.addDays(-1)}, {QStringLiteral("START"), start}, {QStringLiteral("ENDD"), end}};
    const auto money = [](const fb::Value &v) { return v.isNull() ? Money() : v.toMoney(); };
    const auto optional = [](const fb::Value &v) { return v.isNull() ? std::optional<Money>() : std::optional<Money>(v.toMoney()); };
    QHash<int, RecapFigures> figures;
    fb::Query receipts(dm.MAIN_DB, QLatin1String(ReceiptsSql));
    receipts.bind(params);
    for (const auto &row : receipts.fetchAll().rows) {
        // operator[] creates zeroed figures on first use. A detainee with neither receipts nor
        // expenses gets no entry, and one with only expenses ends with a negative balance.
        RecapFigures &f = figures[row[0].toInt()];
        f.before += money(row[1]);
        f.after += money(row[2]);
        for (int t = 0; t < 4; ++t)
            f.receipts[size_t(t)] = optional(row[size_t(3 + t)]);
    }
    fb::Query expenses(dm.MAIN_DB, QLatin1String(ExpensesSql));
    expenses.bind(params);
    for (const auto &row : expenses.fetchAll().rows) {
        RecapFigures &f = figures[row[0].toInt()];
        // Expenses are subtracted from what the receipts gave: receipts of 300 and expenses of 120
        // before the start give a before of 180.
        f.before -= money(row[1]);
        f.after -= money(row[2]);
        for (int t = 0; t < 6; ++t)
            f.expenses[size_t(t)] = optional(row[size_t(3 + t)]);
    }
    return figures;
}

} // namespace Recap
