/*
 * Compares a table's columns, read from the system catalogue in position order, with the wanted
 * list, and when the count, a name or a wanted UTF8 character set differs, drops the table and
 * creates it again from the list.
 */
#include "WorkTable.h"

#include "FbConnection.h"
#include "FbQuery.h"
#include "SqlText.h"

#include <QStringList>

namespace fb {

void prepareWorkTable(Connection &db, const QString &table, std::initializer_list<WorkColumn> columns)
{
    // Firebird numbers the UTF8 character set 4.
    constexpr int Utf8 = 4;
    // Each column as it is: its name and, for text, its character set.
    Query q(db, QStringLiteral("SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$CHARACTER_SET_ID FROM RDB$RELATION_FIELDS R "
                               "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                               "WHERE R.RDB$RELATION_NAME = :T ORDER BY R.RDB$FIELD_POSITION"));
    q.bind({{QStringLiteral("T"), table}});
    const ResultSet found = q.fetchAll();
    // A different count settles it before any row is read, which keeps rows[i] in range. A missing
    // table gives zero rows.
    bool same = found.rows.size() == columns.size();
    size_t i = 0;
    for (const WorkColumn &c : columns) {
        if (!same)
            break;
        const auto &row = found.rows[i++];
        const bool utf8Wanted = QLatin1String(c.type).contains(QLatin1String("UTF8"));
        // Types are compared only for UTF8. A column of the same name whose length or type changed
        // keeps the table.
        same = row[0].toString() == QLatin1String(c.name) && (!utf8Wanted || (!row[1].isNull() && row[1].toInt() == Utf8));
    }
    if (same)
        return;
    // Zero rows means no table, so there is nothing to drop. The drop is committed before the
    // create.
    if (!found.rows.empty()) {
        db.execute(QStringLiteral("DROP TABLE ") + sqlName(table));
        db.commit();
    }
    QStringList defs;
    for (const WorkColumn &c : columns)
        defs << sqlName(QLatin1String(c.name)) + QLatin1Char(' ') + QLatin1String(c.type);
    db.execute(QStringLiteral("CREATE TABLE ") + sqlName(table) + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'));
    db.commit();
    db.schemaChanged();
}

} // namespace fb
