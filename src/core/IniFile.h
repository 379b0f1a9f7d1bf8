#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// INI-style settings file as the program has always kept them: sections in
// brackets, "key=value" lines, names compared without regard to case.
// Every write goes to disk at once; unknown lines are kept as they are.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }
    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    QStringList sections() const;

    // Both return false when the file cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);

private:
    struct Line { QString text; QString section; QString key; QString value; bool isEntry = false; bool isSection = false; };
    void load();
    bool save() const;
    int find(const QString &section, const QString &key) const;

    QString m_path;
    std::vector<Line> m_lines;
};
