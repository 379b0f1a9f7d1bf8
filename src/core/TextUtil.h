#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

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
// character that cannot be folded in *refusedText, when the text cannot be
// written; a character beyond the 16-bit range (an emoji) comes whole, as its
// two UTF-16 units.
std::optional<QString> FoldToAscii(const QString &text, QString *refusedText);
// The same with the refused character as one QChar: U+FFFD stands for a
// character beyond the 16-bit range.
std::optional<QString> FoldToAscii(const QString &text, QChar *refused = nullptr);

// The same folding for texts that only describe (titles, font names): a
// character that cannot be folded becomes one "?".
QString FoldToAsciiLossy(const QString &text);

// Lines for a message box, one per line ("\r"), at most `most`: the rest
// counted in a last line made from `more` ("%1" the count).
QString ListedLines(const QStringList &lines, int most = 20, const QString &more = QStringLiteral("... et %1 autre(s)"));

// Text in the Windows-1252 code page (settings files written by older copies);
// the five bytes the code page leaves undefined give the control characters
// of the same number, as Windows does.
QString FromWindows1252(const QByteArray &bytes);
// A text file's bytes: UTF-8 when they are, else Windows-1252 (what older
// copies and Windows editors wrote).
QString FromUtf8OrWindows1252(const QByteArray &bytes);
