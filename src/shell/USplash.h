#pragma once

#include <QWidget>

// The start-up window: borderless, centred, the product name and the red
// "Chargement en cours...".
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    static constexpr int Width = 463;
    static constexpr int Height = 168;
};

// Shows the splash, paints it, waits and destroys it.
void ShowSplash(int ms = 1500);
