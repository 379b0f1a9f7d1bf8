#pragma once

#include <functional>

// Termination requests from the system (SIGTERM, SIGINT, SIGHUP) end the
// program as the Quit command does. Installed once the database engine is
// loaded, since the embedded engine otherwise keeps these signals for itself.
void InstallQuitSignals(std::function<void()> quit);
