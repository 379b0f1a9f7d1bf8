// The workbook reader on any file content: an .xlsx (zip), an .xls (OLE2,
// through FreeXL) or anything else. A file that cannot be read is refused with
// an AppError; a sheet that is read keeps the shape the importer relies on.
#include "Errors.h"
#include "FuzzCheck.h"
#include "Workbook.h"

#include <cstdint>

namespace {

constexpr qint64 Cap = 1024 * 1024;   // small caps: no time lost on huge inflations
constexpr int MaxRows = 1048576;

void check(const Workbook::Sheet &sheet, const QString &path)
{
    using Workbook::Cell;
    FUZZ_CHECK(sheet.file == path);
    FUZZ_CHECK(sheet.name.compare(QLatin1String("DETENU"), Qt::CaseInsensitive) == 0);
    // A header: at least one column, the last one named.
    FUZZ_CHECK(!sheet.columns.isEmpty());
    FUZZ_CHECK(!sheet.columns.constLast().isEmpty());
    for (qsizetype i = 0; i < sheet.columns.size(); ++i) {
        const QString &name = sheet.columns.at(i);
        FUZZ_CHECK(name == name.trimmed());
        // The lookup by name finds this column or an earlier one of the same name.
        if (!name.isEmpty()) {
            const int found = sheet.column(name);
            FUZZ_CHECK(found >= 0 && found <= i);
            FUZZ_CHECK(sheet.columns.at(found).compare(name, Qt::CaseInsensitive) == 0);
        }
    }
    for (const Workbook::Sheet::Row &row : sheet.rows) {
        FUZZ_CHECK(row.number >= 1 && row.number <= MaxRows);
        FUZZ_CHECK(qsizetype(row.cells.size()) == sheet.columns.size());
        for (const Cell &cell : row.cells) {
            switch (cell.type) {
            case Cell::Empty:
                break;
            case Cell::Text:
                FUZZ_CHECK(!cell.text.isEmpty());
                break;
            case Cell::Date:
                FUZZ_CHECK(cell.date.isValid());
                FUZZ_CHECK(cell.date <= QDate(9999, 12, 31));
                break;
            case Cell::Boolean:
                FUZZ_CHECK(cell.number == 0 || cell.number == 1);
                break;
            case Cell::Number:
            case Cell::Error:
                break;
            default:
                FUZZ_CHECK(!"unknown cell type");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool limited = [] {
        Workbook::setLimitsForTests(Cap, Cap, Cap);
        return true;
    }();
    (void)limited;
    const QString &path = FuzzSupport::scratchPath("fuzz_workbook");
    FUZZ_CHECK(FuzzSupport::writeScratch(path, data, size));
    // Read or refused, the workbook is closed when the reading returns.
    const int openBefore = FuzzSupport::openFileCount();
    Workbook::Sheet sheet;
    bool read = true;
    try {
        sheet = Workbook::readSheet(path, QStringLiteral("DETENU"));
    } catch (const AppError &) {
        read = false;   // not a workbook, damaged, too large, no such sheet or no header
    }
    FUZZ_CHECK(FuzzSupport::openFileCount() == openBefore);
    if (read)
        check(sheet, path);
    return 0;
}
