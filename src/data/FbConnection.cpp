/*
 * Wraps one Firebird attachment: opening, creating and dropping databases, three lazily started
 * transactions, cursor bookkeeping, a statement cache, column metadata and event listeners. Writes
 * use m_tra, which transaction() starts. Reads use m_tra when it exists, else a read-only
 * read-committed or snapshot transaction, and endIfClean commits idle transactions once their last
 * cursor closes. makeError turns engine failures into Error; fail also drops the attachment and
 * emits connectionLost when the link itself is lost. Transaction scopes nest by a counter, and a
 * rollback in an inner scope makes the outer commit fail.
 */
#include "FbConnection.h"

#include "FbQuery.h"
#include "FbStatus.h"

#include <firebird/Interface.h>

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <cstring>
#include <mutex>

using namespace Firebird;

namespace fb {

namespace {

// The current transaction: read committed, record version, wait for a record
// locked by another attachment, but no longer than the time-out.
const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_wait, isc_tpb_lock_timeout, 1, Connection::LockTimeoutSeconds};
// Reads outside a write: read-only read committed, which the engine starts
// pre-committed, so it costs no transaction-inventory write and holds nothing back.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                  isc_tpb_wait};
// Reads that add up several tables: one instant of the database.
const unsigned char kSnapshotTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_wait};

// 16384 pages of 4 KB make the 64 MB page cache.
constexpr int kPageBuffers = 16384;

// The Embedded engine loads the engine in-process; every other engine goes through the Remote and
// Loopback providers.
const char *providersFor(Engine engine)
{
    // The network edition never opens a file in-process: a path without a
    // host goes through the loopback provider to the server on this machine.
    return engine == Engine::Embedded ? "Providers=Engine12" : "Providers=Remote,Loopback";
}

// A pageSize above zero is given only when creating, and it adds the page size and SQL dialect 3.
// The builder is disposed on success and on failure. raise always throws, so the catch never falls
// through.
std::vector<unsigned char> buildDpb(const ConnectParams &p, int pageSize)
{
    Status status;
    IXpbBuilder *dpb = nullptr;
    try {
        dpb = Connection::master()->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_user_name, p.user.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_password, p.password.toUtf8().constData());
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&status, isc_dpb_config, providersFor(p.engine));
        // A page cache that holds a large year's working set (64 MB of 4 KB pages);
        // taken by the engine from the first attachment of the file.
        dpb->insertInt(&status, isc_dpb_num_buffers, kPageBuffers);
        if (pageSize > 0) {
            dpb->insertInt(&status, isc_dpb_page_size, pageSize);
            dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
        }
        const unsigned char *buf = dpb->getBuffer(&status);
        std::vector<unsigned char> out(buf, buf + dpb->getBufferLength(&status));
        dpb->dispose();
        return out;
    } catch (const FbException &e) {
        if (dpb)
            dpb->dispose();
        Connection::raise(e, QString());
    }
}

} // namespace

// Receives the events of one name on a Firebird thread and hands them to the
// interactive thread with a queued call.
class EventListener
{
public:
    // isc_event_block allocates the event and result buffers for the one name; m_length is their
    // size in bytes, used for every later copy and count.
    EventListener(Connection *owner, QString name, std::function<void()> handler)
        : m_owner(owner), m_name(std::move(name)), m_handler(std::move(handler)), m_callback(new Callback(this))
    {
        const QByteArray n = m_name.toLatin1();
        m_length = unsigned(isc_event_block(&m_eventBuf, &m_resultBuf, 1, n.constData()));
    }

    // Order matters: the engine's registration is cancelled first, then the callback is detached
    // so a late call from the Firebird thread finds no listener, then the listener's reference is
    // dropped.
    ~EventListener()
    {
        cancel();
        m_callback->detach();
        m_callback->release();
        if (m_eventBuf)
            isc_free(reinterpret_cast<ISC_SCHAR *>(m_eventBuf));
        if (m_resultBuf)
            isc_free(reinterpret_cast<ISC_SCHAR *>(m_resultBuf));
    }

    // A registration delivers one notification, so fired queues again each time; a failure goes
    // through fail, which may drop the attachment.
    void queue()
    {
        Status status;
        try {
            m_events = m_owner->attachment()->queEvents(&status, m_callback, m_length, m_eventBuf);
        } catch (const FbException &e) {
            m_owner->fail(e, QString());
        }
    }

    void cancel()
    {
        if (!m_events)
            return;
        Status status;
        try {
            m_events->cancel(&status); // releases the interface on success
        } catch (const FbException &) {
            m_events->release();
        }
        m_events = nullptr;
    }

    // On the interactive thread.
    void fired()
    {
        ISC_ULONG counts[15] = {};
        {
            std::lock_guard lock(m_callback->mutex);
            // The callback writes updated on the Firebird thread, so the copy is taken under its
            // mutex and limited to m_length.
            std::memcpy(m_resultBuf, m_callback->updated.data(), std::min<size_t>(m_length, m_callback->updated.size()));
        }
        // isc_event_counts leaves in counts how much each count rose between the event buffer and
        // the result buffer.
        isc_event_counts(counts, short(m_length), m_eventBuf, m_resultBuf);
        // The delivered registration is used up; its interface is released before a new one is
        // queued.
        if (m_events) {
            m_events->release();
            m_events = nullptr;
        }
        if (!m_owner->isOpen())
            return;
        // This runs from the event loop: nothing may leave it. A lost
        // connection has been released and announced by the connection.
        try {
            queue();
        } catch (const Error &) {
            return;
        }
        // The first delivery after listening is taken as the baseline and never calls the handler;
        // later ones call it only when the event's count went up.
        const bool initial = !m_primed;
        m_primed = true;
        if (!initial && counts[0] > 0 && m_handler)
            m_handler();
    }

private:
    class Callback : public IEventCallbackImpl<Callback, ThrowStatusWrapper>
    {
    public:
        explicit Callback(EventListener *l) : listener(l) {}
        void addRef() override { ++refs; }
        // The count starts at 1 for the listener's reference; the object deletes itself when the
        // last reference goes.
        int release() override
        {
            if (--refs == 0) {
                delete this;
                return 0;
            }
            return 1;
        }
        void detach()
        {
            std::lock_guard lock(mutex);
            listener = nullptr;
        }
        // Runs on a Firebird thread: it stores the new counts and posts fired to the connection's
        // thread. The queued lambda checks again, through QPointer and hasListener, that the
        // connection and the listener both still exist, since either may be destroyed before it
        // runs.
        void eventCallbackFunction(unsigned length, const ISC_UCHAR *events) override
        {
            std::lock_guard lock(mutex);
            if (!listener)
                return;
            updated.assign(events, events + length);
            QPointer<Connection> owner = listener->m_owner;
            EventListener *target = listener;
            QMetaObject::invokeMethod(
                owner.data(),
                [owner, target]() {
                    if (owner && owner->hasListener(target))
                        target->fired();
                },
                Qt::QueuedConnection);
        }

        std::atomic<int> refs{1};
        std::mutex mutex;
        EventListener *listener;
        std::vector<unsigned char> updated;
    };

    Connection *m_owner;
    QString m_name;
    std::function<void()> m_handler;
    Callback *m_callback;
    IEvents *m_events = nullptr;
    unsigned char *m_eventBuf = nullptr;
    unsigned char *m_resultBuf = nullptr;
    unsigned m_length = 0;
    bool m_primed = false;
};

IMaster *Connection::master()
{
    // The master interface is fetched once and shared by every connection.
    static IMaster *m = fb_get_master_interface();
    return m;
}

// French text for each error kind; Other gives an empty text, so makeError shows the engine's
// message alone.
QString kindMessage(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Conflict:
        return QStringLiteral("Cet enregistrement est en cours de modification sur un autre poste.\r"
                              "Rien n'a été enregistré : réessayez dans un instant.");
    case ErrorKind::Connection:
        return QStringLiteral("La connexion à la base de données a été perdue.\r"
                              "Elle sera rétablie à la prochaine commande.");
    case ErrorKind::Truncation:
        return QStringLiteral("Une valeur est trop longue pour le champ où elle doit être enregistrée.");
    case ErrorKind::Transliteration:
        return QStringLiteral("Un texte contient un caractère que ce champ ne peut pas enregistrer.");
    case ErrorKind::UniqueKey:
        return QStringLiteral("Cet enregistrement existe déjà : une valeur qui doit être unique est en double.");
    case ErrorKind::ForeignKey:
        return QStringLiteral("Cet enregistrement est lié à d'autres données : opération impossible.");
    case ErrorKind::Other:
        break;
    }
    return QString();
}

namespace {

// A connection error returns at once. Conflict overrides any earlier kind, and the other kinds are
// set only while the kind is still Other. Example: a unique-key violation followed by a lock
// conflict gives Conflict.
ErrorKind classify(const intptr_t *errors, const QString &sqlState)
{
    ErrorKind kind = ErrorKind::Other;
    // The status vector: isc_arg_gds codes with their arguments; the first
    // code is often generic, the precise one follows.
    for (const intptr_t *p = errors; p && *p != isc_arg_end;) {
        const intptr_t arg = *p++;
        const intptr_t value = *p++;
        // A C-string argument takes three slots (tag, length, pointer); every other argument takes
        // two.
        if (arg == isc_arg_cstring)
            ++p; // length, then the pointer
        if (arg != isc_arg_gds)
            continue;
        switch (value) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_conn_lost:
        case isc_lost_db_connection:
        case isc_att_shutdown:
            return ErrorKind::Connection;
        case isc_update_conflict:
        case isc_deadlock:
        case isc_lock_conflict:
        case isc_lock_timeout:
            kind = ErrorKind::Conflict;
            break;
        case isc_string_truncation:
            if (kind == ErrorKind::Other)
                kind = ErrorKind::Truncation;
            break;
        case isc_transliteration_failed:
        case isc_malformed_string:
            if (kind == ErrorKind::Other)
                kind = ErrorKind::Transliteration;
            break;
        case isc_unique_key_violation:
        case isc_no_dup:
            if (kind == ErrorKind::Other)
                kind = ErrorKind::UniqueKey;
            break;
        case isc_foreign_key:
            if (kind == ErrorKind::Other)
                kind = ErrorKind::ForeignKey;
            break;
        default:
            break;
        }
    }
    // SQLSTATE 40001 (serialization failure) also counts as a conflict when no code decided the
    // kind.
    if (kind == ErrorKind::Other && sqlState == QLatin1String("40001"))
        kind = ErrorKind::Conflict;
    return kind;
}

Error makeError(const FbException &e, const QString &statement)
{
    char buf[2048];
    IStatus *st = e.getStatus();
    Connection::master()->getUtilInterface()->formatStatus(buf, sizeof buf, st);
    char sqlState[6] = {};
    fb_sqlstate(sqlState, st->getErrors());
    const intptr_t *errors = st->getErrors();
    // The first code of the status vector, or 0 when it does not begin with an isc_arg_gds code.
    const long code = (errors && errors[0] == isc_arg_gds) ? long(errors[1]) : 0;
    const QString engine = QString::fromUtf8(buf).trimmed();
    const QString state = QString::fromLatin1(sqlState);
    const ErrorKind kind = classify(errors, state);
    const QString french = kindMessage(kind);
    // The message is the French kind text, a "\r", then the engine's formatted text; the engine
    // text is also kept on its own.
    return Error(french.isEmpty() ? engine : french + QLatin1Char('\r') + engine, state, statement, code, kind, engine);
}

} // namespace

void Connection::raise(const FbException &e, const QString &statement)
{
    throw makeError(e, statement);
}

// Unlike raise, fail drops the attachment when the link is lost, before it throws.
void Connection::fail(const FbException &e, const QString &statement)
{
    Error error = makeError(e, statement);
    if (error.kind() == ErrorKind::Connection && m_att) {
        // The statements and listeners of the caller may be running: they
        // stay, without their attachment (statements are prepared again on
        // the next one), and go with the next close().
        for (auto &l : m_listeners)
            l->cancel();
        releaseAttachment();
        Q_EMIT connectionLost();
    }
    throw error;
}

Connection::Connection(QObject *parent)
    : QObject(parent)
{
}

Connection::~Connection()
{
    // close may throw, and a destructor must not.
    try {
        close();
    } catch (...) {
    }
}

bool Connection::hasListener(const EventListener *l) const
{
    for (const auto &p : m_listeners)
        if (p.get() == l)
            return true;
    return false;
}

void Connection::open(const ConnectParams &params)
{
    // Any previous attachment is closed first; the parameters are kept even when the attachment
    // fails.
    close();
    m_params = params;
    const auto dpb = buildDpb(params, 0);
    Status status;
    IProvider *prov = master()->getDispatcher();
    try {
        m_att = prov->attachDatabase(&status, params.path.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
    } catch (const FbException &e) {
        // The dispatcher is released on both paths, before raise throws.
        prov->release();
        raise(e, QString());
    }
    prov->release();
    // m_generation rises with each successful attachment.
    ++m_generation;
}

void Connection::createDatabase(const ConnectParams &params, int pageSize)
{
    const auto dpb = buildDpb(params, pageSize);
    Status status;
    IProvider *prov = master()->getDispatcher();
    try {
        IAttachment *att = prov->createDatabase(&status, params.path.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
        // The new database is only created here; the attachment used to create it is detached at
        // once.
        att->detach(&status);
    } catch (const FbException &e) {
        prov->release();
        raise(e, QString());
    }
    prov->release();
}

void Connection::dropDatabase(const ConnectParams &params)
{
    const auto dpb = buildDpb(params, 0);
    Status status;
    IProvider *prov = master()->getDispatcher();
    try {
        IAttachment *att = prov->attachDatabase(&status, params.path.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
        att->dropDatabase(&status);
    } catch (const FbException &e) {
        prov->release();
        raise(e, QString());
    }
    prov->release();
}

void Connection::close()
{
    // Listeners go first because cancelling them needs the attachment; cached statements go before
    // the attachment they were prepared on.
    stopListening();
    m_cache.clear();
    releaseAttachment();
}

void Connection::releaseAttachment()
{
    m_columnsRead = false;
    if (!m_att)
        return;
    // Each step on its own: a connection that is already lost must still
    // leave nothing behind for the next opening.
    try {
        // Each step swallows its own failure, so a lost link still resets every handle.
        rollback();
    } catch (...) {
    }
    for (ITransaction **tra : {&m_readTra, &m_snapTra})
        try {
            finish(*tra, false);
        } catch (...) {
        }
    // Cursors are dropped before their transactions' handles are released.
    for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it)
        it.key()->dropCursor();
    m_cursors.clear();
    // Any handle still set after a failed commit or rollback is released here without calling the
    // engine.
    for (ITransaction **tra : {&m_tra, &m_readTra, &m_snapTra})
        if (*tra) {
            (*tra)->release();
            *tra = nullptr;
        }
    m_dirty = false;
    Status status;
    try {
        // A failed detach leaves the interface to release by hand.
        m_att->detach(&status); // releases the interface on success
    } catch (const FbException &) {
        m_att->release();
    }
    m_att = nullptr;
}

ITransaction *Connection::startTransaction(const unsigned char *tpb, unsigned length)
{
    // This Error has no SQL state, statement or code.
    if (!m_att)
        throw Error(QStringLiteral("La base de données n'est pas connectée."), QString(), QString(), 0);
    Status status;
    ITransaction *tra = nullptr;
    try {
        tra = m_att->startTransaction(&status, length, tpb);
    } catch (const FbException &e) {
        fail(e, QString());
    }
    return tra;
}

ITransaction *Connection::transaction()
{
    if (!m_tra) {
        m_tra = startTransaction(kTpb, sizeof kTpb);
        // A newly started transaction begins with no pending writes.
        m_dirty = false;
    }
    return m_tra;
}

ITransaction *Connection::readTransaction()
{
    // Reads see the pending writes of the current transaction when there is one.
    if (m_tra)
        return m_tra;
    // The read transaction is started on first use and stays until endIfClean or releaseAttachment
    // finishes it.
    if (!m_readTra)
        m_readTra = startTransaction(kReadTpb, sizeof kReadTpb);
    return m_readTra;
}

ITransaction *Connection::snapshotTransaction()
{
    // Inside a write transaction, snapshot reads share it, so they see its pending writes.
    if (m_tra)
        return m_tra;
    if (!m_snapTra)
        m_snapTra = startTransaction(kSnapshotTpb, sizeof kSnapshotTpb);
    return m_snapTra;
}

void Connection::finish(ITransaction *&tra, bool doCommit)
{
    if (!tra)
        return;
    // Cursors open on this transaction are dropped first, as commit or rollback would leave them
    // dangling.
    for (auto it = m_cursors.begin(); it != m_cursors.end();) {
        if (it.value() == tra) {
            it.key()->dropCursor();
            it = m_cursors.erase(it);
        } else {
            ++it;
        }
    }
    Status status;
    try {
        if (doCommit)
            tra->commit(&status); // commit and rollback release the interface on success
        else
            tra->rollback(&status);
    } catch (const FbException &e) {
        // After a failed commit the handle stays, so a later rollback can still end it.
        if (!doCommit) {
            // A rollback that fails leaves nothing to recover: forget the handle.
            tra->release();
            tra = nullptr;
        }
        fail(e, QString());
    }
    // On success the engine has released the interface, so only the pointer is cleared.
    tra = nullptr;
}

void Connection::commit()
{
    finish(m_tra, true);
    m_dirty = false;
}

void Connection::rollback()
{
    finish(m_tra, false);
    m_dirty = false;
}

void Connection::cursorClosed(Query *q)
{
    m_cursors.remove(q);
    // A closed cursor may leave its transaction idle; endIfClean ends it then.
    endIfClean();
}

bool Connection::hasCursorsOn(ITransaction *tra) const
{
    for (auto it = m_cursors.cbegin(); it != m_cursors.cend(); ++it)
        if (it.value() == tra)
            return true;
    return false;
}

void Connection::endIfClean()
{
    // The write transaction is committed only when it has no pending writes and no open cursors;
    // if the commit fails, it is rolled back.
    if (m_tra && !m_dirty && !hasCursorsOn(m_tra)) {
        try {
            commit();
        } catch (const Error &) {
            rollback();
        }
    }
    for (ITransaction **tra : {&m_readTra, &m_snapTra})
        if (*tra && !hasCursorsOn(*tra)) {
            try {
                finish(*tra, true);
            } catch (const Error &) {
                // A failed commit of a read transaction leaves the handle, so a rollback follows.
                if (*tra)
                    finish(*tra, false);
            }
        }
}

void Connection::execute(const QString &sql, const Params &params)
{
    Query q(*this, sql);
    q.bind(params);
    q.exec();
}

Value Connection::selectValue(const QString &sql, const Params &params)
{
    Query q(*this, sql);
    q.bind(params);
    q.exec();
    Value v;
    // With no row or no column the returned Value stays default-constructed.
    if (q.next() && q.columnCount() > 0)
        v = q.value(0);
    // Closing the cursor lets endIfClean end the read transaction.
    q.close();
    return v;
}

Query &Connection::cached(const QString &sql)
{
    // Linear search on the exact SQL text. Cached queries live until close(), and so does the
    // returned reference.
    for (auto &[text, q] : m_cache)
        if (text == sql)
            return *q;
    m_cache.emplace_back(sql, std::make_unique<Query>(*this, sql));
    return *m_cache.back().second;
}

std::vector<Value> Connection::cachedRow(const QString &sql, const Params &params)
{
    Query &q = cached(sql);
    q.bind(params);
    q.exec();
    std::vector<Value> row;
    if (q.next())
        row = q.row();
    q.close();
    return row;
}

// Loads every user column as "TABLE.COLUMN", with trimmed names matched case-sensitively. Field
// types 14 and 37 (CHAR and VARCHAR) also record their character set id and character length.
void Connection::readColumns()
{
    m_textColumns.clear();
    m_columns.clear();
    Query q(*this, QStringLiteral("SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_SET_ID, "
                                  "F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS RF "
                                  "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                  "WHERE COALESCE(RF.RDB$SYSTEM_FLAG, 0) = 0"));
    q.exec();
    while (q.next()) {
        const QString key = q.value(0).toString() + QLatin1Char('.') + q.value(1).toString();
        m_columns.insert(key, true);
        const int type = q.value(4).toInt();
        if (type == 14 || type == 37) // CHAR, VARCHAR
            m_textColumns.insert(key, {q.value(2).toInt(), q.value(3).toInt()});
    }
    // releaseAttachment clears this flag, so the metadata is read again after each new attachment.
    m_columnsRead = true;
}

const Connection::TextColumn *Connection::textColumn(const QString &table, const QString &column)
{
    if (!m_columnsRead)
        readColumns();
    const auto it = m_textColumns.constFind(table + QLatin1Char('.') + column);
    // The pointer points into m_textColumns and stays valid until the next readColumns.
    return it == m_textColumns.constEnd() ? nullptr : &*it;
}

bool Connection::hasColumn(const QString &table, const QString &column)
{
    if (!m_columnsRead)
        readColumns();
    return m_columns.contains(table + QLatin1Char('.') + column);
}

void Connection::listen(const QString &eventName, std::function<void()> handler)
{
    auto l = std::make_unique<EventListener>(this, eventName, std::move(handler));
    // The listener is queued before it is stored; if queueing throws, it is destroyed without
    // being kept.
    l->queue();
    m_listeners.push_back(std::move(l));
}

void Connection::stopListening()
{
    m_listeners.clear();
}

Transaction::Transaction(Connection &db)
    : m_db(db), m_owner(db.m_scopes == 0)
{
    // The owner clears any failure mark left by an earlier, finished scope.
    if (m_owner)
        m_db.m_innerRolledBack = false;
    m_db.transaction();
    ++m_db.m_scopes;
}

Transaction::~Transaction()
{
    --m_db.m_scopes;
    // A scope left without commit or rollback rolls back the whole transaction; an inner scope
    // also marks the failure for its owner.
    if (!m_done) {
        if (!m_owner)
            m_db.m_innerRolledBack = true;
        try {
            m_db.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    // An inner commit only marks the scope done; the owner alone commits m_tra.
    if (m_owner) {
        if (m_db.m_innerRolledBack) {
            // A part of the work failed and was undone with all the rest:
            // committing now would record half of it.
            m_db.m_innerRolledBack = false;
            m_done = true;
            m_db.rollback();
            throw Error(QStringLiteral("L'opération a été interrompue : rien n'a été enregistré."), QString(), QString(), 0);
        }
        m_db.commit();
    }
    m_done = true;
}

void Transaction::rollback()
{
    m_done = true;
    if (!m_owner)
        m_db.m_innerRolledBack = true;
    // Even an inner rollback undoes the whole shared transaction, and the mark makes the owner's
    // commit throw.
    m_db.rollback();
}

} // namespace fb
