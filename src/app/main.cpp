/*
 * Picks one of three ways to run from the raw arguments, before any Qt application object exists.
 * Help and version are printed through a bare core application. An administrative subcommand runs
 * headless against the default home, with an offscreen widgets application only when a report is
 * asked for. Otherwise the windowed program starts: it parses --home, creates that folder,
 * installs the GUI services and builds the main window from the shared AppState. The year database
 * is opened only when startup says Ready, the event loop runs, and the data module and UI services
 * are then torn down in reverse order.
 */
#include "AdminCommands.h"
#include "AppState.h"
#include "Application.h"
#include "GuiServices.h"
#include "QuitSignals.h"
#include "Startup.h"
#include "UDM.h"
#include "UMain.h"
#include "USplash.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QApplication>
#include <QTextStream>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    // Before any thread exists, so that every thread inherits it.
    BlockQuitSignals();

    // A subcommand for scheduled work: no window and no display.
    QStringList arguments;
    // Index 0 is the program path and is skipped. The arguments are read here because the kind of
    // application object to build depends on them.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The help and the version need no display either.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--version"))) {
        QCoreApplication core(argc, argv);
        QTextStream out(stdout);
        if (arguments.contains(QStringLiteral("--version")))
            out << "gestion-detenus " << APP_VERSION << '\n';
        else
            out << QStringLiteral("Gestion monétaire des détenus\n\n  gestion-detenus [--home DOSSIER]   le programme, dans sa fenêtre\n"
                                  "  --home DOSSIER   dossier d'installation (paramètres, Data/, Temp/) ; par défaut celui du programme\n"
                                  "  --version        la version\n\n")
                << AdminCommands::helpText();
        // Returns before any window, splash or settings work is done.
        return 0;
    }
    if (AdminCommands::isAdminCommand(arguments)) {
        // Reports are laid out with fonts, some from a window's grid: a
        // widgets application, on the offscreen platform.
        std::unique_ptr<QCoreApplication> application;
        // Any argument equal to "report" selects the widgets application, wherever it stands in
        // the list.
        if (arguments.contains(QStringLiteral("report"))) {
            // The platform plugin is chosen when QApplication is constructed, so the variable must
            // be set before the make_unique on the next line.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            application = std::make_unique<QApplication>(argc, argv);
        } else {
            application = std::make_unique<QCoreApplication>(argc, argv);
        }
        QCoreApplication::setApplicationName(QStringLiteral("gestion-detenus"));
        QCoreApplication::setApplicationVersion(QStringLiteral(APP_VERSION));
        QTextStream out(stdout), err(stderr);
        // On this path the home comes from DefaultHome of the executable's folder. The subcommand
        // gets the full argument list and the executable's file name.
        const QString home = DefaultHome(QCoreApplication::applicationDirPath());
        QDir().mkpath(home);
        const int code = AdminCommands::run(arguments, home,
                                            QFileInfo(QCoreApplication::applicationFilePath()).fileName(), out, err);
        out.flush();
        err.flush();
        return code;
    }

    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gestion-detenus"));
    QApplication::setApplicationVersion(QStringLiteral(APP_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Gestion monétaire des détenus\n\n") + AdminCommands::helpText());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Dossier d'installation (paramètres, Data/, Temp/) ; par défaut celui du programme."),
                                  QStringLiteral("DIR"));
    parser.addOption(home);
    // process() prints and ends the program on an unknown option, as well as on its own help and
    // version options.
    parser.process(app);

    QString exeFolder = parser.isSet(home) ? parser.value(home) : DefaultHome(QApplication::applicationDirPath());
    // A trailing "/" is added so that later code can append file names directly. For example,
    // "--home data" run from /home/u gives "/home/u/data/".
    exeFolder = QDir(exeFolder).absolutePath() + QLatin1Char('/');
    if (!QDir().mkpath(exeFolder)) {
        std::fprintf(stderr, "Dossier d'installation inaccessible : %s\n", qPrintable(exeFolder));
        return 1;
    }

    GuiServices gui;
    // The UI services are registered before the splash and the window, and are cleared only after
    // the data module is destroyed.
    setUi(&gui);
    AppState &state = appState();
    state.AppTitle = MakeAppTitle(QStringLiteral(APP_VERSION));

    ShowSplash(1500);

    TfrmMain mainWindow(state, exeFolder, QFileInfo(QApplication::applicationFilePath()).fileName());
    // Stop ends the program before any data module exists. Any status other than Stop and Ready
    // still shows the window, but without opening the year database.
    if (mainWindow.startup().status == StartupOutcome::Stop)
        return 1;
    gui.menuNames = [&mainWindow]() { return mainWindow.menuObjectNames(); };

    auto dm = std::make_unique<TDM>(state, false);
    if (mainWindow.startup().status == StartupOutcome::Ready) {
        // A failure to open the year database is reported through HandleUncaught, and the window
        // is still shown.
        try {
            dm->OpenYearDatabase();
        } catch (...) {
            HandleUncaught(std::current_exception());
        }
    }
    mainWindow.setDataModule(dm.get());
    // Termination requests are routed to EndProgram only once the window and its data module are
    // in place.
    InstallQuitSignals(EndProgram);
    mainWindow.showMaximized();
    // When startup already terminated, or a quit was requested before this point, the event loop
    // is skipped and the code is 0.
    const int code = mainWindow.terminated() || QuitRequested() ? 0 : app.exec();
    // A termination request: the loops have unwound, no window's work is left
    // running; closing writes the year in use and disconnects.
    if (QuitRequested())
        mainWindow.close();
    // The window is detached from the data module before the module is destroyed, so the window
    // holds no pointer to a freed object.
    mainWindow.setDataModule(nullptr);
    dm.reset();
    setUi(nullptr);
    return code;
}
