#include "ScriptRunner.h"

#include "FbConnection.h"

#include <QRegularExpression>

namespace fb {

QStringList splitScript(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    const int n = int(script.size());
    auto flush = [&]() {
        const QString stmt = current.trimmed();
        current.clear();
        if (stmt.isEmpty())
            return;
        const auto m = setTerm.match(stmt);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << stmt;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = script[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = script.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end + 1;
            current += QStringView(script).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const int end = script.indexOf(QLatin1Char('\n'), i);
            i = (end < 0 ? n : end) - 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            i = (end < 0 ? n : end + 2) - 1;
        } else if (QStringView(script).mid(i).startsWith(term)) {
            i += int(term.size()) - 1;
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return out;
}

void runScript(Connection &db, const QString &script)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &stmt : splitScript(script)) {
        if (commit.match(stmt).hasMatch())
            db.commit();
        else
            db.execute(stmt);
    }
}

} // namespace fb
