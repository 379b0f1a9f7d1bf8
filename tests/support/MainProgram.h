#pragma once

#include "AppState.h"
#include "ScriptedUi.h"
#include "UDM.h"
#include "UMain.h"

#include <memory>
#include <optional>

// The program as the entry point runs it, on an installation folder, up to
// the first showing of the main window; the login window is answered with the
// given login and password (none: the login window is not expected).
struct MainProgram
{
    AppState state;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TDM> dm;

    MainProgram(const QString &home, ScriptedUi &ui, std::optional<QString> password = QString(),
                const QString &login = QString());
    ~MainProgram();
    QStringList visibleMenuItems() const;
    // The answer the closing's backup question gets (asked only when it applies).
    int backupAnswer = Msg::mrNo;

private:
    ScriptedUi &m_ui;
};
