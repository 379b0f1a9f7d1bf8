#pragma once

class QProcess;

// The termination signals (SIGTERM, SIGINT, SIGHUP) are held back in every
// thread of the program and read by its main loop. A signal mask is inherited
// across exec: a program started from here gets them back with this.
void BlockQuitSignals();
void UnblockQuitSignals();
// Makes process's child unblock them before it runs.
void RestoreChildSignals(QProcess &process);
