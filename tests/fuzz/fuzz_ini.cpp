// The settings file reader on any file content, then a write and a second
// reading: what was read keeps its value, what was written is read back.
#include "FuzzCheck.h"
#include "IniFile.h"

#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The keys every copy of the program reads, and a few made-up ones.
const std::pair<const char *, const char *> KnownKeys[] = {
    {"Connexion", "Serveur"}, {"Connexion", "Base"}, {"Connexion", "Utilisateur"},
    {"General", "Annee"}, {"General", "Etablissement"}, {"", "Cle"}, {"a", "b"},
};

struct Entry
{
    QString section;
    QString key;
    QString value;
};

// What a plain ASCII file says, line by line, in the simplest terms: a line
// "[name]" opens a section, a line "key=value" (not a ";" comment, a key
// before the "=") is an entry of the section above it. The first entry of a
// key counts.
std::vector<Entry> entriesOfAscii(const QByteArray &bytes)
{
    std::vector<Entry> out;
    QString section;
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromLatin1(line);
        const QString t = text.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            section = t.mid(1, t.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = text.indexOf(u'=');
        if (eq <= 0 || t.startsWith(u';'))
            continue;
        out.push_back({section, text.left(eq).trimmed(), text.mid(eq + 1).trimmed()});
    }
    return out;
}

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

void checkValue(const IniFile &ini, const QString &section, const QString &key)
{
    static const QString Absent = QStringLiteral("\x01absent");
    const QString value = ini.readString(section, key, Absent);
    if (!ini.hasKey(section, key)) {
        FUZZ_CHECK(value == Absent);
        FUZZ_CHECK(ini.readInteger(section, key, -12345) == -12345);
        return;
    }
    FUZZ_CHECK(value == value.trimmed());
    FUZZ_CHECK(!value.contains(u'\n'));
    bool ok = false;
    const int number = value.toInt(&ok);
    FUZZ_CHECK(ini.readInteger(section, key, -12345) == (ok ? number : -12345));
    // Names are compared without regard to case.
    FUZZ_CHECK(ini.readString(section.toUpper(), key.toLower(), Absent) == value
               || section.toUpper().compare(section, Qt::CaseInsensitive) != 0
               || key.toLower().compare(key, Qt::CaseInsensitive) != 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.size() > IniFile::MaxSize)
        return 0;
    const QString &path = FuzzSupport::scratchPath("fuzz_ini");
    FUZZ_CHECK(FuzzSupport::writeScratch(path, data, size));

    IniFile ini(path);
    FUZZ_CHECK(ini.loadResult() == IniFile::Load::Read);

    // Every section and key the file names, and the usual ones.
    std::vector<std::pair<QString, QString>> names;
    for (const auto &[section, key] : KnownKeys)
        names.emplace_back(QString::fromLatin1(section), QString::fromLatin1(key));
    const QStringList sections = ini.sections();
    for (const QString &section : sections) {
        FUZZ_CHECK(section == section.trimmed());
        if (names.size() < 40)
            names.emplace_back(section, QStringLiteral("Cle"));
    }
    const bool ascii = isAscii(bytes);
    const std::vector<Entry> entries = ascii ? entriesOfAscii(bytes) : std::vector<Entry>();
    if (ascii) {
        // A plain file reads as it says.
        for (const Entry &e : entries) {
            FUZZ_CHECK(ini.hasKey(e.section, e.key));
            if (names.size() < 80)
                names.emplace_back(e.section, e.key);
        }
    }
    std::vector<QString> before;
    for (const auto &[section, key] : names) {
        checkValue(ini, section, key);
        before.push_back(ini.readString(section, key, QStringLiteral("\x01absent")));
    }
    if (ascii) {
        for (const Entry &e : entries) {
            // The first entry of its section and key gives the value.
            for (const Entry &first : entries) {
                if (first.section.compare(e.section, Qt::CaseInsensitive) == 0
                    && first.key.compare(e.key, Qt::CaseInsensitive) == 0) {
                    FUZZ_CHECK(ini.readString(e.section, e.key) == first.value);
                    break;
                }
            }
        }
    }

    // One write, then the file read again: the new value is there, the rest unchanged.
    const QString written = QStringLiteral(" valeur = é\r\nsuite ");
    if (!ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Ecrit"), written))
        return 0;   // a disk that refuses is no finding
    FUZZ_CHECK(ini.readString(QStringLiteral("fuzz"), QStringLiteral("ECRIT")) == QStringLiteral("valeur = é  suite"));
    IniFile again(path);
    FUZZ_CHECK(again.loadResult() == IniFile::Load::Read);
    FUZZ_CHECK(again.readString(QStringLiteral("Fuzz"), QStringLiteral("Ecrit")) == QStringLiteral("valeur = é  suite"));
    for (size_t i = 0; i < names.size(); ++i) {
        const auto &[section, key] = names[i];
        if (section.compare(QLatin1String("Fuzz"), Qt::CaseInsensitive) == 0 && key.compare(QLatin1String("Ecrit"), Qt::CaseInsensitive) == 0)
            continue;
        FUZZ_CHECK(again.readString(section, key, QStringLiteral("\x01absent")) == before[i]);
    }
    FUZZ_CHECK(again.sections().size() >= sections.size());
    return 0;
}
