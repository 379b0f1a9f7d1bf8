// Backup and restore on the large year (offscreen, embedded):
//
//   bench_backup [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year is reused.
// Timed: the tools alone (gbak -b; gbak -c and gfix -v -full of the
// verification), then the program's backup (the same three runs, the
// disconnection, the rename and the reopening) and its restore (gbak -c, gfix,
// the swap, the reopening); what the program adds is the difference.

#include "LargeYear.h"

#include "Backup.h"
#include "UDM.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(
        argc, argv, QStringLiteral("Times backup, verification and restore."), QDir::tempPath() + QStringLiteral("/bench_services"), 5000, 500000, 2,
        {QStringLiteral("mnSaveRestore"), QStringLiteral("Restaurer1")}, [](const bench::Options &opt, int runs) {
            AppState st = bench::installLargeYearCopy(opt);
            st.TempFolder = opt.dir + QStringLiteral("tmp/");
            QDir().mkpath(st.TempFolder);
            TDM dm(st, true);
            const QString fbk = opt.dir + QStringLiteral("bench.fbk");
            const QString scratch = opt.dir + QStringLiteral("bench-scratch.fdb");
            std::vector<double> toolBackup, toolVerify, backup, restore;
            for (int i = 0; i < runs; ++i) {
                dm.Disconnect();
                auto start = bench::Clock::now();
                if (!Backup::RunBackupTool(st, QStringLiteral("gbak"), {QStringLiteral("-b"), st.DatabasePath, fbk}).ok())
                    throw AppError(QStringLiteral("gbak -b failed"));
                toolBackup.push_back(bench::msSince(start));
                QFile::remove(scratch);
                start = bench::Clock::now();
                Backup::RunBackupTool(st, QStringLiteral("gbak"), {QStringLiteral("-c"), fbk, scratch});
                Backup::RunBackupTool(st, QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), scratch});
                toolVerify.push_back(bench::msSince(start));
                QFile::remove(scratch);
                dm.OpenYearDatabase();

                start = bench::Clock::now();
                const Backup::Outcome b = Backup::backup(dm, fbk);
                backup.push_back(bench::msSince(start));
                if (!b.ok)
                    throw AppError(b.message);
                start = bench::Clock::now();
                const Backup::Outcome r = Backup::restore(dm, fbk);
                restore.push_back(bench::msSince(start));
                if (!r.ok)
                    throw AppError(r.message);
            }
            const bench::Stats tb = bench::statsOf(toolBackup), tv = bench::statsOf(toolVerify), b = bench::statsOf(backup), r = bench::statsOf(restore);
            std::printf("Backup and restore (%d runs, file of %.0f MB)               median ms     p90 ms\n", runs,
                        double(QFile(st.DatabasePath).size()) / 1e6);
            std::printf("  %-52s %8.0f %10.0f\n", "gbak -b alone", tb.median, tb.p90);
            std::printf("  %-52s %8.0f %10.0f\n", "gbak -c + gfix -v -full alone (the verification)", tv.median, tv.p90);
            std::printf("  %-52s %8.0f %10.0f   (adds %.0f ms)\n", "program's backup, verified", b.median, b.p90, b.median - tb.median - tv.median);
            std::printf("  %-52s %8.0f %10.0f   (adds %.0f ms to the verification's tools)\n", "program's restore, validated and swapped", r.median, r.p90,
                        r.median - tv.median);
            for (const QString &f : QDir(opt.dir).entryList({QStringLiteral("*.avant-restauration-*")}, QDir::Files))
                QFile::remove(opt.dir + f);
            QFile::remove(fbk);
        });
}
