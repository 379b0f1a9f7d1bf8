#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// INI-style settings file as the program has always kept them: sections in
// brackets, "key=value" lines, names compared without regard to case, values
// read without their surrounding blanks. Every write goes to disk at once;
// unknown lines are kept as they are. A file that is not UTF-8 is read as
// Windows-1252 (older copies wrote it so) and written back as UTF-8.
class IniFile
{
public:
    // A file that holds a password is kept readable and writable by its owner
    // only: brought back to that when found wider, and at every write.
    enum class Access { Shared, OwnerOnly };
    // What became of the reading. A file that exists but was not read is never
    // written over: every write then returns false.
    enum class Load { Read, Missing, TooLarge, Unreadable };
    // Larger files are not read (a settings file is a few kilobytes).
    static constexpr qint64 MaxSize = 1024 * 1024;

    explicit IniFile(QString path, Access access = Access::Shared);

    const QString &path() const { return m_path; }
    Load loadResult() const { return m_load; }
    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    QStringList sections() const;

    // Both return false when the file cannot be written, or must not be.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);

private:
    struct Line { QString text; QString section; QString key; QString value; bool isEntry = false; bool isSection = false; };
    void load();
    bool save() const;
    int find(const QString &section, const QString &key) const;

    QString m_path;
    Access m_access;
    Load m_load = Load::Missing;
    std::vector<Line> m_lines;
};
