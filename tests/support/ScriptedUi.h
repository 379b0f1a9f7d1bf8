#pragma once

#include "UiServices.h"

#include <QStringList>

#include <deque>
#include <functional>

class QWidget;

// A user interface for tests. Every message, input prompt, file or folder
// choice and modal window must have been announced, in order; anything else,
// or anything announced that never came, fails verify(). Information windows
// and waits are logged; waits take no time.
class ScriptedUi : public UiServices
{
public:
    ScriptedUi() : m_previous(installedUi()) { setUi(this); }
    ~ScriptedUi() override { setUi(m_previous); }

    void expectMessage(int kind, const QString &text, int answer = Msg::mrOk);
    // For texts that carry the database's own message: matched as a regular expression.
    void expectMessageMatching(int kind, const QString &pattern, int answer = Msg::mrOk);
    // nullopt answers Cancel.
    void expectInput(const QString &prompt, std::optional<QString> answer);
    void expectOpenFile(const QString &answer);
    void expectSaveFile(const QString &answer);
    void expectFolder(const QString &answer);
    // The modal window of that object name: the handler drives it and closes it
    // (it runs once the window is shown); the window's result is returned.
    void expectModal(const QString &objectName, std::function<void(QDialog *)> handler);

    // Checks that every expected step came and nothing else; clears the script.
    bool verify(QString *why = nullptr);

    int showMessage(const QString &text, int kind, int buttons) override;
    std::unique_ptr<InfoWindow> openInfos(const QString &text, bool progressBar) override;
    QStringList mainMenuObjectNames() override { return menuNames ? menuNames() : QStringList(); }
    void pause(int ms) override { pausedMs += ms; }
    int execModal(QDialog *dialog) override;
    std::optional<QString> inputText(const QString &caption, const QString &prompt, const QString &value) override;
    QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString chooseSaveFile(const QString &caption, const QString &folder, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &folder) override;

    std::function<QStringList()> menuNames;
    QStringList infoLog;  // texts shown in information windows, and their blinking
    int pausedMs = 0;
    QStringList messages; // every message shown, in order

private:
    enum class Step { Message, Input, OpenFile, SaveFile, Folder, Modal };
    struct Expected
    {
        Step step;
        int kind = 0;
        QString text;
        int answer = 0;
        bool pattern = false;
        std::optional<QString> reply;
        std::function<void(QDialog *)> handler;
    };
    std::optional<Expected> take(Step step, const QString &what);
    QString choose(Step step, const QString &what);

    std::deque<Expected> m_expected;
    QStringList m_failures;
    UiServices *m_previous;
};

#define VERIFY_UI(ui) \
    do { QString why_; QVERIFY2((ui).verify(&why_), qPrintable(why_)); } while (0)
