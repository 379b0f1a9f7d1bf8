// The workbook reader: the cells of an .xlsx (written by libxlsxwriter, or
// part by part where the writer cannot) and of an .xls (written by xlwt)
// read alike, the odd parts an .xlsx may hold, the date formats and systems,
// and the files it refuses.
#include "Errors.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include <xlsxwriter.h>
#include <zip.h>

using Workbook::Cell;
using Workbook::Sheet;

// Registers the cell type with Qt's meta-type system so that QTest::addColumn<Cell::Type> and
// QFETCH can carry it through the data-driven tests.
Q_DECLARE_METATYPE(Workbook::Cell::Type)

namespace {

// ------------------------------------------------------------ the fixtures

// A value as the test puts it in a workbook, whatever the format.
struct Value
{
    // Str and Num go into a cell as they are. Day and Moment are written as date-formatted values
    // by each writer, so the reader should return them as dates.
    enum Kind { Str, Num, Day, Moment };
    Kind kind = Str;
    QString text;
    double number = 0;
    QDateTime moment;   // Day: its date; Moment: date and time

    // Aggregate initialisation follows the field order kind, text, number, moment, so each factory
    // fills only the field its kind uses and leaves the rest at their defaults.
    static Value str(const QString &t) { return {Str, t, 0, {}}; }
    static Value num(double n) { return {Num, {}, n, {}}; }
    // A Day is held as midnight of its date, so serialOf gives it a whole serial, for example
    // 43831 for 2020-01-01 in the 1900 system.
    static Value day(QDate d) { return {Day, {}, 0, QDateTime(d, QTime(0, 0))}; }
    static Value at(QDate d, QTime t) { return {Moment, {}, 0, QDateTime(d, t)}; }
};

struct Put
{
    // The reader reports 1-based sheet row numbers, so Put row 1 is read back as row 2, and row 4
    // of the register is missing because no Put has row 3.
    int row;      // 0-based, as the writers count
    int column;
    Value value;
};

struct SheetPlan
{
    QString name;
    std::vector<Put> cells;
};

struct BookPlan
{
    // When set, xlsx files go through the hand-made XML parts, because writeWithXlsxWriter refuses
    // the 1904 system. The .xls route passes the flag to xlwt.
    bool date1904 = false;
    std::vector<SheetPlan> sheets;
};

// The register read by most cases: a first sheet that is not the one asked
// for, then the detainees. Row 4 is not written; row 1 has a column without
// a name (F) and a value beyond the last name (I2).
BookPlan registerBook(bool date1904, const QString &sheetName = QStringLiteral("DETENU"))
{
    // Only the last sheet is the register. The first sheet ("Autre") also has a NOM header, so a
    // reader that took the first sheet or the first header it met would fail the sheetName and
    // layout tests.
    BookPlan book;
    book.date1904 = date1904;
    book.sheets.push_back({QStringLiteral("Autre"),
                           {{0, 0, Value::str(QStringLiteral("NOM"))}, {1, 0, Value::str(QStringLiteral("pas celle-ci"))}}});
    // The cells are listed grouped by row, in ascending order. xlsxPartsOf relies on this, because
    // it opens a new <row> element each time the row changes.
    book.sheets.push_back({sheetName,
                           {{0, 0, Value::str(QStringLiteral(" no_ecrou "))},
                            {0, 1, Value::str(QStringLiteral("NOM"))},
                            {0, 2, Value::str(QStringLiteral("MONTANT"))},
                            {0, 3, Value::str(QStringLiteral("Entree"))},
                            {0, 4, Value::str(QStringLiteral("SERIE"))},
                            {0, 6, Value::str(QStringLiteral("FIN"))},
                            {1, 0, Value::str(QStringLiteral("A100"))},
                            {1, 1, Value::str(QStringLiteral("ALAMI Ahmed"))},
                            {1, 2, Value::num(1234)},
                            {1, 3, Value::day(QDate(2020, 1, 1))},
                            {1, 4, Value::num(43831)},
                            {1, 6, Value::str(QStringLiteral("x"))},
                            {1, 8, Value::str(QStringLiteral("hors en-tête"))},
                            {2, 0, Value::str(QStringLiteral("A101"))},
                            {2, 1, Value::str(QStringLiteral("محمد بن علي"))},
                            {2, 2, Value::num(1234.5600000001)},
                            {2, 3, Value::at(QDate(2020, 1, 1), QTime(10, 30))},
                            {4, 0, Value::str(QStringLiteral("A102"))},
                            {4, 3, Value::day(QDate(2000, 2, 29))}}});
    return book;
}

// The serial an .xlsx stores for a moment, in either date system.
double serialOf(const QDateTime &moment, bool date1904)
{
    // 1899-12-30 is the zero of the 1900 system as counted here, so 2020-01-01 gives 43831. In the
    // 1904 system the same day gives 42369.
    const QDate origin = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The time adds a fraction of a day. For example, 2020-01-01 10:30 in the 1900 system gives
    // 43831 + 37800000/86400000 = 43831.4375.
    return double(origin.daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

// Writes `parts` (name, content) as a zip.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    int error = 0;
    // ZIP_TRUNCATE overwrites any earlier file at the path, so several tests can reuse a name such
    // as parts.xlsx.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &part : parts) {
        // With freep set to 0, libzip reads the caller's QByteArray data only when zip_close runs,
        // so `parts` must stay alive until the close below.
        zip_source_t *source = zip_source_buffer(zip, part.second.constData(), zip_uint64_t(part.second.size()), 0);
        if (!source || zip_file_add(zip, part.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // Nothing reaches the disk until zip_close succeeds. A failure here also means the archive was
    // not written.
    return zip_close(zip) == 0;
}

QString escaped(const QString &text)
{
    // Escapes &, <, > and the double quote, so that sheet names, targets and format codes can sit
    // inside XML attributes and text.
    return text.toHtmlEscaped();
}

// An .xlsx put together part by part.
struct XlsxParts
{
    // The default sheet name and parts describe a valid minimal workbook. Each test changes only
    // the fields it probes.
    QString sheetName = QStringLiteral("DETENU");
    QString workbookPr;                       // attributes of <workbookPr>
    QString target = QStringLiteral("worksheets/sheet1.xml");
    QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sheetData;                        // the <row> elements
    QStringList shared;                       // the content of each <si>
    QString numFmts;                          // <numFmt> elements
    // Style 0 has number format 0 (General). Tests that need a date style add a second <xf>, which
    // becomes style index 1.
    QString cellXfs = QStringLiteral("<xf numFmtId=\"0\"/>");
    // When false, xl/workbook.xml is left out, which makes the zip one that the reader must refuse
    // as not a workbook.
    bool withWorkbook = true;
};

QList<QPair<QString, QByteArray>> partsOf(const XlsxParts &p)
{
    const QString main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    QList<QPair<QString, QByteArray>> parts;
    // Only a default content type for .xml is declared. This is enough for the reader, judging by
    // the cases that read these files.
    parts.append({QStringLiteral("[Content_Types].xml"),
                  QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>")});
    if (p.withWorkbook) {
        // "Autre" comes first and its relationship id rId9 sorts after rId1. The reader therefore
        // has to resolve the target sheet through its r:id and the relationships part, not by
        // position.
        parts.append({QStringLiteral("xl/workbook.xml"),
                      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                     "<workbook xmlns=\"%1\" xmlns:r=\"%2\"><fileVersion appName=\"xl\"/><workbookPr %3/>"
                                     "<sheets><sheet name=\"Autre\" sheetId=\"1\" r:id=\"rId9\"/>"
                                     "<sheet name=\"%4\" sheetId=\"2\" r:id=\"rId1\"/></sheets></workbook>")
                          .arg(main, rel, p.workbookPr, escaped(p.sheetName))
                          .toUtf8()});
    }
    // The target sheet's relationship points at p.target. When p.target and p.sheetPart differ,
    // the reader must resolve the path ("/xl/…" from the root, "feuilles/../…" relative to xl/),
    // or it finds no part at all.
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"),
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId9\" Type=\"%1/worksheet\" Target=\"worksheets/autre.xml\"/>"
                                 "<Relationship Id=\"rId1\" Type=\"%1/worksheet\" Target=\"%2\"/>"
                                 "<Relationship Id=\"rId3\" Type=\"%1/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                 "<Relationship Id=\"rId4\" Type=\"%1/styles\" Target=\"styles.xml\"/>"
                                 "</Relationships>")
                      .arg(rel, escaped(p.target))
                      .toUtf8()});
    // The decoy sheet has its own part, with an inline header and a number, so reading it by
    // mistake would give visibly different columns and rows.
    parts.append({QStringLiteral("xl/worksheets/autre.xml"),
                  QStringLiteral("<worksheet xmlns=\"%1\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>AUTRE</t></is></c></row>"
                                 "<row r=\"2\"><c r=\"A2\"><v>99</v></c></row></sheetData></worksheet>")
                      .arg(main)
                      .toUtf8()});
    // The <dimension> claims only A1 whatever the data holds, so the reader must size rows from
    // the cells themselves.
    parts.append({p.sheetPart,
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"%1\" xmlns:r=\"%2\">"
                                 "<dimension ref=\"A1\"/><sheetData>%3</sheetData></worksheet>")
                      .arg(main, rel, p.sheetData)
                      .toUtf8()});
    // Each entry of p.shared is the raw inner XML of one <si>, which allows rich runs and phonetic
    // elements in addition to plain <t>.
    QString sst;
    for (const QString &si : p.shared)
        sst += QStringLiteral("<si>") + si + QStringLiteral("</si>");
    parts.append({QStringLiteral("xl/sharedStrings.xml"),
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"%1\" count=\"%2\">%3</sst>")
                      .arg(main)
                      .arg(p.shared.size())
                      .arg(sst)
                      .toUtf8()});
    // A cell style xf in <cellStyleXfs> first: only <cellXfs> counts; and a
    // conditional format's number format with the id of the first custom one.
    parts.append({QStringLiteral("xl/styles.xml"),
                  QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"%1\">"
                                 "<numFmts>%2</numFmts><cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
                                 "<cellXfs>%3</cellXfs><dxfs count=\"1\"><dxf><numFmt numFmtId=\"164\" formatCode=\"0.00\"/></dxf></dxfs>"
                                 "</styleSheet>")
                      .arg(main, p.numFmts, p.cellXfs)
                      .toUtf8()});
    return parts;
}

// The register as XML parts: shared strings, dates as serials in the
// book's system with the built-in date format 14 (style 1).
XlsxParts xlsxPartsOf(const BookPlan &book)
{
    XlsxParts p;
    // Only the register sheet is turned into parts. The decoy sheet always comes from partsOf's
    // fixed autre.xml.
    const SheetPlan &sheet = book.sheets.back();
    p.sheetName = sheet.name;
    // An empty attribute list leaves <workbookPr/> bare, which the reader must treat as the 1900
    // system.
    p.workbookPr = book.date1904 ? QStringLiteral("date1904=\"1\"") : QString();
    // applyNumberFormat marks style 1 as using built-in format 14. Every Day and Moment cell
    // refers to it with s="1".
    p.cellXfs = QStringLiteral("<xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/>");
    int currentRow = -1;
    for (const Put &put : sheet.cells) {
        // A change of row closes the previous <row> and opens the next. The 1-based r attribute is
        // put.row + 1.
        if (put.row != currentRow) {
            if (currentRow >= 0)
                p.sheetData += QStringLiteral("</row>");
            currentRow = put.row;
            p.sheetData += QStringLiteral("<row r=\"%1\">").arg(put.row + 1);
        }
        QString ref;
        // Converts the 0-based column to letters in bijective base 26. Column 8 gives c = 9, which
        // is "I". Column 26 gives c = 27, which is 'A' then c = 1, which is 'A', so "AA".
        for (int c = put.column + 1; c > 0; c = (c - 1) / 26)
            ref.prepend(QChar(u'A' + (c - 1) % 26));
        ref += QString::number(put.row + 1);
        switch (put.value.kind) {
        case Value::Str:
            // The shared index is the table size before the append on the next line. The first
            // string therefore gets <v>0</v>, and the cell and its entry stay paired.
            p.sheetData += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(p.shared.size());
            // xml:space="preserve" keeps the leading and trailing blanks of " no_ecrou ", which
            // the reader is then expected to trim from the header.
            p.shared.append(QStringLiteral("<t xml:space=\"preserve\">%1</t>").arg(escaped(put.value.text)));
            break;
        case Value::Num:
            // Seventeen significant digits round-trip any double, so 1234.5600000001 comes back
            // exactly, as compareCell demands.
            p.sheetData += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, QString::number(put.value.number, 'g', 17));
            break;
        case Value::Day:
        case Value::Moment:
            // A moment's time survives in the serial's fraction (43831.4375 for 10:30), while the
            // test still expects only the date from a date-formatted cell.
            p.sheetData += QStringLiteral("<c r=\"%1\" s=\"1\"><v>%2</v></c>")
                               .arg(ref, QString::number(serialOf(put.value.moment, book.date1904), 'g', 17));
            break;
        }
    }
    if (currentRow >= 0)
        p.sheetData += QStringLiteral("</row>");
    return p;
}

// The same book through libxlsxwriter (which writes the 1900 system only).
bool writeWithXlsxWriter(const QString &path, const BookPlan &book)
{
    // Returning false here routes 1904 xlsx books to the XML parts in registerFile. That branch is
    // checked first, so this is only a guard.
    if (book.date1904)
        return false;
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    // A single dd/mm/yyyy format serves both Day and Moment values, so the date-and-time cell is
    // also formatted as a plain date.
    lxw_format *dayFormat = workbook_add_format(wb);
    format_set_num_format(dayFormat, "dd/mm/yyyy");
    // Sheets are added in plan order, which keeps "Autre" first, as in the other formats.
    for (const SheetPlan &plan : book.sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(wb, plan.name.toUtf8().constData());
        for (const Put &put : plan.cells) {
            const auto row = lxw_row_t(put.row);
            const auto col = lxw_col_t(put.column);
            switch (put.value.kind) {
            case Value::Str:
                worksheet_write_string(ws, row, col, put.value.text.toUtf8().constData(), nullptr);
                break;
            case Value::Num:
                worksheet_write_number(ws, row, col, put.value.number, nullptr);
                break;
            case Value::Day:
            case Value::Moment: {
                const QDateTime &m = put.value.moment;
                // The seconds are passed as a whole number, so milliseconds are dropped. The
                // register's times have none.
                lxw_datetime when = {m.date().year(), m.date().month(), m.date().day(),
                                     m.time().hour(), m.time().minute(), double(m.time().second())};
                worksheet_write_datetime(ws, row, col, &when, dayFormat);
                break;
            }
            }
        }
    }
    // libxlsxwriter builds the file on workbook_close, so write errors surface only here.
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Streams `size` bytes of one character into a zip entry without holding them.
struct Filler
{
    // The total number of bytes the entry reads as. It is also reported through STAT, so libzip
    // knows the uncompressed size before inflating anything.
    zip_uint64_t size = 0;
    // The count of bytes already served in the current read pass.
    zip_uint64_t done = 0;
    // Holds the error for the ZIP_SOURCE_ERROR command. It is initialised and finalised by
    // writeXlsxWithBlankParts around the source's life.
    zip_error_t error;
};

// A libzip source callback that produces `size` spaces on demand. A part of 129 MB can therefore
// be compressed without ever being held in memory.
zip_int64_t fillerSource(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *filler = static_cast<Filler *>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Resetting the count lets libzip open the source again and read it from the start.
        filler->done = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Each read serves at most what is left. Once done equals size it returns 0, which ends
        // the entry.
        const zip_uint64_t n = std::min(length, filler->size - filler->done);
        std::memset(data, ' ', size_t(n));
        filler->done += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    // Reporting the size lets the zip's headers carry the real uncompressed size. This is the
    // announced size the caps check before inflating.
    case ZIP_SOURCE_STAT: {
        auto *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &filler->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE;
        st->size = filler->size;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&filler->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0;
    // Lists the commands this source handles. libzip asks for this bitmap to learn what it may
    // call.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    // Any other command fails with ZIP_ER_OPNOTSUPP, recorded in the filler's error for
    // ZIP_SOURCE_ERROR.
    default:
        zip_error_set(&filler->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The parts of a small xlsx, with the sheet's part replaced by `sizes.size()`
// parts of blanks of the given sizes (the first one the sheet itself).
bool writeXlsxWithBlankParts(const QString &path, const std::vector<zip_uint64_t> &sizes)
{
    // Starts from the default parts, whose workbook and relationships point at
    // xl/worksheets/sheet1.xml. Only that part is swapped for blanks.
    XlsxParts p;
    QList<QPair<QString, QByteArray>> parts = partsOf(p);
    // The sheet part is removed so that the first filler can be added under the same name without
    // clashing.
    parts.removeIf([&](const auto &part) { return part.first == p.sheetPart; });
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &part : parts) {
        // The buffers point into `parts`, which lives until the end of the function and so
        // outlives zip_close.
        zip_source_t *source = zip_source_buffer(zip, part.second.constData(), zip_uint64_t(part.second.size()), 0);
        if (zip_file_add(zip, part.first.toUtf8().constData(), source, 0) < 0) {
            zip_discard(zip);
            return false;
        }
    }
    // The vector is sized once and not grown, so the addresses handed to zip_source_function stay
    // valid until zip_close has pulled every filler.
    std::vector<Filler> fillers(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        fillers[i].size = sizes[i];
        zip_error_init(&fillers[i].error);
        zip_source_t *source = zip_source_function(zip, fillerSource, &fillers[i]);
        // A sheet made only of blanks has no rows. The extra blanks are named under xl/media/ so
        // that they are never read as sheets, yet they still count toward the total decompressed
        // size.
        const QByteArray name = i == 0 ? p.sheetPart.toUtf8() : QStringLiteral("xl/media/blank%1.xml").arg(i).toUtf8();
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, 0);
        if (index < 0) {
            zip_discard(zip);
            return false;
        }
        // Deflate at level 1 squeezes long runs of spaces into a few hundred KB, which keeps the
        // 129 MB case small on disk.
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // The fillers are read during this close, so their errors can be finalised only afterwards.
    const bool closed = zip_close(zip) == 0;
    for (Filler &f : fillers)
        zip_error_fini(&f.error);
    return closed;
}

// Sets the uncompressed size every header of the zip announces for its entries.
bool announceSize(const QString &path, quint32 size)
{
    // The file is read whole, patched in memory, and written back over itself. The size does not
    // change, so no truncation is needed.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    // Writes `size` as four little-endian bytes, the byte order zip headers use.
    const auto put = [&data, size](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    int patched = 0;
    // Scans for both zip header signatures. Offset 22 in a local header and offset 24 in a central
    // directory record hold the uncompressed size.
    for (qsizetype i = 0; i + 30 <= data.size(); ++i) {
        if (data.mid(i, 4) == QByteArray("PK\x03\x04", 4)) {
            put(i + 22);
            ++patched;
        } else if (data.mid(i, 4) == QByteArray("PK\x01\x02", 4)) {
            put(i + 24);
            ++patched;
        }
    }
    file.seek(0);
    // At least two patches are required, so a zip missing either kind of header is reported as a
    // failure.
    return patched >= 2 && file.write(data) == data.size();
}

// Flips bytes in the middle of an entry's stored data, its headers left alone.
bool corruptEntry(const QString &path, const QByteArray &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    // Walks the local file headers one after another, each search starting past the previous
    // signature.
    const qsizetype header = data.indexOf(QByteArray("PK\x03\x04", 4));
    for (qsizetype at = header; at >= 0; at = data.indexOf(QByteArray("PK\x03\x04", 4), at + 4)) {
        // Reads a little-endian 16-bit value. The 32-bit compressed size at offset 18 is assembled
        // from two of them.
        const auto word = [&data](qsizetype i) { return quint32(quint8(data[i])) | quint32(quint8(data[i + 1])) << 8; };
        const quint32 nameLength = word(at + 26);
        const quint32 extraLength = word(at + 28);
        const quint32 compressed = word(at + 18) | word(at + 20) << 16;
        // Stops only at the named entry. Entries whose compressed data is under 8 bytes are
        // skipped, so the four flipped bytes at its midpoint stay inside the data.
        if (data.mid(at + 30, nameLength) != name || compressed < 8)
            continue;
        // The entry's data starts after the 30-byte fixed header, the name and the extra field.
        // The flip lands halfway through it, so the headers and the CRC field are untouched.
        const qsizetype middle = at + 30 + nameLength + extraLength + compressed / 2;
        // Only the first matching entry is damaged. The function then writes the file back and
        // returns.
        for (int i = 0; i < 4; ++i)
            data[middle + i] = char(~data[middle + i]);
        file.seek(0);
        return file.write(data) == data.size();
    }
    return false;
}

} // namespace

// The test class reads workbooks only through Workbook::readSheet and Workbook::serialToDate.
// Fixture files are written into one temporary directory that lasts the whole run.
class TestWorkbook : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The interpreter found in initTestCase. It runs the .xls writer scripts.
    QString m_python;
    // Keys have the form "xlsx-1900-DETENU". Data functions and tests share this cache, so each
    // register variant is written once per run.
    QHash<QString, QString> m_made;   // what a fixture key was written to
    // Set by readOrRefuse, so that a QVERIFY2 on a failed read can show the reader's own message.
    QString m_refusal;                // the message of the last refusal read

    QString pathFor(const QString &name) const { return m_dir.filePath(name); }

    // Writes the book as an .xls through xlwt.
    void writeXls(const QString &path, const BookPlan &book)
    {
        // The book is serialised as JSON for write_xls.py: per sheet a name and [row, column,
        // kind, value] entries, with dates as ISO strings.
        QJsonArray sheets;
        for (const SheetPlan &plan : book.sheets) {
            QJsonArray cells;
            for (const Put &put : plan.cells) {
                QJsonValue value;
                QString kind;
                switch (put.value.kind) {
                case Value::Str:
                    kind = QStringLiteral("str");
                    value = put.value.text;
                    break;
                case Value::Num:
                    kind = QStringLiteral("num");
                    value = put.value.number;
                    break;
                case Value::Day:
                    kind = QStringLiteral("day");
                    value = put.value.moment.date().toString(Qt::ISODate);
                    break;
                case Value::Moment:
                    kind = QStringLiteral("moment");
                    value = put.value.moment.toString(Qt::ISODate);
                    break;
                }
                cells.append(QJsonArray{put.row, put.column, kind, value});
            }
            sheets.append(QJsonObject{{QStringLiteral("name"), plan.name}, {QStringLiteral("cells"), cells}});
        }
        const QJsonObject root{{QStringLiteral("date1904"), book.date1904}, {QStringLiteral("sheets"), sheets}};
        // The plan sits beside the target as "<path>.json", so every .xls gets its own plan file.
        const QString planPath = path + QStringLiteral(".json");
        QFile plan(planPath);
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.write(QJsonDocument(root).toJson());
        plan.close();

        QProcess python;
        // write_xls.py was written by initTestCase, which must have run first.
        python.start(m_python, {pathFor(QStringLiteral("write_xls.py")), planPath, path});
        // A QVERIFY failure returns only from this helper. registerFile therefore checks
        // QTest::currentTestFailed after calling it.
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
                 python.readAllStandardError().constData());
    }

    // The register in a format ("xlsx", "xls") and date system, written once.
    QString registerFile(const QString &format, bool date1904, const QString &sheetName = QStringLiteral("DETENU"))
    {
        // The sheet name is part of the key, because sheetName writes books whose register sheet
        // is spelled differently.
        const QString key = QStringLiteral("%1-%2-%3").arg(format, date1904 ? QStringLiteral("1904") : QStringLiteral("1900"), sheetName);
        if (m_made.contains(key))
            return m_made.value(key);
        const QString path = pathFor(QStringLiteral("register-%1.%2").arg(key, format));
        const BookPlan book = registerBook(date1904, sheetName);
        // .xls goes through xlwt, 1904 .xlsx through the XML parts, and 1900 .xlsx through
        // libxlsxwriter. The register is thus read from three different writers.
        if (format == QLatin1StringView("xls")) {
            writeXls(path, book);
            if (QTest::currentTestFailed())
                return QString();
        } else if (date1904) {
            if (!writeZip(path, partsOf(xlsxPartsOf(book))))
                return QString();
        } else if (!writeWithXlsxWriter(path, book)) {
            return QString();
        }
        // Only successful writes are cached. A failed write is tried again by the next caller and
        // returns an empty path, which the callers reject.
        m_made.insert(key, path);
        return path;
    }

    // The sheet, or nothing with the refusal's message in m_refusal.
    std::optional<Sheet> readOrRefuse(const QString &path, const QString &sheetName)
    {
        // Only AppError is caught. Any other exception escapes and fails the test.
        try {
            return Workbook::readSheet(path, sheetName);
        } catch (const AppError &e) {
            m_refusal = e.message();
        }
        return std::nullopt;
    }

    // Rows are looked up by their reported number, not by position, because missing rows such as
    // row 4 are not filled in.
    static const Sheet::Row *rowNumbered(const Sheet &sheet, int number)
    {
        for (const Sheet::Row &row : sheet.rows) {
            if (row.number == number)
                return &row;
        }
        return nullptr;
    }

    static QList<int> rowNumbers(const Sheet &sheet)
    {
        QList<int> numbers;
        for (const Sheet::Row &row : sheet.rows)
            numbers.append(row.number);
        return numbers;
    }

    // Each cell type is checked only on the fields it uses: Boolean by its number, Error by its
    // text, Empty by an empty text.
    static void compareCell(const Cell &cell, Cell::Type type, double number, const QString &text, QDate date)
    {
        QCOMPARE(cell.type, type);
        switch (type) {
        case Cell::Number:
        case Cell::Boolean:
            // Exactly: a double must come through unrounded.
            QCOMPARE(cell.number, number);
            break;
        case Cell::Text:
        case Cell::Error:
            QCOMPARE(cell.text, text);
            break;
        case Cell::Date:
            QCOMPARE(cell.date, date);
            break;
        case Cell::Empty:
            QVERIFY(cell.text.isEmpty());
            break;
        }
    }

    // Reads and expects a refusal whose message holds every fragment and the file.
    static void expectRefusal(const QString &path, const QString &sheetName, const QStringList &fragments)
    {
        // A refusal must name the file as QDir::toNativeSeparators renders it, whatever the
        // fragments are.
        try {
            Workbook::readSheet(path, sheetName);
        } catch (const AppError &e) {
            for (const QString &fragment : fragments)
                QVERIFY2(e.message().contains(fragment), qPrintable(e.message() + QStringLiteral(" ← sans « ") + fragment + QStringLiteral(" »")));
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
            return;
        }
        // Reached only when readSheet returned without throwing.
        QFAIL("the file was read");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // xlwt comes with Debian's python3-xlwt: the system's interpreter first.
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess probe;
            probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import xlwt")});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
                m_python = candidate;
                break;
            }
        }
        // Without xlwt the whole test stops here, because every .xls fixture is written through
        // it.
        QVERIFY2(!m_python.isEmpty(), "python3 with xlwt (python3-xlwt) writes the .xls workbooks of these tests");
        QFile script(pathFor(QStringLiteral("write_xls.py")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes whole numbers as int and other numbers as they are, and gives day and
        // moment cells a DD/MM/YYYY format. It follows the plan's date1904 flag.
        script.write(R"(import datetime, json, sys, xlwt
with open(sys.argv[1], encoding='utf-8') as f:
    plan = json.load(f)
wb = xlwt.Workbook(encoding='utf-8')
wb.dates_1904 = plan['date1904']
day = xlwt.easyxf(num_format_str='DD/MM/YYYY')
for sheet in plan['sheets']:
    ws = wb.add_sheet(sheet['name'])
    for r, c, kind, value in sheet['cells']:
        if kind == 'day':
            ws.write(r, c, datetime.date.fromisoformat(value), day)
        elif kind == 'moment':
            ws.write(r, c, datetime.datetime.fromisoformat(value), day)
        elif kind == 'num' and float(value).is_integer():
            ws.write(r, c, int(value))
        else:
            ws.write(r, c, value)
wb.save(sys.argv[2])
)");
    }

    void cleanup()
    {
        // Runs after every test function, so limits set by one refusals row or by
        // lyingZipWithinCaps never carry into the next test.
        Workbook::setLimitsForTests(0, 0, 0);
    }

    void serialToDate_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<QDate>("expected");
        // Serial 1 is 1900-01-01. In this system the reader counts serials from 1899-12-30 with
        // the nonexistent 29 February included.
        QTest::newRow("1900: 1") << 1.0 << false << QDate(1900, 1, 1);
        QTest::newRow("1900: 59") << 59.0 << false << QDate(1900, 2, 28);
        // Serial 60 stands for a 29 February 1900 that never existed, so no valid date is
        // expected. Serial 61 resumes at 1 March.
        QTest::newRow("1900: 60, 29/02/1900") << 60.0 << false << QDate();
        QTest::newRow("1900: 61") << 61.0 << false << QDate(1900, 3, 1);
        QTest::newRow("1900: 43831") << 43831.0 << false << QDate(2020, 1, 1);
        QTest::newRow("1900: 43831.75, time dropped") << 43831.75 << false << QDate(2020, 1, 1);
        // 2958465 is the last serial that maps to a date, 9999-12-31. One more gives no date.
        QTest::newRow("1900: 2958465, last day") << 2958465.0 << false << QDate(9999, 12, 31);
        QTest::newRow("1900: 2958466, past 9999") << 2958466.0 << false << QDate();
        QTest::newRow("1900: -1") << -1.0 << false << QDate();
        QTest::newRow("1900: -0.5") << -0.5 << false << QDate();
        QTest::newRow("1900: infinite") << std::numeric_limits<double>::infinity() << false << QDate();
        QTest::newRow("1904: 0") << 0.0 << true << QDate(1904, 1, 1);
        // In the 1904 system 1904 is a leap year, so 31 January days plus 29 February days put
        // serial 60 on 1 March.
        QTest::newRow("1904: 60, a real day") << 60.0 << true << QDate(1904, 3, 1);
        QTest::newRow("1904: 42369") << 42369.0 << true << QDate(2020, 1, 1);
        QTest::newRow("1904: 42369.99") << 42369.99 << true << QDate(2020, 1, 1);
        QTest::newRow("1904: -1") << -1.0 << true << QDate();
        QTest::newRow("1904: NaN") << std::numeric_limits<double>::quiet_NaN() << true << QDate();
    }

    void serialToDate()
    {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(QDate, expected);
        const QDate got = Workbook::serialToDate(serial, date1904);
        // Invalid dates are compared only by validity, so an invalid result of any form passes.
        QCOMPARE(got.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(got, expected);
    }

    // One cell of the register, read from each format and date system.
    void cells_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<Cell::Type>("type");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        struct Case
        {
            const char *name;
            int row;
            const char *column;
            Cell::Type type;
            double number;
            QString text;
            QDate date;
        };
        // The column names are given in other cases and with other spacing than in the header, so
        // lookup must trim and ignore case. The row numbers are the sheet's 1-based numbers.
        const Case cases[] = {
            {"text", 2, "NOM", Cell::Text, 0, QStringLiteral("ALAMI Ahmed"), {}},
            {"arabic text", 3, "nom", Cell::Text, 0, QStringLiteral("محمد بن علي"), {}},
            {"name with blanks, asked in another case", 2, "NO_ECROU", Cell::Text, 0, QStringLiteral("A100"), {}},
            {"whole number", 2, "MONTANT", Cell::Number, 1234, {}, {}},
            {"number kept to the last digit", 3, "MONTANT", Cell::Number, 1234.5600000001, {}, {}},
            {"date-formatted", 2, "ENTREE", Cell::Date, 0, {}, QDate(2020, 1, 1)},
            {"date and time formatted as a date", 3, "ENTREE", Cell::Date, 0, {}, QDate(2020, 1, 1)},
            {"leap day", 5, "ENTREE", Cell::Date, 0, {}, QDate(2000, 2, 29)},
            {"serial without a date format", 2, "SERIE", Cell::Number, 43831, {}, {}},
            {"empty cell", 5, "NOM", Cell::Empty, 0, {}, {}},
            {"empty cell in the last column", 3, "FIN", Cell::Empty, 0, {}, {}},
            {"text in the last column", 2, "FIN", Cell::Text, 0, QStringLiteral("x"), {}},
        };
        // Twelve cases times two formats times two date systems give 48 rows, all read from at
        // most four cached register files.
        for (const char *format : {"xlsx", "xls"}) {
            for (bool date1904 : {false, true}) {
                for (const Case &c : cases) {
                    QTest::addRow("%s %s: %s", format, date1904 ? "1904" : "1900", c.name)
                        << QString::fromLatin1(format) << date1904 << c.row << QString::fromLatin1(c.column) << c.type
                        << c.number << c.text << c.date;
                }
            }
        }
    }

    void cells()
    {
        QFETCH(QString, format);
        QFETCH(bool, date1904);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(Cell::Type, type);
        QFETCH(double, number);
        QFETCH(QString, text);
        QFETCH(QDate, date);

        const QString path = registerFile(format, date1904);
        QVERIFY(!path.isEmpty());
        const std::optional<Sheet> read = readOrRefuse(path, QStringLiteral("DETENU"));
        QVERIFY2(read, qPrintable(m_refusal));
        const Sheet &sheet = *read;
        QCOMPARE(sheet.date1904, date1904);
        // On failure the message lists the columns joined with '|', so a wrong header is visible.
        const int index = sheet.column(column);
        QVERIFY2(index >= 0, qPrintable(sheet.columns.join(u'|')));
        const Sheet::Row *found = rowNumbered(sheet, row);
        QVERIFY(found);
        // Each row must hold exactly one cell per header column, padded with Empty and cut off at
        // the last name.
        QCOMPARE(found->cells.size(), size_t(sheet.columns.size()));
        compareCell(found->cells[size_t(index)], type, number, text, date);
    }

    // The header and the rows as the register lays them out.
    void layout_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("date1904");
        QTest::newRow("xlsx 1900") << QStringLiteral("xlsx") << false;
        QTest::newRow("xlsx 1904") << QStringLiteral("xlsx") << true;
        QTest::newRow("xls 1900") << QStringLiteral("xls") << false;
        QTest::newRow("xls 1904") << QStringLiteral("xls") << true;
    }

    void layout()
    {
        QFETCH(QString, format);
        QFETCH(bool, date1904);
        const QString path = registerFile(format, date1904);
        QVERIFY(!path.isEmpty());
        const std::optional<Sheet> read = readOrRefuse(path, QStringLiteral("DETENU"));
        QVERIFY2(read, qPrintable(m_refusal));
        const Sheet &sheet = *read;
        // The sheet keeps the path exactly as it was passed in.
        QCOMPARE(sheet.file, path);
        QCOMPARE(sheet.name, QStringLiteral("DETENU"));
        // Trimmed, the nameless column kept empty, nothing past the last name.
        QCOMPARE(sheet.columns, (QStringList{QStringLiteral("no_ecrou"), QStringLiteral("NOM"), QStringLiteral("MONTANT"),
                                             QStringLiteral("Entree"), QStringLiteral("SERIE"), QString(), QStringLiteral("FIN")}));
        // The lookup trims and folds case, so " entree " finds "Entree" at index 3.
        QCOMPARE(sheet.column(QStringLiteral(" entree ")), 3);
        // "hors en-tête" is a value in column I, past the last name, and never becomes a column.
        QCOMPARE(sheet.column(QStringLiteral("hors en-tête")), -1);
        QCOMPARE(sheet.column(QStringLiteral("SORTIE")), -1);
        // Row 4 is not in the file: not invented.
        QCOMPARE(rowNumbers(sheet), (QList<int>{2, 3, 5}));
        for (const Sheet::Row &row : sheet.rows) {
            QCOMPARE(row.cells.size(), size_t(7));
            QCOMPARE(row.cells[5].type, Cell::Empty);
        }
        // rows[2] is row 5 because row 4 is absent.
        QCOMPARE(sheet.rows[0].cells[0].text, QStringLiteral("A100"));
        QCOMPARE(sheet.rows[2].cells[0].text, QStringLiteral("A102"));
    }

    // The sheet's name matched whatever its case, and the workbook's spelling kept.
    void sheetName_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("spelled");
        QTest::addColumn<QString>("asked");
        for (const char *format : {"xlsx", "xls"}) {
            const QString f = QString::fromLatin1(format);
            QTest::addRow("%s: DETENU asked as detenu", format) << f << QStringLiteral("DETENU") << QStringLiteral("detenu");
            QTest::addRow("%s: detenu asked as DETENU", format) << f << QStringLiteral("detenu") << QStringLiteral("DETENU");
            QTest::addRow("%s: Détenus asked as DÉTENUS", format) << f << QStringLiteral("Détenus") << QStringLiteral("DÉTENUS");
        }
    }

    void sheetName()
    {
        QFETCH(QString, format);
        QFETCH(QString, spelled);
        QFETCH(QString, asked);
        // Always the 1900 system. Only the spelling of the sheet name varies.
        const QString path = registerFile(format, false, spelled);
        QVERIFY(!path.isEmpty());
        const std::optional<Sheet> read = readOrRefuse(path, asked);
        QVERIFY2(read, qPrintable(m_refusal));
        const Sheet &sheet = *read;
        // The name comes back as the workbook spells it, not as it was asked.
        QCOMPARE(sheet.name, spelled);
        // The register, not the first sheet.
        QCOMPARE(sheet.column(QStringLiteral("NO_ECROU")), 0);
        QCOMPARE(rowNumbers(sheet), (QList<int>{2, 3, 5}));
    }

    // What an .xlsx may hold that libxlsxwriter does not write.
    void xlsxParts_data()
    {
        QTest::addColumn<QString>("sheetData");
        QTest::addColumn<QStringList>("shared");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("sheetPart");
        QTest::addColumn<QString>("workbookPr");
        QTest::addColumn<QList<int>>("rows");     // the row numbers read
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("row");             // the cell looked at
        QTest::addColumn<int>("column");
        QTest::addColumn<Cell::Type>("type");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");

        // Every case shares the inline-string header A, B, C unless it supplies its own sheet
        // data.
        const QString header = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c>"
                                              "<c r=\"B1\" t=\"inlineStr\"><is><t>B</t></is></c>"
                                              "<c r=\"C1\" t=\"inlineStr\"><is><t>C</t></is></c></row>");
        const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        const QString rel = QStringLiteral("worksheets/sheet1.xml");
        const QString part = QStringLiteral("xl/worksheets/sheet1.xml");
        // Wraps one case whose sheet data follows the shared header and whose relationship target
        // and part are the defaults.
        const auto row = [&](const char *name, const QString &data, const QStringList &shared, const QList<int> &rows, int r,
                             int c, Cell::Type type, double number, const QString &text, QDate date = {}) {
            QTest::newRow(name) << header + data << shared << rel << part << QString() << rows << abc << r << c << type << number << text << date;
        };
        row("inline string", QStringLiteral("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>Ali</t></is></c></row>"), {}, {2}, 2, 1,
            Cell::Text, 0, QStringLiteral("Ali"));
        row("inline rich text", QStringLiteral("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><r><t>Al</t></r><r><rPr><b/></rPr>"
                                               "<t xml:space=\"preserve\">i ben</t></r></is></c></row>"),
            {}, {2}, 2, 1, Cell::Text, 0, QStringLiteral("Ali ben"));
        // Shared index 1 is chosen so that index 0 must be skipped. The bold and plain runs
        // concatenate to "山田", and the phonetic reading in <rPh> must be left out.
        row("shared rich text with a phonetic run",
            QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c></row>"),
            {QStringLiteral("<t>zéro</t>"),
             QStringLiteral("<r><rPr><b/></rPr><t>山</t></r><r><t>田</t></r><rPh sb=\"0\" eb=\"1\"><t>やま</t></rPh>"
                            "<rPh sb=\"1\" eb=\"2\"><t>だ</t></rPh><phoneticPr fontId=\"1\"/>")},
            {2}, 2, 0, Cell::Text, 0, QStringLiteral("山田"));
        // The entity and the character reference &#x41; both decode, so the text reads "A & B <C>
        // A".
        row("shared string with escapes", QStringLiteral("<row r=\"2\"><c r=\"C2\" t=\"s\"><v>0</v></c></row>"),
            {QStringLiteral("<t>A &amp; B &lt;C&gt; &#x41;</t>")}, {2}, 2, 2, Cell::Text, 0, QStringLiteral("A & B <C> A"));
        // An empty shared string reads as Empty. B2 holds a value so that the row is still kept.
        row("empty shared string", QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><v>1</v></c></row>"),
            {QStringLiteral("<t/>")}, {2}, 2, 0, Cell::Empty, 0, {});
        // Cells without r take the next column in turn, so the second one lands in column 1 with
        // value 2.
        row("cells without a reference", QStringLiteral("<row r=\"2\"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>"), {}, {2},
            2, 1, Cell::Number, 2, {});
        // The unreferenced cell follows B2, so it lands in column 2 (C).
        row("a cell without a reference after one with", QStringLiteral("<row r=\"2\"><c r=\"B2\"><v>1</v></c><c><v>2</v></c></row>"),
            {}, {2}, 2, 2, Cell::Number, 2, {});
        // A row without r follows the previous one, 4, and is numbered 5.
        row("rows without a number", QStringLiteral("<row r=\"4\"><c r=\"A4\"><v>4</v></c></row><row><c><v>5</v></c></row>"), {},
            {4, 5}, 5, 0, Cell::Number, 5, {});
        row("sparse row", QStringLiteral("<row r=\"7\"><c r=\"C7\"><v>7</v></c></row>"), {}, {7}, 7, 2, Cell::Number, 7, {});
        row("sparse row, the cells it skips", QStringLiteral("<row r=\"7\"><c r=\"C7\"><v>7</v></c></row>"), {}, {7}, 7, 0,
            Cell::Empty, 0, {});
        // Row 2 holds only a styled empty cell and is still reported, as an all-Empty row.
        row("a row held with only empty cells", QStringLiteral("<row r=\"2\"><c r=\"A2\" s=\"0\"/></row><row r=\"3\"><c r=\"A3\"><v>3</v></c></row>"),
            {}, {2, 3}, 2, 0, Cell::Empty, 0, {});
        // D2 and XFD2 lie past the three-column header and are dropped. Column C of row 2 reads as
        // Empty.
        row("a cell past the header", QStringLiteral("<row r=\"2\"><c r=\"D2\"><v>4</v></c><c r=\"XFD2\"><v>5</v></c></row>"), {},
            {2}, 2, 2, Cell::Empty, 0, {});
        row("formula string", QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c></row>"), {},
            {2}, 2, 0, Cell::Text, 0, QStringLiteral("ab"));
        row("formula number", QStringLiteral("<row r=\"2\"><c r=\"A2\"><f>1+1</f><v>2</v></c></row>"), {}, {2}, 2, 0, Cell::Number,
            2, {});
        row("boolean", QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c></row>"), {}, {2}, 2, 0, Cell::Boolean, 1, {});
        row("error", QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#N/A</v></c></row>"), {}, {2}, 2, 0, Cell::Error, 0,
            QStringLiteral("#N/A"));
        row("explicit number type", QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"n\"><v>-1.5E-3</v></c></row>"), {}, {2}, 2, 0,
            Cell::Number, -0.0015, {});
        // A formula with no cached <v> reads as Empty. B2 keeps the row present.
        row("a number without a value", QStringLiteral("<row r=\"2\"><c r=\"A2\"><f>A1</f></c><c r=\"B2\"><v>1</v></c></row>"), {},
            {2}, 2, 0, Cell::Empty, 0, {});
        row("ISO date cell", QStringLiteral("<row r=\"2\"><c r=\"A2\" t=\"d\"><v>2021-06-30T08:00:00</v></c></row>"), {}, {2}, 2, 0,
            Cell::Date, 0, {}, QDate(2021, 6, 30));
        // The header is the first row holding a name.
        QTest::newRow("header below rows holding nothing")
            << QStringLiteral("<row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>  </t></is></c></row>"
                              "<row r=\"2\"><c r=\"A2\" s=\"0\"/></row>"
                              "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>A</t></is></c></row>"
                              "<row r=\"4\"><c r=\"A4\"><v>4</v></c></row>")
            << QStringList() << rel << part << QString() << QList<int>{4} << QStringList{QStringLiteral("A")} << 4 << 0 << Cell::Number << 4.0 << QString() << QDate();
        // chopped(6) removes the header's closing </row> so that two more cells can be appended.
        // D1 is empty and E1 is blank, so the columns stay A, B, C and the value at E2 falls
        // outside them.
        QTest::newRow("header ending with cells holding nothing")
            << header.chopped(6) + QStringLiteral("<c r=\"D1\" s=\"0\"/><c r=\"E1\" t=\"inlineStr\"><is><t> </t></is></c></row>"
                                                  "<row r=\"2\"><c r=\"E2\"><v>5</v></c></row>")
            << QStringList() << rel << part << QString() << QList<int>{2} << abc << 2 << 2 << Cell::Empty << 0.0 << QString() << QDate();
        // B1 is absent, so column B has an empty name. The shared string gives "C", and " A " is
        // trimmed to "A".
        QTest::newRow("header with a name left empty")
            << QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t> A </t></is></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>"
                              "<row r=\"2\"><c r=\"B2\"><v>2</v></c></row>")
            << QStringList{QStringLiteral("<t>C</t>")} << rel << part << QString() << QList<int>{2}
            << QStringList{QStringLiteral("A"), QString(), QStringLiteral("C")} << 2 << 1 << Cell::Number << 2.0 << QString() << QDate();
        // A target starting with '/' is taken from the package root, not relative to xl/.
        QTest::newRow("absolute target")
            << header + QStringLiteral("<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>") << QStringList()
            << QStringLiteral("/xl/worksheets/sheet1.xml") << part << QString() << QList<int>{2} << abc << 2 << 0 << Cell::Number << 2.0
            << QString() << QDate();
        // The relative target is resolved against xl/ with the "..", giving
        // xl/feuilles/detenus.xml, where the part is written.
        QTest::newRow("target in another folder")
            << header + QStringLiteral("<row r=\"2\"><c r=\"A2\"><v>2</v></c></row>") << QStringList()
            << QStringLiteral("feuilles/../feuilles/detenus.xml") << QStringLiteral("xl/feuilles/detenus.xml") << QString()
            << QList<int>{2} << abc << 2 << 0 << Cell::Number << 2.0 << QString() << QDate();
        // Style 1 of these workbooks is the built-in date format 14.
        for (const char *attribute : {"date1904=\"1\"", "date1904=\"true\""}) {
            QTest::addRow("1904 system, %s", attribute)
                << header + QStringLiteral("<row r=\"2\"><c r=\"A2\" s=\"1\"><v>42369.5</v></c></row>") << QStringList() << rel
                << part << QString::fromLatin1(attribute) << QList<int>{2} << abc << 2 << 0 << Cell::Date << 0.0 << QString()
                << QDate(2020, 1, 1);
        }
        QTest::newRow("1900 system, date1904=\"0\"")
            << header + QStringLiteral("<row r=\"2\"><c r=\"A2\" s=\"1\"><v>43831</v></c></row>") << QStringList() << rel << part
            << QStringLiteral("date1904=\"0\"") << QList<int>{2} << abc << 2 << 0 << Cell::Date << 0.0 << QString() << QDate(2020, 1, 1);
        // Serial 60 is the day that never was, so the date style cannot turn it into a date and
        // the cell stays the Number 60.
        QTest::newRow("date style on a day that never was")
            << header + QStringLiteral("<row r=\"2\"><c r=\"A2\" s=\"1\"><v>60</v></c></row>") << QStringList() << rel << part
            << QString() << QList<int>{2} << abc << 2 << 0 << Cell::Number << 60.0 << QString() << QDate();
        // Style 9 does not exist among the two cellXfs, so the value reads as a plain Number.
        QTest::newRow("a style index past the styles")
            << header + QStringLiteral("<row r=\"2\"><c r=\"A2\" s=\"9\"><v>43831</v></c></row>") << QStringList() << rel << part
            << QString() << QList<int>{2} << abc << 2 << 0 << Cell::Number << 43831.0 << QString() << QDate();
    }

    void xlsxParts()
    {
        QFETCH(QString, sheetData);
        QFETCH(QStringList, shared);
        QFETCH(QString, target);
        QFETCH(QString, sheetPart);
        QFETCH(QString, workbookPr);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, columns);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(Cell::Type, type);
        QFETCH(double, number);
        QFETCH(QString, text);
        QFETCH(QDate, date);

        XlsxParts p;
        p.sheetData = sheetData;
        p.shared = shared;
        p.target = target;
        p.sheetPart = sheetPart;
        p.workbookPr = workbookPr;
        // Style 1 uses built-in format 14, the date format the date cases rely on.
        p.cellXfs = QStringLiteral("<xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>");
        const QString path = pathFor(QStringLiteral("parts.xlsx"));
        QVERIFY(writeZip(path, partsOf(p)));
        // The sheet is asked as "detenu" while the workbook spells it "DETENU", so every case also
        // exercises case-insensitive matching.
        const std::optional<Sheet> read = readOrRefuse(path, QStringLiteral("detenu"));
        QVERIFY2(read, qPrintable(m_refusal));
        const Sheet &sheet = *read;
        // The expected system comes from the attribute text: "1" or "true" means 1904, and
        // anything else, including "0" and no attribute, means 1900.
        QCOMPARE(sheet.date1904, workbookPr.contains(QLatin1StringView("\"1\"")) || workbookPr.contains(QLatin1StringView("true")));
        QCOMPARE(sheet.columns, columns);
        QCOMPARE(rowNumbers(sheet), rows);
        const Sheet::Row *found = rowNumbered(sheet, row);
        QVERIFY(found);
        QCOMPARE(found->cells.size(), size_t(sheet.columns.size()));
        // Guards the index before it is used, so a wrong column count fails here and not on an
        // out-of-range access.
        QVERIFY(size_t(column) < found->cells.size());
        compareCell(found->cells[size_t(column)], type, number, text, date);
    }

    // Which number formats make a number a date.
    void dateFormats_data()
    {
        QTest::addColumn<int>("numFmtId");
        QTest::addColumn<QString>("formatCode");   // empty: built-in
        QTest::addColumn<bool>("isDate");
        // Built-in ids with no formatCode given. The reader must know by id alone which of them
        // are dates.
        const int builtinDates[] = {14, 15, 16, 17, 22, 27, 30, 36, 50, 57, 58};
        for (int id : builtinDates)
            QTest::addRow("built-in %d", id) << id << QString() << true;
        const int builtinOthers[] = {0, 1, 2, 4, 10, 11, 18, 19, 20, 21, 45, 46, 47, 49};
        for (int id : builtinOthers)
            QTest::addRow("built-in %d", id) << id << QString() << false;
        const struct
        {
            const char *code;
            bool isDate;
        } custom[] = {
            {"dd/mm/yyyy", true},
            {"DD/MM/YYYY", true},
            {"d-mmm-yy", true},
            {"mmm yyyy", true},
            {"mmmm", true},
            {"yyyy-mm-dd hh:mm:ss", true},
            {"[$-40C]dddd d mmmm yyyy;@", true},
            {"[Red]dd/mm/yy", true},
            {"hh:mm", false},
            {"h:mm AM/PM", false},
            {"mm:ss", false},
            {"[h]:mm:ss", false},
            {"[mm]:ss", false},
            {"General", false},
            {"0.00", false},
            {"#,##0.00 \"DH\"", false},
            {"\"payé le mois\" 0", false},
            {"0\\d", false},
            {"[Red]0.00;[Blue]-0.00", false},
            {"_-* #,##0.00_-;\\-* #,##0.00_-", false},
            {"0.00E+00", false},
            {"@", false},
        };
        // Custom ids start at 164. The first one shares its id with the dxf number format in
        // styles.xml, which must not be taken for it.
        int id = 164;
        for (const auto &c : custom)
            QTest::addRow("custom %s", c.code) << id++ << QString::fromUtf8(c.code) << c.isDate;
    }

    void dateFormats()
    {
        QFETCH(int, numFmtId);
        QFETCH(QString, formatCode);
        QFETCH(bool, isDate);
        XlsxParts p;
        p.sheetData = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>VALEUR</t></is></c></row>"
                                     "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>43831.25</v></c></row>");
        // A built-in id gets no <numFmt> element, so only the reader's own table can classify it.
        if (!formatCode.isEmpty())
            p.numFmts = QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"%2\"/>").arg(numFmtId).arg(escaped(formatCode));
        // The value 43831.25 is 2020-01-01 06:00 in the 1900 system. As a date it must come back
        // as 2020-01-01, and otherwise as the exact number.
        p.cellXfs = QStringLiteral("<xf numFmtId=\"0\"/><xf numFmtId=\"%1\" applyNumberFormat=\"1\"/>").arg(numFmtId);
        const QString path = pathFor(QStringLiteral("format.xlsx"));
        QVERIFY(writeZip(path, partsOf(p)));
        const std::optional<Sheet> read = readOrRefuse(path, QStringLiteral("DETENU"));
        QVERIFY2(read, qPrintable(m_refusal));
        const Sheet &sheet = *read;
        QCOMPARE(sheet.rows.size(), size_t(1));
        const Cell &cell = sheet.rows[0].cells[0];
        if (isDate) {
            QCOMPARE(cell.type, Cell::Date);
            QCOMPARE(cell.date, QDate(2020, 1, 1));
        } else {
            QCOMPARE(cell.type, Cell::Number);
            QCOMPARE(cell.number, 43831.25);
        }
    }

    // A time-only format in an .xls: the time of day as a Number, its text kept.
    void xlsTime()
    {
        // A time written through xlwt, to check how the .xls reader handles a time-only format.
        const QString path = pathFor(QStringLiteral("time.xls"));
        QFile script(pathFor(QStringLiteral("time.py")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(R"(import datetime, sys, xlwt
wb = xlwt.Workbook()
ws = wb.add_sheet('DETENU')
ws.write(0, 0, 'HEURE')
ws.write(1, 0, datetime.time(13, 30), xlwt.easyxf(num_format_str='HH:MM'))
wb.save(sys.argv[1])
)");
        script.close();
        QProcess python;
        python.start(m_python, {script.fileName(), path});
        QVERIFY(python.waitForFinished(60000));
        QCOMPARE(python.exitCode(), 0);
        const std::optional<Sheet> read = readOrRefuse(path, QStringLiteral("DETENU"));
        QVERIFY2(read, qPrintable(m_refusal));
        const Sheet &sheet = *read;
        QCOMPARE(sheet.rows.size(), size_t(1));
        const Cell &cell = sheet.rows[0].cells[0];
        QCOMPARE(cell.type, Cell::Number);
        // 13:30 is 810 minutes out of 1440, which is the serial fraction 0.5625, returned as a
        // Number and not a date.
        QCOMPARE(cell.number, (13 * 60 + 30) / 1440.0);
        QCOMPARE(cell.text, QStringLiteral("13:30:00"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QStringList>("fragments");
        // When empty, the caps are left as they are. Otherwise the three values go to
        // setLimitsForTests for that row only, and cleanup resets them afterwards.
        QTest::addColumn<QList<qint64>>("limits");   // file, part, total; empty: the program's

        // The data function can write files, so the fixtures exist before any refusals row runs.
        // The register variants come from the same cache.
        const QString xlsx = registerFile(QStringLiteral("xlsx"), false);
        const QString xls = registerFile(QStringLiteral("xls"), false);
        QVERIFY(!xlsx.isEmpty() && !xls.isEmpty());
        const QString sheet = QStringLiteral("DETENU");
        // Returns an empty path when the write fails, and refusals rejects an empty path first.
        const auto write = [this](const QString &name, const QByteArray &content) {
            QFile file(pathFor(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                return QString();
            return file.fileName();
        };
        const auto readAll = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QString notWorkbook = QStringLiteral("n'est pas un classeur");
        const QString damaged = QStringLiteral("endommagé");

        QTest::newRow("missing file") << pathFor(QStringLiteral("absent.xlsx")) << sheet << QStringList{QStringLiteral("introuvable")}
                                      << QList<qint64>();
        QTest::newRow("a folder") << m_dir.path() << sheet << QStringList{QStringLiteral("introuvable")} << QList<qint64>();
        QTest::newRow("text renamed .xls") << write(QStringLiteral("texte.xls"), "NO_ECROU;NOM\r\nA100;ALAMI\r\n") << sheet
                                           << QStringList{notWorkbook} << QList<qint64>();
        QTest::newRow("empty file") << write(QStringLiteral("vide.xlsx"), QByteArray()) << sheet << QStringList{notWorkbook}
                                    << QList<qint64>();
        // The zip signature followed by 18 zero bytes makes a well-formed end-of-central-directory
        // record with no entries.
        QTest::newRow("an empty zip") << write(QStringLiteral("zipvide.xlsx"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'))
                                      << sheet << QStringList{notWorkbook} << QList<qint64>();
        const QByteArray whole = readAll(xlsx);
        // Half of a real register zip, so its central directory is cut off.
        QTest::newRow("truncated zip") << write(QStringLiteral("tronque.xlsx"), whole.left(whole.size() / 2)) << sheet
                                       << QStringList{damaged} << QList<qint64>();
        const QByteArray wholeXls = readAll(xls);
        QTest::newRow("truncated xls") << write(QStringLiteral("tronque.xls"), wholeXls.left(1024)) << sheet
                                       << QStringList{damaged} << QList<qint64>();
        // Only the OLE2 signature, with nothing after it.
        QTest::newRow("OLE2 header only") << write(QStringLiteral("entete.xls"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
                                          << sheet << QStringList{damaged} << QList<qint64>();

        // A zip that has a sheet part but no xl/workbook.xml.
        XlsxParts noWorkbook;
        noWorkbook.withWorkbook = false;
        const QString noWorkbookPath = pathFor(QStringLiteral("sansclasseur.xlsx"));
        QVERIFY(writeZip(noWorkbookPath, partsOf(noWorkbook)));
        QTest::newRow("zip without xl/workbook.xml") << noWorkbookPath << sheet << QStringList{notWorkbook} << QList<qint64>();
        const QString otherZip = pathFor(QStringLiteral("autre.xlsx"));
        QVERIFY(writeZip(otherZip, {{QStringLiteral("lisez-moi.txt"), QByteArray("bonjour")}}));
        QTest::newRow("zip of something else") << otherZip << sheet << QStringList{notWorkbook} << QList<qint64>();

        for (const QString &path : {xlsx, xls}) {
            const QString suffix = QFileInfo(path).suffix();
            QTest::addRow("%s: missing sheet", qPrintable(suffix))
                << path << QStringLiteral("DETENUS")
                << QStringList{QStringLiteral("La feuille « DETENUS » est introuvable dans le classeur : ") + QDir::toNativeSeparators(path)}
                << QList<qint64>();
        }

        // Builds a minimal valid book with a header "A" and a row 2. `change` then alters one
        // field before the zip is written.
        const auto xlsxWith = [this](const QString &name, const std::function<void(XlsxParts &)> &change) {
            XlsxParts p;
            p.sheetData = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>"
                                         "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>");
            change(p);
            const QString path = pathFor(name);
            return writeZip(path, partsOf(p)) ? path : QString();
        };
        const QString sheetPart = QStringLiteral("partie « xl/worksheets/sheet1.xml »");
        const QString emptyXls = pathFor(QStringLiteral("vide.xls"));
        // The workbook's second sheet is listed without any cells, so xlwt writes it empty.
        writeXls(emptyXls, BookPlan{false, {{QStringLiteral("Autre"), {{0, 0, Value::str(QStringLiteral("A"))}}}, {sheet, {}}}});
        QTest::newRow("xls: sheet without rows") << emptyXls << sheet
                                                 << QStringList{QStringLiteral("La feuille « DETENU » n'a pas de ligne d'en-tête")}
                                                 << QList<qint64>();
        QTest::newRow("xlsx: sheet without rows")
            << xlsxWith(QStringLiteral("sansligne.xlsx"), [](XlsxParts &p) { p.sheetData.clear(); }) << sheet
            << QStringList{QStringLiteral("La feuille « DETENU » n'a pas de ligne d'en-tête")} << QList<qint64>();
        QTest::newRow("xlsx: sheet with empty rows only")
            << xlsxWith(QStringLiteral("lignesvides.xlsx"),
                        [](XlsxParts &p) { p.sheetData = QStringLiteral("<row r=\"1\"><c r=\"A1\" s=\"0\"/></row><row r=\"2\"/>"); })
            << sheet << QStringList{QStringLiteral("n'a pas de ligne d'en-tête")} << QList<qint64>();
        // The appended row leaves <c> and <row> unclosed, so the part is not well-formed XML.
        QTest::newRow("xlsx: broken XML")
            << xlsxWith(QStringLiteral("xml.xlsx"), [](XlsxParts &p) { p.sheetData += QStringLiteral("<row r=\"3\"><c r=\"A3\"><v>1</c>"); })
            << sheet << QStringList{damaged, sheetPart} << QList<qint64>();
        // The shared string table is empty, so index 5 points past it.
        QTest::newRow("xlsx: shared string past the table")
            << xlsxWith(QStringLiteral("sst.xlsx"), [](XlsxParts &p) { p.sheetData += QStringLiteral("<row r=\"3\"><c r=\"A3\" t=\"s\"><v>5</v></c></row>"); })
            << sheet << QStringList{damaged, sheetPart} << QList<qint64>();
        // XFE is one column past XFD, the last column, and row 1048577 is one past the last row in
        // the next case.
        QTest::newRow("xlsx: column past XFD")
            << xlsxWith(QStringLiteral("xfe.xlsx"), [](XlsxParts &p) { p.sheetData += QStringLiteral("<row r=\"3\"><c r=\"XFE3\"><v>1</v></c></row>"); })
            << sheet << QStringList{damaged, sheetPart} << QList<qint64>();
        QTest::newRow("xlsx: row past the last one")
            << xlsxWith(QStringLiteral("ligne.xlsx"), [](XlsxParts &p) { p.sheetData += QStringLiteral("<row r=\"1048577\"><c><v>1</v></c></row>"); })
            << sheet << QStringList{damaged, sheetPart} << QList<qint64>();
        QTest::newRow("xlsx: number that is not one")
            << xlsxWith(QStringLiteral("nombre.xlsx"), [](XlsxParts &p) { p.sheetData += QStringLiteral("<row r=\"3\"><c r=\"A3\"><v>12abc</v></c></row>"); })
            << sheet << QStringList{damaged, sheetPart} << QList<qint64>();
        // Rows 3 to 200 get values that vary, for example r = 2 gives 15838 % 1000 = 838. The
        // deflated part is then large enough for corruptEntry to find at least 8 bytes to flip.
        const QString corrupted = xlsxWith(QStringLiteral("abime.xlsx"), [](XlsxParts &p) {
            for (int r = 2; r < 200; ++r)
                p.sheetData += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c></row>").arg(r + 1).arg(r * 7919 % 1000);
        });
        // The flipped bytes damage the compressed data while the headers stay readable, so the
        // failure shows up only when the part is inflated.
        QVERIFY(corruptEntry(corrupted, "xl/worksheets/sheet1.xml"));
        QTest::newRow("xlsx: part data corrupted") << corrupted << sheet << QStringList{damaged, sheetPart} << QList<qint64>();
        // The relationship still targets sheet1.xml, but the part is written as ailleurs.xml.
        QTest::newRow("xlsx: sheet part missing")
            << xlsxWith(QStringLiteral("partie.xlsx"), [](XlsxParts &p) { p.sheetPart = QStringLiteral("xl/worksheets/ailleurs.xml"); })
            << sheet << QStringList{damaged, sheetPart} << QList<qint64>();

        // The cap is one byte below the file's real size, so the size check alone must refuse it.
        QTest::newRow("file over the cap") << xlsx << sheet << QStringList{QStringLiteral("dépasse la taille admise")}
                                           << QList<qint64>{QFileInfo(xlsx).size() - 1, 0, 0};
        QTest::newRow("xls over the cap") << xls << sheet << QStringList{QStringLiteral("dépasse la taille admise")}
                                          << QList<qint64>{QFileInfo(xls).size() - 1, 0, 0};
        // Blanks of 5000 bytes: announced as they are.
        const QString blanks = pathFor(QStringLiteral("blancs.xlsx"));
        // The 5000 bytes of blanks are announced honestly in the headers, and the cap is 4000 per
        // part.
        QVERIFY(writeXlsxWithBlankParts(blanks, {5000}));
        QTest::newRow("a part announced over the cap")
            << blanks << sheet << QStringList{QStringLiteral("partie « xl/worksheets/sheet1.xml »"), QStringLiteral("4000 octets")}
            << QList<qint64>{0, 4000, 0};
        const QString threeBlanks = pathFor(QStringLiteral("troisblancs.xlsx"));
        // Each 3000-byte part is under the 4000 part cap, but together they make 9000, which is
        // over the 8000 total cap.
        QVERIFY(writeXlsxWithBlankParts(threeBlanks, {3000, 3000, 3000}));
        QTest::newRow("parts announced over the cap together")
            << threeBlanks << sheet << QStringList{QStringLiteral("Le classeur dépasse, décompressé, la taille admise de 8000 octets")}
            << QList<qint64>{0, 4000, 8000};
        // The zip lies the other way: its small parts announced over the caps,
        // refused before anything is inflated.
        const QString boaster = pathFor(QStringLiteral("vantard.xlsx"));
        QVERIFY(writeZip(boaster, partsOf(XlsxParts())));
        // Every entry of the seven default parts now announces 5000 bytes. That is over a 4000
        // part cap, and 35000 in all is over a 12000 total cap, although the real contents are
        // small.
        QVERIFY(announceSize(boaster, 5000));
        QTest::newRow("a small part announced over the cap")
            << boaster << sheet << QStringList{QStringLiteral("du classeur dépasse, décompressée, la taille admise de 4000 octets")}
            << QList<qint64>{0, 4000, 1000000};
        QTest::newRow("small parts announced over the cap together")
            << boaster << sheet << QStringList{QStringLiteral("Le classeur dépasse, décompressé, la taille admise de 12000 octets")}
            << QList<qint64>{0, 1000000, 12000};
        // The zip lies: it announces 100 bytes for parts that inflate to 5000.
        const QString liar = pathFor(QStringLiteral("menteur.xlsx"));
        // The real sheet inflates to 5000 bytes while every header says 100. The caps must
        // therefore be enforced on the bytes actually inflated.
        QVERIFY(writeXlsxWithBlankParts(liar, {5000}));
        QVERIFY(announceSize(liar, 100));
        QTest::newRow("a part inflating past the cap")
            << liar << sheet << QStringList{QStringLiteral("partie « xl/worksheets/sheet1.xml »"), QStringLiteral("4000 octets")}
            << QList<qint64>{0, 4000, 1000000};
        // The sheet alone inflates to 5000, which passes the total cap of 4500 while the part cap
        // is out of the way.
        QTest::newRow("parts inflating past the cap together")
            << liar << sheet << QStringList{QStringLiteral("Le classeur dépasse, décompressé, la taille admise de 4500 octets")}
            << QList<qint64>{0, 1000000, 4500};
    }

    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(QString, sheetName);
        QFETCH(QStringList, fragments);
        QFETCH(QList<qint64>, limits);
        QVERIFY(!path.isEmpty());
        // Limits are set only for rows that give them. The other rows run under the program's own
        // caps.
        if (!limits.isEmpty())
            Workbook::setLimitsForTests(limits[0], limits[1], limits[2]);
        expectRefusal(path, sheetName, fragments);
    }

    // The lying zip within the caps reads: the caps, not a libzip check,
    // stopped it above.
    void lyingZipWithinCaps()
    {
        const QString liar = pathFor(QStringLiteral("menteur-lu.xlsx"));
        XlsxParts p;
        p.sheetData = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>"
                                     "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>")
            + QString(5000, u' ');
        QVERIFY(writeZip(liar, partsOf(p)));
        // Every entry is understated, so a reader that trusted the announced sizes would expect
        // far less data than it inflates.
        QVERIFY(announceSize(liar, 100));
        const std::optional<Sheet> read = readOrRefuse(liar, QStringLiteral("DETENU"));
        QVERIFY2(read, qPrintable(m_refusal));
        const Sheet &sheet = *read;
        QCOMPARE(rowNumbers(sheet), QList<int>{2});
        // The same file is now read again with a 4000-byte part cap, and the refusal must name the
        // sheet part.
        Workbook::setLimitsForTests(0, 4000, 0);
        expectRefusal(liar, QStringLiteral("DETENU"), {QStringLiteral("partie « xl/worksheets/sheet1.xml »")});
    }

    // The program's own cap on a part, with a part of 129 MB of blanks
    // (a few hundred KB zipped, never held in memory).
    void programPartCap()
    {
        const QString path = pathFor(QStringLiteral("grand.xlsx"));
        // 129 MiB of blanks is just over the 128 Mo cap named in the expected message. Default
        // limits are in force because cleanup reset them.
        QVERIFY(writeXlsxWithBlankParts(path, {129ull * 1024 * 1024}));
        // Confirms that the blanks compressed well, so the test does not leave a large file behind
        // even briefly.
        QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024);
        expectRefusal(path, QStringLiteral("DETENU"),
                      {QStringLiteral("La partie « xl/worksheets/sheet1.xml » du classeur dépasse, décompressée, la taille admise de 128 Mo")});
        // Removed at once instead of waiting for the temporary directory to go at the end of the
        // run.
        QFile::remove(path);
    }
};

// No GUI is needed: the tests read files and run processes only.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
