/*
 * Turns named-parameter SQL into a prepared Firebird statement, binds typed values into an input
 * message, and decodes result rows into Value objects. Each Query is prepared lazily on the
 * Connection's reading transaction and re-prepared whenever the connection's generation changes.
 * exec() checks that every name has a value, folds texts bound for ASCII columns, and then picks
 * the writing, snapshot or reading transaction. After exec(), next() reads rows from a cursor, or
 * returns the single output row of an executed statement once. The Connection is told when a
 * cursor opens and closes, and when something was written, so it can end transactions that wrote
 * nothing.
 */
#include "FbQuery.h"

#include "FbStatus.h"
#include "SqlText.h"
#include "TextUtil.h"

#include <firebird/Interface.h>

#include <QRegularExpression>

#include <cstring>

using namespace Firebird;

namespace fb {

namespace {

// Character-set id the Connection reports for ASCII text columns; only parameters aimed at such
// columns are folded.
constexpr int kAsciiCharSet = 2;

// ISC_DATE counts days from 17 November 1858 (Julian day 2400001).
constexpr qint64 kJulianOffset = 2400001;

// Tells a PSQL module or EXECUTE BLOCK apart from plain DML, so its text passes through unchanged.
// Inside such a body, :name refers to a PSQL variable, not to a client parameter.
bool isPsqlBody(const QString &sql)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:(?:CREATE|ALTER|RECREATE)(?:\\s+OR\\s+ALTER)?\\s+(?:TRIGGER|PROCEDURE|FUNCTION|PACKAGE)"
                       "|EXECUTE\\s+BLOCK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

// Characters that may continue an identifier; used to find where a :name ends, and to reject a
// colon that follows an identifier.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

} // namespace

// Rewrites each :name outside literals and comments as ?, appending the upper-cased name to names
// in order. For example, "WHERE code = :code AND note = ':x'" becomes "WHERE code = ? AND note =
// ':x'" with names ["CODE"]. A name used twice gives two entries and two markers, both bound from
// the same value.
QString translateParams(const QString &sql, QStringList *names)
{
    names->clear();
    if (isPsqlBody(sql))
        return sql;
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // A non-negative result is the end of a string literal or comment that starts at i; it is
        // copied verbatim, and i jumps to just before that end.
        if (const int end = skipLiteralOrComment(sql, i); end >= 0) {
            out += QStringView(sql).mid(i, end - i);
            i = end - 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))
                   && (i == 0 || !isIdentChar(sql[i - 1]))) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            // Upper-cased so that lookups in bind(), exec() and the value map do not depend on
            // case.
            names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

int ResultSet::indexOf(const QString &name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Only translates the text; nothing is prepared until the statement's type, columns or execution
// are first needed.
Query::Query(Connection &db, const QString &sql)
    : m_db(db)
{
    setSql(sql);
}

Query::~Query()
{
    // close() may throw on a database error, and a destructor must not let that escape; the
    // statement is released either way.
    try {
        close();
    } catch (...) {
    }
    releaseStatement();
}

void Query::setSql(const QString &sql)
{
    // Keeps an already prepared statement when the same text is set again, which makes repeated
    // setSql calls in loops cheap.
    if (sql == m_sql && (m_stmt || sql.isEmpty()))
        return;
    close();
    releaseStatement();
    m_sql = sql;
    m_translated = translateParams(sql, &m_names);
    // A select that locks its rows writes (the engine reports it as a plain select).
    static const QRegularExpression withLock(QStringLiteral("\\bWITH\\s+LOCK\\b"), QRegularExpression::CaseInsensitiveOption);
    // Recorded on the translated text, so a WITH LOCK inside a literal or comment still counts.
    m_writes = withLock.match(m_translated).hasMatch();
}

// Sends the text as written: no parameter translation and no lock detection. Any ? markers then
// receive null unless the statement's own metadata is filled by position.
void Query::setVerbatimSql(const QString &sql)
{
    close();
    releaseStatement();
    m_sql = sql;
    m_translated = sql;
    m_names.clear();
    m_writes = false;
}

// Output metadata is released before the statement that produced it; the cached column list and
// index are cleared with them.
void Query::releaseStatement()
{
    if (m_outMeta) {
        m_outMeta->release();
        m_outMeta = nullptr;
    }
    if (m_stmt) {
        m_stmt->release();
        m_stmt = nullptr;
    }
    m_columns.clear();
    m_index.clear();
}

const QStringList &Query::paramNames()
{
    return m_names;
}

// Values persist across exec() calls until they are replaced, so a loop may rebind only the names
// that change.
Query &Query::bind(const QString &name, const Value &value)
{
    m_values.insert(name.toUpper(), value);
    return *this;
}

void Query::bind(const Params &params)
{
    for (const auto &[name, value] : params)
        bind(name, value);
}

// A statement counts as prepared only for the attachment generation it was prepared on. After a
// reconnection, the old handle is dropped and the text is prepared again.
void Query::prepare()
{
    if (m_stmt && m_generation == m_db.generation())
        return;
    if (m_stmt) { // prepared on an attachment that has since been lost
        close();
        releaseStatement();
    }
    // Preparation needs a transaction; the reading one is used, so preparing alone never opens a
    // writing transaction.
    ITransaction *tra = m_db.readTransaction();
    Status st;
    try {
        const QByteArray text = m_translated.toUtf8();
        // Dialect 3, with output metadata prefetched in the same round trip.
        m_stmt = m_db.attachment()->prepare(&st, tra, unsigned(text.size()), text.constData(), 3,
                                            IStatement::PREPARE_PREFETCH_METADATA);
        m_type = m_stmt->getType(&st);
        m_outMeta = m_stmt->getOutputMetadata(&st);
        const unsigned count = m_outMeta->getCount(&st);
        m_columns.clear();
        m_index.clear();
        for (unsigned i = 0; i < count; ++i) {
            Column c;
            c.name = QString::fromUtf8(m_outMeta->getAlias(&st, i));
            c.field = QString::fromUtf8(m_outMeta->getField(&st, i));
            c.relation = QString::fromUtf8(m_outMeta->getRelation(&st, i));
            c.type = m_outMeta->getType(&st, i);
            c.subType = m_outMeta->getSubType(&st, i);
            c.scale = m_outMeta->getScale(&st, i);
            c.length = m_outMeta->getLength(&st, i);
            c.charSet = m_outMeta->getCharSet(&st, i);
            // The index key is the upper-cased alias, matching how value() and indexOf() look
            // names up.
            m_index.insert(c.name.toUpper(), int(i));
            m_columns.push_back(c);
        }
        // One output buffer is reused for every fetched row and for the output of an executed
        // statement.
        m_outBuf.assign(m_outMeta->getMessageLength(&st), 0);
        m_generation = m_db.generation();
    } catch (const FbException &e) {
        releaseStatement();
        // Ends the reading transaction opened just for this preparation, if nothing else uses it,
        // before the error is thrown.
        m_db.endIfClean();
        m_db.fail(e, m_sql);
    }
    findAsciiTargets();
}

// For each parameter, finds whether it is compared with or written to an ASCII text column. If the
// analysis finds a different number of parameters than translateParams did, every target stays
// non-ASCII and no text is folded.
void Query::findAsciiTargets()
{
    m_targets.assign(size_t(m_names.size()), AsciiTarget());
    if (m_names.isEmpty())
        return;
    StatementTables tables;
    const std::vector<ParamUse> uses = analyseParams(m_sql, &tables);
    if (uses.size() != size_t(m_names.size()))
        return;
    for (size_t i = 0; i < uses.size(); ++i) {
        const ParamUse &u = uses[i];
        if (u.column.isEmpty())
            continue;
        QString table = u.table;
        if (table.isEmpty() && !u.qualifier.isEmpty())
            table = tables.aliases.value(u.qualifier, u.qualifier);
        // Unqualified column: the first table of the statement that has a column of that name is
        // used.
        if (table.isEmpty())
            for (const QString &t : std::as_const(tables.tables))
                if (m_db.hasColumn(t, u.column)) {
                    table = t;
                    break;
                }
        const Connection::TextColumn *c = table.isEmpty() ? nullptr : m_db.textColumn(table, u.column);
        if (c && c->charSet == kAsciiCharSet)
            m_targets[i] = {true, u.write, c->length};
    }
}

// Only text values at ASCII targets are changed; any other value, or a position beyond the
// targets, is returned as it is.
Value Query::boundValue(unsigned position, const Value &value) const
{
    const auto *text = std::get_if<QString>(&value.data());
    if (!text || position >= m_targets.size() || !m_targets[position].ascii)
        return value;
    const AsciiTarget &t = m_targets[position];
    // A written value is converted by ascii() against the column length, which may throw before
    // any transaction is used.
    if (t.write)
        return ascii(*text, t.length);
    // A search: a text that cannot be folded, or longer than the column,
    // matches no row of it; a character no row holds stands for it.
    const auto folded = FoldToAscii(*text);
    // A search for a value that could never be stored would otherwise be truncated or rejected by
    // the engine; instead the search is made with a character that matches no row.
    if (!folded || (t.length > 0 && folded->size() > t.length))
        return Value(QStringLiteral("\x01"));
    return Value(*folded);
}

unsigned Query::statementType()
{
    prepare();
    return m_type;
}

bool Query::isSelect()
{
    const unsigned t = statementType();
    // Both a plain select and a select for update open a cursor in exec().
    return t == isc_info_sql_stmt_select || t == isc_info_sql_stmt_select_for_upd;
}

QString Query::plan(bool detailed)
{
    prepare();
    Status st;
    try {
        const char *p = m_stmt->getPlan(&st, detailed);
        return p ? QString::fromUtf8(p).trimmed() : QString();
    } catch (const FbException &e) {
        m_db.fail(e, m_sql);
    }
}

// Zero when the statement was never prepared.
int64_t Query::affectedRows()
{
    if (!m_stmt)
        return 0;
    Status st;
    try {
        return int64_t(m_stmt->getAffectedRecords(&st));
    } catch (const FbException &e) {
        m_db.fail(e, m_sql);
    }
}

// Order matters: the missing-name check and the folding both run before any writing transaction is
// asked for, so a rejected call leaves no transaction begun.
void Query::exec()
{
    close();
    // A parameter left without a value would silently write NULL: a
    // misspelt name must fail here, before anything is written.
    QStringList missing;
    for (const QString &name : std::as_const(m_names))
        if (!m_values.contains(name) && !missing.contains(name))
            missing << name;
    if (!missing.isEmpty())
        throw Error(QStringLiteral("Paramètre(s) sans valeur : %1").arg(missing.join(QStringLiteral(", "))), QString(), m_sql, 0);
    prepare();
    // Texts for ASCII columns are folded and checked before a transaction starts.
    std::vector<Value> bound(size_t(m_names.size()));
    try {
        for (int i = 0; i < m_names.size(); ++i)
            bound[size_t(i)] = boundValue(unsigned(i), m_values.value(m_names[i]));
    } catch (...) {
        // Folding can throw; the reading transaction opened by prepare() is ended before the error
        // propagates.
        m_db.endIfClean(); // the reading transaction of the preparation
        throw;
    }
    const bool select = m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
    // Anything that is not a select, plus a select WITH LOCK or FOR UPDATE, runs in the writing
    // transaction. Other selects use a snapshot when requested, else the reading transaction.
    const bool writes = !select || m_writes || m_type == isc_info_sql_stmt_select_for_upd;
    ITransaction *tra = writes ? m_db.transaction() : m_snapshot ? m_db.snapshotTransaction() : m_db.readTransaction();
    m_dropped = false;
    Status st;
    IMetadataBuilder *builder = nullptr;
    IMessageMetadata *inMeta = nullptr;
    try {
        IMessageMetadata *described = m_stmt->getInputMetadata(&st);
        const unsigned count = described->getCount(&st);
        builder = described->getBuilder(&st);
        // Extra markers beyond the named ones, as with verbatim SQL, get null values.
        if (bound.size() < count)
            bound.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            const Value &v = bound[i];
            const unsigned dtype = described->getType(&st, i);
            const int dscale = described->getScale(&st, i);
            const bool exactNumeric = dtype == SQL_SHORT || dtype == SQL_LONG || dtype == SQL_INT64;
            // Each parameter's message type is replaced by the C++ type of its value, so the
            // engine converts it to the column. A null keeps the type described by the statement.
            std::visit(
                [&](const auto &x) {
                    using T = std::decay_t<decltype(x)>;
                    if constexpr (std::is_same_v<T, std::monostate>) {
                        // keep the described type, sent as null
                    } else if constexpr (std::is_same_v<T, int64_t>) {
                        builder->setType(&st, i, SQL_INT64);
                        builder->setLength(&st, i, 8);
                        builder->setScale(&st, i, 0);
                    } else if constexpr (std::is_same_v<T, Money>) {
                        // Rounded here, half away from zero, to the column's own scale.
                        builder->setType(&st, i, SQL_INT64);
                        builder->setLength(&st, i, 8);
                        // An exact numeric column keeps its own scale, so toScaled rounds to it;
                        // for example, a scale of -2 turns 1.005 into the raw value 101. Any other
                        // target gets the Money scale.
                        builder->setScale(&st, i, exactNumeric ? dscale : -Money::Decimals);
                    } else if constexpr (std::is_same_v<T, bool>) {
                        builder->setType(&st, i, SQL_BOOLEAN);
                        builder->setLength(&st, i, 1);
                        builder->setScale(&st, i, 0);
                    } else if constexpr (std::is_same_v<T, QString>) {
                        builder->setType(&st, i, SQL_VARYING);
                        // Sized to the UTF-8 byte count, not the character count, and at least 1.
                        builder->setLength(&st, i, std::max<unsigned>(1, unsigned(x.toUtf8().size())));
                        builder->setCharSet(&st, i, 4 /* UTF8 */);
                        builder->setScale(&st, i, 0);
                    } else if constexpr (std::is_same_v<T, QByteArray>) {
                        builder->setType(&st, i, SQL_VARYING);
                        builder->setLength(&st, i, std::max<unsigned>(1, unsigned(x.size())));
                        builder->setCharSet(&st, i, 1 /* OCTETS */);
                        builder->setScale(&st, i, 0);
                    } else if constexpr (std::is_same_v<T, QDate>) {
                        builder->setType(&st, i, SQL_TYPE_DATE);
                        builder->setLength(&st, i, 4);
                        builder->setScale(&st, i, 0);
                    } else if constexpr (std::is_same_v<T, QTime>) {
                        builder->setType(&st, i, SQL_TYPE_TIME);
                        builder->setLength(&st, i, 4);
                        builder->setScale(&st, i, 0);
                    } else if constexpr (std::is_same_v<T, QDateTime>) {
                        builder->setType(&st, i, SQL_TIMESTAMP);
                        builder->setLength(&st, i, 8);
                        builder->setScale(&st, i, 0);
                    }
                },
                v.data());
        }
        described->release();
        inMeta = builder->getMetadata(&st);
        builder->release();
        builder = nullptr;

        std::vector<unsigned char> inBuf(inMeta->getMessageLength(&st), 0);
        for (unsigned i = 0; i < count; ++i) {
            const Value &v = bound[i];
            unsigned char *p = inBuf.data() + inMeta->getOffset(&st, i);
            auto *nullInd = reinterpret_cast<short *>(inBuf.data() + inMeta->getNullOffset(&st, i));
            *nullInd = v.isNull() ? -1 : 0;
            if (v.isNull())
                continue;
            const unsigned type = inMeta->getType(&st, i);
            switch (type) {
            case SQL_INT64: {
                int64_t raw;
                if (const auto *m = std::get_if<Money>(&v.data()))
                    raw = m->toScaled(inMeta->getScale(&st, i));
                else
                    raw = v.toInt64();
                std::memcpy(p, &raw, 8);
                break;
            }
            case SQL_BOOLEAN:
                *p = v.toBool() ? 1 : 0;
                break;
            case SQL_VARYING: {
                // VARCHAR layout: a 2-byte length followed by the bytes, either raw or UTF-8.
                const QByteArray bytes = std::holds_alternative<QByteArray>(v.data()) ? v.toByteArray()
                                                                                       : v.toString().toUtf8();
                const unsigned short len = static_cast<unsigned short>(bytes.size());
                std::memcpy(p, &len, 2);
                std::memcpy(p + 2, bytes.constData(), len);
                break;
            }
            case SQL_TYPE_DATE: {
                const ISC_DATE d = ISC_DATE(v.toDate().toJulianDay() - kJulianOffset);
                std::memcpy(p, &d, 4);
                break;
            }
            case SQL_TYPE_TIME: {
                // ISC_TIME counts ten-thousandths of a second: 12:00 is 43,200,000 ms, stored as
                // 432,000,000.
                const ISC_TIME t = ISC_TIME(v.toTime().msecsSinceStartOfDay()) * 10;
                std::memcpy(p, &t, 4);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                ISC_TIMESTAMP ts;
                ts.timestamp_date = ISC_DATE(dt.date().toJulianDay() - kJulianOffset);
                ts.timestamp_time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
                std::memcpy(p, &ts, 8);
                break;
            }
            default:
                break;
            }
        }

        if (select) {
            m_cursor = m_stmt->openCursor(&st, tra, inMeta, inBuf.data(), m_outMeta, 0);
            // Registering the cursor with its transaction lets the Connection keep that
            // transaction alive until close().
            m_db.cursorOpened(this, tra);
            if (writes)
                m_db.noteWrite();
        } else {
            m_stmt->execute(&st, tra, inMeta, inBuf.data(), m_outMeta, m_outBuf.data());
            m_db.noteWrite();
            // DDL invalidates the column catalogue read by textColumn and hasColumn.
            if (m_type == isc_info_sql_stmt_ddl)
                m_db.schemaChanged();
            m_db.endIfClean(); // a reading transaction left idle by the preparation
            // A non-select with output columns, such as EXECUTE PROCEDURE or RETURNING, already
            // has its one row in the output buffer; next() returns that row once.
            if (!m_columns.empty()) {
                m_singleton = true;
                m_singletonRead = false;
            }
        }
        inMeta->release();
        inMeta = nullptr;
    } catch (const FbException &e) {
        if (builder)
            builder->release();
        if (inMeta)
            inMeta->release();
        // Before fail() throws, any reading transaction left idle is ended; fail() also releases a
        // lost attachment.
        m_db.endIfClean();
        m_db.fail(e, m_sql);
    }
}

// The singleton path comes first; it is checked before any cursor state.
bool Query::next()
{
    if (m_singleton) {
        if (m_singletonRead)
            return false;
        m_singletonRead = true;
        decodeRow(m_outBuf.data());
        return true;
    }
    // dropCursor() marks a cursor that was released while rows were still being read. The next
    // call reports this once and then clears the flag.
    if (m_dropped) {
        m_dropped = false;
        throw Error(QStringLiteral("La lecture a été interrompue : la transaction a été validée ou annulée pendant la lecture."),
                    QString(), m_sql, 0);
    }
    if (!m_cursor)
        return false;
    Status st;
    try {
        if (m_cursor->fetchNext(&st, m_outBuf.data()) == IStatus::RESULT_OK) {
            decodeRow(m_outBuf.data());
            return true;
        }
    } catch (const FbException &e) {
        close();
        m_db.fail(e, m_sql);
    }
    // At the end of the rows, the cursor is closed, so the Connection may end a transaction that
    // wrote nothing.
    close();
    return false;
}

void Query::dropCursor()
{
    if (m_cursor) {
        m_cursor->release();
        m_cursor = nullptr;
        m_dropped = true;
    }
}

// Resetting the singleton and dropped flags means a later next() without exec() returns false.
void Query::close()
{
    m_singleton = false;
    m_dropped = false;
    if (!m_cursor)
        return;
    Status st;
    try {
        // On failure, the interface is still held and is released explicitly.
        m_cursor->close(&st); // releases the interface on success
    } catch (const FbException &) {
        m_cursor->release();
    }
    m_cursor = nullptr;
    m_db.cursorClosed(this);
}

int Query::columnCount()
{
    prepare();
    return int(m_columns.size());
}

const std::vector<Column> &Query::columns()
{
    prepare();
    return m_columns;
}

int Query::indexOf(const QString &name)
{
    prepare();
    // Prepares first, so the index is known before any exec().
    return m_index.value(name.toUpper(), -1);
}

// Does not prepare; it reads the row decoded by the last successful next().
const Value &Query::value(const QString &name) const
{
    const int i = m_index.value(name.toUpper(), -1);
    if (i < 0)
        throw Error(QStringLiteral("Champ inconnu : %1").arg(name), QString(), m_sql, 0);
    return m_row.at(size_t(i));
}

void Query::decodeRow(const unsigned char *buffer)
{
    Status st;
    const unsigned count = unsigned(m_columns.size());
    m_row.assign(count, Value());
    for (unsigned i = 0; i < count; ++i) {
        const Column &c = m_columns[i];
        // A non-zero null indicator leaves the column as a null Value.
        if (*reinterpret_cast<const short *>(buffer + m_outMeta->getNullOffset(&st, i)))
            continue;
        const unsigned char *p = buffer + m_outMeta->getOffset(&st, i);
        Value v;
        switch (c.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            int64_t raw = 0;
            if (c.type == SQL_SHORT) {
                int16_t s;
                std::memcpy(&s, p, 2);
                raw = s;
            } else if (c.type == SQL_LONG) {
                int32_t l;
                std::memcpy(&l, p, 4);
                raw = l;
            } else {
                std::memcpy(&raw, p, 8);
            }
            // A non-zero scale makes the value Money; for example, NUMERIC(15,2) holding 12.34
            // arrives as raw 1234 with scale -2.
            v = c.scale == 0 ? Value(raw) : Value(Money::fromScaled(raw, c.scale));
            break;
        }
        case SQL_FLOAT: { // no column of the program's is approximate: shown as text
            float f;
            std::memcpy(&f, p, 4);
            v = QString::number(double(f), 'g', 7);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double d;
            std::memcpy(&d, p, 8);
            v = QString::number(d, 'g', 15);
            break;
        }
        case SQL_BOOLEAN:
            v = bool(*p);
            break;
        case SQL_TEXT:
        case SQL_VARYING: {
            const char *data = reinterpret_cast<const char *>(p);
            // CHAR(n) occupies its full declared length in bytes, while VARCHAR carries its own
            // length prefix.
            unsigned len = c.length;
            if (c.type == SQL_VARYING) {
                unsigned short l;
                std::memcpy(&l, p, 2);
                len = l;
                data += 2;
            }
            if (c.charSet == 1) { // OCTETS
                v = QByteArray(data, int(len));
            } else {
                QString s = QString::fromUtf8(data, int(len));
                if (c.type == SQL_TEXT) {
                    // CHAR(n) comes padded with blanks: the padding is not part of the value.
                    int end = int(s.size());
                    while (end > 0 && s[end - 1] == QLatin1Char(' '))
                        --end;
                    s.truncate(end);
                }
                v = s;
            }
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE d;
            std::memcpy(&d, p, 4);
            v = QDate::fromJulianDay(qint64(d) + kJulianOffset);
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, p, 4);
            v = QTime::fromMSecsSinceStartOfDay(int(t / 10));
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, p, 8);
            v = QDateTime(QDate::fromJulianDay(qint64(ts.timestamp_date) + kJulianOffset),
                          QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10)));
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, p, sizeof id);
            QByteArray bytes;
            try {
                // A blob column holds only an id; the content is read through the reading
                // transaction in 8 KiB segments. RESULT_SEGMENT marks a partial segment that is
                // appended before reading continues.
                IBlob *blob = m_db.attachment()->openBlob(&st, m_db.readTransaction(), &id, 0, nullptr);
                char chunk[8192];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&st, sizeof chunk, chunk, &got);
                    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
                        bytes.append(chunk, int(got));
                    else
                        break;
                }
                blob->close(&st);
            } catch (const FbException &e) {
                m_db.fail(e, m_sql);
            }
            // Sub-type 1 (text) is decoded as UTF-8; any other blob stays raw bytes.
            v = c.subType == 1 ? Value(QString::fromUtf8(bytes)) : Value(bytes);
            break;
        }
        default:
            break;
        }
        m_row[i] = std::move(v);
    }
}

// Runs the statement and copies every row; the last next() closes the cursor, so nothing stays
// open afterwards.
ResultSet Query::fetchAll()
{
    exec();
    ResultSet rs;
    rs.columns = m_columns;
    while (next())
        rs.rows.push_back(m_row);
    return rs;
}

} // namespace fb
