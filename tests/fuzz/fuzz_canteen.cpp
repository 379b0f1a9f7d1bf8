// The canteen's expense file: any content is either refused with an AppError
// or gives records that obey the file's rules and that the program's own
// writer puts back in the same bytes' meaning.
#include "CanteenFiles.h"
#include "Errors.h"
#include "FuzzCheck.h"

#include <QtEndian>

#include <cstdint>

namespace {

// 9 999 999 999 999.99, the largest DECIMAL(15,2).
constexpr int64_t LargestStoredUnits = 99999999999999900;

void check(const QByteArray &content, const CanteenFiles::ExpenseFile &file)
{
    using namespace CanteenFiles;
    if (content.isEmpty()) {
        FUZZ_CHECK(file.records.empty());
        return;
    }
    FUZZ_CHECK(content.size() % ExpenseRecordSize == 0);
    FUZZ_CHECK(file.month >= 1 && file.month <= 12);
    FUZZ_CHECK(file.operation >= 1 && file.operation <= OpsPerMonthInFile);
    FUZZ_CHECK(file.month == uchar(content[0]) && file.operation == uchar(content[1]));
    FUZZ_CHECK(qsizetype(file.records.size()) == content.size() / ExpenseRecordSize);
    for (size_t i = 0; i < file.records.size(); ++i) {
        const ExpenseRecord &rec = file.records[i];
        const char *raw = content.constData() + qsizetype(i) * ExpenseRecordSize;
        FUZZ_CHECK(rec.index == int(i) + 1);
        FUZZ_CHECK(rec.id == qFromLittleEndian<qint32>(raw + 4));
        FUZZ_CHECK(rec.number.size() <= MaxNumberLength);
        FUZZ_CHECK(rec.number == rec.number.trimmed());
        // Rounded to the cent, within what the database stores.
        FUZZ_CHECK(rec.amount.units() % 100 == 0);
        FUZZ_CHECK(rec.amount.units() <= LargestStoredUnits && rec.amount.units() >= -LargestStoredUnits);
        // Never further than half a cent from the amount the file holds.
        const int64_t held = qFromLittleEndian<qint64>(raw + 24);
        const int64_t gap = rec.amount.units() - held;
        FUZZ_CHECK(gap <= 50 && gap >= -50);

        // The record as the program writes it reads back the same.
        const QByteArray again = expenseRecord(file.month, file.operation, rec.id, rec.number, rec.amount);
        FUZZ_CHECK(again.size() == ExpenseRecordSize);
        const ExpenseFile reread = parseExpenses(again);
        FUZZ_CHECK(reread.month == file.month && reread.operation == file.operation);
        FUZZ_CHECK(reread.records.size() == 1);
        FUZZ_CHECK(reread.records[0].id == rec.id);
        FUZZ_CHECK(reread.records[0].number == rec.number);
        FUZZ_CHECK(reread.records[0].amount == rec.amount);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    CanteenFiles::ExpenseFile file;
    try {
        file = CanteenFiles::parseExpenses(content);
    } catch (const AppError &) {
        return 0;   // refused: the clerk is told why
    }
    check(content, file);
    return 0;
}
