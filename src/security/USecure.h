#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QMenuBar;
class QPushButton;
class QTableWidget;
class QAction;
class TDM;
struct AppState;

// One item of the main menu, as the rights see it.
struct MenuObject
{
    QString name;     // component name
    QString caption;
    int level = 1;    // 1 top item, 2 its items, 3 theirs
    int childCount = 0;
    bool visible = true;
    int tag = 0;      // a positive tag keeps the item out of the rights
    QAction *action = nullptr;
};

// The main menu's items in menu order, three levels deep.
std::vector<MenuObject> MenuObjects(const QMenuBar *menu);

// The access-rights window: one user's right on each main-menu item.
class TfrmSecure : public QDialog
{
    Q_OBJECT
public:
    TfrmSecure(TDM &dm, AppState &state, std::function<std::vector<MenuObject>()> menu, QWidget *parent = nullptr);
    ~TfrmSecure() override;

    QComboBox *cmbObject = nullptr;
    QComboBox *cmbUser = nullptr;
    QPushButton *btnUsers = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnClose = nullptr;
    QTableWidget *grdSecure = nullptr;
    QAction *mnSave = nullptr;
    QAction *mnCancel = nullptr;
    QAction *mnUsersUpdate = nullptr;
    QAction *mnReset = nullptr;
    QAction *mnClose = nullptr;

    // Grid columns.
    enum Column { ColNum, ColModule, ColRead, ColWrite, ColId, ColLevel, ColName, ColReadFlag, ColWriteFlag, ColChanged, ColChildren, ColumnCount };

    bool writeAllowed() const { return m_write; }
    int chosenUser() const;
    void chooseUser(int userId); // as when the user box closes on him
    void SyncUserRights(int userId);
    void ShowUserRights(int userId);
    void ChangeRight(int row, int column); // a double click on a cell
    void Save();
    void CancelChanges();
    void Reset();
    void OpenUsers();
    // Set by the program: opens the users list (none until it exists).
    std::function<void()> openUsersList;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void loadUsers();
    void setChangeCommands(bool enabled);
    void paintRow(int row);
    bool guardWrite();

    TDM &m_dm;
    AppState &m_state;
    std::function<std::vector<MenuObject>()> m_menu;
    bool m_write = false;
    bool m_shownOnce = false;
};
