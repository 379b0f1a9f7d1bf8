/*
 * Implements Money's checked arithmetic, its conversion between four-decimal units and other
 * decimal scales, rounding, parsing and formatting. Every operation works on the 64-bit unit
 * count. Addition, subtraction and multiplication use the compiler's overflow builtins and throw
 * AppError through outOfRange, while parse returns nullopt on overflow instead of throwing. All
 * rounding goes through divRound, half away from zero.
 */
#include "Money.h"

#include "Errors.h"

namespace {

// Computes 10^n by repeated, unchecked multiplication; n of zero or less gives 1.
int64_t pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Divides rounding half away from zero.
int64_t divRound(int64_t value, int64_t divisor)
{
    // Example: divRound(-25, 10) gives q -2 and r -5; 2×5 ≥ 10, so it returns -3. divRound(24, 10)
    // gives r 4; 8 < 10, so it returns 2.
    const int64_t q = value / divisor;
    const int64_t r = value % divisor;
    if (2 * (r < 0 ? -r : r) >= divisor)
        return value < 0 ? q - 1 : q + 1;
    return q;
}

[[noreturn]] void outOfRange()
{
    throw AppError(QStringLiteral("Montant hors limites"));
}

int64_t mulChecked(int64_t value, int64_t factor)
{
    int64_t out;
    if (__builtin_mul_overflow(value, factor, &out))
        outOfRange();
    return out;
}

} // namespace

Money Money::operator+(Money o) const
{
    int64_t out;
    if (__builtin_add_overflow(m_units, o.m_units, &out))
        outOfRange();
    return fromUnits(out);
}

Money Money::operator-(Money o) const
{
    int64_t out;
    if (__builtin_sub_overflow(m_units, o.m_units, &out))
        outOfRange();
    return fromUnits(out);
}

Money Money::operator-() const
{
    // Subtracting from zero sends negation through the overflow check, so the most negative unit
    // count throws instead of wrapping.
    return Money() - *this;
}

Money Money::operator*(int64_t n) const
{
    return fromUnits(mulChecked(m_units, n));
}

Money Money::fromInt(int64_t whole)
{
    return fromUnits(mulChecked(whole, Scale));
}

Money Money::fromScaled(int64_t value, int scale)
{
    // Example: DECIMAL(15,2) gives scale -2, and a stored 12345 means 123.45; shift is 2, so units
    // = 12345 × 100 = 1234500.
    const int shift = scale + Decimals; // value × 10^scale = units × 10^-4
    if (shift >= 0)
        return fromUnits(mulChecked(value, pow10(shift)));
    // Below -18 the divisor would pass 10^18, so the amount is taken as zero.
    if (shift < -18)
        return Money();
    return fromUnits(divRound(value, pow10(-shift)));
}

int64_t Money::toScaled(int scale) const
{
    // Example: toScaled(-2) on 1234567 units (123.4567) gives shift -2; divRound(1234567, 100) =
    // 12346.
    const int shift = -scale - Decimals; // result = units × 10^(-4-scale)
    if (shift >= 0)
        return mulChecked(m_units, pow10(shift));
    if (shift < -18)
        return 0;
    return divRound(m_units, pow10(-shift));
}

Money Money::rounded(int decimals) const
{
    if (decimals >= Decimals)
        return *this;
    // Example: rounded(2) on 1234567 units gives p 100, divRound gives 12346, and 12346 × 100 =
    // 1234600.
    const int64_t p = pow10(Decimals - decimals);
    return fromUnits(divRound(m_units, p) * p);
}

std::optional<Money> Money::parse(QStringView text)
{
    // Ordinary, no-break and narrow no-break spaces are removed anywhere, so "1 234.5" and "12 34"
    // both read as digits only.
    QString t = text.trimmed().toString();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        ++i;
    }
    int64_t whole = 0;
    int64_t frac = 0;
    int fracDigits = 0;
    bool digits = false;
    bool point = false;
    int roundDigit = -1;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('.')) {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        // isDigit alone also accepts digits of other scripts, which all lie above '9'; the bound
        // keeps ASCII digits only.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        digits = true;
        const int d = c.unicode() - '0';
        if (!point) {
            if (__builtin_mul_overflow(whole, 10, &whole) || __builtin_add_overflow(whole, d, &whole))
                return std::nullopt;
        } else if (fracDigits < Decimals) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (roundDigit < 0) {
            roundDigit = d;
        }
    }
    if (!digits)
        return std::nullopt;
    // Pads the fraction to four digits: "12.5" leaves frac 5, which becomes 5000, so units =
    // 125000.
    while (fracDigits < Decimals) {
        frac *= 10;
        ++fracDigits;
    }
    int64_t units;
    if (__builtin_mul_overflow(whole, Scale, &units) || __builtin_add_overflow(units, frac, &units))
        return std::nullopt;
    // Rounding up the largest amount would pass the 64 bits.
    if (roundDigit >= 5 && __builtin_add_overflow(units, 1, &units))
        return std::nullopt;
    return fromUnits(negative ? -units : units);
}

QString Money::toString(int decimals, bool grouped) const
{
    // Rounds, then drops the unused decimal places: decimals 2 on 1234567 gives 1234600 / 100 =
    // 12346.
    const int64_t scaled = rounded(decimals).m_units / pow10(Decimals - std::min(decimals, int(Decimals)));
    const bool negative = scaled < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative value still negates
    // without overflow.
    const uint64_t mag = negative ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    const uint64_t p = uint64_t(pow10(decimals));
    QString whole = QString::number(mag / p);
    if (grouped) {
        // Inserts a blank every three digits, counting from the right: "1234567" becomes "1 234
        // 567".
        for (int pos = whole.size() - 3; pos > 0; pos -= 3)
            whole.insert(pos, QLatin1Char(' '));
    }
    QString out = negative ? QStringLiteral("-") + whole : whole;
    if (decimals > 0)
        out += QLatin1Char('.') + QString::number(mag % p).rightJustified(decimals, QLatin1Char('0'));
    return out;
}
