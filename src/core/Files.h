#pragma once

#include <QString>

class QFileDevice;

// Why a file could not be written or read, in French, with the system's own
// words in brackets.
QString FileFault(const QFileDevice &file);

// The name a file is written under before it is whole: hidden, beside the
// target, so that the rename that puts it in place stays on one disk.
QString PartName(const QString &target);

// Puts a finished file in place of the target in one rename: a previous
// target is replaced whole, never removed first. On failure the finished
// file is removed, the target left as it was, and *fault (when given) says
// why in the system's words.
bool ReplaceFile(const QString &finished, const QString &target, QString *fault = nullptr);
