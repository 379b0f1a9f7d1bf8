#pragma once

#include "Startup.h"

#include <QMainWindow>
#include <QPixmap>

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

    void setDataModule(TDM *dm) { m_dm = dm; }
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
    // A cancelled or refused login ends the program.
    bool terminated() const { return m_terminated; }
    bool shortcutsSuspended() const { return m_shortcutsSuspended; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void placeYearLabel();
    void reduceMenus();
    void firstShowing();
    QList<QAction *> allMenuItems() const;

    AppState &m_state;
    StartupOutcome m_startup;
    TDM *m_dm = nullptr;
    QList<QLabel *> m_panels;
    QPixmap m_background;
    bool m_shown = false;
    bool m_terminated = false;
    bool m_shortcutsSuspended = false;
};
