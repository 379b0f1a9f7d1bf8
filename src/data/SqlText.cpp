/*
 * Reads SQL text without fully parsing it. skipLiteralOrComment finds where a literal or comment
 * ends; the script splitter and the local tokenizer both use it, so quoted text is never mistaken
 * for keywords or terminators. sqlName checks a name before it is spliced into SQL, and
 * workTableName builds such a name from data. analyseParams tokenizes a statement once and records
 * the tables and aliases that follow FROM, JOIN, UPDATE and INTO. It then looks at the tokens
 * around each :NAME parameter to find the column that the parameter is written to or compared
 * with.
 */
#include "SqlText.h"

#include "Errors.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

namespace fb {

// A quote closes at the next identical quote, so a doubled quote inside a literal ends the first
// piece and starts a second one at the next quote; together the pieces still cover the whole
// literal. A line comment ends before its newline, so the newline remains as a blank. For "'ab' x"
// at position 0, close is 3 and end is 4.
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

// Returns the reference it was given, so a call can wrap a name inline. The size check counts
// QChars, which equal bytes here because the pattern admits only ASCII.
const QString &sqlName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!re.match(name).hasMatch() || name.size() > MaxNameBytes)
        throw AppError(QStringLiteral("Nom SQL incorrect : %1").arg(name));
    return name;
}

// With prefix "W_" and text "ali", clean is "ALI". Because clean differs from the text (the case
// changed), an underscore and the first 8 upper-case hex digits of the text's SHA-1 are appended.
// A text that is already upper-case ASCII and short enough keeps the plain name.
QString workTableName(const QString &prefix, const QString &text)
{
    QString clean;
    for (const QChar c : text.toUpper())
        clean += (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_'))) ? c : QLatin1Char('_');
    QString name = prefix + clean;
    if (clean != text || name.size() > MaxNameBytes) {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8).toUpper());
        // left(MaxNameBytes - 9) leaves room for the underscore and the 8 hex digits, so the name
        // is at most 31 characters, even when it was shorter before.
        name = name.left(MaxNameBytes - 9) + QLatin1Char('_') + digest;
    }
    return sqlName(name);
}

namespace {

// Only words, quoted names and parameters keep their text (upper-cased, except quoted names).
// Literals and numbers become Other with empty text, since the analysis only needs to know that
// something stood in that place.
struct Token
{
    enum Type { Word, Quoted, Param, Punct, Other } type;
    QString text;
};

bool isIdent(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Whitespace and comments produce no token, so the neighbouring-token checks in analyseParams see
// straight through them.
std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> out;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c.isSpace())
            continue;
        bool comment = false;
        if (const int end = skipLiteralOrComment(sql, i, &comment); end >= 0) {
            if (!comment) {
                if (c == QLatin1Char('"'))
                    out.push_back({Token::Quoted, sql.mid(i + 1, end - i - 2)});
                else
                    out.push_back({Token::Other, QString()});
            }
            i = end - 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))
                   && (i == 0 || !isIdent(sql[i - 1]))) {
            // A colon starts a parameter only when a letter or "_" follows and no identifier
            // character precedes it. So in "a:b" the colon is a Punct token, not a parameter.
            int j = i + 1;
            while (j < n && isIdent(sql[j]))
                ++j;
            out.push_back({Token::Param, sql.mid(i + 1, j - i - 1).toUpper()});
            i = j - 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && isIdent(sql[j]))
                ++j;
            out.push_back({Token::Word, sql.mid(i, j - i).toUpper()});
            i = j - 1;
        } else if (c.isDigit()) {
            int j = i;
            // Digits absorb the identifier characters that follow them, so "1E5" or "12abc"
            // becomes a single Other token rather than a number followed by a word.
            while (j < n && (isIdent(sql[j])))
                ++j;
            out.push_back({Token::Other, QString()});
            i = j - 1;
        } else {
            static const QStringList twoChars = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                                 QStringLiteral("!="), QStringLiteral("^="), QStringLiteral("||")};
            // Two-character operators are tried first so that "<=" is one comparison token, not
            // "<" followed by "=".
            const QString two = sql.mid(i, 2);
            if (twoChars.contains(two)) {
                out.push_back({Token::Punct, two});
                ++i;
            } else {
                out.push_back({Token::Punct, QString(c)});
            }
        }
    }
    return out;
}

// Words in this set are never taken as table names, aliases or columns. This is what stops "FROM T
// WHERE" from reading WHERE as the alias of T.
bool isKeyword(const QString &w)
{
    static const QSet<QString> words = {
        QStringLiteral("WHERE"), QStringLiteral("SET"), QStringLiteral("JOIN"), QStringLiteral("INNER"),
        QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("FULL"), QStringLiteral("OUTER"),
        QStringLiteral("CROSS"), QStringLiteral("NATURAL"), QStringLiteral("ON"), QStringLiteral("ORDER"),
        QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("UNION"), QStringLiteral("PLAN"),
        QStringLiteral("ROWS"), QStringLiteral("FOR"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
        QStringLiteral("RETURNING"), QStringLiteral("MATCHING"), QStringLiteral("FIRST"), QStringLiteral("SKIP"),
        QStringLiteral("AS"), QStringLiteral("USING"), QStringLiteral("AND"), QStringLiteral("OR"),
        QStringLiteral("NOT"), QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("INTO"),
        QStringLiteral("LIKE"), QStringLiteral("STARTING"), QStringLiteral("CONTAINING"), QStringLiteral("IN"),
        QStringLiteral("IS"), QStringLiteral("NULL"), QStringLiteral("BETWEEN"), QStringLiteral("DEFAULT"),
        QStringLiteral("DISTINCT"), QStringLiteral("ALL"), QStringLiteral("EXISTS"), QStringLiteral("CASE"),
        QStringLiteral("WHEN"), QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("END"),
        QStringLiteral("UPDATE"), QStringLiteral("INSERT"), QStringLiteral("DELETE"), QStringLiteral("ESCAPE"),
    };
    return words.contains(w);
}

bool isName(const Token &t)
{
    return t.type == Token::Quoted || (t.type == Token::Word && !isKeyword(t.text));
}

bool isComparison(const Token &t)
{
    static const QSet<QString> ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="), QStringLiteral("^="),
                                      QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=")};
    return t.type == Token::Punct && ops.contains(t.text);
}

bool isWord(const std::vector<Token> &t, int i, const char *word)
{
    return i >= 0 && i < int(t.size()) && t[size_t(i)].type == Token::Word && t[size_t(i)].text == QLatin1String(word);
}

bool isPunct(const std::vector<Token> &t, int i, const char *p)
{
    return i >= 0 && i < int(t.size()) && t[size_t(i)].type == Token::Punct && t[size_t(i)].text == QLatin1String(p);
}

// The column reference that ends at token e ("COL" or "Q.COL").
bool columnEndingAt(const std::vector<Token> &t, int e, ParamUse *use)
{
    // e is -1 or -2 when the parameter sits near the start; this check keeps t from being indexed
    // there. A qualifier is taken only when a dot and a name precede the column.
    if (e < 0 || !isName(t[size_t(e)]))
        return false;
    use->column = t[size_t(e)].text;
    if (e >= 2 && isPunct(t, e - 1, ".") && isName(t[size_t(e - 2)]))
        use->qualifier = t[size_t(e - 2)].text;
    return true;
}

// The column reference that starts at token b.
bool columnStartingAt(const std::vector<Token> &t, int b, ParamUse *use)
{
    if (b >= int(t.size()) || !isName(t[size_t(b)]))
        return false;
    if (isPunct(t, b + 1, ".") && b + 2 < int(t.size()) && isName(t[size_t(b + 2)])) {
        use->qualifier = t[size_t(b)].text;
        use->column = t[size_t(b + 2)].text;
        // A qualified name followed by "(" is a call, not a column, and is refused. The qualifier
        // and column written into use are then replaced by the caller.
        return !isPunct(t, b + 3, "(");
    }
    use->column = t[size_t(b)].text;
    return !isPunct(t, b + 1, "("); // a function call, not a column
}

} // namespace

std::vector<ParamUse> analyseParams(const QString &sql, StatementTables *tables)
{
    const std::vector<Token> t = tokenize(sql);
    const int n = int(t.size());
    std::vector<ParamUse> uses;

    // Tables and their aliases.
    for (int i = 0; i < n; ++i) {
        // A comma continues the list only after FROM, as in "FROM A, B X"; after JOIN, UPDATE or
        // INTO only the first table is read. "FROM T_DETENU D, F_RECETTE" adds both tables and
        // maps D to T_DETENU.
        if (!(isWord(t, i, "FROM") || isWord(t, i, "JOIN") || isWord(t, i, "UPDATE") || isWord(t, i, "INTO")))
            continue;
        const bool list = isWord(t, i, "FROM");
        int j = i + 1;
        while (j < n && isName(t[size_t(j)])) {
            const QString table = t[size_t(j)].text;
            ++j;
            if (isPunct(t, j, "(")) // a procedure or function, not a table
                break;
            tables->tables << table;
            // Each table maps to itself, so a column qualified by the bare table name also
            // resolves.
            tables->aliases.insert(table, table);
            if (isWord(t, j, "AS"))
                ++j;
            if (j < n && isName(t[size_t(j)])) {
                tables->aliases.insert(t[size_t(j)].text, table);
                ++j;
            }
            if (!list || !isPunct(t, j, ","))
                break;
            ++j;
        }
    }

    // INSERT INTO t (columns) VALUES (values): position by position.
    QHash<int, ParamUse> inserted; // token index → use
    // In INSERT INTO T (A, B) VALUES (:X, 1), :X is mapped to column A of T with write set; the 1
    // is item 1 and is not a parameter. A value of several tokens, such as :X + 1, is left to the
    // general pass below.
    for (int i = 0; i + 2 < n; ++i) {
        if (!isWord(t, i, "INTO") || !isName(t[size_t(i + 1)]) || !isPunct(t, i + 2, "("))
            continue;
        const QString table = t[size_t(i + 1)].text;
        QStringList columns;
        int j = i + 3;
        for (; j < n && !isPunct(t, j, ")"); ++j)
            if (isName(t[size_t(j)]))
                columns << t[size_t(j)].text;
        ++j;
        if (!isWord(t, j, "VALUES") || !isPunct(t, j + 1, "("))
            continue;
        // depth counts the parentheses inside the VALUES list. Only a comma or ")" at depth 0 ends
        // an item, so f(:A, :B) stays one item.
        int depth = 0, item = 0, itemStart = j + 2;
        for (int k = j + 2; k < n; ++k) {
            const bool close = isPunct(t, k, ")");
            if (isPunct(t, k, "("))
                ++depth;
            if ((close || isPunct(t, k, ",")) && depth == 0) {
                // The item < columns.size() test skips values beyond the column list.
                if (k - itemStart == 1 && t[size_t(itemStart)].type == Token::Param && item < columns.size())
                    inserted.insert(itemStart, {t[size_t(itemStart)].text, table, QString(), columns[item], true});
                ++item;
                itemStart = k + 1;
                if (close)
                    break;
            } else if (close) {
                --depth;
            }
        }
    }

    // inSet marks the SET clause of an UPDATE. A parameter there that follows "=" at depth 0 is a
    // write; WHERE or RETURNING ends the clause.
    bool inSet = false;
    int depth = 0;
    for (int k = 0; k < n; ++k) {
        if (isPunct(t, k, "("))
            ++depth;
        else if (isPunct(t, k, ")"))
            --depth;
        else if (isWord(t, k, "SET"))
            inSet = true;
        else if (isWord(t, k, "WHERE") || isWord(t, k, "RETURNING"))
            inSet = false;
        if (t[size_t(k)].type != Token::Param)
            continue;
        ParamUse use;
        use.name = t[size_t(k)].text;
        // Parameters already matched by the INSERT pass are taken as they are, together with their
        // known table.
        if (const auto it = inserted.constFind(k); it != inserted.constEnd()) {
            uses.push_back(*it);
            continue;
        }
        bool found = false;
        // The patterns are tried in this order: a column before a comparison (COL = :P), before
        // LIKE, CONTAINING or STARTING, before STARTING WITH, before an IN list, and finally a
        // column after the comparison (:P = COL).
        if (k >= 1 && isComparison(t[size_t(k - 1)])) {
            found = columnEndingAt(t, k - 2, &use);
            use.write = found && inSet && depth == 0 && isPunct(t, k - 1, "=");
        } else if (isWord(t, k - 1, "LIKE") || isWord(t, k - 1, "CONTAINING") || isWord(t, k - 1, "STARTING")) {
            found = columnEndingAt(t, isWord(t, k - 2, "NOT") ? k - 3 : k - 2, &use);
        } else if (isWord(t, k - 1, "WITH") && isWord(t, k - 2, "STARTING")) {
            found = columnEndingAt(t, isWord(t, k - 3, "NOT") ? k - 4 : k - 3, &use);
        } else if (isPunct(t, k - 1, "(") || isPunct(t, k - 1, ",")) {
            int j = k - 1;
            // Walks back over a list of parameters. In COL IN (:A, :B, :C), :C steps back two
            // tokens at a time until it reaches the "(", so all three parameters get COL.
            while (isPunct(t, j, ",") && j >= 1 && t[size_t(j - 1)].type == Token::Param)
                j -= 2;
            if (isPunct(t, j, "(") && isWord(t, j - 1, "IN"))
                found = columnEndingAt(t, isWord(t, j - 2, "NOT") ? j - 3 : j - 2, &use);
        }
        if (!found && k + 1 < n && isComparison(t[size_t(k + 1)]))
            found = columnStartingAt(t, k + 2, &use);
        // A parameter with no column found is still listed, with only its name, so the result
        // keeps one entry per parameter in statement order.
        if (!found)
            use = ParamUse{t[size_t(k)].text, {}, {}, {}, false};
        uses.push_back(use);
    }
    return uses;
}

} // namespace fb
