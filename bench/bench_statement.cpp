// The account statement of the detainee with the most movements of the large
// year, over the whole year (offscreen):
//
//   bench_statement [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// Timed: the lines built and written (DetaineeStatement::build), then the
// window's build and display (TfrmSit_Det, OK).

#include "LargeYear.h"

#include "Clock.h"
#include "Statement.h"
#include "UDM.h"
#include "USit_Det.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <cstdio>

// Times a detainee's account statement over the whole large year in two parts. The first is the
// statement's lines built by DetaineeStatement::build alone. The second is the TfrmSit_Det window
// rebuilding and showing them. The shared harness calls the lambda with the parsed options and the
// run count. The lambda works on a copy of the large year, opens it, and prints the median and p90
// of each timing.
int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(argc, argv, QStringLiteral("Times the account statement."), QDir::tempPath() + QStringLiteral("/bench_services"), 5000, 500000, 20,
                                     {QStringLiteral("mnSit_Det")}, [](const bench::Options &opt, int runs) {
        AppState st = bench::installLargeYearCopy(opt);
        TDM dm(st, true);
        // Picks the detainee with the most receipts and expenses combined. UNION ALL stacks the
        // ID_DET of both tables and keeps duplicates, so each row counts. The rows are grouped and
        // ordered by count, and FIRST 1 keeps the top one. A tie goes to whichever row the
        // database returns first.
        const int detainee = dm.MAIN_DB
                                 .selectValue(QStringLiteral("SELECT FIRST 1 ID_DET FROM (SELECT ID_DET FROM F_RECETTE UNION ALL "
                                                             "SELECT ID_DET FROM F_DEPENSE) GROUP BY ID_DET ORDER BY COUNT(*) DESC"))
                                 .toInt();
        const QDate start(bench::kYear, 1, 1), end(bench::kYear, 12, 31);
        std::vector<double> build, window;
        size_t lines = 0;
        for (int i = 0; i < runs; ++i) {
            auto t = bench::Clock::now();
            // Every run builds the same statement, so only the last run's line count is kept and
            // printed.
            lines = DetaineeStatement::build(dm, st.CurrentLogin, detainee, start, end).lines.size();
            build.push_back(bench::msSince(t));
        }
        TfrmSit_Det w(dm, st);
        w.show();
        // The detainee and the dates are set once, outside the timed loop, so each run times Build
        // on the same inputs. The dates are typed as day/month/year text, such as 01/01 of kYear.
        w.setDetainee(detainee);
        w.DateDeb->setText(QStringLiteral("01/01/%1").arg(bench::kYear));
        w.DateFin->setText(QStringLiteral("31/12/%1").arg(bench::kYear));
        for (int i = 0; i < runs; ++i) {
            const auto t = bench::Clock::now();
            w.Build();
            // Processing the pending events lets the repaint run inside the timing, so the display
            // is measured as well as Build.
            QApplication::processEvents();
            window.push_back(bench::msSince(t));
        }
        const bench::Stats b = bench::statsOf(build), s = bench::statsOf(window);
        std::printf("Statement of detainee %d over %d: %zu lines (%d runs)\n", detainee, bench::kYear, lines, runs);
        std::printf("  %-44s %10s %10s\n", "", "median ms", "p90 ms");
        std::printf("  %-44s %10.1f %10.1f\n", "lines built and written", b.median, b.p90);
        // Marks the window line when its median is above 50 ms.
        std::printf("  %-44s %10.1f %10.1f%s\n", "window: built and displayed", s.median, s.p90, s.median > 50 ? "   <-- above 50 ms" : "");
        w.close();
    });
}
