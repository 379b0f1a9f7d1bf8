// The command line's reports on the large year (offscreen, embedded):
//
//   bench_reports [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year is reused.
// Each kind is run as the program's own subcommand (`gestion-detenus report
// …` with --home on a copy of the large year), timed whole: start, the
// computation, the pages and the PDF. The computation alone was measured by
// each report's own benchmark (bench_statement, bench_exits, bench_ledger,
// bench_treasury, bench_canteen).

#include "LargeYear.h"

#include "AdminCommands.h"
#include "IniFile.h"
#include "UDM.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(
        argc, argv, QStringLiteral("Times the reports of the command line."), QDir::tempPath() + QStringLiteral("/bench_services"), 5000, 500000, 2,
        {QStringLiteral("mnRecap_Det")}, [](const bench::Options &opt, int runs) {
            AppState st = bench::installLargeYearCopy(opt);
            // An installation around the copy, as the subcommands find it.
            const QString home = opt.dir + QStringLiteral("reports/");
            QDir(home).removeRecursively();
            QDir().mkpath(home + QStringLiteral("Data"));
            QFile::copy(st.DatabasePath, home + QStringLiteral("Data/") + AppState::yearFileName(st.FiscalYear));
            const QString number = [&] {
                TDM dm(st, true);
                return dm.MAIN_DB.selectValue(QStringLiteral("SELECT FIRST 1 NO_ECROU FROM T_DETENU ORDER BY ID_DET")).toString().trimmed();
            }();
            const QString year = QString::number(st.FiscalYear);
            const QString from = QStringLiteral("01/01/") + year, to = QStringLiteral("31/12/") + year, march = QStringLiteral("31/03/") + year;
            const QString pdf = home + QStringLiteral("out.pdf");
            const std::vector<std::pair<const char *, QStringList>> kinds = {
                {"statement (one detainee, the year)", {"report", "statement", "--detainee", number, "--from", from, "--to", to, "--pdf", pdf}},
                {"recap (every detainee, the year)", {"report", "recap", "--from", from, "--to", to, "--pdf", pdf}},
                {"card (the year's transfers out)", {"report", "card", "--from", from, "--to", to, "--pdf", pdf}},
                {"ledger (cash box, the year)", {"report", "ledger", "--account", "caisse", "--from", from, "--to", to, "--pdf", pdf}},
                {"monthly (the first quarter)", {"report", "monthly", "--from", from, "--to", march, "--pdf", pdf}},
                {"balances (lines)", {"report", "balances", "--date", to}},
            };
            std::printf("Reports of the command line (%d runs)                         median ms     p90 ms\n", runs);
            for (const auto &[label, arguments] : kinds) {
                std::vector<double> ms;
                for (int i = 0; i < runs; ++i) {
                    QString out, err;
                    QTextStream o(&out), e(&err);
                    const auto start = bench::Clock::now();
                    const int code = AdminCommands::run(arguments + QStringList{QStringLiteral("--year"), year}, home, QStringLiteral("gestion-detenus"), o, e);
                    ms.push_back(bench::msSince(start));
                    e.flush();
                    if (code != 0)
                        throw AppError(QStringLiteral("%1: %2").arg(QLatin1String(label), err));
                }
                const bench::Stats s = bench::statsOf(ms);
                std::printf("  %-58s %8.0f %10.0f\n", label, s.median, s.p90);
            }
            QDir(home).removeRecursively();
        });
}
