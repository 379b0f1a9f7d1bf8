#pragma once

#include "ChildProcess.h"

#include <functional>

// Termination requests from the system (SIGTERM, SIGINT, SIGHUP) end the
// program as the Quit command does.
//
// BlockQuitSignals comes first in main, before any thread starts: the signals
// are then held back in every thread, the database engine's included, so that
// none of them is ever interrupted in the middle of its work (the embedded
// engine does not survive a signal arriving in one of its waits) and the
// engine's own handlers never run. InstallQuitSignals then reads them on the
// GUI thread; quit runs inside whatever event loop is running.
void InstallQuitSignals(std::function<void()> quit);

// What a termination request does: every event loop is told to stop (the
// application's and those of the open modal windows; a window opened from now
// on returns at once instead of waiting for a clerk who is not there), and the
// modal windows are refused, the innermost first. The entry point then closes
// the main window once the loops have unwound, so that nothing of a window's
// work is still running when the year is written and the database closed.
void EndProgram();
// A termination request came: the entry point must not start (or restart) its event loop.
bool QuitRequested();
