#pragma once

#include "UiServices.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The information window: stays on top, white, a text and an optional progress bar.
class TfrmInfos : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInfos(QWidget *parent = nullptr);
    ~TfrmInfos() override;

    QLabel *lInfo = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    void setText(const QString &text);
    void setProgressVisible(bool visible);
    void setHighlighted(bool red);

    static constexpr int Width = 470;
    static constexpr int HeightWithBar = 150;
    static constexpr int HeightWithoutBar = 135;

private:
    bool m_cursorSet = false;
};

// The window as the services drive it: shown at once, freed when done.
class InfoWindowImpl : public InfoWindow
{
public:
    InfoWindowImpl(const QString &text, bool progressBar);
    ~InfoWindowImpl() override;
    void setText(const QString &text) override;
    void setRange(int maximum) override;
    void step() override;
    void setHighlighted(bool red) override;
    TfrmInfos *window() const { return m_window; }

private:
    TfrmInfos *m_window;
};
