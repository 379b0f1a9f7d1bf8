// The canteen exchange on the large year (offscreen, embedded):
//
//   bench_canteen [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year is reused.
// Timed: the statement giving the present detainees with their balances,
// the whole export (that statement and the file; the window's 1-ms pause per
// record is not counted), the reading and preview of an expense file with a
// record for every detainee present, and its writing (the deletion of the
// earlier import and one row per record, committed; the window's
// one-second wait is not counted).

#include "LargeYear.h"

#include "Canteen.h"
#include "UDM.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>

int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(
        argc, argv, QStringLiteral("Times the canteen export and import."), QDir::tempPath() + QStringLiteral("/bench_services"), 5000, 500000, 3,
        {QStringLiteral("mnExportToCantine"), QStringLiteral("mnImpDepCantine")}, [](const bench::Options &opt, int runs) {
            AppState st = bench::installLargeYearCopy(opt);
            TDM dm(st, true);
            const QString folder = opt.dir + QStringLiteral("canteen/");
            QDir().mkpath(folder);
            std::vector<double> statement, exportAll, open, apply;
            size_t present = 0, records = 0;
            for (int i = 0; i < runs; ++i) {
                auto start = bench::Clock::now();
                present = Canteen::presentDetainees(dm).size();
                statement.push_back(bench::msSince(start));

                start = bench::Clock::now();
                const QString file = Canteen::writeExport(dm, 3, 1 + i % 5, folder);
                exportAll.push_back(bench::msSince(start));

                // The canteen's answer: every detainee present spent 12.50.
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly))
                    throw AppError(QStringLiteral("export not readable"));
                const QByteArray exported = f.readAll();
                QByteArray answer;
                for (qsizetype at = CanteenFiles::ExportRecordSize; at < exported.size(); at += CanteenFiles::ExportRecordSize) {
                    const int id = qFromLittleEndian<qint32>(exported.constData() + at + 4);
                    const QString number = QString::fromLatin1(exported.mid(at + 9, exported[at + 8]));
                    answer += CanteenFiles::expenseRecord(3, 1, id, number, *Money::parse(u"12.50"));
                }
                const QString expenses = folder + QStringLiteral("DEP_MARS_1.DAT");
                QFile out(expenses);
                if (!out.open(QIODevice::WriteOnly) || out.write(answer) != answer.size())
                    throw AppError(QStringLiteral("expense file not written"));
                out.close();

                start = bench::Clock::now();
                const Canteen::Import import = Canteen::Import::read(dm, expenses);
                open.push_back(bench::msSince(start));
                records = import.file().records.size();

                // From the second run on, the earlier import of the operation is replaced.
                start = bench::Clock::now();
                import.apply(dm, QDate(st.FiscalYear, 3, 15), true);
                apply.push_back(bench::msSince(start));
            }
            const bench::Stats s = bench::statsOf(statement), e = bench::statsOf(exportAll), o = bench::statsOf(open), a = bench::statsOf(apply);
            std::printf("Canteen exchange (%d runs, %zu detainees present, %zu records)   median ms     p90 ms\n", runs, present, records);
            std::printf("  %-60s %8.0f %10.0f\n", "present detainees with their balances (one statement)", s.median, s.p90);
            std::printf("  %-60s %8.0f %10.0f\n", "export: statement and file written, F_OPER", e.median, e.p90);
            std::printf("  %-60s %8.0f %10.0f\n", "import opened: file read, balances, preview", o.median, o.p90);
            std::printf("  %-60s %8.0f %10.0f\n", "import applied: earlier rows deleted, rows written, commit", a.median, a.p90);
            QDir(folder).removeRecursively();
        });
}
