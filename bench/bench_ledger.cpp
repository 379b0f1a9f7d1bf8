// The account ledger, the balances at a date and the monthly recap on the
// large year (offscreen):
//
//   bench_ledger [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year is reused.
// Timed: the whole-year ledger of the cash box computed and committed, beside
// its one INSERT … SELECT run alone; the balances of both accounts
// (Calculer, without its pauses); the recap's figures for March and for the
// year, beside their grouped statements and two balances run alone.

#include "LargeYear.h"

#include "FbQuery.h"
#include "Ledger.h"
#include "MonthlyRecap.h"
#include "SqlText.h"
#include "Treasury.h"
#include "UDM.h"

#include <QDir>

#include <cstdio>

namespace {

// Calls f the given number of times, timing each call on its own, and reduces the times to the
// median and p90 through statsOf.
template <class F>
bench::Stats timeRuns(int runs, F &&f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = bench::Clock::now();
        f();
        ms.push_back(bench::msSince(start));
    }
    return bench::statsOf(ms);
}

// With a reference, also prints the ratio of the two medians. For example, 30 ms against 20 ms
// prints (1.50x).
void line(const char *what, const bench::Stats &s, const bench::Stats *reference = nullptr)
{
    if (reference)
        std::printf("  %-52s %8.1f %10.1f   (%.2fx)\n", what, s.median, s.p90, s.median / reference->median);
    else
        std::printf("  %-52s %8.1f %10.1f\n", what, s.median, s.p90);
}

} // namespace

int main(int argc, char *argv[])
{
    // The default folder is bench_services', so its large year is reused when no DIR is given.
    return bench::runWindowBenchmark(
        argc, argv, QStringLiteral("Times the ledger, the balances at a date and the monthly recap."), QDir::tempPath() + QStringLiteral("/bench_services"),
        5000, 500000, 7, {QStringLiteral("mnHistorique"), QStringLiteral("mnSoldeCpt"), QStringLiteral("mnPrintRecapMens")},
        [](const bench::Options &opt, int runs) {
            AppState st = bench::installLargeYearCopy(opt);
            TDM dm(st, true);
            const QDate first(bench::kYear, 1, 1), last(bench::kYear, 12, 31);
            // The table is named from "BENCH" and prepared once, outside every timing, so only
            // filling it is measured.
            const QString table = Ledger::tableName(QStringLiteral("BENCH"));
            Ledger::prepareTable(dm, table);

            int lines = 0;
            // Each run deletes and refills the table in its own transaction, so the table never
            // grows from one run to the next. Account 0 is the same one passed to Ledger::compute
            // below.
            const bench::Stats bare = timeRuns(runs, [&] {
                fb::Transaction t(dm.MAIN_DB);
                dm.MAIN_DB.execute(QStringLiteral("DELETE FROM ") + fb::sqlName(table));
                dm.MAIN_DB.execute(QString::fromLatin1(Ledger::Sql::Insert).arg(fb::sqlName(table)),
                                   {{"CPT", 0}, {"DATE_D", first}, {"DATE_F", last}, {"LABEL_S", QStringLiteral("S")}, {"LABEL_V", QStringLiteral("V")},
                                    {"LABEL_TI", QStringLiteral("TI")}, {"LABEL_R", QStringLiteral("R")}, {"LABEL_TO", QStringLiteral("TO")}});
                t.commit();
            });
            // lines holds the line count of the last run.
            const bench::Stats ledger = timeRuns(runs, [&] { lines = Ledger::compute(dm, QStringLiteral("BENCH"), 0, first, last).lines; });
            const bench::Stats calculer = timeRuns(runs, [&] {
                dm.AccountTotalsAt(Accounts::CashBox, last);
                dm.AccountTotalsAt(Accounts::Treasury, last);
            });
            // Runs the four grouped statements for the period, reading every row, then the
            // balances of accounts 0 and 1 at its start.
            const auto groupedAlone = [&](const QDate &from, const QDate &to) {
                for (const char *sql : {MonthlyRecap::Sql::Receipts, MonthlyRecap::Sql::Expenses, MonthlyRecap::Sql::TreasuryMovements,
                                        MonthlyRecap::Sql::Transfers}) {
                    fb::Query q(dm.MAIN_DB, QLatin1String(sql));
                    fb::Params p{{QStringLiteral("DATE_D"), from}, {QStringLiteral("DATE_F"), to}};
                    // This compares pointers, not text. It matches because sql iterates over the
                    // same constants, and only Receipts gets the extra CARRY_NOTE parameter.
                    if (sql == MonthlyRecap::Sql::Receipts)
                        p.push_back({QStringLiteral("CARRY_NOTE"), fb::Value(QStringLiteral("REPORT SOLDE FIN EXER"))});
                    q.bind(p);
                    q.fetchAll();
                }
                dm.AccountBalanceAt(0, from);
                dm.AccountBalanceAt(1, from);
            };
            const QDate marchFirst(bench::kYear, 3, 1), marchLast(bench::kYear, 3, 31);
            const bench::Stats monthBare = timeRuns(runs, [&] { groupedAlone(marchFirst, marchLast); });
            const bench::Stats month = timeRuns(runs, [&] { MonthlyRecap::compute(dm, marchFirst, marchLast); });
            const bench::Stats yearBare = timeRuns(runs, [&] { groupedAlone(first, last); });
            const bench::Stats year = timeRuns(runs, [&] { MonthlyRecap::compute(dm, first, last); });

            std::printf("Ledger, balances, monthly recap (%d runs)                 median ms     p90 ms\n", runs);
            std::printf("  cash-box ledger of the year: %d lines\n", lines);
            line("ledger statement alone (delete, insert, commit)", bare);
            // The ratio shows what the full computation costs beyond its bare statement.
            line("ledger computed and committed", ledger, &bare);
            line("balances of both accounts (Calculer)", calculer);
            line("recap statements alone, March", monthBare);
            line("recap figures, March", month, &monthBare);
            line("recap statements alone, whole year", yearBare);
            line("recap figures, whole year", year, &yearBare);
            // The insert is prepared with the same table name as the timed runs, only to print its
            // plan.
            fb::Query plan(dm.MAIN_DB, QString::fromLatin1(Ledger::Sql::Insert).arg(fb::sqlName(table)));
            std::printf("Ledger plan:\n%s\n", qPrintable(plan.plan()));
            for (const char *sql : {MonthlyRecap::Sql::Receipts, MonthlyRecap::Sql::Expenses, MonthlyRecap::Sql::TreasuryMovements, MonthlyRecap::Sql::Transfers}) {
                fb::Query q(dm.MAIN_DB, QLatin1String(sql));
                std::printf("%s\n", qPrintable(q.plan()));
            }
        });
}
