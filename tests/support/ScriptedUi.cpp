#include "ScriptedUi.h"

#include <QRegularExpression>

namespace {

class LoggedInfo : public InfoWindow
{
public:
    explicit LoggedInfo(QStringList &log) : m_log(log) {}
    ~LoggedInfo() override { m_log << QStringLiteral("[closed]"); }
    void setText(const QString &text) override { m_log << text; }
    void setRange(int maximum) override { m_log << QStringLiteral("[range %1]").arg(maximum); }
    void step() override { ++m_steps; }
    void setHighlighted(bool red) override { m_log << (red ? QStringLiteral("[red]") : QStringLiteral("[normal]")); }

private:
    QStringList &m_log;
    int m_steps = 0;
};

QString kindName(int kind)
{
    static const char *names[] = {"avertissement", "erreur", "information", "confirmation", "personnalisé"};
    return kind >= 0 && kind <= 4 ? QLatin1String(names[kind]) : QString::number(kind);
}

} // namespace

void ScriptedUi::expectMessage(int kind, const QString &text, int answer)
{
    m_expected.push_back({kind, text, answer});
}

void ScriptedUi::expectMessageMatching(int kind, const QString &pattern, int answer)
{
    m_expected.push_back({kind, pattern, answer, true});
}

int ScriptedUi::showMessage(const QString &text, int kind, int buttons)
{
    if (m_expected.empty()) {
        m_failures << QStringLiteral("unexpected %1 message: \"%2\"").arg(kindName(kind), text);
        return (buttons & Msg::Cancel) ? Msg::mrCancel : Msg::mrOk;
    }
    const Expected e = m_expected.front();
    m_expected.pop_front();
    const bool same = e.pattern ? QRegularExpression(e.text, QRegularExpression::DotMatchesEverythingOption).match(text).hasMatch()
                                : e.text == text;
    if (e.kind != kind || !same)
        m_failures << QStringLiteral("expected %1 \"%2\", got %3 \"%4\"").arg(kindName(e.kind), e.text, kindName(kind), text);
    return e.answer;
}

std::unique_ptr<InfoWindow> ScriptedUi::openInfos(const QString &text, bool progressBar)
{
    infoLog << text;
    if (progressBar)
        infoLog << QStringLiteral("[progress]");
    return std::make_unique<LoggedInfo>(infoLog);
}

bool ScriptedUi::verify(QString *why)
{
    for (const Expected &e : m_expected)
        m_failures << QStringLiteral("expected %1 \"%2\" never came").arg(kindName(e.kind), e.text);
    m_expected.clear();
    const bool ok = m_failures.isEmpty();
    if (why)
        *why = m_failures.join(QLatin1Char('\n'));
    m_failures.clear();
    return ok;
}
