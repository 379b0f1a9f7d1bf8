#pragma once

#include "Startup.h"
#include "UCalendar.h"

#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <functional>

class QFrame;
class QLabel;
class QMenu;
class QAction;
class TDM;
struct AppState;

// The main window: menus, the fiscal-year label, the establishment's band and
// the seven status panels. Its creation runs the start-up.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    TfrmMain(AppState &state, const QString &exeFolder, const QString &exeName, QWidget *parent = nullptr);
    ~TfrmMain() override;

    void setDataModule(TDM *dm);
    TDM *dataModule() const { return m_dm; }
    const StartupOutcome &startup() const { return m_startup; }

    QLabel *lExer = nullptr;
    QLabel *lClient = nullptr;
    QLabel *statusPanel(int index) const { return m_panels.at(index); }
    static constexpr int PanelWidths[7] = {100, 50, 120, 40, 70, 40, 500};

    // Menu items by component name (top items, their items and the items of these).
    QAction *menuItem(const QString &objectName) const;
    QStringList menuObjectNames() const;
    const QPixmap &background() const { return m_background; }

    void StartWorking();
    void LoginAndPrepare();
    // A forced log-off: every other window closes unsaved, then the login comes back.
    void ForcedLogOff();
    void ApplyMenuRights();
    void HideSections();
    bool AnySectionVisible() const;
    QFrame *section(const QString &name) const;
    void ChangeBackground();
    void OpenSqlConsole();
    // Runs the command of a menu item (tool buttons run their item's command).
    void runCommand(const QString &name);
    // Gives a menu item its command (the windows of each subsystem are wired here).
    void setCommand(const QString &name, std::function<void()> command) { m_commands.insert(name, std::move(command)); }
    // The commands whose windows exist; the others do nothing yet.
    QStringList builtCommands() const;

    // Set once the windows exist: the calendar (F6) and the SQL console.
    std::function<void()> openCalendar;
    TfrmCalendar *calendarWindow() const { return m_calendar; }
    std::function<void()> openSqlConsole;
    // A cancelled or refused login ends the program.
    bool terminated() const { return m_terminated; }
    // Closing asks for a backup (year on this machine, someone logged in).
    bool asksBackupOnClose() const;
    bool shortcutsSuspended() const { return m_shortcutsSuspended; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    // The year in the middle of the window and in the status bar, with its file.
    void showYear();
    void placeYearLabel();
    void reduceMenus();
    void firstShowing();
    void registerCommands();
    void terminate();
    void loginAfterLogOff();
    QList<QAction *> allMenuItems() const;

    AppState &m_state;
    StartupOutcome m_startup;
    TDM *m_dm = nullptr;
    QList<QLabel *> m_panels;
    QList<QFrame *> m_sections;
    QList<QAction *> m_menuItems;
    QStringList m_menuNames;
    QHash<QString, std::function<void()>> m_commands;
    QPixmap m_background;
    bool m_shown = false;
    bool m_terminated = false;
    bool m_shortcutsSuspended = false;
    bool m_loginPending = false;
    // A user is logged in and his rights applied: until then, only the
    // commands that need no database run, whatever button is pressed.
    bool m_loggedIn = false;
    QPointer<TfrmCalendar> m_calendar;
};
