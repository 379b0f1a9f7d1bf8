#pragma once

#include "Money.h"
#include "Workbook.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TDM;
struct AppState;

// The loading of an earlier bookkeeping's workbooks: the register of the
// detainees present with their balances and effects, opening balances, and
// receipts and expenses by type. Each command checks the whole sheet first,
// then writes everything in one transaction, or nothing.
namespace ExcelImport {

enum class Kind {
    FreeEntries,     // the chosen workbook: new entries with their balances
    Register,        // PRINC_2013.XLS: detainees with effects and establishments
    OpeningBalances, // LIST_DET.XLS
    MoneyOrders,     // LIST_REC_MDT.XLS: up to five receipts of type 0 a row
    Receipts,        // a receipt of the command's type a row
    Expenses,        // an expense of the command's type a row with a positive amount
};

struct Command
{
    const char *objectName;  // the button's
    const char *caption;
    const char *workbook;    // fixed name in the installation folder; nullptr: the chosen one
    Kind kind;
    int type = -1;           // TYPE_REC / TYPE_DEP
    int month = -1;          // MM and NUM of the expenses written
    int operation = -1;
};
const std::vector<Command> &commands();
const Command &command(const char *objectName);

inline constexpr char ImportNote[] = "Import via MS-Excel";

// The cell rules, one cell at a time: a fault is a French text for the message.
struct Cells
{
    bool date1904 = false;
    QDate today;

    // A registration number: trimmed text, or a whole number (1234.0 gives "1234").
    std::optional<QString> number(const Workbook::Cell &cell, QString *fault) const;
    // Money rounded to the cent half away from zero, once: a number from its
    // shortest decimal text, a text through the program's parser; empty is 0.
    std::optional<Money> money(const Workbook::Cell &cell, QString *fault) const;
    // A date cell, a serial day of the workbook's system, or DD/MM/YYYY text;
    // empty gives `today`.
    std::optional<QDate> date(const Workbook::Cell &cell, QString *fault) const;
    // A text through code page 1256 and back: what it lacks becomes "?".
    static QString arabicText(const Workbook::Cell &cell);
    static bool isEmpty(const Workbook::Cell &cell);
};

// The finds of a command's first look at the year, for the window's questions.
struct Situation
{
    // A load on a year that already holds operations: the refusal to show.
    QString refusal;
    int detainees = 0;       // the register a load replaces
    int earlierRows = 0;     // rows of the command's type noted as imported from a workbook
};
Situation situation(TDM &dm, const Command &command);

struct Outcome
{
    int written = 0;         // detainees, receipts or expenses
    QStringList unmatched;   // registration numbers no detainee has (sheet row and number)
};

// After each row written: rows done, rows to write.
using Progress = std::function<void(int, int)>;

// Checks the sheet, then writes. Throws AppError naming the workbook, the
// rows and the cells at fault, or the database's message; nothing is
// written then ("Rien n'a été importé.").
Outcome run(TDM &dm, const AppState &state, const Command &command, const Workbook::Sheet &sheet, const Progress &progress = {});

// The fixed workbook's path in the folder, whatever the case of its name on
// disk; the name as given when no file matches.
QString findWorkbook(const QString &folder, const QString &name);

} // namespace ExcelImport
