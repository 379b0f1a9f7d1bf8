#pragma once

#include <QStringList>

// Label tables filled once at start and read-only afterwards.
namespace Labels {

const QStringList &DayNames();
const QStringList &MonthNames();
const QStringList &MonthAbbreviations();
const QStringList &ArabicMonthNames();   // decoded from their code-page-1256 bytes
const QStringList &ExpenseTypeLabels();  // TYPE_DEP 0..7
const QStringList &ReceiptTypeLabels();  // TYPE_REC 0..7 (6 and 7 empty)
QString ArabicTownName();

} // namespace Labels
