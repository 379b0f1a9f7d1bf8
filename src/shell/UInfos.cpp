/*
 * A small always-on-top information window with a text and an optional progress bar, plus the
 * InfoWindow implementation that drives it during long work. The window sets the wait cursor when
 * it is built and restores it in its destructor, so the busy cursor lasts as long as the window.
 * InfoWindowImpl owns one window: it shows it at once, and the first showing, each text change and
 * each step are followed by Pause(0).
 */
#include "UInfos.h"

#include "Pause.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>

TfrmInfos::TfrmInfos(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmInfos"));
    setWindowTitle(QStringLiteral("Informations"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("DejaVu Sans")); // Verdana
    f.setPixelSize(13);
    setFont(f);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgInfo"));
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setGeometry(16, 24, 32, 32);

    lInfo = new QLabel(this);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setWordWrap(true);
    lInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lInfo->setGeometry(64, 8, Width - 80, 80);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(16, 96, Width - 32, 18);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // Fixes the size, with the bar, before centring, because the centring uses width() and
    // height().
    setProgressVisible(true);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursorSet = true;
}

TfrmInfos::~TfrmInfos()
{
    if (m_cursorSet)
        QApplication::restoreOverrideCursor();
}

void TfrmInfos::setText(const QString &text)
{
    // Each carriage return becomes a line feed, so a \r\n pair becomes two line breaks.
    lInfo->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void TfrmInfos::setProgressVisible(bool visible)
{
    ProgressBar1->setVisible(visible);
    setFixedSize(Width, visible ? HeightWithBar : HeightWithoutBar);
}

void TfrmInfos::setHighlighted(bool red)
{
    lInfo->setStyleSheet(red ? QStringLiteral("color: red;") : QString());
}

InfoWindowImpl::InfoWindowImpl(const QString &text, bool progressBar)
    : m_window(new TfrmInfos(QApplication::activeWindow()))
{
    m_window->setProgressVisible(progressBar);
    m_window->setText(text);
    m_window->show();
    // repaint() draws the window immediately instead of waiting for the event loop.
    m_window->repaint();
    Pause(0);
}

InfoWindowImpl::~InfoWindowImpl()
{
    m_window->close();
    // Deleted here even though it has a parent, so it does not wait for the parent's destruction;
    // its destructor restores the cursor.
    delete m_window;
}

void InfoWindowImpl::setText(const QString &text)
{
    m_window->setText(text);
    Pause(0);
}

void InfoWindowImpl::setRange(int maximum)
{
    // A maximum of 0 or less becomes 1, so the bar always has a non-empty range.
    m_window->ProgressBar1->setRange(0, std::max(1, maximum));
    m_window->ProgressBar1->setValue(0);
}

void InfoWindowImpl::step()
{
    // QProgressBar ignores values outside its range, so steps beyond the maximum leave the bar
    // full.
    m_window->ProgressBar1->setValue(m_window->ProgressBar1->value() + 1);
    Pause(0);
}

void InfoWindowImpl::setHighlighted(bool red)
{
    m_window->setHighlighted(red);
    m_window->repaint();
}
