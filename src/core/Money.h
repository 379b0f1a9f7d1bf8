#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// Exact amount of money: the value times 10 000 in a 64-bit integer.
// Never goes through floating point; rounding is half away from zero,
// as the database rounds when it stores a DECIMAL.
class Money
{
public:
    static constexpr int Decimals = 4;
    static constexpr int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(int64_t units) { Money m; m.m_units = units; return m; }
    static Money fromInt(int64_t whole);
    // value × 10^scale (scale as the database gives it: −2 for DECIMAL(15,2)).
    static Money fromScaled(int64_t value, int scale);
    // Parses "1234.5", "-12", "1 234 567.89" (blanks as thousands separators, "." as decimal point).
    static std::optional<Money> parse(QStringView text);

    constexpr int64_t units() const { return m_units; }
    // The amount as an integer × 10^-scale, rounded half away from zero.
    int64_t toScaled(int scale) const;
    Money rounded(int decimals) const;
    bool isZero() const { return m_units == 0; }

    // "### ### ##0.00": blank thousands separator, "." decimal point.
    QString toString(int decimals = 2, bool grouped = true) const;
    // Plain text as the database reads it: "-1234.56".
    QString toPlainString(int decimals = 2) const { return toString(decimals, false); }

    constexpr auto operator<=>(const Money &) const = default;
    // Checked: a result beyond 64 bits throws AppError "Montant hors limites".
    Money operator+(Money o) const;
    Money operator-(Money o) const;
    Money operator-() const;
    Money operator*(int64_t n) const;
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }

private:
    int64_t m_units = 0;
};
