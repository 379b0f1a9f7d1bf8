#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// Reads one worksheet of a spreadsheet workbook (.xlsx, or .xls through
// FreeXL) into typed cells: the first row holding a value gives the column
// names, every later row its cells under them.
namespace Workbook {

struct Cell
{
    enum Type { Empty, Number, Text, Date, Boolean, Error };
    Type type = Empty;
    double number = 0;   // Number (and Boolean 0/1)
    QString text;        // Text (shared, inline or rich text joined; for Error the error text)
    QDate date;          // Date: a cell the workbook formats as a date (its time of day dropped)
};
// Notes on the cells:
// - a text that is empty is an Empty cell, as in the spreadsheet;
// - a date-formatted number whose day does not exist (negative, the 29/02/1900
//   of the 1900 system, beyond 9999) stays a Number;
// - a time-only format (hh:mm, [h]:mm:ss...) is a Number, the fraction of the
//   day; in an .xls FreeXL gives only the time, so the Number is that time
//   of day and `text` holds it as FreeXL spells it ("13:30:00").

struct Sheet
{
    QString file;              // the workbook's path, for messages
    QString name;              // the sheet's name as the workbook spells it
    bool date1904 = false;     // the workbook's date system (serial 0 = 1904-01-01 instead of 1899-12-30/31)
    QStringList columns;       // first row: the column names, trimmed (an empty name stays empty)
    struct Row
    {
        int number = 0;            // the row's number as the spreadsheet shows it (1-based; the header is row 1 when it is the first row)
        std::vector<Cell> cells;   // one per column, Empty where the row has nothing
    };
    std::vector<Row> rows;     // every row after the header, in order; rows the file does not hold are not invented, but a row the file holds with only empty cells is kept
    // The index of a column, its name compared trimmed and case-insensitively; -1 when absent.
    int column(const QString &name) const;
};
// The header is the first row holding a name, a value that is not blank
// (rows above it are passed over); its columns end with the last name that
// is not empty, and a cell to the right of it is ignored.
// An .xls does not tell a row it holds with only empty cells from a row it
// does not hold (FreeXL gives both as empty cells): there, a row without any
// value is left out.

// Reads the sheet whose name matches `sheetName` case-insensitively.
// The format is chosen by the file's first bytes: "PK\x03\x04" a zip (xlsx),
// D0 CF 11 E0 A1 B1 1A E1 an OLE2 compound file (xls through FreeXL);
// anything else, whatever the extension, is refused.
// Throws AppError (Errors.h) with a French message naming the file (and the
// sheet or part) for: a missing or unreadable file, a file that is not a
// workbook, a damaged workbook, a file larger than 64 MB, an xlsx whose
// unpacked parts exceed 256 MB in total or with a single part over 128 MB
// (the sizes the zip announces are checked before reading, and reading stops
// as soon as the bytes actually inflated pass the caps), a missing sheet
// ("La feuille « DETENU » est introuvable dans le classeur : <file>"), a sheet
// without a header row.
Sheet readSheet(const QString &path, const QString &sheetName);

// The date of a serial day number in the workbook's date system: 1900
// (serial 1 = 1900-01-01, with the fictitious 29/02/1900 as serial 60, so
// serial 61 = 1900-03-01 and serials from 61 on are day count from 1899-12-30)
// or 1904 (serial 0 = 1904-01-01). The fractional part (time) is dropped.
// An invalid QDate for a serial out of range (negative, or beyond 9999-12-31)
// or for serial 60 in the 1900 system (a day that does not exist).
QDate serialToDate(double serial, bool date1904);

// The size caps in bytes: the file, one unpacked part, all unpacked parts.
// For the tests only, which cannot afford workbooks of hundreds of MB;
// a value of 0 or less restores the program's cap (64, 128 and 256 MB).
void setLimitsForTests(qint64 file, qint64 part, qint64 total);

} // namespace Workbook
