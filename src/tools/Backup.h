#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class TDM;
struct AppState;

// Backup and restore of the year database with the server's own tools (gbak,
// gfix): a backup counts only once restored and validated; the year's file
// is replaced only by a validated database, in one rename.
namespace Backup {

// What one run of a tool gave.
struct ToolRun
{
    bool started = false;
    int exitCode = -1;
    QString output;
    bool ok() const { return started && exitCode == 0; }
};
// Runs gbak or gfix directly (no shell), standard input closed, with the
// program's environment plus the database account in ISC_USER/ISC_PASSWORD
// (never on the command line); the output is appended to TempFolder +
// "IBGBAK.TXT". Events are processed while it runs.
ToolRun RunBackupTool(const AppState &state, const QString &tool, const QStringList &arguments);
// The tool's path, or empty when it is not installed.
QString findTool(const QString &tool);

struct Outcome
{
    bool ok = false;
    QString message; // French, for the clerk
};

// The manual backup's file in a folder: TAVREL_YYYYMMDD.fbk.
QString manualFile(const QString &folder, const QDate &day);
// The automatic backup's folder: DataFolder + the weekday's name.
QString autoFolder(const AppState &state, const QDate &day);
inline constexpr char AutoFileName[] = "VORTAN_0.fbk";

// Why the year cannot be backed up or restored from here (remote database), or empty.
QString remoteRefusal(const AppState &state, bool restore);

// Backs the year up into `target` (the previous file there is replaced only
// by a verified backup). The year is disconnected meanwhile and reopened.
Outcome backup(TDM &dm, const QString &target);

// Restores `file` into the year: restored beside it, validated, then put in
// its place by one rename; the replaced file is kept under a dated name.
// confirmYear(backupYears) may stop it when the backup's movements are not
// of the year in use. The year is reopened in every case.
Outcome restore(TDM &dm, const QString &file, const std::function<bool(const QString &years)> &confirmYear = {});

// How many other attachments the year has (the server's own excluded).
int otherAttachments(TDM &dm);

} // namespace Backup
