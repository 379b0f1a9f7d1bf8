#pragma once

#include "UiServices.h"

#include <QDialog>
#include <QSize>

class QFont;
class QLabel;
class QPushButton;

// Average width of the 52 letters A–Z and a–z in the font, and their height.
QSize AverageCharSize(const QFont &font);

// The program's message dialog: a coloured message area, French buttons and a fade-out.
class TfrmError : public QDialog
{
    Q_OBJECT
public:
    TfrmError(const QString &text, int kind, int buttons, QWidget *parent = nullptr);

    static constexpr int ClientWidth = 524;
    static constexpr int LabelWidth = 425;

    QLabel *message() const { return m_label; }
    QPushButton *button(int flag) const;
    QPushButton *defaultButton() const { return m_default; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Height of the message: the wrapped text's height + 10, at least 63.
    int messageHeight() const { return m_h; }

    static QString captionFor(int kind);

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QLabel *m_icon = nullptr;
    QPushButton *m_default = nullptr;
    QPushButton *m_cancel = nullptr;
    std::vector<std::pair<int, QPushButton *>> m_buttons;
    int m_h = 63;
    bool m_fading = false;
};
