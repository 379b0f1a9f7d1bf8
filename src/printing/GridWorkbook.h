#pragma once

#include <QString>

class QTableView;

// The rows of a grid as a workbook (.xlsx): a title row, the visible
// columns' titles, one row per grid row. Amounts are numbers with two
// decimals (a sheet can add them); other values are text, registration
// numbers included. Written to a temporary file renamed once complete: a
// failure leaves no file. Returns the French reason of a failure, or nothing.
QString WriteGridWorkbook(QTableView *grid, const QString &title, const QString &file);

// Asks for the file ("Envoyer vers MS-Excel") and writes it; a failure is said.
void SendGridToWorkbook(QTableView *grid, const QString &title);
