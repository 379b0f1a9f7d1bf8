#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <cstdlib>
#include <unistd.h>

// An invariant of a parser that does not hold: the input is a finding, the
// process ends at once so that the fuzzer keeps it (and the replay fails).
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

namespace FuzzSupport {

// One scratch file per process and per target, reused for every input (the
// readers that take a path). In FUZZ_SCRATCH_DIR when set (scripts/fuzz.sh
// empties it afterwards, crashed processes included), else in memory when
// /dev/shm is there: a run writes it hundreds of thousands of times.
inline const QString &scratchPath(const char *name)
{
    static const QString path = [name] {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        QString dir = qEnvironmentVariable("FUZZ_SCRATCH_DIR");
        if (dir.isEmpty())
            dir = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        return QStringLiteral("%1/%2-%3.tmp").arg(dir, QLatin1String(name)).arg(::getpid());
    }();
    static const bool cleanup = [] {
        std::atexit([] { QFile::remove(path); });
        return true;
    }();
    (void)cleanup;
    return path;
}

// Writes the input over the scratch file; false when the disk refuses.
inline bool writeScratch(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

// The input as the two texts a field can hold: the bytes as UTF-8, and as
// UTF-16 units (any character, unpaired surrogates included).
template<typename Check>
void asTexts(const uint8_t *data, size_t size, Check check)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size_t(utf16.size()) * 2);
    check(utf16);
}

// The files this process holds open (-1 where /proc cannot tell).
inline int openFileCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (::readdir(dir))
        ++count;
    ::closedir(dir);
    return count;
}

} // namespace FuzzSupport
