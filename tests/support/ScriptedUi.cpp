/*
 * Keeps the announced steps in a queue that each dialog call consumes from the front through
 * take(), which requires the step type to match. A wrong or unannounced call is added to a failure
 * list rather than stopping the test, and it gets a default answer so the code under test carries
 * on. verify() reports leftover steps and failures and empties both lists. Information windows
 * write into infoLog through LoggedInfo, and pauses only add to pausedMs.
 */
#include "ScriptedUi.h"

#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Each call on an information window becomes one entry in the shared log, and destroying the
// window appends "[closed]". A test can therefore read the whole open, update and close sequence
// in order.
class LoggedInfo : public InfoWindow
{
public:
    explicit LoggedInfo(QStringList &log) : m_log(log) {}
    ~LoggedInfo() override { m_log << QStringLiteral("[closed]"); }
    void setText(const QString &text) override { m_log << text; }
    void setRange(int maximum) override { m_log << QStringLiteral("[range %1]").arg(maximum); }
    void step() override { m_log << QStringLiteral("[step]"); }
    void setHighlighted(bool red) override { m_log << (red ? QStringLiteral("[red]") : QStringLiteral("[normal]")); }

private:
    QStringList &m_log;
};

QString kindName(int kind)
{
    static const char *names[] = {"avertissement", "erreur", "information", "confirmation", "personnalisé"};
    // Kinds 0 to 4 get their name; any other value is printed as its number, so kind 7 gives "7".
    return kind >= 0 && kind <= 4 ? QLatin1String(names[kind]) : QString::number(kind);
}

const char *stepName(int step)
{
    static const char *names[] = {"message", "input prompt", "open-file chooser", "save-file chooser", "folder chooser",
                                  "modal window"};
    return names[step];
}

} // namespace

void ScriptedUi::expectMessage(int kind, const QString &text, int answer)
{
    m_expected.push_back({Step::Message, kind, text, answer, false, {}, {}});
}

void ScriptedUi::expectMessageMatching(int kind, const QString &pattern, int answer)
{
    m_expected.push_back({Step::Message, kind, pattern, answer, true, {}, {}});
}

void ScriptedUi::expectInput(const QString &prompt, std::optional<QString> answer)
{
    m_expected.push_back({Step::Input, 0, prompt, 0, false, answer, {}});
}

void ScriptedUi::expectOpenFile(const QString &answer)
{
    m_expected.push_back({Step::OpenFile, 0, QString(), 0, false, answer, {}});
}

void ScriptedUi::expectSaveFile(const QString &answer)
{
    m_expected.push_back({Step::SaveFile, 0, QString(), 0, false, answer, {}});
}

void ScriptedUi::expectFolder(const QString &answer)
{
    m_expected.push_back({Step::Folder, 0, QString(), 0, false, answer, {}});
}

void ScriptedUi::expectModal(const QString &objectName, std::function<void(QDialog *)> handler)
{
    m_expected.push_back({Step::Modal, 0, objectName, 0, false, {}, std::move(handler)});
}

std::optional<ScriptedUi::Expected> ScriptedUi::take(Step step, const QString &what)
{
    // The front must be a step of the same type; on a mismatch the queue is left untouched, so the
    // announced step can still match a later call.
    if (m_expected.empty() || m_expected.front().step != step) {
        m_failures << QStringLiteral("unexpected %1: \"%2\"%3")
                          .arg(QLatin1String(stepName(int(step))), what,
                               m_expected.empty() ? QString()
                                                  : QStringLiteral(" (expected a %1: \"%2\")")
                                                        .arg(QLatin1String(stepName(int(m_expected.front().step))),
                                                             m_expected.front().text));
        return std::nullopt;
    }
    // The caller compares text and kind after the pop, so a wrong text costs one failure without
    // shifting the rest of the script.
    Expected e = m_expected.front();
    m_expected.pop_front();
    return e;
}

int ScriptedUi::showMessage(const QString &text, int kind, int buttons)
{
    messages << text;
    const auto e = take(Step::Message, kindName(kind) + QStringLiteral(" ") + text);
    // An unannounced message is answered with Cancel when its buttons offer it, otherwise with OK.
    if (!e)
        return (buttons & Msg::Cancel) ? Msg::mrCancel : Msg::mrOk;
    // The pattern is searched anywhere in the text, not anchored. With DotMatchesEverythingOption,
    // a "." also crosses the line breaks of multi-line messages.
    const bool same = e->pattern
                          ? QRegularExpression(e->text, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch()
                          : e->text == text;
    if (e->kind != kind || !same)
        m_failures << QStringLiteral("expected %1 \"%2\", got %3 \"%4\"").arg(kindName(e->kind), e->text, kindName(kind), text);
    return e->answer;
}

std::unique_ptr<InfoWindow> ScriptedUi::openInfos(const QString &text, bool progressBar)
{
    infoLog << text;
    if (progressBar)
        infoLog << QStringLiteral("[progress]");
    return std::make_unique<LoggedInfo>(infoLog);
}

int ScriptedUi::execModal(QDialog *dialog)
{
    const auto e = take(Step::Modal, dialog->objectName());
    // An unannounced window is never shown and counts as rejected.
    if (!e)
        return QDialog::Rejected;
    if (e->text != dialog->objectName())
        m_failures << QStringLiteral("expected the modal window \"%1\", got \"%2\"").arg(e->text, dialog->objectName());
    // The guard becomes null if the dialog is destroyed, so neither timer calls into a deleted
    // window.
    QPointer<QDialog> guard(dialog);
    auto handler = e->handler;
    // A zero-delay timer fires only once exec() below runs its event loop, that is, with the
    // window shown. Using the dialog as context object drops the timer if the dialog goes away
    // first.
    QTimer::singleShot(0, dialog, [guard, handler]() {
        if (guard && handler)
            handler(guard);
    });
    // A handler that forgets to close its window must not hang the test.
    bool timedOut = false;
    QTimer::singleShot(20000, dialog, [guard, &timedOut]() {
        if (guard && guard->isVisible()) {
            timedOut = true;
            guard->reject();
        }
    });
    const int result = dialog->exec();
    if (timedOut)
        m_failures << QStringLiteral("the modal window \"%1\" was left open").arg(e->text);
    return result;
}

std::optional<QString> ScriptedUi::inputText(const QString &, const QString &prompt, const QString &)
{
    const auto e = take(Step::Input, prompt);
    if (!e)
        return std::nullopt;
    if (e->text != prompt)
        m_failures << QStringLiteral("expected the prompt \"%1\", got \"%2\"").arg(e->text, prompt);
    // The announced reply may itself be nullopt, which answers Cancel; an unannounced prompt also
    // gives nullopt.
    return e->reply;
}

QString ScriptedUi::choose(Step step, const QString &what)
{
    const auto e = take(step, what);
    // An unannounced chooser yields an empty string.
    return e ? e->reply.value_or(QString()) : QString();
}

QString ScriptedUi::chooseOpenFile(const QString &caption, const QString &, const QString &)
{
    return choose(Step::OpenFile, caption);
}

QString ScriptedUi::chooseSaveFile(const QString &caption, const QString &, const QString &)
{
    return choose(Step::SaveFile, caption);
}

QString ScriptedUi::chooseFolder(const QString &caption, const QString &)
{
    return choose(Step::Folder, caption);
}

bool ScriptedUi::verify(QString *why)
{
    // Each step still queued at this point becomes one "never came" failure.
    for (const Expected &e : m_expected)
        m_failures << QStringLiteral("expected %1 \"%2\" never came").arg(QLatin1String(stepName(int(e.step))), e.text);
    m_expected.clear();
    const bool ok = m_failures.isEmpty();
    if (why)
        *why = m_failures.join(QLatin1Char('\n'));
    // Both lists are emptied so the next script starts from nothing.
    m_failures.clear();
    return ok;
}
