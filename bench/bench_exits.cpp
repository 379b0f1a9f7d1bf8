// The list of exits on a large year with 5 000 present and 1 000 departed
// detainees (offscreen):
//
//   bench_exits [--dir DIR] [--runs R]
//
// The benchmarks' large year (6 000 detainees, every tenth one gone) is
// extended once and kept in DIR: twenty establishments, ten effect kinds, the
// generator's exits given their exit expense by the exit code itself, 400 more
// detainees departed the same way (transfers to the twenty establishments),
// three effects for each departed detainee. Timed: the list's bare statement,
// and the list opened (shown, rows read with their "Solde", grid filled).

#include "LargeYear.h"

#include "Clock.h"
#include "Exits.h"
#include "UDM.h"
#include "Recap.h"
#include "Report.h"
#include "TransferCards.h"
#include "UListSortie.h"
#include "URecap_Det.h"
#include "URptList_Trans_Out.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Adds reference rows and exits to the year open in dm, then commits twice: once after the
// establishments and effect kinds, once after the exits and effects. It writes only through
// dm.MAIN_DB and Exits::save.
void extendWithExits(TDM &dm)
{
    fb::Connection &db = dm.MAIN_DB;
    for (int e = 1; e <= 20; ++e)
        db.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (:I, :I, :L, :A)"),
                   {{"I", e + 1}, {"L", QStringLiteral("ETAB %1").arg(e)}, {"A", QStringLiteral("مؤسسة %1").arg(e)}});
    // Effect kind IDs run from 1 to 10, the range of 1 + (id + k) % 10 used for the effects at the
    // end.
    for (int k = 1; k <= 10; ++k)
        db.execute(QStringLiteral("INSERT INTO T_EFFET (ID_EFFET, NO_ORD, LIBELLE, LIBELLE_AR, TYPE_EFFET) VALUES (:I, :I, 'X', :A, 1)"),
                   {{"I", k}, {"A", QStringLiteral("غرض %1").arg(k)}});
    // The establishments and effect kinds are committed before any exit is written, apart from the
    // exits' own commit at the end.
    db.commit();
    // The generator's exits, given their exit expense as the exit window writes it.
    fb::Query exits(db, QStringLiteral("SELECT ID_OUT, ID_DET, TYPE_OUT, DATE_OUT FROM F_SORTIE"));
    // Every existing exit is read into memory before the first save, so rows that Exits::save
    // writes to F_SORTIE cannot change the list being walked.
    const fb::ResultSet rows = exits.fetchAll();
    // n keeps counting across both loops, so the 400 new transfers continue the cycle of
    // destinations where the generator's exits left it.
    int n = 0;
    for (const auto &row : rows.rows) {
        // A TYPE_OUT of 1 stays 1 and any other value becomes 0. Only type 1 gets a destination
        // establishment.
        const int type = row[2].toInt() == 1 ? 1 : 0;
        // The existing ID_OUT and the detainee ID are passed, so the save works on the generator's
        // row. The destination cycles by n: n = 20 gives 2 again, and a non-transfer gets -1.
        Exits::save(dm, row[0].toInt(), ExitEntry{row[1].toInt(), type, row[3].toDate(), type == 1 ? 2 + n % 20 : -1}, row[1].toInt());
        ++n;
    }
    // 400 more, transferred.
    fb::Query present(db, QStringLiteral("SELECT FIRST 400 ID_DET FROM T_DETENU D WHERE NOT EXISTS "
                                         "(SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET) ORDER BY ID_DET DESC"));
    // Because of FIRST 400 and the descending order, these are the 400 highest-numbered detainees
    // with no exit row.
    for (const auto &row : present.fetchAll().rows) {
        // New exits pass -1 where the generator's exits passed their IDs. The day 1 + n % 28 stays
        // between 1 and 28, always valid in November. For example, n = 600 gives 13 November and
        // destination 2 + 0 = 2.
        Exits::save(dm, -1, ExitEntry{row[0].toInt(), 1, QDate(bench::kYear, 11, 1 + n % 28), 2 + n % 20}, -1);
        ++n;
    }
    // Three effects each.
    fb::Query departed(db, QStringLiteral("SELECT ID_DET FROM F_SORTIE"));
    // One insert statement is prepared once and rebound for each row.
    fb::Query effect(db, QStringLiteral("INSERT INTO F_EFFET (ID_DET, ID_EFFET, NUM, QTE) VALUES (:D, :E, :N, 1)"));
    for (const auto &row : departed.fetchAll().rows)
        for (int k = 1; k <= 3; ++k) {
            // Consecutive k give three different effect kinds. For detainee 57: (58, 59, 60) % 10
            // + 1 gives kinds 9, 10 and 1, with NUM 1 to 3.
            effect.bind({{"D", row[0].toInt()}, {"E", 1 + (row[0].toInt() + k) % 10}, {"N", k}});
            effect.exec();
        }
    // Commits the exits' effects.
    db.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    // The folder under the system temp path is the default working folder. The lambda receives the
    // parsed options and the run count.
    return bench::runWindowBenchmark(argc, argv, QStringLiteral("Times the list of exits."), QDir::tempPath() + QStringLiteral("/bench_exits"), 6000, 50000, 10,
                                     {QStringLiteral("mnListSortie"), QStringLiteral("mnRecap_Det")}, [](const bench::Options &opt, int runs) {
        // The detainee count is part of the file name, for example EXITS_6000.FDB, so another
        // count builds and keeps its own extended year.
        const QString extended = opt.dir + QStringLiteral("EXITS_%1.FDB").arg(opt.detainees);
        AppState st = bench::yearState(opt.dir);
        st.CurrentLogin = QStringLiteral("BENCH");
        // The extension is built only when its file is missing. Later runs in the same folder skip
        // straight to the copy below.
        if (!QFile::exists(extended)) {
            const QString large = bench::prepareLargeYear(opt);
            QFile::remove(st.DatabasePath);
            // The working year file is replaced by a copy of the large year, then made readable
            // and writable by its owner whatever the source's permissions were.
            QFile::copy(large, st.DatabasePath);
            QFile(st.DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            {
                // The block closes this connection before the file is copied to the extended name.
                TDM maker(st, true);
                const auto start = bench::Clock::now();
                extendWithExits(maker);
                std::printf("  exits written through the exit code in %.1f s\n", bench::msSince(start) / 1000.0);
            }
            QFile::copy(st.DatabasePath, extended);
        }
        // Each run restarts from the extended file, so anything earlier runs wrote to the working
        // year is discarded.
        QFile::remove(st.DatabasePath);
        QFile::copy(extended, st.DatabasePath);
        QFile(st.DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The process-wide state returned by appState() is given the same state the windows below
        // receive.
        appState() = st;
        TDM dm(st, true);
        const int departed = dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_SORTIE")).toInt();
        // Present detainees are taken as all detainees minus the rows of F_SORTIE.
        const int present = dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_DETENU")).toInt() - departed;
        const int paid = dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE TYPE_DEP IN (6, 7)")).toInt();
        std::printf("List of exits: %d present, %d departed, %d exit expenses\n", present, departed, paid);
        std::vector<double> bare, opening;
        QString sql;
        {
            // A throwaway window is built only to read its statement text. The bare timing then
            // runs exactly what the list runs, without the window.
            TfrmListSortie probe(dm, st);
            sql = probe.sql;
        }
        for (int i = 0; i < runs; ++i) {
            auto t = bench::Clock::now();
            fb::Query q(dm.MAIN_DB, sql);
            // The row count is kept to check it against the window's grid.
            const size_t rows = q.fetchAll().rows.size();
            bare.push_back(bench::msSince(t));
            t = bench::Clock::now();
            TfrmListSortie list(dm, st);
            list.show();
            // One pass of the event loop is part of the opening time, so pending painting is
            // included.
            QApplication::processEvents();
            opening.push_back(bench::msSince(t));
            // A grid whose count differs from the bare statement stops the benchmark instead of
            // reporting a misleading time.
            if (size_t(list.rowCount()) != rows)
                throw AppError(QStringLiteral("The list shows %1 rows of %2").arg(list.rowCount()).arg(rows));
            list.reject();
        }
        // The general recap over the year, and its two grouped statements alone.
        std::vector<double> grouped, recapOpen, recapOk, cardRead, cardAll;
        const QDate start(bench::kYear, 1, 1), end(bench::kYear, 12, 31);
        // Code reading Clock sees noon on the year's last day during the recap and card runs. An
        // empty date-time is passed after the loop.
        Clock::setFixed(QDateTime(end, QTime(12, 0)));
        for (int i = 0; i < runs; ++i) {
            auto t = bench::Clock::now();
            // The figure count is checked only after the window has been timed and closed.
            const size_t figures = Recap::compute(dm, start, end).size();
            grouped.push_back(bench::msSince(t));
            t = bench::Clock::now();
            TfrmRecap_Det recap(dm, st);
            recap.show();
            QApplication::processEvents();
            recapOpen.push_back(bench::msSince(t));
            t = bench::Clock::now();
            // Compute is timed separately from the window's opening.
            recap.Compute();
            recapOk.push_back(bench::msSince(t));
            recap.reject();
            if (figures == 0)
                throw AppError(QStringLiteral("No figures"));
            // The card of the whole year's transfers, every destination.
            t = bench::Clock::now();
            // Passing -1 as the last argument reads the card over all destinations.
            const std::vector<TransferCard> cards = TransferCards::read(dm, start, end, -1);
            cardRead.push_back(bench::msSince(t));
            const rpt::PageSet pages = rpt::generate(TfrmRptList_Trans_Out::build(cards, st));
            // t is not reset after the read, so this time includes the read plus the layout of
            // every page.
            cardAll.push_back(bench::msSince(t));
            // The card's size is printed on the first run only.
            if (i == 0)
                std::printf("  card: %zu destinations, %zu pages\n", cards.size(), pages.pages.size());
        }
        Clock::setFixed(QDateTime());
        const bench::Stats g = bench::statsOf(grouped), ro = bench::statsOf(recapOpen), rk = bench::statsOf(recapOk),
                           cr = bench::statsOf(cardRead), ca = bench::statsOf(cardAll);
        std::printf("  %-44s %10.1f %10.1f\n", "recap: the two grouped statements", g.median, g.p90);
        std::printf("  %-44s %10.1f %10.1f\n", "recap: opened (rows, two balances)", ro.median, ro.p90);
        std::printf("  %-44s %10.1f %10.1f\n", "recap: OK over the year", rk.median, rk.p90);
        std::printf("  %-44s %10.1f %10.1f\n", "card: its three statements", cr.median, cr.p90);
        std::printf("  %-44s %10.1f %10.1f\n", "card: statements and every page laid out", ca.median, ca.p90);
        const bench::Stats b = bench::statsOf(bare), o = bench::statsOf(opening);
        std::printf("  %-44s %10s %10s\n", "", "median ms", "p90 ms");
        std::printf("  %-44s %10.1f %10.1f\n", "bare statement (rows with their Solde)", b.median, b.p90);
        // Flagged when the median exceeds 1 s or twice the bare statement's median. For example,
        // bare 300 ms and opening 700 ms is flagged because 700 > 600.
        std::printf("  %-44s %10.1f %10.1f%s\n", "list opened (shown, rows read, grid filled)", o.median, o.p90,
                    o.median > 1000 || o.median > 2 * b.median ? "   <-- above 1 s or 2x the statement" : "");
    });
}
