#pragma once

#include "Money.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The two files exchanged with the canteen's own program. Both are fixed
// little-endian records; strings are in code page 1256 whatever the locale.
namespace CanteenFiles {

// The export: one 152-byte header record, then one record per detainee present.
inline constexpr int ExportRecordSize = 152;
inline constexpr int OpsPerMonthInFile = 5;

struct ExportLine
{
    int id = 0;
    QString number;      // NO_ECROU (at most 10 bytes written)
    QString name;        // NOM (at most 60)
    QString arabicName;  // NOM_AR (at most 60)
    Money balance;
};

QByteArray exportHeader(int month, int operation);
QByteArray exportRecord(int month, int operation, const ExportLine &line);
// "GREF_SEPT_2.DAT"
QString exportFileName(int month, int operation);

// The canteen's answer: 32-byte records, one per detainee who bought something.
inline constexpr int ExpenseRecordSize = 32;
inline constexpr int MaxNumberLength = 15;

struct ExpenseRecord
{
    int index = 0;       // 1-based position in the file
    int id = 0;          // ID_DET as the export gave it
    QString number;      // NO_ECROU, trimmed
    Money amount;        // rounded to the cent
};

struct ExpenseFile
{
    int month = 0;       // from the first record: it stands for the file
    int operation = 0;
    std::vector<ExpenseRecord> records;
};

// Reads the whole file content. An empty content gives a file without
// records (the caller says so); a content that is not a canteen file throws
// AppError "Le fichier d'import est invalide !" with the record and its fault.
ExpenseFile parseExpenses(const QByteArray &content);
// Builds one expense record (tests, and the round trip of the benchmark).
QByteArray expenseRecord(int month, int operation, int id, const QString &number, Money amount);

} // namespace CanteenFiles
