#include "Startup.h"

#include "AppState.h"
#include "Clock.h"
#include "IniFile.h"
#include "UiServices.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool makeFolder(const QString &path)
{
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

// The embedded engine's settings, rewritten at each start so that a moved
// installation keeps working.
void writeEngineConfiguration(const AppState &st)
{
    // On Linux the engine takes its lock and sort folders from the environment,
    // before its first connection; folders the environment already names win.
    // They are set even when the file below cannot be written (an installation
    // folder the clerk may not write): the engine would otherwise fall back on a
    // system folder that it may not use.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(st.TempFolder));
    if (!qEnvironmentVariableIsSet("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(st.TempFolder));
    QSaveFile f(st.ExeFolder + QStringLiteral("firebird.conf"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QString text = QStringLiteral("[#FB]\r\nRootDirectory=%1\r\nTempDirectories=%2\r\n").arg(st.ExeFolder, st.TempFolder);
    f.write(text.toUtf8());
    f.commit();
}

// Network edition: the server creates the year databases in the data folder as
// its own user. A folder the program has just made goes to the server's group
// (new files inheriting the group, the group allowed to write) when this user
// may give it; otherwise it stays as it is, and the data module explains the
// server's failure with ServerFolderAdvice.
void shareWithServer(const QString &folder)
{
#ifdef Q_OS_UNIX
    const group *server = ::getgrnam("firebird");
    if (!server)
        return;
    const QByteArray path = QFile::encodeName(folder);
    struct stat info = {};
    if (::chown(path.constData(), uid_t(-1), server->gr_gid) != 0 || ::stat(path.constData(), &info) != 0)
        return;
    ::chmod(path.constData(), (info.st_mode & 07777) | S_ISGID | S_IRWXG);
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

QString DefaultHome(const QString &executableFolder)
{
    const QString folder = QDir::cleanPath(executableFolder);
    const bool installed = folder.endsWith(QLatin1String("/usr/bin")) || folder.endsWith(QLatin1String("/usr/local/bin"));
    if (!installed)
        return folder;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data) + QStringLiteral("/gestion-detenus");
}

QString MakeAppTitle(const QString &version)
{
    return QStringLiteral("Tavrel  - ") + version;
}

StartupOutcome RunStartup(AppState &st, const QString &exeFolder, const QString &exeName)
{
    StartupOutcome out;
    st.ExeFolder = exeFolder.endsWith(QLatin1Char('/')) ? exeFolder : exeFolder + QLatin1Char('/');
    st.SettingsFileName = QFileInfo(exeName).completeBaseName() + QStringLiteral(".INI");
    st.MainSettingsFile = st.ExeFolder + st.SettingsFileName;

    // The main settings file holds the database account's password.
    IniFile settings(st.MainSettingsFile, IniFile::Access::OwnerOnly);
    if (settings.loadResult() == IniFile::Load::TooLarge)
        ShowErrorBox(QStringLiteral("Le fichier de paramètres est trop volumineux (plus de 1 Mo) : ") + st.MainSettingsFile
                     + QStringLiteral("\rIl n'a pas été lu."));
    Config::load(settings, st);
    st.CanteenOpsPerMonth = 5;
    st.DisabledEditColor = 0xF2F2F2;
    st.EditColor = 0xFFFFFF;

    // Temporary folder: the same folder in both editions.
    const QString temp = st.ExeFolder + QStringLiteral("Temp/");
    if (st.NetworkEdition) {
        if (!makeFolder(temp)) {
            ShowInfoBox(QStringLiteral("Impossible de créer le dossier temporaire !\rLe programme va s'arrêter."));
            out.status = StartupOutcome::Stop;
            return out;
        }
        st.TempFolder = temp;
    }

    // A year outside the years the program keeps (a damaged or hand-edited file) gives this year.
    const int savedYear = settings.readInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), 0);
    st.FiscalYear = savedYear >= FirstFiscalYear && savedYear <= LastFiscalYear ? savedYear : Clock::today().year();
    st.DatabaseUser = QStringLiteral("SYSDBA");
    st.DatabaseFileName = AppState::yearFileName(st.FiscalYear);

    st.DataFolder = st.ExeFolder + QStringLiteral("Data/");
    const bool dataFolderExisted = QFileInfo(st.DataFolder).isDir();
    if (!makeFolder(st.DataFolder)) {
        ShowErrorBox(QStringLiteral("Impossible de créer le dossier : ") + st.DataFolder + QStringLiteral("\r"));
        out.status = StartupOutcome::Cut;
        return out;
    }
    if (st.NetworkEdition && !dataFolderExisted)
        shareWithServer(st.DataFolder);
    st.WindowSettingsFile = st.DataFolder + st.SettingsFileName;
    out.editionPanel = QStringLiteral("NT");

    if (!st.NetworkEdition) {
        st.TempFolder = temp;
        if (!makeFolder(temp)) {
            ShowMessageDialog(QStringLiteral("Impossible de créer le répertoire : ") + temp + QStringLiteral("\r"), Msg::Error, Msg::Ok);
            out.status = StartupOutcome::Cut;
            return out;
        }
        writeEngineConfiguration(st);
        out.editionPanel = QStringLiteral("MONO");
    }

    st.DatabaseRoot = st.ExeFolder;
    st.DatabaseFolder = st.DataFolder;
    st.RemoteServerAddress.clear();
    st.updateDatabasePath();
    return out;
}
