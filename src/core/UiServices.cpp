/*
 * Holds the process-wide UiServices pointer and the console fallback that ui() returns while none
 * is installed. The message helpers all go through ui(); ConsoleInfo prints texts and ignores
 * progress and highlighting.
 */
#include "UiServices.h"

#include <cstdio>

namespace {

class ConsoleInfo : public InfoWindow
{
public:
    void setText(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void setRange(int) override {}
    void step() override {}
    void setHighlighted(bool) override {}
};

// Static storage, so ui() has a target even before setUi is called.
ConsoleUi g_console;
UiServices *g_ui = nullptr;

} // namespace

int ConsoleUi::showMessage(const QString &text, int kind, int buttons)
{
    // The "\r" line breaks used by messages become "\n" for the terminal.
    std::fprintf(stderr, "[%d] %s\n", kind, qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
    // Picks the default button, whatever the kind: Ok, else Yes, else Cancel; YesNo gives mrYes.
    if (buttons & Msg::Ok)
        return Msg::mrOk;
    if (buttons & Msg::Yes)
        return Msg::mrYes;
    return Msg::mrCancel;
}

std::unique_ptr<InfoWindow> ConsoleUi::openInfos(const QString &text, bool)
{
    auto w = std::make_unique<ConsoleInfo>();
    w->setText(text);
    return w;
}

UiServices &ui()
{
    return g_ui ? *g_ui : g_console;
}

UiServices *installedUi()
{
    return g_ui;
}

void setUi(UiServices *services)
{
    g_ui = services;
}

int ShowMessageDialog(const QString &text, int kind, int buttons)
{
    return ui().showMessage(text, kind, buttons);
}

void ShowErrorBox(const QString &text)
{
    ShowMessageDialog(text, Msg::Error, Msg::Ok);
}

int ShowInfoBox(const QString &text)
{
    return ShowMessageDialog(text, Msg::Information, Msg::Ok);
}
