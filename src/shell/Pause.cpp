#include "Pause.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(ms - timer.elapsed()));
        QThread::msleep(5);
    }
}
