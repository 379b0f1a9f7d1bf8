// The loading of a register workbook into an empty year (offscreen, embedded):
//
//   bench_excelimport [--dir DIR] [--detainees N] [--runs R]
//
// Makes "PRINC_2013.XLS" (an .xlsx workbook under that name: the reader goes
// by the file's content) with N detainees, each holding two to four of forty
// effect kinds, one in ten coming by transfer from one of twenty
// establishments and one in twenty gone. Timed: the sheet read, and the
// load (checks, emptying, detainees, opening receipts, effects, commit) into
// a year created empty before each run (the creation not counted).

#include "LargeYear.h"

#include "ExcelImport.h"
#include "UDM.h"
#include "Workbook.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <cstdio>

namespace {

QString makeRegister(const QString &path, int rows)
{
    lxw_workbook *wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "DETENU");
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "dd/mm/yyyy");
    const char *header[] = {"NO_ECROU", "NOM", "DATE_IN", "DATE_OUT", "SOLDE", "EFFET", "ID_ETAB"};
    for (int c = 0; c < 7; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), header[c], nullptr);
    for (int r = 1; r <= rows; ++r) {
        worksheet_write_number(ws, lxw_row_t(r), 0, 10000 + r, nullptr);
        worksheet_write_string(ws, lxw_row_t(r), 1, QStringLiteral("محمد بن علي %1").arg(r).toUtf8().constData(), nullptr);
        lxw_datetime in{2019, 1 + r % 12, 1 + r % 28, 0, 0, 0};
        worksheet_write_datetime(ws, lxw_row_t(r), 2, &in, date);
        if (r % 20 == 0) {
            lxw_datetime out{2019, 12, 1, 0, 0, 0};
            worksheet_write_datetime(ws, lxw_row_t(r), 3, &out, date);
        }
        worksheet_write_number(ws, lxw_row_t(r), 4, (r % 500) * 10.25, nullptr);
        QString effects;
        for (int e = 0; e < 2 + r % 3; ++e)
            effects += QStringLiteral("غرض %1;").arg((r + e * 7) % 40);
        worksheet_write_string(ws, lxw_row_t(r), 5, effects.toUtf8().constData(), nullptr);
        if (r % 10 == 0)
            worksheet_write_string(ws, lxw_row_t(r), 6, QStringLiteral("مؤسسة %1").arg(r % 20).toUtf8().constData(), nullptr);
    }
    return workbook_close(wb) == LXW_NO_ERROR ? path : QString();
}

} // namespace

int main(int argc, char *argv[])
{
    return bench::runWindowBenchmark(
        argc, argv, QStringLiteral("Times the loading of a register workbook."), QDir::tempPath() + QStringLiteral("/bench_excelimport"), 5000, 1, 3,
        {QStringLiteral("mnImporter")}, [](const bench::Options &opt, int runs) {
            const QString book = makeRegister(opt.dir + QStringLiteral("PRINC_2013.XLS"), opt.detainees);
            if (book.isEmpty())
                throw AppError(QStringLiteral("workbook not written"));
            std::vector<double> read, load;
            int written = 0;
            for (int i = 0; i < runs; ++i) {
                AppState st = bench::yearState(opt.dir);
                st.CurrentLogin = QStringLiteral("BENCH");
                QFile::remove(st.DatabasePath);
                TDM dm(st, true);
                auto start = bench::Clock::now();
                const Workbook::Sheet sheet = Workbook::readSheet(ExcelImport::findWorkbook(st.ExeFolder, QStringLiteral("PRINC_2013.XLS")),
                                                                  QStringLiteral("DETENU"));
                read.push_back(bench::msSince(start));
                start = bench::Clock::now();
                written = ExcelImport::run(dm, st, ExcelImport::command("btnInTrans"), sheet).written;
                load.push_back(bench::msSince(start));
            }
            const bench::Stats r = bench::statsOf(read), l = bench::statsOf(load);
            std::printf("Register workbook (%d runs, %d rows, %d detainees loaded)      median ms     p90 ms\n", runs, opt.detainees, written);
            std::printf("  %-58s %8.0f %10.0f\n", "sheet read (xlsx)", r.median, r.p90);
            std::printf("  %-58s %8.0f %10.0f\n", "load: checks, detainees, receipts, effects, commit", l.median, l.p90);
            std::printf("  %-58s %8.0f\n", "both", r.median + l.median);
        });
}
