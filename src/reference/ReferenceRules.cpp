#include "ReferenceRules.h"

#include "UDM.h"

#include <QRegularExpression>

namespace ReferenceRules {

namespace {
// Table and column names are the program's own; never user text.
void checkName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    if (!re.match(name).hasMatch())
        throw AppError(QStringLiteral("Nom de table ou de colonne incorrect : %1").arg(name));
}
} // namespace

int NextOrderNumber(TDM &dm, const QString &table, int limit)
{
    checkName(table);
    const fb::Value max = dm.MAIN_DB.selectValue(QStringLiteral("SELECT MAX(NO_ORD) FROM ") + table);
    const int next = max.isNull() ? 10 : max.toInt() + 10;
    return std::min(next, limit);
}

bool LabelTaken(TDM &dm, const QString &table, const QString &idColumn, const QString &column, const QString &text, int excludeId)
{
    checkName(table);
    checkName(idColumn);
    checkName(column);
    const bool ascii = column == QLatin1String("LIBELLE");
    const fb::Value wanted = ascii ? fb::ascii(text.toUpper()) : fb::Value(text.toUpper());
    return dm.MAIN_DB
               .selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UPPER(%2)=:TEXT AND %3<>:ID").arg(table, column, idColumn),
                            {{"TEXT", wanted}, {"ID", excludeId}})
               .toInt()
           > 0;
}

} // namespace ReferenceRules
