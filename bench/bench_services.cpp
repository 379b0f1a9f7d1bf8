// Timings of the year database and of the data module's services on a large
// year, with the embedded engine:
//
//   bench_services [--dir DIR] [--detainees N] [--movements M] [--calls K]
//
// 1. creation of a fresh year database (TDM::CreateDatabase), median of 5;
// 2. generation of a large year, done once and kept in DIR for later runs;
// 3. opening of that year through TDM, as at start-up;
// 4. median and p90 per call of the balance services, then their plans.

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

using Clock = std::chrono::steady_clock;

constexpr int kYear = 2019;
constexpr int kCreations = 5;
constexpr int kCommitEvery = 20000;
constexpr int kCashMovements = 400;   // F_MVT
constexpr int kTransfers = 200;       // F_TRANS_FONDS
constexpr double kSlowMs = 0.2;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// No windows and no waits: the pauses the services ask for are skipped (and
// added up), so that they never count in a timing.
class SilentUi : public ConsoleUi
{
public:
    std::unique_ptr<InfoWindow> openInfos(const QString &, bool) override { return std::make_unique<NoInfo>(); }
    void pause(int ms) override { skippedMs += ms; }

    long long skippedMs = 0;

private:
    class NoInfo : public InfoWindow
    {
    public:
        void setText(const QString &) override {}
        void setRange(int) override {}
        void step() override {}
        void setHighlighted(bool) override {}
    };
};

struct Stats
{
    double median = 0;
    double p90 = 0;
};

Stats statsOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    Stats s;
    if (n == 0)
        return s;
    s.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    s.p90 = ms[std::min(n - 1, size_t(std::ceil(0.9 * double(n))) - 1)];
    return s;
}

struct Options
{
    QString dir;         // ends with "/"
    int detainees = 5000;
    int movements = 500000;
    int calls = 2000;
};

// The embedded engine keeps its lock and sort files under DIR.
void prepareEngineEnvironment(const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("lock"));
    QDir().mkpath(dir + QStringLiteral("tmp"));
    qputenv("FIREBIRD_LOCK", QDir::toNativeSeparators(dir + QStringLiteral("lock")).toLocal8Bit());
    qputenv("FIREBIRD_TMP", QDir::toNativeSeparators(dir + QStringLiteral("tmp")).toLocal8Bit());
}

// An installation whose year 2019 lives in DIR.
AppState yearState(const QString &dir)
{
    AppState st;
    st.ExeFolder = dir;
    st.TempFolder = dir + QStringLiteral("tmp/");
    st.DataFolder = dir;
    st.DatabaseRoot = dir;
    st.DatabaseFolder = dir;
    st.FiscalYear = kYear;
    st.DatabasePassword = QLatin1String(Config::DefaultDbPassword);
    st.updateDatabasePath();
    return st;
}

// ---------------------------------------------------------------------------
// Creation of a fresh year database

void benchCreation(const Options &opt, SilentUi &silent)
{
    const QString folder = opt.dir + QStringLiteral("create/");
    QDir().mkpath(folder);
    AppState st = yearState(opt.dir);
    TDM dm(st, false);

    std::vector<double> ms;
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
// Generation of the large year

// Commits the generation's transaction every kCommitEvery rows.
class Batch
{
public:
    explicit Batch(fb::Connection &db) : m_db(db) {}
    void row()
    {
        if (++m_pending >= kCommitEvery)
            flush();
    }
    void flush()
    {
        m_db.commit();
        m_pending = 0;
    }

private:
    fb::Connection &m_db;
    int m_pending = 0;
};

fb::ConnectParams embeddedParams(const QString &path)
{
    fb::ConnectParams p;
    p.path = path;
    p.password = QLatin1String(Config::DefaultDbPassword);
    p.engine = fb::Engine::Embedded;
    return p;
}

// True when the file holds a whole generated year of the wanted size.
bool largeYearIsReusable(const QString &file, const Options &opt)
{
    if (!QFile::exists(file))
        return false;
    fb::Connection db;
    db.open(embeddedParams(file));
    const int detainees = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_DETENU")).toInt();
    const int movements = db.selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM F_RECETTE) + "
                                                        "(SELECT COUNT(*) FROM F_DEPENSE) FROM RDB$DATABASE"))
                              .toInt();
    db.close();
    return detainees == opt.detainees && movements == opt.movements;
}

struct GeneratedCounts
{
    int exits = 0;
    int receipts = 0;
    int expenses = 0;
    int canteen = 0;
};

GeneratedCounts fillLargeYear(fb::Connection &db, const Options &opt)
{
    GeneratedCounts counts;
    std::mt19937 rng(20190101);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto cents = [&pick](int lo, int hi) { return Money::fromScaled(pick(lo, hi), -2); };
    auto timeOfDay = [&pick]() { return QTime(pick(8, 16), pick(0, 59), pick(0, 59)); };
    const QDate firstDay(kYear, 1, 1);
    Batch batch(db);

    // Detainees; every tenth one has left.
    fb::Query detainee(db, QStringLiteral(
        "INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, DATE_IN, TIME_IN, SOLDE_INIT, NEW_SOLDE, "
        "ID_ETAB, USERID, DATE_C) "
        "VALUES (:ID_DET, 0, :NO_ECROU, :NOM, :NOM_AR, :DATE_IN, :TIME_IN, 0, 0, 1, 'BENCH', :DATE_C)"));
    fb::Query leaving(db, QStringLiteral(
        "INSERT INTO F_SORTIE (ID_OUT, TYPE_OUT, ID_DET, ID_ETAB, DATE_OUT, TIME_OUT, NOTA) "
        "VALUES (:ID_OUT, :TYPE_OUT, :ID_DET, 1, :DATE_OUT, :TIME_OUT, :NOTA)"));
    for (int id = 1; id <= opt.detainees; ++id) {
        const QDate in = firstDay.addDays(pick(-365, 300));
        detainee.bind({{"ID_DET", id},
                       {"NO_ECROU", QStringLiteral("E%1").arg(id, 7, 10, QLatin1Char('0'))},
                       {"NOM", QStringLiteral("DETENU %1").arg(id)},
                       {"NOM_AR", QStringLiteral("سجين %1").arg(id)},
                       {"DATE_IN", in},
                       {"TIME_IN", timeOfDay()},
                       {"DATE_C", in}});
        detainee.exec();
        batch.row();
        if (id % 10 == 0) {
            ++counts.exits;
            leaving.bind({{"ID_OUT", counts.exits},
                          {"TYPE_OUT", pick(0, 2)},
                          {"ID_DET", id},
                          {"DATE_OUT", firstDay.addDays(pick(0, 364))},
                          {"TIME_OUT", timeOfDay()},
                          {"NOTA", QStringLiteral("SORTIE %1").arg(id)}});
            leaving.exec();
            batch.row();
        }
    }
    batch.flush();

    // Receipts and expenses, one in two, in date order over the year, ids
    // shared as GEN_ID_RD gives them.
    fb::Query receipt(db, QStringLiteral(
        "INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, TIME_REC, MONTANT, NOTA) "
        "VALUES (:ID_REC, :TYPE_REC, :ID_DET, :DATE_REC, :TIME_REC, :MONTANT, :NOTA)"));
    fb::Query expense(db, QStringLiteral(
        "INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, TIME_DEP, MONTANT, NOTA, MM, NUM) "
        "VALUES (:ID_DEP, :TYPE_DEP, :ID_DET, :DATE_DEP, :TIME_DEP, :MONTANT, :NOTA, :MM, :NUM)"));
    for (int k = 0; k < opt.movements; ++k) {
        const int id = k + 1;
        const QDate day = firstDay.addDays(qint64(k) * 365 / opt.movements);
        const int detaineeId = pick(1, opt.detainees);
        if (k % 2 == 0) {
            receipt.bind({{"ID_REC", id},
                          {"TYPE_REC", pick(0, 5)},
                          {"ID_DET", detaineeId},
                          {"DATE_REC", day},
                          {"TIME_REC", timeOfDay()},
                          {"MONTANT", cents(1000, 2000000)},
                          {"NOTA", QStringLiteral("RECETTE")}});
            receipt.exec();
            ++counts.receipts;
        } else {
            const int type = pick(0, 5);
            const bool canteen = type == 4;
            expense.bind({{"ID_DEP", id},
                          {"TYPE_DEP", type},
                          {"ID_DET", detaineeId},
                          {"DATE_DEP", day},
                          {"TIME_DEP", timeOfDay()},
                          {"MONTANT", cents(100, 500000)},
                          {"NOTA", QStringLiteral("DEPENSE")},
                          {"MM", canteen ? day.month() : 0},
                          {"NUM", canteen ? pick(1, 5) : 0}});
            expense.exec();
            ++counts.expenses;
            if (canteen)
                ++counts.canteen;
        }
        batch.row();
        if (id % 100000 == 0) {
            std::printf("  ... %d movements\n", id);
            std::fflush(stdout);
        }
    }
    batch.flush();

    // Cash and treasury accounts: deposits and withdrawals, transfers between them.
    fb::Query cash(db, QStringLiteral(
        "INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, TIME_MVT, MONTANT, NOTA) "
        "VALUES (:ID_MVT, :TYPE_MVT, :TYPE_CPT, :DATE_MVT, :TIME_MVT, :MONTANT, :NOTA)"));
    for (int i = 1; i <= kCashMovements; ++i) {
        cash.bind({{"ID_MVT", i},
                   {"TYPE_MVT", pick(0, 1)},
                   {"TYPE_CPT", pick(0, 1)},
                   {"DATE_MVT", firstDay.addDays(qint64(i - 1) * 365 / kCashMovements)},
                   {"TIME_MVT", timeOfDay()},
                   {"MONTANT", cents(10000, 50000000)},
                   {"NOTA", QStringLiteral("MOUVEMENT")}});
        cash.exec();
    }
    fb::Query transfer(db, QStringLiteral(
        "INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, TIME_MVT, MONTANT, NOTA) "
        "VALUES (:ID_MVT, :CPT_DEP, :CPT_REC, :DATE_MVT, :TIME_MVT, :MONTANT, :NOTA)"));
    for (int i = 1; i <= kTransfers; ++i) {
        const int from = pick(0, 1);
        transfer.bind({{"ID_MVT", kCashMovements + i},
                       {"CPT_DEP", from},
                       {"CPT_REC", 1 - from},
                       {"DATE_MVT", firstDay.addDays(qint64(i - 1) * 365 / kTransfers)},
                       {"TIME_MVT", timeOfDay()},
                       {"MONTANT", cents(10000, 20000000)},
                       {"NOTA", QStringLiteral("TRANSFERT")}});
        transfer.exec();
    }
    db.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (1, :CAISSE, :TRESOR)"),
               {{"CAISSE", Money::fromScaled(123456789, -2)}, {"TRESOR", Money::fromScaled(987654321, -2)}});
    db.commit();

    // The next ids the program will hand out follow the generated ones.
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_DET TO %1").arg(opt.detainees));
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_OUT TO %1").arg(counts.exits));
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_RD TO %1").arg(opt.movements));
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_MVT_FONDS TO %1").arg(kCashMovements + kTransfers));
    db.commit();
    return counts;
}

// The large year as an older year would be: created by the program's script,
// with the canteen columns, but without the indexes the services gained
// since (the first opening builds them).
void generateLargeYear(const QString &file, const Options &opt)
{
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);

    const auto start = Clock::now();
    AppState st = yearState(opt.dir);
    {
        TDM maker(st, false);
        maker.CreateDatabase(part);
    }
    fb::Connection db;
    db.open(embeddedParams(part));
    db.execute(QStringLiteral("ALTER TABLE F_DEPENSE ADD MM SMALLINT"));
    db.execute(QStringLiteral("ALTER TABLE F_DEPENSE ADD NUM SMALLINT"));
    db.commit();
    const GeneratedCounts counts = fillLargeYear(db, opt);
    db.close();
    const double ms = msSince(start);

    QFile::remove(file);
    if (!QFile::rename(part, file))
        throw AppError(QStringLiteral("Cannot rename %1 to %2").arg(part, file));

    std::printf("  %d detainees (%d with an exit), %d receipts, %d expenses (%d canteen), "
                "%d cash movements, %d transfers, 1 opening balance\n",
                opt.detainees, counts.exits, counts.receipts, counts.expenses, counts.canteen, kCashMovements, kTransfers);
    std::printf("  generated in %.1f s (%.0f movements/s, commit every %d rows)\n\n", ms / 1000.0,
                opt.movements / (ms / 1000.0), kCommitEvery);
}

QString prepareLargeYear(const Options &opt)
{
    const QString file = opt.dir + QStringLiteral("LARGE_%1_%2.FDB").arg(opt.detainees).arg(opt.movements);
    std::printf("Large year: %s\n", qPrintable(QDir::toNativeSeparators(file)));
    if (largeYearIsReusable(file, opt)) {
        std::printf("  reused from a previous run (no generation)\n\n");
    } else {
        std::fflush(stdout);
        generateLargeYear(file, opt);
    }
    return file;
}

// ---------------------------------------------------------------------------
// Opening and services

int serviceIndexCount(TDM &dm)
{
    return dm.MAIN_DB
        .selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN "
                                    "('IDX_F_RECETTE_DET_DATE', 'IDX_F_DEPENSE_DET_DATE', 'IDX_F_SORTIE_DET', "
                                    "'IDX_F_MVT_CPT', 'IDX_F_TRANS_FONDS_REC', 'IDX_F_TRANS_FONDS_DEP')"))
        .toInt();
}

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
    std::vector<int> detainees;
    std::vector<QDate> dates;
    std::vector<int> accounts;
    std::vector<int> months;
    std::vector<int> numbers;
};

Arguments randomArguments(const Options &opt)
{
    std::mt19937 rng(42);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Arguments a;
    for (int i = 0; i < opt.calls; ++i) {
        a.detainees.push_back(pick(1, opt.detainees));
        a.dates.push_back(QDate(kYear, 1, 1).addDays(pick(0, 364)));
        a.accounts.push_back(pick(0, 1));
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
    t.push_back({QStringLiteral("NextId(\"GEN_ID_RD\")"), QStringLiteral("NextId"),
                 timeCalls(opt.calls, [&](size_t) { dm.NextId(QStringLiteral("GEN_ID_RD")); })});
    // What any one statement costs through the same path (cached query, its
    // own transaction started and ended), whatever it reads.
    t.push_back({QStringLiteral("(reference) SELECT 1 FROM RDB$DATABASE"), QString(), timeCalls(opt.calls, [&](size_t) {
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
    QFile(st.DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);

    std::printf("Opening of the large year (TDM(state, true): OpenYearDatabase, UpgradeSchema)\n");
    double firstMs = 0;
    int indexes = 0;
    {
        const auto start = Clock::now();
        TDM first(st, true);
        firstMs = msSince(start);
        indexes = serviceIndexCount(first);
    }
    std::printf("  first opening:  %8.1f ms  (builds the services' indexes: %d of 6 present afterwards, "
                "refreshes index statistics)\n",
                firstMs, indexes);
    const auto start = Clock::now();
    TDM dm(st, true);
    const double secondMs = msSince(start);
    std::printf("  next opening:   %8.1f ms  (indexes already there, statistics refreshed)\n", secondMs);
    const bool forcedWrites =
        dm.MAIN_DB.selectValue(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt() != 0;
    std::printf("  forced writes: %s\n\n", forcedWrites ? "on" : "off");

    // The balance with no date covers the whole year: it must equal what the triggers kept.
    const Money service = dm.DetaineeBalanceAt(1);
    const Money kept = dm.MAIN_DB.selectValue(QStringLiteral("SELECT NEW_SOLDE FROM T_DETENU WHERE ID_DET=1")).toMoney();
    std::printf("Check: DetaineeBalanceAt(1) = %s, T_DETENU.NEW_SOLDE = %s%s\n\n", qPrintable(service.toString()),
                qPrintable(kept.toString()), service == kept ? "" : "   <-- DIFFERENT");

    std::printf("Services (%d calls each, random detainees and dates of %d)\n", opt.calls, kYear);
    std::printf("  %-40s %10s %10s\n", "service", "median ms", "p90 ms");
    const std::vector<ServiceTiming> timings = benchServices(dm, opt);
    QStringList slow;
    for (const ServiceTiming &t : timings) {
        const bool isSlow = !t.service.isEmpty() && t.stats.median > kSlowMs;
        std::printf("  %-40s %10.3f %10.3f%s\n", qPrintable(t.name), t.stats.median, t.stats.p90,
                    isSlow ? "   <-- above 0.2 ms" : "");
        if (isSlow && !slow.contains(t.service))
            slow << t.service;
    }
    std::printf("\n");

    std::printf("Plans of the services' statements\n");
    for (const ServiceStatement &s : serviceStatements()) {
        fb::Query q(dm.MAIN_DB, s.sql);
        std::printf("  %s\n    %s\n    %s\n", qPrintable(s.service), qPrintable(s.sql.simplified()), qPrintable(q.plan()));
        if (slow.contains(s.service)) {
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
    opt.dir = QDir(parser.value(QStringLiteral("dir"))).absolutePath() + QLatin1Char('/');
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
    setUi(&silent);
    int rc = 0;
    try {
        run(opt, silent);
    } catch (const fb::Error &e) {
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
