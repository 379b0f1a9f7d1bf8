/*
 * Builds the set of three termination signals and blocks or unblocks it in the calling thread's
 * mask. A child process unblocks the set in its own process before it runs.
 */
#include "ChildProcess.h"

#include <QProcess>

#include <csignal>
#include <pthread.h>

namespace {

sigset_t quitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, sig);
    return set;
}

} // namespace

void BlockQuitSignals()
{
    const sigset_t set = quitSignals();
    // pthread_sigmask changes only the calling thread; threads created later inherit the mask,
    // which is why main calls this first.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void UnblockQuitSignals()
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void RestoreChildSignals(QProcess &process)
{
    process.setChildProcessModifier([] { UnblockQuitSignals(); });
}
