#include "Pause.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace {
bool g_enabled = true;
}

void SetPausesEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool PausesEnabled()
{
    return g_enabled;
}

void Pause(int ms)
{
    QCoreApplication::processEvents();
    if (!g_enabled || ms <= 0)
        return;
    QElapsedTimer timer;
    timer.start();
    // Events are served every 5 ms at most; a short pause sleeps only what it asked.
    for (qint64 left = ms; left > 0; left = ms - timer.elapsed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(left));
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(5, std::max<qint64>(0, ms - timer.elapsed()))));
    }
}
