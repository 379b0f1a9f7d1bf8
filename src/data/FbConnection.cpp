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

// The current transaction: read committed, record version, wait.
const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_wait};
// Reads outside a write: read-only read committed, which the engine starts
// pre-committed, so it costs no transaction-inventory write and holds nothing back.
const unsigned char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                  isc_tpb_wait};

constexpr int kPageBuffers = 16384;

const char *providersFor(Engine engine)
{
    // The network edition never opens a file in-process: a path without a
    // host goes through the loopback provider to the server on this machine.
    return engine == Engine::Embedded ? "Providers=Engine12" : "Providers=Remote,Loopback";
}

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
    EventListener(Connection *owner, QString name, std::function<void()> handler)
        : m_owner(owner), m_name(std::move(name)), m_handler(std::move(handler)), m_callback(new Callback(this))
    {
        const QByteArray n = m_name.toLatin1();
        m_length = unsigned(isc_event_block(&m_eventBuf, &m_resultBuf, 1, n.constData()));
    }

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

    void queue()
    {
        Status status;
        try {
            m_events = m_owner->attachment()->queEvents(&status, m_callback, m_length, m_eventBuf);
        } catch (const FbException &e) {
            Connection::raise(e, QString());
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
            std::memcpy(m_resultBuf, m_callback->updated.data(), std::min<size_t>(m_length, m_callback->updated.size()));
        }
        isc_event_counts(counts, short(m_length), m_eventBuf, m_resultBuf);
        if (m_events) {
            m_events->release();
            m_events = nullptr;
        }
        if (!m_owner->isOpen())
            return;
        queue();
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
    static IMaster *m = fb_get_master_interface();
    return m;
}

void Connection::raise(const FbException &e, const QString &statement)
{
    char buf[2048];
    IStatus *st = e.getStatus();
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, st);
    char sqlState[6] = {};
    fb_sqlstate(sqlState, st->getErrors());
    const intptr_t *errors = st->getErrors();
    const long code = (errors && errors[0] == isc_arg_gds) ? long(errors[1]) : 0;
    throw Error(QString::fromUtf8(buf).trimmed(), QString::fromLatin1(sqlState), statement, code);
}

Connection::Connection(QObject *parent)
    : QObject(parent)
{
}

Connection::~Connection()
{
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
    close();
    m_params = params;
    const auto dpb = buildDpb(params, 0);
    Status status;
    IProvider *prov = master()->getDispatcher();
    try {
        m_att = prov->attachDatabase(&status, params.path.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
    } catch (const FbException &e) {
        prov->release();
        raise(e, QString());
    }
    prov->release();
}

void Connection::createDatabase(const ConnectParams &params, int pageSize)
{
    const auto dpb = buildDpb(params, pageSize);
    Status status;
    IProvider *prov = master()->getDispatcher();
    try {
        IAttachment *att = prov->createDatabase(&status, params.path.toUtf8().constData(), unsigned(dpb.size()), dpb.data());
        att->detach(&status);
    } catch (const FbException &e) {
        prov->release();
        raise(e, QString());
    }
    prov->release();
}

void Connection::close()
{
    stopListening();
    m_cache.clear();
    if (!m_att)
        return;
    // Each step on its own: a connection that is already lost must still
    // leave nothing behind for the next opening.
    try {
        rollback();
    } catch (...) {
    }
    try {
        finish(m_readTra, false);
    } catch (...) {
    }
    for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it)
        it.key()->dropCursor();
    m_cursors.clear();
    for (ITransaction **tra : {&m_tra, &m_readTra})
        if (*tra) {
            (*tra)->release();
            *tra = nullptr;
        }
    m_dirty = false;
    Status status;
    try {
        m_att->detach(&status); // releases the interface on success
    } catch (const FbException &) {
        m_att->release();
    }
    m_att = nullptr;
}

ITransaction *Connection::startTransaction(const unsigned char *tpb, unsigned length)
{
    if (!m_att)
        throw Error(QStringLiteral("La base de données n'est pas connectée."), QString(), QString(), 0);
    Status status;
    ITransaction *tra = nullptr;
    try {
        tra = m_att->startTransaction(&status, length, tpb);
    } catch (const FbException &e) {
        raise(e, QString());
    }
    return tra;
}

ITransaction *Connection::transaction()
{
    if (!m_tra) {
        m_tra = startTransaction(kTpb, sizeof kTpb);
        m_dirty = false;
    }
    return m_tra;
}

ITransaction *Connection::readTransaction()
{
    // Reads see the pending writes of the current transaction when there is one.
    if (m_tra)
        return m_tra;
    if (!m_readTra)
        m_readTra = startTransaction(kReadTpb, sizeof kReadTpb);
    return m_readTra;
}

void Connection::finish(ITransaction *&tra, bool doCommit)
{
    if (!tra)
        return;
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
        if (!doCommit) {
            // A rollback that fails leaves nothing to recover: forget the handle.
            tra->release();
            tra = nullptr;
        }
        raise(e, QString());
    }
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
    if (m_tra && !m_dirty && !hasCursorsOn(m_tra)) {
        try {
            commit();
        } catch (const Error &) {
            rollback();
        }
    }
    if (m_readTra && !hasCursorsOn(m_readTra)) {
        try {
            finish(m_readTra, true);
        } catch (const Error &) {
            finish(m_readTra, false);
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
    if (q.next() && q.columnCount() > 0)
        v = q.value(0);
    q.close();
    return v;
}

Query &Connection::cached(const QString &sql)
{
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

void Connection::listen(const QString &eventName, std::function<void()> handler)
{
    auto l = std::make_unique<EventListener>(this, eventName, std::move(handler));
    l->queue();
    m_listeners.push_back(std::move(l));
}

void Connection::stopListening()
{
    m_listeners.clear();
}

} // namespace fb
