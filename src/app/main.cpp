#include "AppState.h"
#include "Application.h"
#include "GuiServices.h"
#include "QuitSignals.h"
#include "Startup.h"
#include "UDM.h"
#include "UMain.h"
#include "USplash.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    // Before any thread exists, so that every thread inherits it.
    BlockQuitSignals();
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gestion-detenus"));
    QApplication::setApplicationVersion(QStringLiteral(APP_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Gestion monétaire des détenus"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption home(QStringLiteral("home"),
                                  QStringLiteral("Dossier d'installation (paramètres, Data/, Temp/) ; par défaut celui du programme."),
                                  QStringLiteral("DIR"));
    parser.addOption(home);
    parser.process(app);

    QString exeFolder = parser.isSet(home) ? parser.value(home) : QApplication::applicationDirPath();
    exeFolder = QDir(exeFolder).absolutePath() + QLatin1Char('/');
    if (!QDir().mkpath(exeFolder)) {
        std::fprintf(stderr, "Dossier d'installation inaccessible : %s\n", qPrintable(exeFolder));
        return 1;
    }

    GuiServices gui;
    setUi(&gui);
    AppState &state = appState();
    state.AppTitle = MakeAppTitle(QStringLiteral(APP_VERSION));

    ShowSplash(1500);

    TfrmMain mainWindow(state, exeFolder, QFileInfo(QApplication::applicationFilePath()).fileName());
    if (mainWindow.startup().status == StartupOutcome::Stop)
        return 1;
    gui.menuNames = [&mainWindow]() { return mainWindow.menuObjectNames(); };

    auto dm = std::make_unique<TDM>(state, false);
    if (mainWindow.startup().status == StartupOutcome::Ready) {
        try {
            dm->OpenYearDatabase();
        } catch (...) {
            HandleUncaught(std::current_exception());
        }
    }
    mainWindow.setDataModule(dm.get());
    InstallQuitSignals(EndProgram);
    mainWindow.showMaximized();
    const int code = mainWindow.terminated() || QuitRequested() ? 0 : app.exec();
    // A termination request: the loops have unwound, no window's work is left
    // running; closing writes the year in use and disconnects.
    if (QuitRequested())
        mainWindow.close();
    mainWindow.setDataModule(nullptr);
    dm.reset();
    setUi(nullptr);
    return code;
}
