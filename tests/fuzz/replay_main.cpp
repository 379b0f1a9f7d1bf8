// Runs a fuzz target once on every input of its corpus, without libFuzzer:
// the seeds and the inputs that once found a fault are replayed in the
// ordinary test run. Arguments: files or folders (read recursively, in name
// order). Fails when an argument does not exist or when nothing was run; a
// broken invariant aborts the process, naming the input first.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

QStringList inputsOf(const QString &argument, bool *ok)
{
    const QFileInfo info(argument);
    if (info.isFile())
        return {info.filePath()};
    if (!info.isDir()) {
        std::fprintf(stderr, "replay: no such file or folder: %s\n", qPrintable(argument));
        *ok = false;
        return {};
    }
    QStringList files;
    QDirIterator it(argument, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    bool ok = true;
    QStringList inputs;
    for (int i = 1; i < argc; ++i)
        inputs << inputsOf(QFile::decodeName(argv[i]), &ok);
    if (!ok)
        return 2;
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "replay: no input to run\n");
        return 2;
    }
    for (const QString &path : inputs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QByteArray bytes = f.readAll();
        std::fprintf(stderr, "replay: %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
        // A buffer of the input's exact size, as libFuzzer gives (a memory
        // checker then sees a read past its end).
        const std::vector<uint8_t> copy(bytes.cbegin(), bytes.cend());
        LLVMFuzzerTestOneInput(copy.data(), copy.size());
    }
    std::printf("replay: %lld inputs run\n", static_cast<long long>(inputs.size()));
    return 0;
}
