// Fiscal years on the large year (offscreen):
//
//   bench_years [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year is reused.
// Timed: the recompute of every balance; the next year built from the large
// one (copy, closing, recompute, commit), with the rows copied per second;
// the closing run again into it, beside a set-based reference (the year's
// balances read in one statement and the next year's recomputed).

#include "LargeYear.h"

#include "FbQuery.h"
#include "FiscalYears.h"
#include "UDM.h"

#include <QDir>
#include <QFile>

#include <cstdio>

// Times the fiscal-year work on a copy of the large year. Each run follows one order: recompute
// every balance in its own transaction, remove any next-year file, build the next year, reopen the
// year database, rerun the closing into it, then a set-based reference. The reference reads every
// detainee's year-end balance in one statement. It then recomputes the next year's balances over a
// second connection and counts the rows copied there. The closing's median is printed as a ratio
// of the reference's median.
int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(
        argc, argv, QStringLiteral("Times the recompute of balances, a new year and the closing."), QDir::tempPath() + QStringLiteral("/bench_services"), 5000,
        500000, 3, {QStringLiteral("mnChangeYear"), QStringLiteral("mnTrans_Solde"), QStringLiteral("mnMAJ_Solde")}, [](const bench::Options &opt, int runs) {
            AppState st = bench::installLargeYearCopy(opt);
            TDM dm(st, true);
            std::vector<double> recompute, build, closing, reference;
            int copied = 0;
            for (int i = 0; i < runs; ++i) {
                auto start = bench::Clock::now();
                {
                    // The commit is inside the timed block, so the recompute's timing includes it.
                    fb::Transaction t(dm.MAIN_DB);
                    FiscalYears::RecomputeBalances(dm.MAIN_DB);
                    t.commit();
                }
                recompute.push_back(bench::msSince(start));

                const QString next = FiscalYears::yearPath(st, bench::kYear + 1);
                // Removing the previous run's next-year file makes each build start with no file.
                // On the first run the file is absent and QFile::remove just returns false.
                QFile::remove(next);
                start = bench::Clock::now();
                FiscalYears::BuildNextYear(dm);
                build.push_back(bench::msSince(start));
                // Reopening the year database sits between the build and the closing and falls
                // outside both timings.
                dm.OpenYearDatabase();

                start = bench::Clock::now();
                FiscalYears::CarryAgain(dm);
                closing.push_back(bench::msSince(start));

                start = bench::Clock::now();
                {
                    // Each balance is receipts minus expenses dated up to 31 December. Each SUM is
                    // wrapped in COALESCE, so a detainee with no rows gets 0 - 0 rather than NULL.
                    fb::Query q(dm.MAIN_DB, QStringLiteral(
                        "SELECT D.ID_DET, D.NO_ECROU, D.TYPE_ENTREE, "
                        "COALESCE((SELECT SUM(R.MONTANT) FROM F_RECETTE R WHERE R.ID_DET = D.ID_DET AND R.DATE_REC <= :D), 0) - "
                        "COALESCE((SELECT SUM(E.MONTANT) FROM F_DEPENSE E WHERE E.ID_DET = D.ID_DET AND E.DATE_DEP <= :D), 0) FROM T_DETENU D"));
                    q.bind({{QStringLiteral("D"), QDate(bench::kYear, 12, 31)}});
                    q.fetchAll();
                    // Ends the read's transaction on the main connection before a separate
                    // connection opens the next year's file.
                    dm.MAIN_DB.rollback();
                    fb::Connection n;
                    n.open(dm.connectParams(next));
                    fb::Transaction t(n);
                    FiscalYears::RecomputeBalances(n);
                    t.commit();
                    // The copied rows are the sum of eight tables of the next year, counted on
                    // each run. The last run's count is the one printed.
                    copied = n.selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM T_DETENU) + (SELECT COUNT(*) FROM T_EFFET) + "
                                                          "(SELECT COUNT(*) FROM T_ETAB) + (SELECT COUNT(*) FROM T_MONEY) + (SELECT COUNT(*) FROM T_SECUR) + "
                                                          "(SELECT COUNT(*) FROM T_USERS) + (SELECT COUNT(*) FROM T_WIL) + (SELECT COUNT(*) FROM F_EFFET) "
                                                          "FROM RDB$DATABASE"))
                                 .toInt();
                    n.close();
                }
                reference.push_back(bench::msSince(start));
            }
            const bench::Stats r = bench::statsOf(recompute), b = bench::statsOf(build), c = bench::statsOf(closing), ref = bench::statsOf(reference);
            std::printf("Fiscal years (%d runs)                                      median ms     p90 ms\n", runs);
            std::printf("  %-52s %8.1f %10.1f\n", "recompute of every balance (one statement, commit)", r.median, r.p90);
            std::printf("  %-52s %8.1f %10.1f   (%d rows copied, %.0f rows/s overall)\n", "next year built (create, copy, close, recompute)", b.median, b.p90,
                        copied, copied / (b.median / 1000.0));
            // The ratio compares the closing with the reference: 1.50x means the closing took half
            // as long again.
            std::printf("  %-52s %8.1f %10.1f   (%.2fx)\n", "closing run again into it", c.median, c.p90, c.median / ref.median);
            std::printf("  %-52s %8.1f %10.1f\n", "reference: balances read, next year recomputed", ref.median, ref.p90);
        });
}
