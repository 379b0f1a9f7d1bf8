#pragma once

#include "UiServices.h"

#include <QStringList>

#include <deque>

// A user interface for tests: every message must have been announced with
// expectMessage(), in order, with its kind and exact text; anything else is
// recorded as a failure. Information windows and waits are logged.
class ScriptedUi : public UiServices
{
public:
    ScriptedUi() : m_previous(installedUi()) { setUi(this); }
    ~ScriptedUi() override { setUi(m_previous); }

    void expectMessage(int kind, const QString &text, int answer = Msg::mrOk);
    // For texts that carry the database's own message: matched as a regular expression.
    void expectMessageMatching(int kind, const QString &pattern, int answer = Msg::mrOk);
    // Checks that every expected message came and nothing else; clears the script.
    bool verify(QString *why = nullptr);

    int showMessage(const QString &text, int kind, int buttons) override;
    std::unique_ptr<InfoWindow> openInfos(const QString &text, bool progressBar) override;
    QStringList mainMenuObjectNames() override { return menuNames; }
    void pause(int ms) override { pausedMs += ms; }

    QStringList menuNames;
    QStringList infoLog;  // texts shown in information windows, and their blinking
    int pausedMs = 0;

private:
    struct Expected { int kind; QString text; int answer; bool pattern = false; };
    std::deque<Expected> m_expected;
    QStringList m_failures;
    UiServices *m_previous;
};

#define VERIFY_UI(ui) \
    do { QString why_; QVERIFY2((ui).verify(&why_), qPrintable(why_)); } while (0)
