#include "BalanceCheck.h"

#include "FbQuery.h"

#include <QHash>

#include <algorithm>

namespace BalanceCheck {

std::vector<Difference> differences(fb::Connection &db)
{
    fb::Query q(db, QLatin1String(Sql));
    q.setSnapshot(true);
    const fb::ResultSet rows = q.fetchAll();
    std::vector<Difference> all;
    QHash<int, size_t> at;
    for (const auto &row : rows.rows) {
        if (row[0].toInt() != 0)
            continue;
        Difference d;
        d.id = row[1].toInt();
        d.number = row[2].toString().trimmed();
        d.name = row[3].toString().trimmed();
        d.stored = row[4].toMoney();
        at.insert(d.id, all.size());
        all.push_back(d);
    }
    // Rows of an id no detainee has belong to no balance.
    for (const auto &row : rows.rows) {
        const int kind = row[0].toInt();
        if (kind == 0 || row[1].isNull())
            continue;
        const auto found = at.constFind(row[1].toInt());
        if (found == at.constEnd())
            continue;
        Money &sum = all[*found].fromRows;
        sum = kind == 1 ? sum + row[4].toMoney() : sum - row[4].toMoney();
    }
    std::vector<Difference> out;
    for (const Difference &d : all)
        if (d.stored != d.fromRows)
            out.push_back(d);
    std::sort(out.begin(), out.end(), [](const Difference &a, const Difference &b) {
        return a.number != b.number ? a.number < b.number : a.id < b.id;
    });
    return out;
}

} // namespace BalanceCheck
