#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Small text and number helpers shared by every window.
QString StripAmpersand(const QString &text);
bool IsNumericText(const QString &text);
QString PadLeft(const QString &text, const QString &filler, int length);
double TruncateDecimals(int decimals, double value);
int YearOfDate(const QDate &date);
QString DateTextToYMD(const QString &text);

// Folds accented Latin letters to their plain letters (é → e, ç → c, œ → oe)
// for columns of the ASCII character set. Returns nothing, and the first
// character that cannot be folded in *refused, when the text cannot be written.
std::optional<QString> FoldToAscii(const QString &text, QChar *refused = nullptr);

// The same folding for texts that only describe (titles, font names): a
// character that cannot be folded becomes "?".
QString FoldToAsciiLossy(const QString &text);
