// The command line's reports on the large year (offscreen, embedded):
//
//   bench_reports [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// DIR defaults to bench_services' folder, so that its large year is reused.
// Each kind is run as the program's own subcommand (`gestion-detenus report
// …` with --home on a copy of the large year), timed whole: opening the
// year, the computation, the pages and the PDF; beside it, the same
// computation alone on the same year (the classes the command calls, in this
// process), and what the command costs beyond it.

#include "LargeYear.h"

#include "AdminCommands.h"
#include "Canteen.h"
#include "IniFile.h"
#include "Ledger.h"
#include "MonthlyRecap.h"
#include "Recap.h"
#include "SqlText.h"
#include "Statement.h"
#include "TransferCards.h"
#include "Treasury.h"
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
            const auto [detainee, number] = [&] {
                TDM dm(st, true);
                fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT FIRST 1 ID_DET, NO_ECROU FROM T_DETENU ORDER BY ID_DET"));
                const fb::ResultSet first = q.fetchAll();
                return std::pair<int, QString>(first.rows.at(0)[0].toInt(), first.rows.at(0)[1].toString().trimmed());
            }();
            const QString year = QString::number(st.FiscalYear);
            const QString from = QStringLiteral("01/01/") + year, to = QStringLiteral("31/12/") + year, march = QStringLiteral("31/03/") + year;
            const QDate first(st.FiscalYear, 1, 1), last(st.FiscalYear, 12, 31), endOfMarch(st.FiscalYear, 3, 31);
            const QString pdf = home + QStringLiteral("out.pdf");
            // December's second canteen operation as an import recorded it, heavy enough to put each detainee it
            // debits below zero, for the negative list; a transfer for its deposit sheet.
            const QString transfer = [&] {
                TDM dm(st, true);
                dm.MAIN_DB.execute(QStringLiteral("UPDATE F_DEPENSE SET NOTA = :NOTE, MONTANT = MONTANT + 1000000 WHERE TYPE_DEP = 4 AND MM = 12 AND NUM = 2"),
                                   {{QStringLiteral("NOTE"), Canteen::Import::note(12, 2)}});
                dm.MAIN_DB.commit();
                return dm.MAIN_DB.selectValue(QStringLiteral("SELECT MAX(ID_MVT) FROM F_TRANS_FONDS")).toString();
            }();
            QFile::remove(home + QStringLiteral("Data/") + AppState::yearFileName(st.FiscalYear));
            QFile::copy(st.DatabasePath, home + QStringLiteral("Data/") + AppState::yearFileName(st.FiscalYear));
            struct Kind
            {
                const char *label;
                QStringList arguments;
                std::function<void(TDM &)> computation; // what the command computes before its pages
            };
            const std::vector<Kind> kinds = {
                {"statement (one detainee, the year)",
                 {"report", "statement", "--detainee", number, "--from", from, "--to", to, "--pdf", pdf},
                 [&](TDM &dm) { DetaineeStatement::build(dm, QStringLiteral("BENCH"), detainee, first, last); }},
                {"recap (every detainee, the year)",
                 {"report", "recap", "--from", from, "--to", to, "--pdf", pdf},
                 [&](TDM &dm) {
                     Recap::presentDetainees(dm);
                     Recap::compute(dm, first, last);
                 }},
                {"card (the year's transfers out)",
                 {"report", "card", "--from", from, "--to", to, "--pdf", pdf},
                 [&](TDM &dm) { TransferCards::read(dm, first, last, -1); }},
                {"ledger (cash box, the year)",
                 {"report", "ledger", "--account", "caisse", "--from", from, "--to", to, "--pdf", pdf},
                 [&](TDM &dm) {
                     Ledger::compute(dm, QStringLiteral("BENCH"), Accounts::CashBox, first, last);
                     fb::Query q(dm.MAIN_DB, QString::fromLatin1(Ledger::Sql::Lines).arg(fb::sqlName(Ledger::tableName(QStringLiteral("BENCH")))));
                     q.fetchAll();
                 }},
                {"deposit sheet (one transfer)",
                 {"report", "deposit-sheet", "--transfer", transfer, "--pdf", pdf},
                 [&](TDM &dm) { DepositSheetLines(dm, transfer.toInt()); }},
                {"negatives (December's second canteen, 633 detainees)",
                 {"report", "negatives", "--month", "12", "--operation", "2", "--pdf", pdf},
                 [&](TDM &dm) { Canteen::negativesAfterImport(dm, 12, 2); }},
                {"monthly (the first quarter)",
                 {"report", "monthly", "--from", from, "--to", march, "--pdf", pdf},
                 [&](TDM &dm) { MonthlyRecap::compute(dm, first, endOfMarch); }},
                {"balances (lines)",
                 {"report", "balances", "--date", to},
                 [&](TDM &dm) {
                     dm.AccountTotalsAt(Accounts::CashBox, last);
                     dm.AccountTotalsAt(Accounts::Treasury, last);
                 }},
            };
            std::printf("Reports of the command line (%d runs, median / p90 ms)            whole command      computation alone   beyond\n", runs);
            for (const Kind &kind : kinds) {
                std::vector<double> whole, alone;
                for (int i = 0; i < runs; ++i) {
                    QString out, err;
                    QTextStream o(&out), e(&err);
                    auto start = bench::Clock::now();
                    const int code = AdminCommands::run(kind.arguments + QStringList{QStringLiteral("--year"), year}, home,
                                                        QStringLiteral("gestion-detenus"), o, e);
                    whole.push_back(bench::msSince(start));
                    e.flush();
                    if (code != 0)
                        throw AppError(QStringLiteral("%1: %2").arg(QLatin1String(kind.label), err));
                    TDM dm(st, true);
                    start = bench::Clock::now();
                    kind.computation(dm);
                    alone.push_back(bench::msSince(start));
                }
                const bench::Stats w = bench::statsOf(whole), a = bench::statsOf(alone);
                std::printf("  %-54s %8.0f / %-8.0f %8.0f / %-8.0f %8.0f\n", kind.label, w.median, w.p90, a.median, a.p90, w.median - a.median);
            }
            QDir(home).removeRecursively();
        });
}
