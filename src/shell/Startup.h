#pragma once

#include <QString>

struct AppState;

// What the start-up left: a program ready to open its year database, a
// start-up cut short after a folder error (only Quit and About remain), or a
// program that must stop.
struct StartupOutcome
{
    enum Status { Ready, Cut, Stop } status = Ready;
    QString editionPanel; // "NT" or "MONO"
};

// The fiscal years a settings file may name; any other gives the current year.
inline constexpr int FirstFiscalYear = 2000;
inline constexpr int LastFiscalYear = 2099;

// Folders, settings, configuration and database paths of the installation in
// exeFolder (ends with "/"); exeName gives the settings file's name. A main
// settings file over IniFile::MaxSize is not read (an error box says so) and
// not written over: the start-up goes on with the defaults.
StartupOutcome RunStartup(AppState &state, const QString &exeFolder, const QString &exeName);

// The installation folder when none is given: the executable's own folder in
// a build tree; for an installed program (an executable in .../usr/bin or
// .../usr/local/bin, which the user cannot keep data beside) the user's data
// folder, $XDG_DATA_HOME/gestion-detenus (by default ~/.local/share/gestion-detenus).
QString DefaultHome(const QString &executableFolder);

// "Tavrel  - " followed by the program's version.
QString MakeAppTitle(const QString &version);
