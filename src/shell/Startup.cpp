#include "Startup.h"

#include "AppState.h"
#include "Clock.h"
#include "IniFile.h"
#include "UiServices.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool makeFolder(const QString &path)
{
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

// The embedded engine's settings, rewritten at each start so that a moved
// installation keeps working.
void writeEngineConfiguration(const AppState &st)
{
    QSaveFile f(st.ExeFolder + QStringLiteral("firebird.conf"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QString text = QStringLiteral("[#FB]\r\nRootDirectory=%1\r\nTempDirectories=%2\r\n").arg(st.ExeFolder, st.TempFolder);
    f.write(text.toUtf8());
    f.commit();
    // On Linux the engine takes its lock and sort folders from the environment,
    // before its first connection; folders the environment already names win.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", QFile::encodeName(st.TempFolder));
    if (!qEnvironmentVariableIsSet("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", QFile::encodeName(st.TempFolder));
}

} // namespace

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

    IniFile settings(st.MainSettingsFile);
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

    st.FiscalYear = settings.readInteger(QStringLiteral("PARAM"), QStringLiteral("EXER"), Clock::today().year());
    st.DatabaseUser = QStringLiteral("SYSDBA");
    st.DatabaseFileName = AppState::yearFileName(st.FiscalYear);

    st.DataFolder = st.ExeFolder + QStringLiteral("Data/");
    if (!makeFolder(st.DataFolder)) {
        ShowErrorBox(QStringLiteral("Impossible de créer le dossier : ") + st.DataFolder + QStringLiteral("\r"));
        out.status = StartupOutcome::Cut;
        return out;
    }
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
