// Opening of the detainee list on a large year (offscreen):
//
//   bench_listdet [--dir DIR] [--detainees N] [--movements M] [--runs R]
//
// The year comes from the benchmarks' large-year generator (every tenth
// detainee has left: 5556 detainees give about 5000 present). Each run
// creates the list window, shows it (rows read, grid filled) and lets the
// event loop paint it once; the statement alone is timed apart.

#include "LargeYear.h"

#include "FbQuery.h"
#include "UDM.h"
#include "UListDet.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// The list asks whether its menu item exists before reading its rights.
class BenchUi : public bench::SilentUi
{
public:
    QStringList mainMenuObjectNames() override { return {QStringLiteral("mnListDet")}; }
};

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the opening of the detainee list."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("dir"), QStringLiteral("Working folder, kept between runs."), QStringLiteral("DIR"),
                      QDir::tempPath() + QStringLiteral("/bench_listdet")});
    parser.addOption({QStringLiteral("detainees"), QStringLiteral("Detainees of the large year (5556)."), QStringLiteral("N"),
                      QStringLiteral("5556")});
    parser.addOption({QStringLiteral("movements"), QStringLiteral("Receipts and expenses (50000)."), QStringLiteral("M"),
                      QStringLiteral("50000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Openings timed (10)."), QStringLiteral("R"), QStringLiteral("10")});
    parser.process(app);

    bench::Options opt;
    opt.dir = QDir(parser.value(QStringLiteral("dir"))).absolutePath() + QLatin1Char('/');
    opt.detainees = parser.value(QStringLiteral("detainees")).toInt();
    opt.movements = parser.value(QStringLiteral("movements")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();
    if (opt.detainees <= 0 || opt.movements <= 0 || runs <= 0 || !QDir().mkpath(opt.dir)) {
        std::fprintf(stderr, "Positive numbers and a writable folder are expected.\n");
        return 2;
    }
    bench::prepareEngineEnvironment(opt.dir);
    BenchUi silent;
    setUi(&silent);
    try {
        const QString large = bench::prepareLargeYear(opt);
        AppState st = bench::yearState(opt.dir);
        st.CurrentLogin = QStringLiteral("BENCH");
        QFile::remove(st.DatabasePath);
        if (!QFile::copy(large, st.DatabasePath))
            throw AppError(QStringLiteral("Cannot copy %1").arg(large));
        QFile(st.DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        appState() = st;
        TDM dm(st, true);
        const int present = dm.MAIN_DB
                                .selectValue(QStringLiteral("SELECT COUNT(*) FROM T_DETENU D WHERE NOT EXISTS "
                                                            "(SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET)"))
                                .toInt();
        std::printf("Detainee list: %d present detainees of %d\n", present, opt.detainees);

        std::vector<double> query, opening;
        for (int i = 0; i < runs; ++i) {
            auto start = bench::Clock::now();
            fb::Query q(dm.MAIN_DB, QLatin1String(TfrmListDet::BaseSql));
            const size_t rows = q.fetchAll().rows.size();
            query.push_back(bench::msSince(start));
            if (int(rows) != present)
                throw AppError(QStringLiteral("The list's statement read %1 rows").arg(rows));

            start = bench::Clock::now();
            {
                TfrmListDet list(dm, st);
                list.show();
                QApplication::processEvents();
                if (list.rowCount() != present)
                    throw AppError(QStringLiteral("The list shows %1 rows").arg(list.rowCount()));
                opening.push_back(bench::msSince(start));
                list.reject();
            }
        }
        const bench::Stats q = bench::statsOf(query), o = bench::statsOf(opening);
        std::printf("  %-46s %10s %10s\n", "", "median ms", "p90 ms");
        std::printf("  %-46s %10.1f %10.1f\n", "statement alone (rows read)", q.median, q.p90);
        std::printf("  %-46s %10.1f %10.1f%s\n", "list opened (shown, rows read, grid filled)", o.median, o.p90,
                    o.median > 300 ? "   <-- above 0.3 s" : "");
    } catch (const AppError &e) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(e.message()));
        setUi(nullptr);
        return 1;
    }
    setUi(nullptr);
    return 0;
}
