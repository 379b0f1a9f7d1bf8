// The subcommands' work on the large year (embedded):
//
//   bench_admin [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year is reused.
// Timed: the balance check (check-balances: one statement, each table read
// once), gfix -v -full on the file (the rest of verify), and the program's
// verified backup (backup: gbak, the trial restore and its validation).

#include "LargeYear.h"

#include "Backup.h"
#include "BalanceCheck.h"
#include "UDM.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(
        argc, argv, QStringLiteral("Times the work of the subcommands."), QDir::tempPath() + QStringLiteral("/bench_services"), 5000, 500000, 3,
        {QStringLiteral("mnCtrlSoldes")}, [](const bench::Options &opt, int runs) {
            AppState st = bench::installLargeYearCopy(opt);
            st.TempFolder = opt.dir + QStringLiteral("tmp/");
            QDir().mkpath(st.TempFolder);
            TDM dm(st, true);
            std::vector<double> check, validate, backup;
            size_t differences = 0;
            const QString fbk = opt.dir + QStringLiteral("admin.fbk");
            for (int i = 0; i < runs; ++i) {
                auto start = bench::Clock::now();
                differences = BalanceCheck::differences(dm.MAIN_DB).size();
                check.push_back(bench::msSince(start));
                dm.Disconnect();
                start = bench::Clock::now();
                const Backup::ToolRun run = Backup::RunBackupTool(st, QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), st.DatabasePath});
                validate.push_back(bench::msSince(start));
                if (!run.ok())
                    throw AppError(QStringLiteral("gfix failed: ") + run.output);
                dm.OpenYearDatabase();
                start = bench::Clock::now();
                const Backup::Outcome b = Backup::backup(dm, fbk);
                backup.push_back(bench::msSince(start));
                if (!b.ok)
                    throw AppError(b.message);
            }
            QFile::remove(fbk);
            const bench::Stats c = bench::statsOf(check), v = bench::statsOf(validate), b = bench::statsOf(backup);
            std::printf("Subcommands (%d runs; %zu balance(s) differing)            median ms     p90 ms\n", runs, differences);
            std::printf("  %-52s %8.0f %10.0f\n", "check-balances: the balance check", c.median, c.p90);
            std::printf("  %-52s %8.0f %10.0f\n", "verify: gfix -v -full (plus the check above)", v.median, v.p90);
            std::printf("  %-52s %8.0f %10.0f\n", "backup: verified backup (gbak, trial restore, gfix)", b.median, b.p90);
        });
}
