// The date parsers on any text: Formats::parseDate (DD/MM/YYYY, strict) and
// DateTextToYMD (DD/MM/YYYY turned into YYYY/MM/DD for the database).
#include "Formats.h"
#include "FuzzCheck.h"
#include "TextUtil.h"

#include <QStringList>

#include <cstdint>

namespace {

// The number the ASCII digits of a part spell, -1 without any.
int digitsOf(const QString &part)
{
    int value = -1;
    for (QChar c : part) {
        if (c >= u'0' && c <= u'9')
            value = (value < 0 ? 0 : value) * 10 + (c.unicode() - u'0');
        if (value > 100000)
            return -2;
    }
    return value;
}

void check(const QString &text)
{
    const QDate date = Formats::parseDate(text);
    const QString ymd = DateTextToYMD(text);   // any text: no crash, a bounded result
    FUZZ_CHECK(ymd.size() <= 10);
    if (!date.isValid())
        return;

    // Accepted: three parts, the day, the month and the four-digit year the text spells.
    FUZZ_CHECK(date.year() >= 1 && date.year() <= 9999);
    const QStringList parts = text.split(u'/');
    FUZZ_CHECK(parts.size() == 3);
    FUZZ_CHECK(digitsOf(parts[0]) == date.day());
    FUZZ_CHECK(digitsOf(parts[1]) == date.month());
    FUZZ_CHECK(digitsOf(parts[2]) == date.year());

    // The program's own spelling of that date reads back the same, and turns
    // into the database's order.
    const QString shown = Formats::formatDate(date);
    FUZZ_CHECK(shown.size() == 10);
    FUZZ_CHECK(Formats::parseDate(shown) == date);
    FUZZ_CHECK(DateTextToYMD(shown) == date.toString(QStringLiteral("yyyy/MM/dd")));
    // Written with the day and month on two digits, the text itself is that spelling.
    const QString t = text.trimmed();
    if (t.size() == 10)
        FUZZ_CHECK(t == shown && DateTextToYMD(t) == date.toString(QStringLiteral("yyyy/MM/dd")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::asTexts(data, size, check);
    return 0;
}
