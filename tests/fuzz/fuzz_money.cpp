// The money parser on any text: a value it accepts is written back and read
// again without a change, in every form the program writes it.
#include "Errors.h"
#include "Formats.h"
#include "FuzzCheck.h"
#include "Money.h"

#include <cstdint>

namespace {

void check(const QString &text)
{
    const std::optional<Money> parsed = Money::parse(text);
    if (!parsed)
        return;
    const Money m = *parsed;

    // Written with its four decimals, plain or grouped, it reads the same.
    const std::optional<Money> back = Money::parse(m.toString(4, false));
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == m);
    const std::optional<Money> grouped = Money::parse(m.toString(4, true));
    FUZZ_CHECK(grouped.has_value() && *grouped == m);

    // The sign: the text's minus, unless the value is zero.
    if (m.units() != 0)
        FUZZ_CHECK((m.units() < 0) == text.trimmed().startsWith(u'-'));

    try {
        // Two decimals (the display, the database's text): the amount rounded to the cent.
        const Money cents = m.rounded(2);
        FUZZ_CHECK(cents.units() % 100 == 0);
        const int64_t gap = cents.units() - m.units();
        FUZZ_CHECK(gap <= 50 && gap >= -50);
        const std::optional<Money> shown = Money::parse(Formats::formatMoney(m));
        FUZZ_CHECK(shown.has_value() && *shown == cents);
        FUZZ_CHECK(Money::parse(m.toPlainString()) == cents);
        // The scaled integer the database stores (DECIMAL(15,2)) gives the cents back.
        FUZZ_CHECK(Money::fromScaled(m.toScaled(-2), -2) == cents);
        FUZZ_CHECK(-(-m) == m);
        FUZZ_CHECK(m + Money() == m);
    } catch (const AppError &) {
        FUZZ_CHECK(!"a parsed amount beyond the arithmetic's range");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::asTexts(data, size, check);
    return 0;
}
