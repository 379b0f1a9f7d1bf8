/*
 * Backs up and restores the year database by running gbak and gfix as child processes, with the
 * year disconnected around the tool runs and reopened afterwards by a scope guard. RunBackupTool
 * is the one place a tool is launched: it finds the executable, passes the account through the
 * environment, waits while processing events, and appends every run to a log. backup writes into a
 * part file and proves it by restoring it into a scratch database and validating that. Only then
 * does it rename the part file over the target. restore rebuilds the chosen .fbk beside the year
 * file and validates it, may ask about foreign years, shuts the year in the network edition, keeps
 * the old file under a hard link and renames the new one into place.
 */
#include "Backup.h"

#include "AppState.h"
#include "ChildProcess.h"
#include "Clock.h"
#include "Errors.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "Files.h"
#include "Labels.h"
#include "UDM.h"
#include "UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <filesystem>

namespace Backup {

namespace {

QString toolMissing(const QString &tool)
{
    // Used both by RunBackupTool when the executable is not found and by backup and restore, which
    // check for both tools before touching the database.
    return QStringLiteral("L'outil %1 est introuvable : installez le paquet Debian firebird3.0-utils.").arg(tool);
}

// A path as the tools must name it: through the server on this machine in the network edition.
QString toolPath(const AppState &state, const QString &path)
{
    // In the network edition the tools reach the file through the server on this machine, so a
    // path P becomes "localhost:P"; otherwise P is passed unchanged.
    return state.NetworkEdition ? QStringLiteral("localhost:") + path : path;
}

// Where the scratch copies go: the server writes them in the network edition.
QString scratchFolder(const AppState &state)
{
    // The scratch copy goes beside the database when the server must write it, or when no
    // TempFolder is set; TempFolder is prefixed directly, with no separator added, as in the log
    // path below.
    return state.NetworkEdition || state.TempFolder.isEmpty() ? QFileInfo(state.DatabasePath).absolutePath() + QLatin1Char('/') : state.TempFolder;
}

// An empty name is skipped, and a file that does not exist is simply not removed, so cleanup can
// run on every path.
void removeQuietly(const QString &file)
{
    if (!file.isEmpty())
        QFile::remove(file);
}

// A validation that finds anything to say failed (gfix exits 0 all the same).
bool validated(const ToolRun &run)
{
    // A validation passes only when gfix started, exited 0 and printed nothing once whitespace is
    // trimmed; any text at all counts as a finding.
    return run.ok() && run.output.trimmed().isEmpty();
}

QString failure(const QString &what, const ToolRun &run)
{
    QString detail = run.output.trimmed();
    // The tool's output is cut to 1500 characters plus " ..." so the message box stays readable;
    // it follows the French sentence after two carriage returns, or is left out when the tool
    // printed nothing.
    if (detail.size() > 1500)
        detail = detail.left(1500) + QStringLiteral(" ...");
    return what + (detail.isEmpty() ? QString() : QStringLiteral("\r\r") + detail);
}

// Reopens the year whatever happened before.
struct Reopen
{
    TDM &dm;
    // Runs on every exit from the scope that declares it, early returns and exceptions included;
    // an AppError from reopening is shown instead of thrown, since an exception leaving a
    // destructor would end the program.
    ~Reopen()
    {
        try {
            dm.OpenYearDatabase();
        } catch (const AppError &e) {
            ShowErrorBox(e.message());
        }
    }
};

} // namespace

QString findTool(const QString &tool)
{
    // Searches the executable search path; an empty string means the tool is not installed.
    return QStandardPaths::findExecutable(tool);
}

ToolRun RunBackupTool(const AppState &state, const QString &tool, const QStringList &arguments)
{
    ToolRun run;
    const QString program = findTool(tool);
    // Without the tool, started stays false and output holds the install hint, so ok() is false
    // and failure() shows that hint.
    if (program.isEmpty()) {
        run.output = toolMissing(tool);
        return run;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The account reaches the tools through their environment variables, so it never appears in
    // the argument list that the log below writes out.
    env.insert(QStringLiteral("ISC_USER"), state.DatabaseUser);
    env.insert(QStringLiteral("ISC_PASSWORD"), state.DatabasePassword);
    p.setProcessEnvironment(env);
    // Merged channels put everything the tool wrote, on either stream, into output, which
    // validated() and failure() both read.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A tool that asks a question (the next volume of a cut backup) finds no answer and stops.
    p.setStandardInputFile(QProcess::nullDevice());
    RestoreChildSignals(p);
    p.start(program, arguments);
    // The tool gets 10 seconds to start; if it does not, output holds Qt's error text and exitCode
    // stays -1, so ok() is false.
    run.started = p.waitForStarted(10000);
    if (run.started) {
        // Polls every 100 ms and processes events in between so windows keep repainting during a
        // long run; user input is not delivered meanwhile.
        while (!p.waitForFinished(100))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // A crash gives -1, so ok() is false whatever exit code Qt reports for a crashed process.
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.output = QString::fromLocal8Bit(p.readAll());
    } else {
        run.output = p.errorString();
    }
    // The log is written only when TempFolder is set; each entry holds the time, the tool, its
    // arguments, the exit code and the full output.
    if (!state.TempFolder.isEmpty()) {
        QFile log(state.TempFolder + QStringLiteral("IBGBAK.TXT"));
        if (log.open(QIODevice::Append | QIODevice::Text)) {
            log.write(QStringLiteral("%1  %2 %3 (code %4)\n%5\n")
                          .arg(Clock::now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), tool, arguments.join(QLatin1Char(' ')))
                          .arg(run.exitCode)
                          .arg(run.output)
                          .toLocal8Bit());
        }
    }
    return run;
}

QString manualFile(const QString &folder, const QDate &day)
{
    QString f = folder;
    // The slash is added only when missing, so a folder given with or without it names the same
    // file.
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + QStringLiteral("TAVREL_") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".fbk");
}

QString autoFolder(const AppState &state, const QDate &day)
{
    // Sunday first, as the names are kept.
    return state.DataFolder + Labels::DayNames().at(day.dayOfWeek() % 7) + QLatin1Char('/');
}

QString remoteRefusal(const AppState &state, bool restore)
{
    // Any remote server address refuses; an empty result means the operation may go on.
    if (state.RemoteServerAddress.isEmpty())
        return {};
    return restore ? QStringLiteral("La restauration de la base de données ne se fait que sur le serveur !")
                   : QStringLiteral("La sauvegarde de la base de données ne se fait que sur le serveur !");
}

int otherAttachments(TDM &dm)
{
    // Counts user attachments other than this connection; MON$SYSTEM_FLAG = 0 leaves out the
    // server's own. It needs the year connected, which restore checks before calling it.
    return dm.MAIN_DB
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
        .toInt();
}

Outcome backup(TDM &dm, const QString &target)
{
    const AppState &st = dm.state();
    // Every refusal (remote, missing tool, unwritable folder) is decided before Disconnect, so a
    // refused backup leaves the year open.
    if (const QString refusal = remoteRefusal(st, false); !refusal.isEmpty())
        return {false, refusal};
    for (const char *tool : {"gbak", "gfix"})
        if (findTool(QLatin1String(tool)).isEmpty())
            return {false, toolMissing(QLatin1String(tool))};
    const QFileInfo info(target);
    if (!QFileInfo(info.absolutePath()).isDir() || !QFileInfo(info.absolutePath()).isWritable())
        return {false, QStringLiteral("Impossible d'écrire dans le dossier : ") + info.absolutePath() + QStringLiteral("\rRien n'a été sauvegardé.")};
    // gbak writes to the part name, never to target, so a failed or unverified run leaves the
    // previous backup at target untouched.
    const QString part = PartName(target);
    // The process id in the scratch name keeps two running instances from validating into the same
    // file.
    const QString scratch = scratchFolder(st) + QStringLiteral("verification-%1.fdb").arg(QCoreApplication::applicationPid());
    // Leftovers of an earlier interrupted run are removed before gbak writes these names again.
    removeQuietly(part);
    removeQuietly(scratch);
    Outcome out;
    {
        // Declared before Disconnect, so the year is reopened when this block ends, after the part
        // and scratch files below are removed.
        Reopen reopen{dm};
        dm.Disconnect();
        const ToolRun made = RunBackupTool(st, QStringLiteral("gbak"), {QStringLiteral("-b"), toolPath(st, st.DatabasePath), part});
        if (!made.ok()) {
            out = {false, failure(QStringLiteral("La sauvegarde a échoué : la sauvegarde précédente est conservée."), made)};
        } else {
            // Proven only once restored and validated.
            const ToolRun restored = RunBackupTool(st, QStringLiteral("gbak"), {QStringLiteral("-c"), part, toolPath(st, scratch)});
            const ToolRun checked = restored.ok() ? RunBackupTool(st, QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), toolPath(st, scratch)})
                                                  : ToolRun{};
            if (!restored.ok() || !validated(checked)) {
                out = {false, failure(QStringLiteral("La sauvegarde n'a pas pu être vérifiée : la sauvegarde précédente est conservée."),
                                      restored.ok() ? checked : restored)};
            } else {
                QString fault;
                // Only a restored and validated backup replaces target; fault receives
                // ReplaceFile's reason when the rename fails.
                out = ReplaceFile(part, target, &fault)
                          ? Outcome{true, QStringLiteral("La sauvegarde a été faite et vérifiée :\r") + target}
                          : Outcome{false, QStringLiteral("Impossible de nommer la sauvegarde : %1 (%2)").arg(target, fault)};
            }
        }
        // Cleanup runs on success and failure alike, so neither the part file nor the scratch
        // database outlives a run.
        removeQuietly(part);
        removeQuietly(scratch);
    }
    return out;
}

Outcome restore(TDM &dm, const QString &file, const std::function<bool(const QString &)> &confirmYear)
{
    AppState &st = dm.state();
    if (const QString refusal = remoteRefusal(st, true); !refusal.isEmpty())
        return {false, refusal};
    for (const char *tool : {"gbak", "gfix"})
        if (findTool(QLatin1String(tool)).isEmpty())
            return {false, toolMissing(QLatin1String(tool))};
    if (QFileInfo(file).suffix().compare(QLatin1String("fbk"), Qt::CaseInsensitive) != 0)
        return {false, QStringLiteral("Seul un fichier de sauvegarde (.fbk) peut être restauré.")};
    const QString otherPosts = QStringLiteral("D'autres postes sont connectés à la base de données : la restauration est impossible.\r"
                                              "Demandez-leur de quitter le programme, puis recommencez.");
    // With other posts attached through the server the restore is refused before anything is
    // disconnected or written.
    if (st.NetworkEdition && st.DatabaseConnected && otherAttachments(dm) > 0)
        return {false, otherPosts};
    const QString year = st.DatabasePath;
    // The new database is rebuilt beside the year file, and the old one is later kept under a name
    // stamped to the second, so successive restores do not collide.
    const QString restored = year + QStringLiteral(".restauration");
    const QString kept = year + QStringLiteral(".avant-restauration-") + Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    removeQuietly(restored);
    Outcome out;
    // Held for the whole function, so every return below reopens the year, on the replaced file
    // after a success.
    Reopen reopen{dm};
    dm.Disconnect();
    const ToolRun made = RunBackupTool(st, QStringLiteral("gbak"), {QStringLiteral("-c"), file, toolPath(st, restored)});
    if (!made.ok()) {
        removeQuietly(restored);
        return {false, failure(QStringLiteral("La restauration a échoué : la base de données n'a pas été modifiée."), made)};
    }
    // Nothing touches the year file until the rebuilt copy has passed gfix's full validation.
    const ToolRun checked = RunBackupTool(st, QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), toolPath(st, restored)});
    if (!validated(checked)) {
        removeQuietly(restored);
        return {false, failure(QStringLiteral("La base restaurée n'est pas valide : la base de données n'a pas été modifiée."), checked)};
    }
    // The backup's movements should be of the year in use.
    if (confirmYear) {
        QStringList years;
        // A restored copy that cannot be opened or read leaves years empty, so no question is
        // asked.
        try {
            fb::Connection probe;
            probe.open(dm.connectParams(restored));
            fb::Query q(probe, QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM D) FROM (SELECT DATE_REC AS D FROM F_RECETTE UNION ALL "
                                              "SELECT DATE_DEP FROM F_DEPENSE UNION ALL SELECT DATE_MVT FROM F_MVT) WHERE D IS NOT NULL ORDER BY 1"));
            for (const auto &r : q.fetchAll().rows)
                years << r[0].toString();
            probe.close();
        } catch (const AppError &) {
        }
        // With fiscal year Y and movements dated in Y-1 and Y, only "Y-1" remains and is passed to
        // confirmYear; a No removes the rebuilt copy.
        years.removeAll(QString::number(st.FiscalYear));
        if (!years.isEmpty() && !confirmYear(years.join(QStringLiteral(", ")))) {
            removeQuietly(restored);
            return {false, QStringLiteral("Restauration abandonnée : la base de données n'a pas été modifiée.")};
        }
    }
    // Through the server, nobody may come in until the new file is in place:
    // the year is shut down (refused while anyone is attached).
    if (st.NetworkEdition) {
        // A full, forced shutdown with no delay keeps every connection out of the year while its
        // file is swapped; when it fails, the rebuilt copy is removed and otherPosts is reported
        // with gfix's output.
        const ToolRun shut = RunBackupTool(st, QStringLiteral("gfix"), {QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-force"),
                                                                          QStringLiteral("0"), toolPath(st, year)});
        if (!shut.ok()) {
            removeQuietly(restored);
            return {false, failure(otherPosts, shut)};
        }
    }
    // The year's name always holds a whole database: the old file keeps a
    // second name, then the new one takes the year's name in one rename.
    std::error_code linked;
    // The hard link gives the old file a second name without copying it; if it fails, nothing has
    // been renamed yet.
    std::filesystem::create_hard_link(QFile::encodeName(year).toStdString(), QFile::encodeName(kept).toStdString(), linked);
    // fault starts with the link's message; a failed link skips ReplaceFile, so the message then
    // explains the link.
    QString fault = QString::fromLocal8Bit(linked.message());
    if (linked || !ReplaceFile(restored, year, &fault)) {
        removeQuietly(restored);
        // Removing kept drops only the extra name made by the hard link.
        QFile::remove(kept);
        return {false, QStringLiteral("Impossible de remplacer la base de données : elle n'a pas été modifiée.\r") + fault};
    }
    // The kept copy is a database again, should anyone open it.
    if (st.NetworkEdition)
        RunBackupTool(st, QStringLiteral("gfix"), {QStringLiteral("-online"), toolPath(st, kept)});
    return {true, QStringLiteral("La restauration est terminée.\rL'ancienne base de données est conservée sous le nom :\r") + kept};
}

} // namespace Backup
