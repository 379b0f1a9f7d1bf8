#pragma once

#include "Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace fb {

// A value read from or bound to a statement, typed as the database holds it:
// integers, exact money from scaled DECIMAL, dates and times separately, text.
class Value
{
public:
    using Data = std::variant<std::monostate, int64_t, Money, QString, QDate, QTime, QDateTime, QByteArray, bool>;

    Value() = default;
    Value(int v) : m_data(int64_t(v)) {}
    Value(int64_t v) : m_data(v) {}
    Value(Money v) : m_data(v) {}
    // No amount passes through a double: money is bound as Money.
    Value(double) = delete;
    Value(bool v) : m_data(v) {}
    Value(const QString &v) : m_data(v) {}
    Value(const char *v) : m_data(QString::fromUtf8(v)) {}
    Value(const QDate &v) { if (v.isValid()) m_data = v; }
    Value(const QTime &v) { if (v.isValid()) m_data = v; }
    Value(const QDateTime &v) { if (v.isValid()) m_data = v; }
    Value(const QByteArray &v) : m_data(v) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_data); }
    const Data &data() const { return m_data; }

    int64_t toInt64() const;
    int toInt() const { return int(toInt64()); }
    Money toMoney() const;
    bool toBool() const { return toInt64() != 0; }
    // Plain text: money with two decimals and ".", dates DD/MM/YYYY.
    QString toString() const;
    QDate toDate() const;
    QTime toTime() const;
    QDateTime toDateTime() const;
    QByteArray toByteArray() const;

    bool operator==(const Value &o) const { return m_data == o.m_data; }

private:
    Data m_data;
};

using Params = std::vector<std::pair<QString, Value>>;

// Text for a column of the ASCII character set: accented Latin letters are
// folded (é → e, ç → c, œ → oe); any other character raises an AppError with
// a French message naming it, and so does a folded text longer than
// maxLength characters (0: no limit). An empty text stays empty. Statements
// do this themselves for the texts bound to such columns.
Value ascii(const QString &text, int maxLength = 0);

} // namespace fb
