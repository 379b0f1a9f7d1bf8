#pragma once

#include "UiServices.h"

#include <functional>

// The user interface of the running program: the program's own message
// dialog, information window, choosers and modal windows.
class GuiServices : public UiServices
{
public:
    int showMessage(const QString &text, int kind, int buttons) override;
    std::unique_ptr<InfoWindow> openInfos(const QString &text, bool progressBar) override;
    QStringList mainMenuObjectNames() override { return menuNames ? menuNames() : QStringList(); }
    void pause(int ms) override;
    void setBusy(bool busy) override;
    int execModal(QDialog *dialog) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt, const QString &value) override;
    QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;

    // Filled by the main window.
    std::function<QStringList()> menuNames;
};

// A filter "Label (*.ext)|*.EXT|…" as Qt's dialogs take it: "Label (*.ext *.EXT);;…".
QString qtFilter(const QString &filter);
