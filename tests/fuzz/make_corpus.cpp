// Writes the seeds of the fuzz targets that read binary files: canteen
// expense files made with the program's own record writer, .xlsx workbooks
// made with libxlsxwriter and, part by part and stored without compression
// (so that the fuzzer's changes reach the XML), with libzip, and .xls
// workbooks made with Python's xlwt when it is there.
// Usage: make_corpus <folder>   (writes <folder>/canteen and <folder>/workbook)
#include "CanteenFiles.h"
#include "Money.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include <xlsxwriter.h>
#include <zip.h>

namespace {

// Set by fail and never cleared; main turns it into exit code 1 once every seed has been tried, so
// one fault does not stop the others from being written.
bool failed = false;

// Reports the fault on stderr and only records it; each caller decides whether to return early or
// to go on.
void fail(const QString &what)
{
    std::fprintf(stderr, "make_corpus: %s\n", qPrintable(what));
    failed = true;
}

// A short write is a failure just like a failed open; whatever part was written stays on disk.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// ------------------------------------------------------------ canteen files

QByteArray records(int month, int operation, const std::vector<std::pair<QString, Money>> &lines)
{
    // Concatenates one record per line, so the result is always a whole number of records. The ids
    // run 1, 2, 3, … in order, e.g. three lines give ids 1 to 3.
    QByteArray out;
    int id = 1;
    for (const auto &[number, amount] : lines)
        out += CanteenFiles::expenseRecord(month, operation, id++, number, amount);
    return out;
}

void writeCanteen(const QDir &dir)
{
    using CanteenFiles::expenseRecord;
    // Money units carry four decimals, so the comment's amount times 10 000 gives this value; it
    // equals LargestStoredUnits in the canteen target.
    const Money largest = Money::fromUnits(99999999999999900);   // 9 999 999 999 999.99
    // 12345600 units is 1234.56, a whole number of cents, in a file of a single record.
    writeFile(dir.filePath(QStringLiteral("one.dat")),
              expenseRecord(9, 2, 17, QStringLiteral("A100"), Money::fromUnits(12345600)));
    // Five records: a blank-padded number, a negative amount (-25.0000), 12345 units (1.2345, not
    // a whole cent, so the reader has to round within the 50-unit gap the target allows), a
    // 15-character number, and an empty number with a zero amount.
    writeFile(dir.filePath(QStringLiteral("several.dat")),
              records(1, 1, {{QStringLiteral("A100"), Money::fromInt(15)},
                             {QStringLiteral(" 2024/0007 "), Money::fromUnits(-250000)},
                             {QStringLiteral("ب١٢٣"), Money::fromUnits(12345)},      // Arabic, fraction of a cent
                             {QStringLiteral("123456789012345"), Money::fromUnits(5)},
                             {QString(), Money()}}));
    // Both extremes of the stored range, plus 49 units past the largest. That last one is less
    // than half a cent over, so it rounds back to largest.
    writeFile(dir.filePath(QStringLiteral("limits.dat")),
              records(12, 5, {{QStringLiteral("MAX"), largest},
                              {QStringLiteral("MIN"), -largest},
                              {QStringLiteral("ROUNDED"), Money::fromUnits(99999999999999949)}}));
    // Refused ones: each fault the reader names.
    writeFile(dir.filePath(QStringLiteral("bad-month.dat")), expenseRecord(13, 1, 1, QStringLiteral("X"), Money::fromInt(1)));
    // Operation 6 falls outside the range the canteen target requires for an accepted file.
    writeFile(dir.filePath(QStringLiteral("bad-operation.dat")), expenseRecord(3, 6, 1, QStringLiteral("X"), Money::fromInt(1)));
    // The first record is valid and the second is exactly 50 units past the largest amount, half a
    // cent. Rounding that to the cent leaves the stored range, so the file is refused on its
    // second record.
    writeFile(dir.filePath(QStringLiteral("bad-amount.dat")),
              records(4, 3, {{QStringLiteral("A"), Money::fromInt(1)}, {QStringLiteral("B"), Money::fromUnits(99999999999999950)}}));
    // Written by the program's own writer, then damaged in a single byte. Byte 8 gets one more
    // than MaxNumberLength.
    QByteArray longNumber = expenseRecord(5, 1, 1, QStringLiteral("Y"), Money::fromInt(2));
    longNumber[8] = char(CanteenFiles::MaxNumberLength + 1);
    writeFile(dir.filePath(QStringLiteral("bad-length.dat")), longNumber);
    // Cutting 7 bytes off two records leaves a size that is not a multiple of ExpenseRecordSize,
    // which no accepted file may have.
    writeFile(dir.filePath(QStringLiteral("cut.dat")), records(6, 4, {{QStringLiteral("A"), Money::fromInt(3)}, {QStringLiteral("B"), Money::fromInt(4)}}).chopped(7));
}

// ------------------------------------------------------------ xlsx

void writeXlsxWithWriter(const QString &path)
{
    // workbook_new gives null when it cannot start the file; nothing is written in that case.
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb) {
        fail(QStringLiteral("libxlsxwriter cannot create %1").arg(path));
        return;
    }
    // A sheet named "Autre" comes before DETENU, so the reader has to pick the sheet by name and
    // not by position.
    lxw_worksheet *other = workbook_add_worksheet(wb, "Autre");
    worksheet_write_string(other, 0, 0, "NOM", nullptr);
    worksheet_write_string(other, 1, 0, "pas celle-ci", nullptr);

    lxw_worksheet *ws = workbook_add_worksheet(wb, "DETENU");
    lxw_format *day = workbook_add_format(wb);
    format_set_num_format(day, "dd/mm/yyyy");
    lxw_format *time = workbook_add_format(wb);
    format_set_num_format(time, "hh:mm");
    lxw_format *bold = workbook_add_format(wb);
    format_set_bold(bold);

    // The header sits in the second row. It has blanks around the first name and leaves column 5
    // unwritten, which puts a gap inside the header. "HEURE" is last, so the last column is named,
    // as the target requires.
    const char *header[] = {" no_ecrou ", "NOM", "MONTANT", "Entree", "PRESENT", "", "HEURE"};
    for (int c = 0; c < 7; ++c)
        if (header[c][0])
            worksheet_write_string(ws, 1, lxw_col_t(c), header[c], nullptr);   // the first row left empty
    worksheet_write_string(ws, 2, 0, "A100", nullptr);
    worksheet_write_string(ws, 2, 1, "ALAMI Ahmed", nullptr);
    worksheet_write_number(ws, 2, 2, 1234.56, nullptr);
    lxw_datetime entered = {2020, 1, 15, 0, 0, 0};
    worksheet_write_datetime(ws, 2, 3, &entered, day);
    worksheet_write_boolean(ws, 2, 4, 1, nullptr);
    lxw_datetime at = {0, 0, 0, 13, 30, 0};
    worksheet_write_datetime(ws, 2, 6, &at, time);
    // Column 9 lies beyond the seven header columns.
    worksheet_write_string(ws, 2, 9, "hors en-tête", nullptr);
    worksheet_write_string(ws, 3, 0, "A101", nullptr);
    worksheet_write_string(ws, 3, 1, "محمد بن علي", nullptr);
    // The cached result 2469.12 is 1234.56 × 2. The reader sees this value, not the formula text.
    worksheet_write_formula_num(ws, 3, 2, "=C3*2", nullptr, 2469.12);
    lxw_datetime leap = {2000, 2, 29, 10, 30, 0};
    worksheet_write_datetime(ws, 3, 3, &leap, day);
    worksheet_write_boolean(ws, 3, 4, 0, nullptr);
    // The rich string splits "BENSALAH" into a plain run and a bold run; the array ends with null.
    lxw_rich_string_tuple plain = {nullptr, const_cast<char *>("B")};
    lxw_rich_string_tuple strong = {bold, const_cast<char *>("ENSALAH")};
    lxw_rich_string_tuple *rich[] = {&plain, &strong, nullptr};
    worksheet_write_string(ws, 5, 0, "A102", nullptr);
    worksheet_write_rich_string(ws, 5, 1, rich, nullptr);
    worksheet_write_number(ws, 5, 2, -0.5, nullptr);
    // The file is only written here, so errors from the earlier calls also surface at this point.
    if (workbook_close(wb) != LXW_NO_ERROR)
        fail(QStringLiteral("libxlsxwriter cannot write %1").arg(path));
}

// A zip of the given parts, every one stored as it is.
void writeStoredZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &parts)
{
    // Any earlier file is removed first, on top of ZIP_TRUNCATE.
    QFile::remove(path);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        fail(QStringLiteral("libzip cannot create %1").arg(path));
        return;
    }
    for (const auto &[name, content] : parts) {
        // With 0 as the last argument libzip does not own the buffer. It reads the buffer at
        // zip_close, so parts must stay alive until then, which the caller's vector ensures.
        zip_source_t *source = zip_source_buffer(zip, content.constData(), zip_uint64_t(content.size()), 0);
        // A null source is treated as a failed add, giving -1.
        const zip_int64_t index = source ? zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(source);
            zip_discard(zip);
            fail(QStringLiteral("libzip cannot add %1 to %2").arg(QLatin1String(name), path));
            return;
        }
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // When zip_close fails the archive is still open; zip_discard frees it without writing.
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        fail(QStringLiteral("libzip cannot write %1").arg(path));
    }
}

// The only content type declared is a default for the "xml" extension.
const QByteArray ContentTypes = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)";

// Two sheets: "Autre" through rId1 and the named sheet through rId2. date1904 switches the
// workbook's date epoch, so the same serials in DetaineeSheet stand for other days.
QByteArray workbookXml(bool date1904, const char *sheetName)
{
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)")
        + (date1904 ? R"(<workbookPr date1904="1"/>)" : R"(<workbookPr/>)")
        + R"(<bookViews><workbookView/></bookViews><sheets><sheet name="Autre" sheetId="1" r:id="rId1"/><sheet name=")" + sheetName
        + R"(" sheetId="2" r:id="rId2"/></sheets></workbook>)";
}

// rId2 points to sheet2.xml through an absolute path containing "..", so the reader has to resolve
// it to find the sheet. rId5 is an external link with no part behind it.
const QByteArray WorkbookRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/../worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="http://example.invalid/" TargetMode="External"/>
</Relationships>)";

// Six strings, indexed 0 to 5. They include a name with blanks kept, one split across two rich
// runs (MON + TANT), one with a phonetic run to ignore, one made of character references and an
// escaped "&", and an empty string.
const QByteArray SharedStrings = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="6" uniqueCount="6">
<si><t>NO_ECROU</t></si><si><t xml:space="preserve"> NOM </t></si><si><r><rPr><b/></rPr><t>MON</t></r><r><t>TANT</t></r></si>
<si><t>A100</t><rPh sb="0" eb="1"><t>phonetic</t></rPh><phoneticPr fontId="1"/></si><si><t>&#1605;&#1581;&#1605;&#1583; &amp; Cie</t></si><si><t></t></si>
</sst>)";

// cellXfs indexes 0 to 5 are what the sheet's s attributes refer to. They mix custom formats
// 164–166 with built-in ids 14 and 20. The dxf format 167 is not reachable from any cell.
const QByteArray Styles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="3"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/><numFmt numFmtId="165" formatCode="[h]:mm:ss"/><numFmt numFmtId="166" formatCode="&quot;day&quot; 0.00"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="6"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="14"/><xf numFmtId="166"/><xf numFmtId="20"/></cellXfs>
<dxfs count="1"><dxf><numFmt numFmtId="167" formatCode="yyyy"/></dxf></dxfs>
</styleSheet>)";

const QByteArray OtherSheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>NOM</t></is></c></row></sheetData></worksheet>)";

// There is no row 1, so the header is row 2. Cells come as shared, inline-rich, str, error,
// boolean and d-typed. One row and its cells have no r attribute, and a reference is lowercase
// ("a6"). Another sits in the last column, XFD, and row 7 is empty.
const QByteArray DetaineeSheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:H6"/><sheetData>
<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c><c r="C2" t="s"><v>2</v></c><c r="D2" t="str"><v>Entree</v></c><c r="E2" t="inlineStr"><is><r><t>DU</t></r><r><t>REE</t></r></is></c><c r="F2"><v>7</v></c><c r="H2" t="b"><v>1</v></c></row>
<row r="3" spans="1:8"><c r="A3" t="s"><v>3</v></c><c r="B3" t="s"><v>4</v></c><c r="C3"><v>1234.5600000001</v></c><c r="D3" s="1"><v>43831.75</v></c><c r="E3" s="2"><v>1.5</v></c><c r="F3" t="e"><v>#DIV/0!</v></c><c r="G3" t="d"><v>2021-03-04T10:00:00</v></c><c r="H3" t="b"><v>0</v></c></row>
<row><c t="s"><v>5</v></c><c><f>A1+1</f><v>-3E-2</v></c><c s="3"><v>60</v></c><c s="4"><v>12</v></c><c s="5"><v>0.25</v></c></row>
<row r="6"><c r="a6" t="n"><v> 1e3 </v></c><c r="D6" s="3"><v>-1</v></c><c r="XFD6"><v>9</v></c></row>
<row r="7"/>
</sheetData></worksheet>)";

// Writes three .xlsx seeds: one from libxlsxwriter and two hand-built ones from the same parts.
void writeXlsx(const QDir &dir)
{
    writeXlsxWithWriter(dir.filePath(QStringLiteral("writer.xlsx")));
    // The parts differ only in the workbook part: the date epoch and the spelling of the sheet
    // name.
    const auto parts = [](bool date1904, const char *sheetName) {
        return std::vector<std::pair<const char *, QByteArray>>{
            {"[Content_Types].xml", ContentTypes},
            {"xl/workbook.xml", workbookXml(date1904, sheetName)},
            {"xl/_rels/workbook.xml.rels", WorkbookRels},
            {"xl/sharedStrings.xml", SharedStrings},
            {"xl/styles.xml", Styles},
            {"xl/worksheets/sheet1.xml", OtherSheet},
            {"xl/worksheets/sheet2.xml", DetaineeSheet},
        };
    };
    writeStoredZip(dir.filePath(QStringLiteral("parts-1900.xlsx")), parts(false, "DETENU"));
    // "Detenu" checks that the sheet is found whatever the case, as the target compares it to
    // DETENU without regard to case.
    writeStoredZip(dir.filePath(QStringLiteral("parts-1904.xlsx")), parts(true, "Detenu"));
}

// ------------------------------------------------------------ xls

const char XlsScript[] = R"(import datetime, sys, xlwt
def book(path, date1904, name):
    wb = xlwt.Workbook(encoding='utf-8')
    wb.dates_1904 = date1904
    day = xlwt.easyxf(num_format_str='DD/MM/YYYY')
    moment = xlwt.easyxf(num_format_str='DD/MM/YYYY hh:mm')
    hour = xlwt.easyxf(num_format_str='hh:mm:ss')
    other = wb.add_sheet('Autre')
    other.write(0, 0, 'NOM')
    ws = wb.add_sheet(name)
    for c, title in enumerate([' no_ecrou ', 'NOM', 'MONTANT', 'Entree', 'PRESENT', '', 'HEURE']):
        if title:
            ws.write(1, c, title)
    ws.write(2, 0, 'A100')
    ws.write(2, 1, 'ALAMI Ahmed')
    ws.write(2, 2, 1234.56)
    ws.write(2, 3, datetime.date(2020, 1, 15), day)
    ws.write(2, 4, True)
    ws.write(2, 6, datetime.time(13, 30), hour)
    ws.write(2, 9, 'hors en-tête')
    ws.write(3, 0, 'A101')
    ws.write(3, 1, 'محمد بن علي')
    ws.write(3, 2, 7)
    ws.write(3, 3, datetime.datetime(2000, 2, 29, 10, 30), moment)
    ws.write(3, 4, xlwt.Formula('C4*2'))
    ws.write(5, 0, 'A102')
    ws.write(5, 2, -0.5)
    wb.save(path)
book(sys.argv[1], False, 'DETENU')
book(sys.argv[2], True, 'detenu')
)";

void writeXls(const QDir &dir)
{
    // A fixed interpreter path is used both for the probe and for the run.
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    // Without xlwt the .xls seeds are skipped with a message, and failed is not set.
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import xlwt")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        std::fprintf(stderr, "make_corpus: no xlwt for %s (Debian's python3-xlwt): no .xls seed\n", qPrintable(python));
        return;
    }
    QProcess run;
    // The script writes both workbooks in one run, with its two paths passed as arguments.
    run.start(python, {QStringLiteral("-c"), QString::fromUtf8(XlsScript),
                       dir.filePath(QStringLiteral("xlwt-1900.xls")), dir.filePath(QStringLiteral("xlwt-1904.xls"))});
    // The error shown carries the script's stderr, so a Python traceback reaches the user.
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        fail(QStringLiteral("xlwt failed: %1").arg(QString::fromLocal8Bit(run.readAllStandardError())));
}

// The folder is emptied so that no seed from an earlier run stays. When mkpath fails the QDir is
// still returned, and each later write into it fails and is reported.
QDir freshFolder(const QString &root, const QString &name)
{
    QDir dir(root + QLatin1Char('/') + name);
    dir.removeRecursively();
    if (!QDir().mkpath(dir.path()))
        fail(QStringLiteral("cannot make %1").arg(dir.path()));
    return dir;
}

} // namespace

int main(int argc, char **argv)
{
    // Exit code 2 marks a usage error, while 1 is kept for seeds that could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <folder>\n");
        return 2;
    }
    const QString root = QFile::decodeName(argv[1]);
    writeCanteen(freshFolder(root, QStringLiteral("canteen")));
    // The .xlsx and .xls seeds share one folder, since one target reads both.
    const QDir workbooks = freshFolder(root, QStringLiteral("workbook"));
    writeXlsx(workbooks);
    writeXls(workbooks);
    return failed ? 1 : 0;
}
