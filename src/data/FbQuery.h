#pragma once

#include "FbConnection.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace fb {

struct Column
{
    QString name;      // alias as the statement gives it
    QString field;     // field name in its relation
    QString relation;
    unsigned type = 0; // SQL_* code
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charSet = 0;
};

// Rows fetched at once; the transaction is free again when it is returned.
struct ResultSet
{
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    int indexOf(const QString &name) const;
};

// A statement with named parameters (":NAME"), prepared once and run as often
// as needed with bound values. A SELECT opens a cursor read with next().
class Query
{
public:
    explicit Query(Connection &db, const QString &sql = QString());
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setSql(const QString &sql);
    // The text sent as it stands: no ":NAME" parameters (the SQL console).
    void setVerbatimSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    Query &bind(const QString &name, const Value &value);
    void bind(const Params &params);
    const QStringList &paramNames();

    // A SELECT that writes (a selectable procedure that updates rows): it runs
    // in the current transaction and counts as a write.
    void setWrites(bool writes) { m_writes = writes; }
    // A SELECT that adds up several tables reads them at one instant.
    void setSnapshot(bool snapshot) { m_snapshot = snapshot; }

    // Runs the statement; a SELECT leaves an open cursor.
    void exec();
    bool isActive() const { return m_cursor != nullptr || m_singleton; }
    bool next();
    void close();

    int columnCount();
    const std::vector<Column> &columns();
    int indexOf(const QString &name);
    const Value &value(int index) const { return m_row.at(size_t(index)); }
    const Value &value(const QString &name) const;
    const std::vector<Value> &row() const { return m_row; }

    // Runs the statement and returns all its rows.
    ResultSet fetchAll();
    QString plan(bool detailed = false);
    bool isSelect();
    unsigned statementType();
    int64_t affectedRows();

    // Called by the connection when its transaction ends under an open cursor.
    void dropCursor();

private:
    void prepare();
    void findAsciiTargets();
    Value boundValue(unsigned position, const Value &value) const;
    void releaseStatement();
    void decodeRow(const unsigned char *buffer);

    Connection &m_db;
    QString m_sql;
    QString m_translated;
    QStringList m_names;       // parameter names, one per "?"
    QHash<QString, Value> m_values;
    // What a text bound at each position becomes: as it is, or folded for a
    // column of the ASCII character set (written, or searched).
    struct AsciiTarget { bool ascii = false; bool write = false; int length = 0; };
    std::vector<AsciiTarget> m_targets;
    quint64 m_generation = 0;  // the attachment the statement was prepared on
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    unsigned m_type = 0;
    std::vector<Column> m_columns;
    QHash<QString, int> m_index;
    std::vector<unsigned char> m_outBuf;
    std::vector<Value> m_row;
    bool m_singleton = false;  // EXECUTE PROCEDURE with outputs: one row
    bool m_writes = false;
    bool m_snapshot = false;
    bool m_dropped = false;    // the transaction ended under the open cursor
    bool m_singletonRead = false;
};

// Translates ":NAME" parameters to "?" (skipping literals, quoted names and
// comments; PSQL bodies are left alone) and lists the names in order.
QString translateParams(const QString &sql, QStringList *names);

} // namespace fb
