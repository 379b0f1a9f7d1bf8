#pragma once

#include <QHash>
#include <QString>

#include <vector>

namespace fb {

// Longest name Firebird 3 takes for a table, column or generator.
inline constexpr int MaxNameBytes = 31;

// Where the literal ('…', "…") or comment (-- …, /* … */) that starts at
// position i ends (one past its last character), or -1 when none starts there.
// An unterminated one runs to the end of the text.
int skipLiteralOrComment(const QString &sql, int i, bool *isComment = nullptr);

// A table, column or generator name put into SQL text: only the program's
// own names (letters, digits, "_", "$", at most 31 bytes) pass; anything else
// raises an AppError.
const QString &sqlName(const QString &name);

// A name for a table the program makes for itself from data (a work table
// per login): prefix + the text, upper-case, every character that is not a
// letter, digit or "_" turned into "_"; when the text had to change or the
// name would pass 31 bytes, a short digest of the text is added so that two
// texts never share a name. The result always passes sqlName.
QString workTableName(const QString &prefix, const QString &text);

// Where each ":NAME" parameter of a statement goes, in the order of the
// statement's parameters: the column it is written to (INSERT … VALUES, SET)
// or compared with (=, <>, <, >, LIKE, STARTING WITH, CONTAINING, IN).
struct ParamUse
{
    QString name;
    QString table;     // known table (INSERT), else empty
    QString qualifier; // alias or table before the column, else empty
    QString column;    // empty: the parameter is used some other way
    bool write = false;
};
struct StatementTables
{
    QStringList tables;              // in the order they appear
    QHash<QString, QString> aliases; // alias (and table) → table
};
std::vector<ParamUse> analyseParams(const QString &sql, StatementTables *tables);

} // namespace fb
