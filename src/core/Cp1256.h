#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Conversion between Unicode and the Arabic code page 1256 (through iconv).
namespace Cp1256 {

QString toUnicode(const QByteArray &bytes);
// Characters without a code-page equivalent become "?".
QByteArray fromUnicode(const QString &text);

} // namespace Cp1256
