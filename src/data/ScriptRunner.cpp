/*
 * Turns a script into statements and runs them. splitScript walks the text one character at a time
 * and copies literals and quoted names whole through skipLiteralOrComment, so a terminator inside
 * them does not end a statement. runScript then executes the pieces in order on the connection's
 * transaction, and commits where the script says COMMIT.
 */
#include "ScriptRunner.h"

#include "FbConnection.h"
#include "SqlText.h"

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
        // A statement that is only SET TERM changes the terminator for the rest of the script and
        // is itself dropped. After "SET TERM ^ ;" (ended by the old ";"), the following statements
        // end at "^".
        const auto m = setTerm.match(stmt);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << stmt;
    };
    for (int i = 0; i < n; ++i) {
        bool comment = false;
        if (const int end = skipLiteralOrComment(script, i, &comment); end >= 0) {
            // A comment separates words as a blank does.
            if (comment)
                current += QLatin1Char(' ');
            else
                current += QStringView(script).mid(i, end - i);
            // The index is set one before end because the loop's ++i then lands exactly on end.
            i = end - 1;
        } else if (QStringView(script).mid(i).startsWith(term)) {
            i += int(term.size()) - 1;
            flush();
        } else {
            current += script[i];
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
