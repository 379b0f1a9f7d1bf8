// The cash-box and treasury windows on the large year (offscreen):
//
//   bench_treasury [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year is reused
// (20 000 cash-box and treasury movements, those of the cash box counted in
// notes and coins, and 300 fund transfers). Timed: the window's statement
// alone, the cash-box deposits window opened (denominations, rows, the latest
// shown with its counts), a Save with its re-read; the transfer window opened.

#include "LargeYear.h"

#include "Clock.h"
#include "UDM.h"
#include "UMvt_Fonds.h"
#include "URetrait_Verse.h"

#include <QDir>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(
        argc, argv, QStringLiteral("Times the cash-box, treasury and fund transfer windows."), QDir::tempPath() + QStringLiteral("/bench_services"), 5000,
        500000, 7, {QStringLiteral("mnVrs_C"), QStringLiteral("mnRetrait_C"), QStringLiteral("mnVrs_T"), QStringLiteral("mnRetrait_T"), QStringLiteral("mnTransFonds")},
        [](const bench::Options &opt, int runs) {
            AppState st = bench::installLargeYearCopy(opt);
            TDM dm(st, true);
            Clock::setFixed(QDateTime(QDate(bench::kYear, 12, 31), QTime(12, 0)));

            std::vector<double> bare, open, save, transfers;
            int rows = 0;
            for (int i = 0; i < runs; ++i) {
                auto start = bench::Clock::now();
                {
                    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT * FROM F_MVT WHERE (TYPE_CPT=:TYPE_CPT) AND (TYPE_MVT=:TYPE_MVT) ORDER BY DATE_MVT"));
                    q.bind({{"TYPE_CPT", Accounts::CashBox}, {"TYPE_MVT", Accounts::Deposit}});
                    rows = int(q.fetchAll().rows.size());
                }
                bare.push_back(bench::msSince(start));

                start = bench::Clock::now();
                TfrmRetrait_Verse_C w(dm, st, Accounts::Deposit);
                w.show();
                open.push_back(bench::msSince(start));
                w.Edit();
                w.edNota->setText(QStringLiteral("BENCH %1").arg(i));
                start = bench::Clock::now();
                if (!w.Save())
                    throw AppError(QStringLiteral("The movement refused to save"));
                save.push_back(bench::msSince(start));
                w.close();

                start = bench::Clock::now();
                TfrmMvt_Fonds t(dm, st);
                t.show();
                transfers.push_back(bench::msSince(start));
                t.close();
            }
            const bench::Stats b = bench::statsOf(bare), o = bench::statsOf(open), s = bench::statsOf(save), t = bench::statsOf(transfers);
            std::printf("Cash box and treasury (%d runs)                  median ms     p90 ms\n", runs);
            std::printf("  %-44s %8.1f %10.1f   (%d rows)\n", "cash-box deposits, statement alone", b.median, b.p90, rows);
            std::printf("  %-44s %8.1f %10.1f   (%.1fx)\n", "cash-box deposits window opened", o.median, o.p90, o.median / b.median);
            std::printf("  %-44s %8.1f %10.1f   (%.1fx)\n", "Save (breakdown replaced, rows re-read)", s.median, s.p90, s.median / b.median);
            std::printf("  %-44s %8.1f %10.1f\n", "fund transfer window opened", t.median, t.p90);
        });
}
