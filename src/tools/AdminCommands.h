#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The program's subcommands for scheduled work (cron, a systemd timer): no
// window, no display; the same installation folder, settings and editions.
//
//   gestion-detenus [--home DIR] SUBCOMMAND [options]
namespace AdminCommands {

// Exit codes.
inline constexpr int Clean = 0;        // done, nothing to report
inline constexpr int Found = 1;        // done, differences or validation errors found
inline constexpr int CouldNotRun = 2;  // the reason on standard error, in French

// The name under which the reports of the command line build their work
// tables (statement, ledger): 17 characters, longer than the users window
// lets a login be, so that a window's own lines, under its login, stay.
inline constexpr char CommandLineLogin[] = "LIGNE DE COMMANDE";

const QStringList &names();
// Whether the program's arguments (without the program's name) hold a word: a subcommand.
bool isAdminCommand(const QStringList &arguments);
// The French help of the subcommands.
QString helpText();
// Runs the subcommand the arguments name; home is the installation folder
// when --home is not given, exeName names the settings file.
int run(const QStringList &arguments, const QString &home, const QString &exeName, QTextStream &out, QTextStream &err);

} // namespace AdminCommands
