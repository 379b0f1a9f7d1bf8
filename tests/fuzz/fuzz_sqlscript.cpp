// The splitting of an SQL script into statements, on any text.
#include "FuzzCheck.h"
#include "ScriptRunner.h"

#include <QRegularExpression>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString script = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList statements = fb::splitScript(script);

    // Never more statements than characters; each one trimmed, never empty,
    // never the change of terminator itself.
    FUZZ_CHECK(statements.size() <= script.size());
    for (const QString &stmt : statements) {
        FUZZ_CHECK(!stmt.isEmpty());
        FUZZ_CHECK(stmt == stmt.trimmed());
        FUZZ_CHECK(!setTerm.match(stmt).hasMatch());
    }
    // A script that keeps ";" as terminator: each statement is whole, a
    // second split gives it back as it is (literals, quoted names and the
    // blanks left by comments included); the statements written again one a
    // line, each ended by ";", split into the same list. The last statement
    // is left out of that: an unterminated literal, which runs to the end of
    // the script, can only be in it.
    if (!script.contains(QLatin1String("TERM"), Qt::CaseInsensitive)) {
        for (const QString &stmt : statements) {
            const QStringList again = fb::splitScript(stmt);
            FUZZ_CHECK(again.size() == 1 && again.constFirst() == stmt);
        }
        const QStringList whole = statements.mid(0, statements.size() - 1);
        FUZZ_CHECK(fb::splitScript(whole.join(QLatin1String(";\n")) + QLatin1Char(';')) == whole);
    }
    // The terminator a script sets is its own: splitting it again gives the same.
    FUZZ_CHECK(fb::splitScript(script) == statements);
    return 0;
}
