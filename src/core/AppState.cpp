/*
 * Holds the one process-wide AppState and derives the year database's file name and location from
 * its fields. It also fills the state from the CONFIG section of a settings file. A missing key
 * gets its default written back before it is read. Supervisor secrets are stored as hashes, with
 * defaults hashed at the moment they are written.
 */
#include "AppState.h"

#include "IniFile.h"
#include "Passwords.h"

AppState &appState()
{
    // A function-local static: it is built on the first call, and every caller shares it.
    static AppState state;
    return state;
}

QString ServerFolderAdvice(const QString &folder)
{
    return QStringLiteral("Le serveur de base de données ne peut pas créer le fichier dans le dossier : ") + folder
           + QStringLiteral("\rDonnez à l'utilisateur du serveur (firebird) le droit d'écrire dans ce dossier.");
}

QString AppState::yearFileName(int year)
{
    // The year is inserted without padding; for example, year 5 gives "ORN_DB_5.FDB".
    return QStringLiteral("ORN_DB_%1.FDB").arg(year);
}

void AppState::updateDatabasePath()
{
    // Nothing recomputes these two fields on its own, so this must be called again after
    // FiscalYear, DatabaseFolder or RemoteServerAddress changes.
    DatabaseFileName = yearFileName(FiscalYear);
    DatabasePath = yearPath(FiscalYear);
}

QString AppState::yearPath(int year) const
{
    const QString file = yearFileName(year);
    // DatabaseFolder is joined to the file name with no separator, so it must end with one. For
    // example, folder "/srv/db/" and server "host" give "host:/srv/db/ORN_DB_5.FDB".
    return RemoteServerAddress.isEmpty() ? DatabaseFolder + file : RemoteServerAddress + QLatin1Char(':') + DatabaseFolder + file;
}

namespace Config {

namespace {
// If the write fails because the file was not loaded, readString still finds no key and returns
// def.
QString readOrDefault(IniFile &settings, const char *key, const QString &def)
{
    const QString k = QLatin1String(key);
    if (!settings.hasKey(QLatin1String(Section), k))
        settings.writeString(QLatin1String(Section), k, def);
    return settings.readString(QLatin1String(Section), k, def);
}
} // namespace

void load(IniFile &settings, AppState &state)
{
    state.EstablishmentName = readOrDefault(settings, EstablishmentKey, QStringLiteral("ETABLISSEMENT PENITENTIAIRE"));
    state.EstablishmentTown = readOrDefault(settings, TownKey, QString());
    state.ArabicEstablishmentName = readOrDefault(settings, ArabicNameKey, QString::fromUtf8(DefaultArabicName)).trimmed();
    // Only "1", after trimming, turns the network edition on; "yes" or "2" leave it off.
    state.NetworkEdition = readOrDefault(settings, NetworkKey, QStringLiteral("0")).trimmed() == QLatin1String("1");
    state.DatabasePassword = readOrDefault(settings, DbPasswordKey, QLatin1String(DefaultDbPassword));
    // A null default writes an empty value, which AppState reads as "no supervisor password
    // configured". Stored values are trimmed, and an unreadable key yields an empty hash.
    auto secret = [&](const char *key, const char *defaultValue) {
        const QString k = QLatin1String(key);
        if (!settings.hasKey(QLatin1String(Section), k))
            settings.writeString(QLatin1String(Section), k, defaultValue ? HashPassword(QLatin1String(defaultValue)) : QString());
        return settings.readString(QLatin1String(Section), k).trimmed();
    };
    state.SupervisorLoginHash = secret(SupervisorLoginKey, DefaultSupervisorLogin);
    state.SupervisorChangeHash = secret(SupervisorChangeKey, DefaultSupervisorChange);
    state.SupervisorPasswordHash = secret(SupervisorPasswordKey, nullptr);
}

} // namespace Config
