#pragma once

#include <QString>

class IniFile;

// The process's shared state: fiscal year, installation paths, database
// account, the logged-in user and the establishment's configured identity.
struct AppState
{
    // Installation
    QString AppTitle;
    QString ExeFolder;        // always ends with "/"
    QString TempFolder;
    QString SettingsFileName; // executable name + ".INI"
    QString MainSettingsFile;
    QString WindowSettingsFile;
    QString DataFolder;

    // Year database
    int FiscalYear = 0;
    QString DatabaseUser = QStringLiteral("SYSDBA");
    QString DatabasePassword;
    QString DatabaseFileName;
    QString DatabaseRoot;
    QString DatabaseFolder;
    QString DatabasePath;
    QString RemoteServerAddress;
    bool NetworkEdition = false;
    bool DatabaseConnected = false;

    // Logged-in user
    int CurrentUserId = 0;
    int CurrentUserType = 0;
    QString CurrentLogin;
    QString CurrentUserName;
    QString CurrentUserFirstName;
    bool IsSupervisor = false;
    bool IsAdministrator = false;
    bool IsBlocked = false;

    // Supervisor secrets, as salted hashes (an empty SupervisorPasswordHash:
    // no supervisor password is configured)
    QString SupervisorLoginHash;
    QString SupervisorChangeHash;
    QString SupervisorPasswordHash;

    // Establishment
    QString EstablishmentName;
    QString EstablishmentTown;
    QString ArabicTownName;
    // The establishment's official name in Arabic, on the Arabic reports.
    QString ArabicEstablishmentName;
    unsigned EditColor = 0xFFFFFF;          // 0xRRGGBB
    unsigned DisabledEditColor = 0xF2F2F2;  // RGB(242, 242, 242)
    int CanteenOpsPerMonth = 5;

    static QString yearFileName(int year);
    // DatabaseFileName and DatabasePath from FiscalYear, DatabaseFolder and RemoteServerAddress.
    void updateDatabasePath();
    // Where a year's file is reached: the folder, through the server when there is one.
    QString yearPath(int year) const;
};

// Keys of the installation's configuration (section "CONFIG" of the main settings file).
namespace Config {
inline constexpr char Section[] = "CONFIG";
inline constexpr char EstablishmentKey[] = "ETABLISSEMENT";
inline constexpr char TownKey[] = "VILLE";
inline constexpr char ArabicNameKey[] = "NOM_ETABLISSEMENT_AR";
inline constexpr char DefaultArabicName[] = "مؤسسة إعادة التربية و التأهيل بdera vid";
inline constexpr char NetworkKey[] = "RESEAU";
inline constexpr char DbPasswordKey[] = "DB_PASSWORD";
inline constexpr char DefaultDbPassword[] = "quillsand";
// The supervisor's login combination ("MANAGER" with this password), the
// supervisor's password in the password change window, and the password of
// the supervisor window: stored hashed; the defaults are hashed on first use.
inline constexpr char SupervisorLoginKey[] = "SUPERVISEUR_CONNEXION";
inline constexpr char SupervisorChangeKey[] = "SUPERVISEUR_CHANGEMENT";
inline constexpr char SupervisorPasswordKey[] = "SUPERVISEUR_MDP";
inline constexpr char DefaultSupervisorLogin[] = "/KAVIM/";
inline constexpr char DefaultSupervisorChange[] = "/TAKOLI/";

// Reads the configuration into the state; missing keys take their defaults,
// which are written back so that the file documents itself.
void load(IniFile &settings, AppState &state);
} // namespace Config

AppState &appState();

// Network edition: the database server, not the program, creates the year
// database, as its own user. The explanation to show when it cannot write in
// the folder.
QString ServerFolderAdvice(const QString &folder);
