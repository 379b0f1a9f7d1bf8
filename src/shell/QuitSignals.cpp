#include "QuitSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

int g_fd = -1;
bool g_quitRequested = false;

} // namespace

void InstallQuitSignals(std::function<void()> quit)
{
    BlockQuitSignals(); // a caller that forgot: at least this thread
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    if (g_fd < 0)
        g_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (g_fd < 0)
        return;
    auto *notifier = new QSocketNotifier(g_fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit](QSocketDescriptor fd) {
        signalfd_siginfo info;
        bool any = false;
        while (::read(int(fd), &info, sizeof info) == ssize_t(sizeof info))
            any = true;
        if (any)
            quit();
    });
}

void EndProgram()
{
    g_quitRequested = true;
    // First, so that a question asked while a window is refused (a save
    // prompt) returns at once instead of holding the end of the program.
    QCoreApplication::exit(0);
    // A window that refuses to be refused is hidden: each turn removes one.
    for (int i = 0; i < 64; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
}

bool QuitRequested()
{
    return g_quitRequested;
}
