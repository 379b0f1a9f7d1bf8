/*
 * Builds the splash window in code and shows it for a fixed time. The constructor lays out two
 * labels at fixed positions on a light grey, fixed-size window and centres it on the primary
 * screen. ShowSplash holds the window as a local, so it is gone once the wait ends.
 */
#include "USplash.h"

#include "Pause.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(Width, Height);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(pal);

    auto *product = new QLabel(QStringLiteral("Gestion des détenus"), this);
    product->setObjectName(QStringLiteral("lProduit"));
    QFont big(QStringLiteral("Liberation Serif"));
    big.setPixelSize(40);
    big.setBold(true);
    product->setFont(big);
    product->setAlignment(Qt::AlignCenter);
    product->setGeometry(0, 24, Width, 70);

    auto *loading = new QLabel(QStringLiteral("Chargement en cours..."), this);
    loading->setObjectName(QStringLiteral("lChargement"));
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPixelSize(14);
    small.setBold(true);
    loading->setFont(small);
    loading->setStyleSheet(QStringLiteral("color: red;"));
    loading->setAlignment(Qt::AlignCenter);
    loading->setGeometry(0, 110, Width, 30);

    // Without a primary screen the window keeps its default position. For a 1920×1040 area at
    // (0,0), it lands at (728, 436).
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - Width) / 2, area.y() + (area.height() - Height) / 2);
    }
}

void ShowSplash(int ms)
{
    TfrmSplash splash;
    splash.show();
    // The window is painted at once, before the wait, so the text is visible during it.
    splash.repaint();
    Pause(ms);
}
