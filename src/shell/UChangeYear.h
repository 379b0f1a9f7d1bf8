#pragma once

#include <QDialog>
#include <QHash>

class QLabel;
class QPushButton;
class QSpinBox;
class QStatusBar;
class TDM;
struct AppState;

// Chooses the fiscal year to work in; a year not made yet is built from the
// one in use when it is the next one.
class TfrmChangeYear : public QDialog
{
    Q_OBJECT
public:
    TfrmChangeYear(TDM &dm, AppState &state, QWidget *parent = nullptr);

    QLabel *lYear = nullptr;
    QSpinBox *UpDown1 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    int year() const;
    void setYear(int year);
    // Moves to the chosen year (building it when needed); the window closes with OK.
    void Ok();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showYear();
    bool moveTo(int year);

    TDM &m_dm;
    AppState &m_state;
    // The years looked up for the label's colour (through the server, each look-up is a connection).
    QHash<int, bool> m_shownExists;
};
