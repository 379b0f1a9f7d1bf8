#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
struct AppState;

// The supervisor password window: checks the configured supervisor password
// and, once it is typed, lets it be changed (effective at the next start).
class TfrmAwalProto : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAwalProto(AppState &state, QWidget *parent = nullptr);

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *btnOk = nullptr;
    QLineEdit *edNewPW = nullptr;
    QLineEdit *edNewPW1 = nullptr;
    QPushButton *btnChange = nullptr;
    int failures() const { return m_failures; }
    bool changeTabVisible() const;
    // The comparison runs once typing pauses; tests may run it at once.
    void compareNow();
    // Only checks the password (no change tab); with no supervisor password
    // configured, the supervisor's login password is asked instead.
    void setCheckOnly(bool checkOnly);

    static constexpr int TypingPauseMs = 250;

private:
    void onOk();
    void onChange();

    AppState &m_state;
    QTimer *m_typing = nullptr;
    int m_failures = 0;
    bool m_checkOnly = false;
    bool matches(const QString &text) const;
};
