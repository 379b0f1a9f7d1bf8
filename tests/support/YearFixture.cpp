#include "YearFixture.h"

#include "ScriptedUi.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

QTemporaryDir &runFolder()
{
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
        ScriptedUi quiet;
        dm.CreateDatabase(path);
    }
    return path;
}

YearFixture::YearFixture(int year)
{
    const QString tpl = templatePath();
    const QString base = folder();
    QDir().mkpath(base + QStringLiteral("Data"));
    m_state.ExeFolder = base;
    m_state.DataFolder = base + QStringLiteral("Data/");
    m_state.TempFolder = base + QStringLiteral("Temp/");
    m_state.FiscalYear = year;
    m_state.DatabasePassword = QLatin1String(Config::DefaultDbPassword);
    m_state.DatabaseRoot = base;
    m_state.DatabaseFolder = m_state.DataFolder;
    m_state.updateDatabasePath();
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
    if (!m_dm)
        m_dm = std::make_unique<TDM>(m_state, true);
    return *m_dm;
}

void YearFixture::closeDm()
{
    m_dm.reset();
}
