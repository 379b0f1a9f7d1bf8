#pragma once

#include "Errors.h"
#include "FbValue.h"

#include <QObject>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatus;
class IMaster;
class IUtil;
class FbException;
} // namespace Firebird

namespace fb {

// What went wrong, for the errors a clerk can meet.
enum class ErrorKind {
    Other,
    Conflict,        // a record being changed by another attachment (update conflict, lock time-out, deadlock)
    Connection,      // the attachment is lost (server stopped, network cut, attachment killed)
    Truncation,      // a text or number too long for its column
    Transliteration, // a character the column's character set cannot hold
    UniqueKey,       // a duplicate value in a unique or primary key
    ForeignKey,      // a row referenced elsewhere, or referring to nothing
};

// A database error: a French message (for the errors a clerk can meet, with
// the engine's own text as a detail line), its SQLSTATE and the statement.
class Error : public AppError
{
public:
    Error(const QString &message, QString sqlState, QString statement, long gdsCode, ErrorKind kind = ErrorKind::Other,
          QString engineText = QString())
        : AppError(message), m_sqlState(std::move(sqlState)), m_statement(std::move(statement)), m_gdsCode(gdsCode),
          m_kind(kind), m_engineText(std::move(engineText)) {}
    const QString &sqlState() const { return m_sqlState; }
    const QString &statement() const { return m_statement; }
    long gdsCode() const { return m_gdsCode; }
    ErrorKind kind() const { return m_kind; }
    // Firebird's own message (empty for errors raised by the layer itself).
    const QString &engineText() const { return m_engineText; }

private:
    QString m_sqlState;
    QString m_statement;
    long m_gdsCode;
    ErrorKind m_kind;
    QString m_engineText;
};

// Firebird's own words for an error when it has them, else its message.
inline QString engineTextOr(const AppError &e)
{
    const auto *db = dynamic_cast<const Error *>(&e);
    return db && !db->engineText().isEmpty() ? db->engineText() : e.message();
}

// A lost connection: the data module has announced it already, callers say nothing more.
inline bool isLostConnection(const AppError &e)
{
    const auto *db = dynamic_cast<const Error *>(&e);
    return db && db->kind() == ErrorKind::Connection;
}

// The French sentence shown for an error kind (empty for ErrorKind::Other).
QString kindMessage(ErrorKind kind);

// Embedded engine inside the process (single-user edition) or client of a
// Firebird server (network edition); each uses only its own providers.
enum class Engine { Embedded, Server };

struct ConnectParams
{
    QString path;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    Engine engine = Engine::Embedded;
};

class Query;
class EventListener;
class Transaction;

// One attachment and its one current transaction: READ COMMITTED, record
// version, wait with a lock time-out; started on demand and never committed
// by itself. A transaction that has written nothing ends as soon as its rows
// are fetched. A lost attachment is released at the first error that shows
// it (connectionLost is emitted); the next open() starts afresh.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void open(const ConnectParams &params);
    void close();
    bool isOpen() const { return m_att != nullptr; }
    const ConnectParams &params() const { return m_params; }

    // Creates the database file (and leaves it closed).
    static void createDatabase(const ConnectParams &params, int pageSize);
    // Deletes the database file of these parameters (through its server for a remote one).
    static void dropDatabase(const ConnectParams &params);

    // Whether a transaction (of reading or writing) is open.
    bool inTransaction() const { return m_tra != nullptr || m_readTra != nullptr || m_snapTra != nullptr; }
    bool hasPendingWrites() const { return m_tra != nullptr && m_dirty; }
    void commit();
    void rollback();

    // Runs one statement that returns no rows.
    void execute(const QString &sql, const Params &params = {});
    // First column of the first row, or a null value.
    Value selectValue(const QString &sql, const Params &params = {});

    // A statement prepared once for the life of the attachment (for services
    // called in loops); it must be closed by its user before the next use.
    Query &cached(const QString &sql);
    // The first row of a cached statement (empty when there is none).
    std::vector<Value> cachedRow(const QString &sql, const Params &params = {});

    // Text columns of the attachment's tables, read once per attachment:
    // character set (2 is ASCII) and length in characters.
    struct TextColumn { int charSet = 0; int length = 0; };
    const TextColumn *textColumn(const QString &table, const QString &column);
    bool hasColumn(const QString &table, const QString &column);
    // Forgets the columns read (after a change of the schema).
    void schemaChanged() { m_columnsRead = false; }
    // Counts the attachments opened: a statement prepared on an earlier one is prepared again.
    quint64 generation() const { return m_generation; }

    // Calls the handler on this object's thread each time the event is posted
    // (the first notification, which only carries the initial count, is skipped).
    void listen(const QString &eventName, std::function<void()> handler);
    void stopListening();

    // Low-level access for the query class.
    Firebird::IAttachment *attachment() const { return m_att; }
    Firebird::ITransaction *transaction();      // the current (writing) transaction
    Firebird::ITransaction *readTransaction();  // for a SELECT
    // For a SELECT that must see the database at one instant (read-only
    // snapshot, ended with its rows); the current transaction when one is open.
    Firebird::ITransaction *snapshotTransaction();
    void noteWrite() { m_dirty = true; }
    void cursorOpened(Query *q, Firebird::ITransaction *tra) { m_cursors.insert(q, tra); }
    void cursorClosed(Query *q);
    void endIfClean();
    bool hasListener(const EventListener *l) const;

    static Firebird::IMaster *master();
    // Throws the error; one without an attachment (opening, creation).
    [[noreturn]] static void raise(const Firebird::FbException &e, const QString &statement);
    // Throws the error of an operation on this attachment; a lost connection
    // is released first and announced.
    [[noreturn]] void fail(const Firebird::FbException &e, const QString &statement);
    // Seconds a write waits for a record locked by another attachment.
    static constexpr int LockTimeoutSeconds = 5;

Q_SIGNALS:
    // The attachment was found lost and released; emitted once per loss.
    void connectionLost();

private:
    void readColumns();
    void releaseAttachment();
    Firebird::ITransaction *startTransaction(const unsigned char *tpb, unsigned length);
    void finish(Firebird::ITransaction *&tra, bool commit);
    bool hasCursorsOn(Firebird::ITransaction *tra) const;

    ConnectParams m_params;
    Firebird::IAttachment *m_att = nullptr;
    Firebird::ITransaction *m_tra = nullptr;
    Firebird::ITransaction *m_readTra = nullptr;
    Firebird::ITransaction *m_snapTra = nullptr;
    bool m_dirty = false;
    QHash<Query *, Firebird::ITransaction *> m_cursors;
    std::vector<std::unique_ptr<EventListener>> m_listeners;
    std::vector<std::pair<QString, std::unique_ptr<Query>>> m_cache;
    QHash<QString, TextColumn> m_textColumns; // "TABLE.COLUMN"
    QHash<QString, bool> m_columns;           // every column, "TABLE.COLUMN"
    bool m_columnsRead = false;
    quint64 m_generation = 0;
    int m_scopes = 0; // scoped transactions alive
    bool m_innerRolledBack = false;
    friend class Transaction;
};

// The scoped write transaction: begins with the object, rolls back when it
// goes out of scope uncommitted (an exception, an early return). Scopes may
// nest: only the outermost commits; an inner scope left uncommitted rolls
// back the whole transaction.
class Transaction
{
public:
    explicit Transaction(Connection &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool owner() const { return m_owner; }
    Connection &connection() const { return m_db; }

private:
    Connection &m_db;
    bool m_owner = false;
    bool m_done = false;
};

} // namespace fb
