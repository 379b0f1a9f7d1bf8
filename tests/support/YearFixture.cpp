/*
 * Builds throwaway installations for tests. One temporary run folder per test program holds the
 * engine's lock and sort folders and a template year database created on first use. Each fixture
 * copies that template into its own temporary folder and opens it lazily through a data module.
 */
#include "YearFixture.h"

#include "ScriptedUi.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

QTemporaryDir &runFolder()
{
    // Function-local static: created on the first call and removed with its contents at program
    // exit.
    static QTemporaryDir dir;
    return dir;
}

} // namespace

void YearFixture::prepareEngineEnvironment()
{
    // The embedded engine keeps its lock and sort files in folders of its own.
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString base = runFolder().path();
    QDir().mkpath(base + QStringLiteral("/lock"));
    QDir().mkpath(base + QStringLiteral("/tmp"));
    // Values already in the environment are kept; child processes started afterwards inherit
    // whichever values are set.
    if (!qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        qputenv("FIREBIRD_LOCK", (base + QStringLiteral("/lock")).toLocal8Bit());
    if (!qEnvironmentVariableIsSet("FIREBIRD_TMP"))
        qputenv("FIREBIRD_TMP", (base + QStringLiteral("/tmp")).toLocal8Bit());
}

QString YearFixture::templatePath()
{
    prepareEngineEnvironment();
    const QString path = runFolder().path() + QStringLiteral("/TEMPLATE.FDB");
    if (!QFile::exists(path)) {
        AppState st;
        st.DatabasePassword = QLatin1String(Config::DefaultDbPassword);
        TDM dm(st, false);
        // A script with no steps is installed for the creation, so any dialog it raises gets a
        // default answer instead of waiting for a user.
        ScriptedUi quiet;
        dm.CreateDatabase(path);
    }
    return path;
}

AppState YearFixture::installation(const QString &folder, int year)
{
    AppState st;
    st.ExeFolder = folder;
    st.DataFolder = folder + QStringLiteral("Data/");
    st.TempFolder = folder + QStringLiteral("Temp/");
    st.FiscalYear = year;
    st.DatabasePassword = QLatin1String(Config::DefaultDbPassword);
    st.DatabaseRoot = folder;
    st.DatabaseFolder = st.DataFolder;
    st.updateDatabasePath();
    return st;
}

YearFixture::YearFixture(int year)
{
    const QString tpl = templatePath();
    const QString base = folder();
    QDir().mkpath(base + QStringLiteral("Data"));
    m_state = installation(base, year);
    QFile::copy(tpl, m_state.DatabasePath);
    QFile(m_state.DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

QString YearFixture::addYear(int year)
{
    const QString path = m_state.DataFolder + AppState::yearFileName(year);
    QFile::copy(templatePath(), path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return path;
}

YearFixture::~YearFixture()
{
    closeDm();
}

TDM &YearFixture::dm()
{
    // Created on first call. The tests call closeDm() before starting each child process so this
    // process does not hold the file open.
    if (!m_dm)
        m_dm = std::make_unique<TDM>(m_state, true);
    return *m_dm;
}

void YearFixture::closeDm()
{
    m_dm.reset();
}
