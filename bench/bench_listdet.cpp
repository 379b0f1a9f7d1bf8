// Opening of the detainee list on a large year (offscreen):
//
//   bench_listdet [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// The year comes from the benchmarks' large-year generator (every tenth
// detainee has left: 5556 detainees give about 5000 present). Each run
// creates the list window, shows it (rows read, grid filled) and lets the
// event loop paint it once; the statement alone is timed apart.

#include "LargeYear.h"

#include "FbQuery.h"
#include "UDM.h"
#include "UListDet.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(argc, argv, QStringLiteral("Times the opening of the detainee list."), QDir::tempPath() + QStringLiteral("/bench_listdet"), 5556, 50000, 10,
                                     {QStringLiteral("mnListDet")}, [](const bench::Options &opt, int runs) {
        AppState st = bench::installLargeYearCopy(opt);
        TDM dm(st, true);
        const int present = dm.MAIN_DB
                                .selectValue(QStringLiteral("SELECT COUNT(*) FROM T_DETENU D WHERE NOT EXISTS "
                                                            "(SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET)"))
                                .toInt();
        std::printf("Detainee list: %d present detainees of %d\n", present, opt.detainees);

        std::vector<double> query, opening;
        for (int i = 0; i < runs; ++i) {
            auto start = bench::Clock::now();
            fb::Query q(dm.MAIN_DB, QLatin1String(TfrmListDet::BaseSql));
            const size_t rows = q.fetchAll().rows.size();
            query.push_back(bench::msSince(start));
            if (int(rows) != present)
                throw AppError(QStringLiteral("The list's statement read %1 rows").arg(rows));

            start = bench::Clock::now();
            {
                TfrmListDet list(dm, st);
                list.show();
                QApplication::processEvents();
                if (list.rowCount() != present)
                    throw AppError(QStringLiteral("The list shows %1 rows").arg(list.rowCount()));
                opening.push_back(bench::msSince(start));
                list.reject();
            }
        }
        const bench::Stats q = bench::statsOf(query), o = bench::statsOf(opening);
        std::printf("  %-46s %10s %10s\n", "", "median ms", "p90 ms");
        std::printf("  %-46s %10.1f %10.1f\n", "statement alone (rows read)", q.median, q.p90);
        std::printf("  %-46s %10.1f %10.1f%s\n", "list opened (shown, rows read, grid filled)", o.median, o.p90,
                    o.median > 300 ? "   <-- above 0.3 s" : "");
    });
}
