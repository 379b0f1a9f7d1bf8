#include "SqlText.h"

#include "Errors.h"

#include <QRegularExpression>

namespace fb {

int skipLiteralOrComment(const QString &sql, int i, bool *isComment)
{
    const int n = int(sql.size());
    const QChar c = sql[i];
    int end = -1;
    bool comment = false;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        const int close = sql.indexOf(c, i + 1);
        end = close < 0 ? n : close + 1;
    } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
        const int close = sql.indexOf(QLatin1Char('\n'), i);
        end = close < 0 ? n : close;
        comment = true;
    } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
        const int close = sql.indexOf(QLatin1String("*/"), i + 2);
        end = close < 0 ? n : close + 2;
        comment = true;
    }
    if (isComment)
        *isComment = comment;
    return end;
}

const QString &sqlName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!re.match(name).hasMatch())
        throw AppError(QStringLiteral("Nom SQL incorrect : %1").arg(name));
    return name;
}

} // namespace fb
