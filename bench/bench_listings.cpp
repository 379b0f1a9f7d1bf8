// The receipt and expense listings and sheets on the large year (offscreen):
//
//   bench_listings [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year (5 000
// detainees, 500 000 receipts and expenses) is reused. Timed: each listing
// opened on one month (rows read, grid filled, total), then on its default
// period in December (the whole year); a sheet of type 0 opened, and a Save.

#include "LargeYear.h"

#include "Clock.h"
#include "UDM.h"
#include "UDep.h"
#include "UListDep.h"
#include "UListRec.h"
#include "URecette.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>

namespace {

template <class List>
void timeListing(TDM &dm, AppState &st, const char *name, int runs)
{
    std::vector<double> month, year;
    int monthRows = 0, yearRows = 0;
    QString total;
    for (int i = 0; i < runs; ++i) {
        auto start = bench::Clock::now();
        {
            List list(dm, st);
            list.show(); // the default period: 1 January to today
            yearRows = list.rowCount();
            year.push_back(bench::msSince(start));
            start = bench::Clock::now();
            list.edDateD->setDate(QDate(bench::kYear, 3, 1));
            list.edDateF->setDate(QDate(bench::kYear, 3, 31));
            list.Display();
            QApplication::processEvents();
            monthRows = list.rowCount();
            total = list.lTotal->text();
            month.push_back(bench::msSince(start));
            list.reject();
        }
    }
    const bench::Stats m = bench::statsOf(month), y = bench::statsOf(year);
    std::printf("  %-34s %8d rows %10.1f %10.1f   total %s\n", qPrintable(QStringLiteral("%1, March").arg(QLatin1String(name))), monthRows,
                m.median, m.p90, qPrintable(total));
    std::printf("  %-34s %8d rows %10.1f %10.1f\n", qPrintable(QStringLiteral("%1, default period (December)").arg(QLatin1String(name))),
                yearRows, y.median, y.p90);
}

} // namespace

int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(argc, argv, QStringLiteral("Times the receipt and expense listings and sheets."), QDir::tempPath() + QStringLiteral("/bench_services"), 5000, 500000, 5,
                                     {QStringLiteral("mnListRec"), QStringLiteral("mnListDep"), QStringLiteral("mnRec_Mandat"), QStringLiteral("mnDep_Telex")}, [](const bench::Options &opt, int runs) {
        AppState st = bench::installLargeYearCopy(opt);
        TDM dm(st, true);
        // "Today": the last day of the year, as in December.
        Clock::setFixed(QDateTime(QDate(bench::kYear, 12, 31), QTime(12, 0)));

        std::printf("Listings (%d runs)                                  median ms     p90 ms\n", runs);
        timeListing<TfrmListRec>(dm, st, "receipts", runs);
        timeListing<TfrmListDep>(dm, st, "expenses", runs);

        std::vector<double> open, save;
        for (int i = 0; i < runs; ++i) {
            auto start = bench::Clock::now();
            TfrmRecette sheet(dm, st, 0);
            sheet.show();
            open.push_back(bench::msSince(start));
            sheet.Edit();
            sheet.edNota->setText(QStringLiteral("BENCH %1").arg(i));
            start = bench::Clock::now();
            if (!sheet.Save())
                throw AppError(QStringLiteral("The sheet refused to save"));
            save.push_back(bench::msSince(start));
            sheet.close();
        }
        const bench::Stats o = bench::statsOf(open), s = bench::statsOf(save);
        std::printf("  %-34s %13s %10.1f %10.1f\n", "receipt sheet type 0, opened", "", o.median, o.p90);
        std::printf("  %-34s %13s %10.1f %10.1f\n", "receipt sheet type 0, Save", "", s.median, s.p90);
    });
}
