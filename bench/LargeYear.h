#pragma once

// The large year the benchmarks run on: thousands of detainees (every tenth
// one has left), hundreds of thousands of receipts and expenses, cash
// movements and transfers; generated once in a working folder and kept there.

#include "AppState.h"
#include "FbConnection.h"
#include "UiServices.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline constexpr int kYear = 2019;

double msSince(Clock::time_point start);

// No windows and no waits: the pauses the services ask for are skipped (and
// added up), so that they never count in a timing.
class SilentUi : public ConsoleUi
{
public:
    std::unique_ptr<InfoWindow> openInfos(const QString &, bool) override;
    void pause(int ms) override { skippedMs += ms; }

    long long skippedMs = 0;
};

struct Stats
{
    double median = 0;
    double p90 = 0;
};
Stats statsOf(std::vector<double> ms);

struct Options
{
    QString dir;         // ends with "/"
    int detainees = 5000;
    int movements = 500000;
    int calls = 2000;
};

// The embedded engine keeps its lock and sort files under DIR.
void prepareEngineEnvironment(const QString &dir);
// An installation whose year 2019 lives in DIR.
AppState yearState(const QString &dir);
fb::ConnectParams embeddedParams(const QString &path);
// The large year of that size in DIR, generated when it is not there yet; its path.
QString prepareLargeYear(const Options &opt);

// For the window benchmarks: the options read from the command line (DIR,
// detainees, movements, runs, with the given defaults), or false with the
// reason printed.
bool readWindowOptions(const QStringList &arguments, const QString &description, const QString &defaultDir, int detainees,
                       int movements, int runs, Options &opt, int &runsOut);
// The frame of the window benchmarks (offscreen): the options read, the
// engine's folders set, a silent interface that knows the given menu items,
// then body(options, runs); an error is printed and gives 1.
int runWindowBenchmark(int argc, char **argv, const QString &description, const QString &defaultDir, int detainees, int movements,
                       int runs, const QStringList &menuItems, const std::function<void(const Options &, int)> &body);

// A fresh copy of the large year as the installation's year, made the
// program's state (logged in as BENCH).
AppState installLargeYearCopy(const Options &opt);

} // namespace bench
