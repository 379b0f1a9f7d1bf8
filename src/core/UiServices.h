#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDialog;

// Message kinds, button flags and results of the program's message dialog.
namespace Msg {
enum Kind { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };
enum Button {
    Yes = 1, No = 2, Ok = 4, Cancel = 8, Abort = 16, Retry = 32, Ignore = 64,
    All = 128, NoToAll = 256, YesToAll = 512, Help = 1024
};
inline constexpr int YesNo = Yes | No;
inline constexpr int YesNoCancel = Yes | No | Cancel;
enum Result {
    mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10
};
} // namespace Msg

// The information window, as the services drive it.
class InfoWindow
{
public:
    virtual ~InfoWindow() = default;
    virtual void setText(const QString &text) = 0;
    virtual void setRange(int maximum) = 0;
    virtual void step() = 0;
    virtual void setHighlighted(bool red) = 0;
};

// What code without windows needs from the user interface. The GUI installs
// its implementation; tests install a scripted one.
class UiServices
{
public:
    virtual ~UiServices() = default;
    virtual int showMessage(const QString &text, int kind, int buttons) = 0;
    virtual std::unique_ptr<InfoWindow> openInfos(const QString &text, bool progressBar) = 0;
    // Component names of the main menu's items, top items then their items, three levels deep.
    virtual QStringList mainMenuObjectNames() = 0;
    // A fixed wait that keeps the interface painting.
    virtual void pause(int ms) = 0;
    virtual void setBusy(bool busy) { (void)busy; }

    // Shows a window modally and returns its result (QDialog::Accepted, Rejected or a button's result).
    virtual int execModal(QDialog *dialog) = 0;
    // Input prompt: nothing when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &prompt, const QString &value) = 0;
    // File and folder choosers: an empty text when cancelled. The filter is "Label (*.ext)|*.EXT".
    virtual QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString chooseFolder(const QString &caption, const QString &folder) = 0;
};

// Used when no interface is installed (command-line tools, benchmarks):
// messages go to the error stream and take the default button; no windows.
class ConsoleUi : public UiServices
{
public:
    int showMessage(const QString &text, int kind, int buttons) override;
    std::unique_ptr<InfoWindow> openInfos(const QString &text, bool progressBar) override;
    QStringList mainMenuObjectNames() override { return {}; }
    void pause(int) override {}
    int execModal(QDialog *) override { return 0; }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override { return std::nullopt; }
    QString chooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

UiServices &ui();
// Installs the implementation (not owned); nullptr restores the console one.
void setUi(UiServices *services);
// The installed implementation, or nullptr.
UiServices *installedUi();

int ShowMessageDialog(const QString &text, int kind, int buttons);
void ShowErrorBox(const QString &text);
int ShowInfoBox(const QString &text);

// Hourglass cursor for the lifetime of the object.
class BusyCursor
{
public:
    BusyCursor() { ui().setBusy(true); }
    ~BusyCursor() { ui().setBusy(false); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
