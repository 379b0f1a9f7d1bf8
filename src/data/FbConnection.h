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

// A database error: Firebird's message, its SQLSTATE and the statement that failed.
class Error : public AppError
{
public:
    Error(const QString &message, QString sqlState, QString statement, long gdsCode)
        : AppError(message), m_sqlState(std::move(sqlState)), m_statement(std::move(statement)), m_gdsCode(gdsCode) {}
    const QString &sqlState() const { return m_sqlState; }
    const QString &statement() const { return m_statement; }
    long gdsCode() const { return m_gdsCode; }

private:
    QString m_sqlState;
    QString m_statement;
    long m_gdsCode;
};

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

// One attachment and its one current transaction: READ COMMITTED, record
// version, wait; started on demand and never committed by itself. A
// transaction that has written nothing ends as soon as its rows are fetched.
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

    // Whether a transaction (of reading or writing) is open.
    bool inTransaction() const { return m_tra != nullptr || m_readTra != nullptr; }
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

    // Calls the handler on this object's thread each time the event is posted
    // (the first notification, which only carries the initial count, is skipped).
    void listen(const QString &eventName, std::function<void()> handler);
    void stopListening();

    // Low-level access for the query class.
    Firebird::IAttachment *attachment() const { return m_att; }
    Firebird::ITransaction *transaction();      // the current (writing) transaction
    Firebird::ITransaction *readTransaction();  // for a SELECT
    void noteWrite() { m_dirty = true; }
    void cursorOpened(Query *q, Firebird::ITransaction *tra) { m_cursors.insert(q, tra); }
    void cursorClosed(Query *q);
    void endIfClean();
    bool hasListener(const EventListener *l) const;

    static Firebird::IMaster *master();
    [[noreturn]] static void raise(const Firebird::FbException &e, const QString &statement);

private:
    Firebird::ITransaction *startTransaction(const unsigned char *tpb, unsigned length);
    void finish(Firebird::ITransaction *&tra, bool commit);
    bool hasCursorsOn(Firebird::ITransaction *tra) const;

    ConnectParams m_params;
    Firebird::IAttachment *m_att = nullptr;
    Firebird::ITransaction *m_tra = nullptr;
    Firebird::ITransaction *m_readTra = nullptr;
    bool m_dirty = false;
    QHash<Query *, Firebird::ITransaction *> m_cursors;
    std::vector<std::unique_ptr<EventListener>> m_listeners;
    std::vector<std::pair<QString, std::unique_ptr<Query>>> m_cache;
};

} // namespace fb
