/*
 * Keeps a settings file in memory as a vector of lines, each holding its original text alongside
 * its parsed section, key and value. The constructor loads the file once, and the load result
 * decides whether writes are allowed. Reads search the vector. Each write edits the vector and
 * rewrites the whole file through QSaveFile. Owner-only access narrows the file's permissions both
 * at load and at save.
 */
#include "IniFile.h"

#include "TextUtil.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Any group or other bit, read, write or execute, counts as too wide.
constexpr QFileDevice::Permissions GroupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                   | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

IniFile::IniFile(QString path, Access access)
    : m_path(std::move(path)), m_access(access)
{
    load();
}

void IniFile::load()
{
    // Cleared first, so that a failed load leaves no lines and every read returns its default.
    m_lines.clear();
    QFile f(m_path);
    if (!f.exists()) {
        m_load = Load::Missing;
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_load = Load::Unreadable;
        return;
    }
    if (m_access == Access::OwnerOnly && (f.permissions() & GroupOrOthers))
        f.setPermissions(OwnerOnly);
    // Read no further than the limit, whatever size the file claims.
    const QByteArray bytes = f.read(MaxSize + 1);
    if (bytes.size() > MaxSize) {
        m_load = Load::TooLarge;
        return;
    }
    m_load = Load::Read;
    QString section;
    // The decoder drops one byte order mark; an editor may have left more,
    // which would otherwise hide the first line until the next write drops one.
    QString content = FromUtf8OrWindows1252(bytes);
    while (content.startsWith(QChar::ByteOrderMark))
        content.remove(0, 1);
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // A trailing newline leaves an empty last piece. It is dropped because save ends every
        // line with CRLF, and keeping it would add a blank line at each write.
        if (i == lines.size() - 1 && text.isEmpty())
            break;
        Line line;
        line.text = text;
        const QString t = text.trimmed();
        // Headers are recognised after trimming, and the name is trimmed too: "[ Config ]" gives
        // "Config". Entries before any header get an empty section.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            section = t.mid(1, t.size() - 2).trimmed();
            line.isSection = true;
            line.section = section;
        } else if (const int eq = text.indexOf(QLatin1Char('=')); eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            line.isEntry = true;
            line.section = section;
            line.key = text.left(eq).trimmed();
            line.value = text.mid(eq + 1).trimmed();
        }
        m_lines.push_back(std::move(line));
    }
}

bool IniFile::save() const
{
    // QSaveFile writes to a temporary file, and commit replaces the target only when all went
    // well, so a failed save leaves the old file intact.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Before anything is written; an existing file's permissions are otherwise kept.
    if (m_access == Access::OwnerOnly && !f.setPermissions(OwnerOnly))
        return false;
    QByteArray out;
    for (const Line &l : m_lines) {
        out += l.text.toUtf8();
        // Lines are always written back as UTF-8 with CRLF endings, whatever the original used.
        out += "\r\n";
    }
    f.write(out);
    return f.commit();
}

int IniFile::find(const QString &section, const QString &key) const
{
    // When a key appears twice in a section, the first occurrence wins, for reads and writes
    // alike.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.isEntry && l.section.compare(section, Qt::CaseInsensitive) == 0
            && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return find(section, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int i = find(section, key);
    return i >= 0 ? m_lines[size_t(i)].value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    bool ok = false;
    // " 42 " gives 42; "4x" or a missing key gives def.
    const int v = readString(section, key).trimmed().toInt(&ok);
    return ok ? v : def;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line &l : m_lines)
        if (l.isSection)
            out << l.section;
    return out;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Missing is allowed, so the first write creates the file.
    if (m_load == Load::TooLarge || m_load == Load::Unreadable)
        return false;
    QString clean = value;
    // Line breaks become blanks so the value stays on one line: "a\nb" is stored as "a b". The
    // parsed value is trimmed, while the written text keeps the blanks.
    clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    Line entry;
    entry.isEntry = true;
    entry.section = section;
    entry.key = key;
    entry.value = clean.trimmed();
    entry.text = key + QLatin1Char('=') + clean;
    if (const int i = find(section, key); i >= 0) {
        // An existing entry keeps the file's spelling of its key and section, so writing
        // "ETABLISSEMENT" over "etablissement" keeps the lowercase key.
        entry.key = m_lines[size_t(i)].key;
        entry.section = m_lines[size_t(i)].section;
        entry.text = entry.key + QLatin1Char('=') + clean;
        m_lines[size_t(i)] = entry;
        return save();
    }
    // Append at the end of the section, or add the section.
    int sectionLine = -1;
    // If a section header appears twice, the new key goes into the last one.
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isSection && m_lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            sectionLine = int(i);
    if (sectionLine < 0) {
        Line head;
        head.isSection = true;
        head.section = section;
        head.text = QLatin1Char('[') + section + QLatin1Char(']');
        // A new section and its entry are appended at the end of the file.
        m_lines.push_back(head);
        m_lines.push_back(entry);
        return save();
    }
    size_t pos = size_t(sectionLine) + 1;
    size_t lastEntry = pos;
    // The entry goes after the section's last non-blank line, so blank lines before the next
    // header stay below it. For example, with "[A]", "x=1", a blank line and "[B]", the entry
    // lands right after "x=1".
    for (; pos < m_lines.size() && !m_lines[pos].isSection; ++pos)
        if (!m_lines[pos].text.trimmed().isEmpty())
            lastEntry = pos + 1;
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(lastEntry), entry);
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}
