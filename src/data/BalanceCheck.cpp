/*
 * Runs ListSql in a snapshot transaction and turns each row into a Difference with trimmed texts;
 * the SQL's DIFFERENCE column is not read.
 */
#include "BalanceCheck.h"

#include "FbQuery.h"

namespace BalanceCheck {

std::vector<Difference> differences(fb::Connection &db)
{
    fb::Query q(db, QLatin1String(ListSql));
    q.setSnapshot(true);
    std::vector<Difference> out;
    for (const auto &row : q.fetchAll().rows)
        out.push_back({row[0].toInt(), row[1].toString().trimmed(), row[2].toString().trimmed(), row[3].toMoney(), row[4].toMoney()});
    return out;
}

} // namespace BalanceCheck
