// Timings of the year database and of the data module's services on a large
// year, with the embedded engine:
//
//   bench_services [--dir DIR] [--detainees N] [--movements M] [--calls K]
//
// 1. creation of a fresh year database (TDM::CreateDatabase), median of 5;
// 2. generation of a large year, done once and kept in DIR for later runs;
// 3. opening of that year through TDM, as at start-up;
// 4. median and p90 per call of the balance services, then their plans.

#include "LargeYear.h"

#include "AppState.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "Money.h"
#include "UDM.h"
#include "UiServices.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace bench;

// The number of databases created and timed.
constexpr int kCreations = 5;
// The median per call, in ms, above which a service is flagged and its detailed plan printed.
constexpr double kSlowMs = 0.2;
// Creates kCreations year databases in DIR/create/ through one data module. Each file is removed
// before and after its creation.
void benchCreation(const Options &opt, SilentUi &silent)
{
    const QString folder = opt.dir + QStringLiteral("create/");
    QDir().mkpath(folder);
    AppState st = yearState(opt.dir);
    TDM dm(st, false);

    std::vector<double> ms;
    // Only the pauses skipped during these creations are counted. The difference is divided per
    // run with integer division: 2503 ms over 5 runs prints 500.
    const long long skippedBefore = silent.skippedMs;
    for (int i = 1; i <= kCreations; ++i) {
        const QString file = folder + QStringLiteral("CREATE_%1.FDB").arg(i);
        QFile::remove(file);
        const auto start = Clock::now();
        dm.CreateDatabase(file);
        ms.push_back(msSince(start));
        QFile::remove(file);
    }
    const long long skipped = silent.skippedMs - skippedBefore;

    QString runs;
    for (double v : ms)
        runs += QStringLiteral(" %1").arg(v, 0, 'f', 1);
    std::printf("Creation of a year database (TDM::CreateDatabase, %d runs)\n", kCreations);
    std::printf("  median %.1f ms   (runs:%s ms)\n", statsOf(ms).median, qPrintable(runs));
    std::printf("  the wait CreateDatabase asks through ui().pause() (%lld ms per run) is excluded:\n"
                "  the bench's UI skips it, it is not in these times\n\n",
                skipped / kCreations);
}
// ---------------------------------------------------------------------------
// Opening and services

int serviceIndexCount(TDM &dm)
{
    // Counts how many of the six named indexes exist, from 0 to 6.
    return dm.MAIN_DB
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN "
                                    "('IDX_F_RECETTE_DET_DATE', 'IDX_F_DEPENSE_DET_DATE', 'IDX_F_SORTIE_DET', "
                                    "'IDX_F_MVT_CPT', 'IDX_F_TRANS_FONDS_REC', 'IDX_F_TRANS_FONDS_DEP')"))
        .toInt();
}

// Passes the call's index, so each call uses the arguments drawn in advance at that position and
// no drawing is timed.
template <typename Call>
Stats timeCalls(int calls, Call call)
{
    std::vector<double> ms;
    ms.reserve(size_t(calls));
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        call(size_t(i));
        ms.push_back(msSince(start));
    }
    return statsOf(std::move(ms));
}

// Random arguments, drawn before the timings.
struct Arguments
{
    // Every vector holds opt.calls values, aligned by index.
    std::vector<int> detainees;
    std::vector<QDate> dates;
    std::vector<int> accounts;
    std::vector<int> months;
    std::vector<int> numbers;
};

Arguments randomArguments(const Options &opt)
{
    // A fixed seed gives the same arguments on every run, so timings stay comparable.
    std::mt19937 rng(42);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Arguments a;
    for (int i = 0; i < opt.calls; ++i) {
        a.detainees.push_back(pick(1, opt.detainees));
        // Offsets 0 to 364 keep the date within kYear: 364 is 31 December, or 30 December in a
        // leap year.
        a.dates.push_back(QDate(kYear, 1, 1).addDays(pick(0, 364)));
        a.accounts.push_back(pick(0, 1));
        // Months 1 to 12 and operation numbers 1 to 5 are drawn independently of the detainee.
        a.months.push_back(pick(1, 12));
        a.numbers.push_back(pick(1, 5));
    }
    return a;
}

struct ServiceTiming
{
    QString name;
    QString service;   // method name, to find its statements below; empty for the reference
    Stats stats;
};

// Both DetaineeBalanceAt rows share one service name, so a slow result in either flags that
// service once.
std::vector<ServiceTiming> benchServices(TDM &dm, const Options &opt)
{
    const Arguments a = randomArguments(opt);
    std::vector<ServiceTiming> t;
    t.push_back({QStringLiteral("DetaineeBalanceAt(id, date)"), QStringLiteral("DetaineeBalanceAt"),
                 timeCalls(opt.calls, [&](size_t i) { dm.DetaineeBalanceAt(a.detainees[i], a.dates[i]); })});
    t.push_back({QStringLiteral("DetaineeBalanceAt(id, QDate())"), QStringLiteral("DetaineeBalanceAt"),
                 timeCalls(opt.calls, [&](size_t i) { dm.DetaineeBalanceAt(a.detainees[i], QDate()); })});
    t.push_back({QStringLiteral("AccountBalanceAt(0|1, date)"), QStringLiteral("AccountBalanceAt"),
                 timeCalls(opt.calls, [&](size_t i) { dm.AccountBalanceAt(a.accounts[i], a.dates[i]); })});
    t.push_back({QStringLiteral("CanteenExpenseAmount(id, mm, num)"), QStringLiteral("CanteenExpenseAmount"),
                 timeCalls(opt.calls,
                           [&](size_t i) { dm.CanteenExpenseAmount(a.detainees[i], a.months[i], a.numbers[i]); })});
    // Each call advances GEN_ID_RD, so the working year's counter moves by opt.calls every run.
    t.push_back({QStringLiteral("NextId(\"GEN_ID_RD\")"), QStringLiteral("NextId"),
                 timeCalls(opt.calls, [&](size_t) { dm.NextId(QStringLiteral("GEN_ID_RD")); })});
    // What any one statement costs through the same path (cached query, its
    // own transaction started and ended), whatever it reads.
    t.push_back({QStringLiteral("(reference) SELECT 1 FROM RDB$DATABASE"), QString(), timeCalls(opt.calls, [&](size_t) {
                     // The cached query is reused on every call. close() ends it so the next exec
                     // starts over.
                     fb::Query &q = dm.MAIN_DB.cached(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
                     q.exec();
                     q.next();
                     q.close();
                 })});
    return t;
}

struct ServiceStatement
{
    QString service;
    QString sql;
};

// The statements of the services, with the text they use in UDM.cpp.
std::vector<ServiceStatement> serviceStatements()
{
    return {
        {QStringLiteral("DetaineeBalanceAt"), QLatin1String(ServiceSql::DetaineeBalance)},
        {QStringLiteral("AccountBalanceAt"), QLatin1String(ServiceSql::AccountBalance)},
        {QStringLiteral("CanteenExpenseAmount"), QLatin1String(ServiceSql::CanteenExpense)},
        {QStringLiteral("NextId"), QStringLiteral(" SELECT GEN_ID(GEN_ID_RD, 1) AS NUM FROM  RDB$DATABASE")},
    };
}

void run(const Options &opt, SilentUi &silent)
{
    std::printf("bench_services: %d detainees, %d movements, %d calls per service, folder %s\n\n", opt.detainees,
                opt.movements, opt.calls, qPrintable(QDir::toNativeSeparators(opt.dir)));

    benchCreation(opt, silent);
    const QString large = prepareLargeYear(opt);

    // The year is opened from a fresh copy each run, so that the first
    // opening always finds the year without the services' indexes.
    AppState st = yearState(opt.dir);
    QFile::remove(st.DatabasePath);
    if (!QFile::copy(large, st.DatabasePath))
        throw AppError(QStringLiteral("Cannot copy %1 to %2").arg(large, st.DatabasePath));
    // Group read and write are added to the owner's on the fresh copy.
    QFile(st.DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);

    std::printf("Opening of the large year (TDM(state, true): OpenYearDatabase, UpgradeSchema)\n");
    double firstMs = 0;
    int indexes = 0;
    {
        const auto start = Clock::now();
        // The first data module's construction is timed alone. It is destroyed at the block's end,
        // before the second opening.
        TDM first(st, true);
        firstMs = msSince(start);
        // Counted after the opening, on the same connection.
        indexes = serviceIndexCount(first);
    }
    std::printf("  first opening:  %8.1f ms  (builds the services' indexes: %d of 6 present afterwards, "
                "refreshes index statistics)\n",
                firstMs, indexes);
    const auto start = Clock::now();
    // This second module stays open and serves the check, the services and the plans.
    TDM dm(st, true);
    const double secondMs = msSince(start);
    std::printf("  next opening:   %8.1f ms  (indexes already there, statistics refreshed)\n", secondMs);
    const bool forcedWrites =
        dm.MAIN_DB.selectValue(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt() != 0;
    std::printf("  forced writes: %s\n\n", forcedWrites ? "on" : "off");

    // The balance with no date covers the whole year: it must equal what the triggers kept.
    const Money service = dm.DetaineeBalanceAt(1);
    // The balance is compared in Money, so the check is exact and involves no floating point.
    const Money kept = dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=1")).toMoney();
    std::printf("Check: DetaineeBalanceAt(1) = %s, T_DETENU.NEW_SOLDE = %s%s\n\n", qPrintable(service.toString()),
                qPrintable(kept.toString()), service == kept ? "" : "   <-- DIFFERENT");

    std::printf("Services (%d calls each, random detainees and dates of %d)\n", opt.calls, kYear);
    std::printf("  %-40s %10s %10s\n", "service", "median ms", "p90 ms");
    const std::vector<ServiceTiming> timings = benchServices(dm, opt);
    QStringList slow;
    for (const ServiceTiming &t : timings) {
        // The reference row has an empty service, so it is never flagged.
        const bool isSlow = !t.service.isEmpty() && t.stats.median > kSlowMs;
        std::printf("  %-40s %10.3f %10.3f%s\n", qPrintable(t.name), t.stats.median, t.stats.p90,
                    isSlow ? "   <-- above 0.2 ms" : "");
        // Each service name is listed once, even when both of its rows are slow.
        if (isSlow && !slow.contains(t.service))
            slow << t.service;
    }
    std::printf("\n");

    std::printf("Plans of the services' statements\n");
    for (const ServiceStatement &s : serviceStatements()) {
        fb::Query q(dm.MAIN_DB, s.sql);
        std::printf("  %s\n    %s\n    %s\n", qPrintable(s.service), qPrintable(s.sql.simplified()), qPrintable(q.plan()));
        if (slow.contains(s.service)) {
            // The detailed plan is printed only for flagged services, one indented line per line
            // of plan.
            const QString detailed = q.plan(true);
            for (const QString &line : detailed.split(QLatin1Char('\n')))
                std::printf("      | %s\n", qPrintable(line));
        }
    }
    if (slow.isEmpty())
        std::printf("\nNo service above %.1f ms median.\n", kSlowMs);
    else
        std::printf("\nAbove %.1f ms median: %s\n", kSlowMs, qPrintable(slow.join(QStringLiteral(", "))));
}

// An absent option leaves the default in value and succeeds. A non-number or a value of 0 or
// below, such as --calls 0, prints a message and fails.
bool readPositive(const QCommandLineParser &parser, const QString &name, int &value)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int v = parser.value(name).toInt(&ok);
    if (!ok || v <= 0) {
        std::fprintf(stderr, "--%s: a positive number is expected\n", qPrintable(name));
        return false;
    }
    value = v;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the year database and the data module's services."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("dir"), QStringLiteral("Working folder, kept between runs."), QStringLiteral("DIR"),
                      QDir::tempPath() + QStringLiteral("/bench_services")});
    parser.addOption({QStringLiteral("detainees"), QStringLiteral("Detainees of the large year (5000)."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("movements"), QStringLiteral("Receipts and expenses of the large year (500000)."),
                      QStringLiteral("M")});
    parser.addOption({QStringLiteral("calls"), QStringLiteral("Calls per service (2000)."), QStringLiteral("K")});
    parser.process(app);

    Options opt;
    // The path is made absolute and given a trailing slash, so later joins such as opt.dir +
    // "create/" form valid paths.
    opt.dir = QDir(parser.value(QStringLiteral("dir"))).absolutePath() + QLatin1Char('/');
    // The first invalid option stops parsing. Exit code 2 marks bad arguments, apart from 1 for
    // failures during the run.
    if (!readPositive(parser, QStringLiteral("detainees"), opt.detainees)
        || !readPositive(parser, QStringLiteral("movements"), opt.movements)
        || !readPositive(parser, QStringLiteral("calls"), opt.calls))
        return 2;
    if (!QDir().mkpath(opt.dir)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(opt.dir));
        return 2;
    }
    // Before the first connection: the engine reads them once.
    prepareEngineEnvironment(opt.dir);

    SilentUi silent;
    // The silent UI is local, so setUi(nullptr) is called before returning, while the object still
    // exists.
    setUi(&silent);
    int rc = 0;
    try {
        run(opt, silent);
    } catch (const fb::Error &e) {
        // Database errors also print the statement that failed.
        std::fprintf(stderr, "Database error: %s\n%s\n", qPrintable(e.message()), qPrintable(e.statement()));
        rc = 1;
    } catch (const AppError &e) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(e.message()));
        rc = 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
        rc = 1;
    }
    setUi(nullptr);
    return rc;
}
