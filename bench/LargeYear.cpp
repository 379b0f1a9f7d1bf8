/*
 * Generates a synthetic fiscal year in an embedded database and shares a common frame for the
 * benchmark programs. runWindowBenchmark reads the options, points the engine's lock and temp
 * folders at the working folder, installs a silent interface, and then runs the benchmark body.
 * installLargeYearCopy asks prepareLargeYear for the year file, copies it over the installation's
 * year path and makes that state current. prepareLargeYear reuses an existing file only when its
 * row counts match the options; otherwise generateLargeYear builds one. To build it,
 * generateLargeYear creates the schema in a ".part" file, drops six indexes, fills the rows
 * through fillLargeYear with Batch commits, and renames the file into place.
 */
#include "LargeYear.h"

#include "FbQuery.h"
#include "Money.h"
#include "UDM.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace bench {

namespace {
// An info window whose every call does nothing, so progress reporting costs no time in a
// measurement.
class NoInfo : public InfoWindow
{
public:
    void setText(const QString &) override {}
    void setRange(int) override {}
    void step() override {}
    void setHighlighted(bool) override {}
};
} // namespace

std::unique_ptr<InfoWindow> SilentUi::openInfos(const QString &, bool)
{
    return std::make_unique<NoInfo>();
}

// With 500000 movements, this commits about 25 times during that loop, plus an explicit flush at
// the end of each section.
constexpr int kCommitEvery = 20000;
constexpr int kCashMovements = 20000; // F_MVT, numbered after the receipts and expenses (GEN_ID_RD)
constexpr int kTransfers = 300;       // F_TRANS_FONDS, numbered after the denominations (GEN_ID_TABLE)
// Notes, then coins: ID_MONEY from 1.
constexpr std::pair<int, int> kDenominations[] = {{0, 2000}, {0, 1000}, {0, 500}, {0, 200}, {1, 100}, {1, 50}, {1, 20}, {1, 10}, {1, 5}};
// Transfers take ids 100 to 399, and GEN_ID_TABLE is then set to 400. The denomination ids 1 to 9
// stay below this range.
constexpr int kFirstTransferId = 100;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes the vector by value, so sorting does not touch the caller's samples. An empty input gives
// zero for both figures.
Stats statsOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    Stats s;
    if (n == 0)
        return s;
    // With an even count the median is the mean of the two middle values. For example, with sorted
    // values {1, 2, 3, 4}, (2 + 3) / 2 gives 2.5.
    s.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    // The 90th percentile is the sorted value at index ceil(0.9·n) − 1. With n = 10 that is index
    // 8; with n = 3 it is ceil(2.7) − 1 = 2, the largest value.
    s.p90 = ms[std::min(n - 1, size_t(std::ceil(0.9 * double(n))) - 1)];
    return s;
}

// The embedded engine keeps its lock and sort files under DIR.
void prepareEngineEnvironment(const QString &dir)
{
    // DIR must already end with "/", as Options requires, or the folder names would run together.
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
    // Called last, after the folders and the year are assigned.
    st.updateDatabasePath();
    return st;
}

// ---------------------------------------------------------------------------
// Creation of a fresh year database


// ---------------------------------------------------------------------------
// Generation of the large year

// Commits the generation's transaction every kCommitEvery rows.
class Batch
{
public:
    // Holds a reference to the connection, so the connection must outlive the Batch.
    explicit Batch(fb::Connection &db) : m_db(db) {}
    void row()
    {
        // Counts a row already executed and commits once 20000 are pending.
        if (++m_pending >= kCommitEvery)
            flush();
    }
    // Commits even when no row is pending. Sections call it to close their work before the next
    // one starts.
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
    // Checked first so that no connection is attempted on a missing file.
    if (!QFile::exists(file))
        return false;
    fb::Connection db;
    db.open(embeddedParams(file));
    const int detainees = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM T_DETENU")).toInt();
    const int movements = db.selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM F_RECETTE) + "
                                                        "(SELECT COUNT(*) FROM F_DEPENSE) FROM RDB$DATABASE"))
                              .toInt();
    const int cash = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_MVT")).toInt();
    const int transfers = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_TRANS_FONDS")).toInt();
    db.close();
    // Any count that differs, such as a file made with other options, means a fresh generation.
    // Only counts are compared, not the contents.
    return detainees == opt.detainees && movements == opt.movements && cash == kCashMovements && transfers == kTransfers;
}

// The tallies returned for the final report; exits also sets GEN_ID_OUT.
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
    // A fixed seed, so the same options give the same rows on a given build.
    std::mt19937 rng(20190101);
    // Both bounds are inclusive.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto cents = [&pick](int lo, int hi) { return Money::fromScaled(pick(lo, hi), -2); };
    // Times fall between 08:00:00 and 16:59:59.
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
        // Entry dates run from 365 days before 1 January 2019 (that is, 1 January 2018) to day 300
        // after it, 28 October 2019.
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
        // Exit ids run 1, 2, 3… in step with every tenth detainee. For example, 5000 detainees
        // give 500 exits, and detainee 50 gets exit 5.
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
    // Commits the detainees before the movements, which reference them through ID_DET.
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
        // Spreads the movements evenly over the year with integer division. For example, with
        // 500000 movements, k = 1370 gives 500050 / 500000 = day 1 (2 January), and the last k
        // gives day 364. qint64 keeps k·365 from overflowing int for large counts.
        const QDate day = firstDay.addDays(qint64(k) * 365 / opt.movements);
        const int detaineeId = pick(1, opt.detainees);
        // Even k gives a receipt and odd k an expense, so they alternate on one id sequence:
        // receipt 1, expense 2, receipt 3, and so on.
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
            // Only expense type 4 fills MM with the movement's month and NUM with 1 to 5; every
            // other type stores zeros there.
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
        // Prints progress every 100000 movements.
        if (id % 100000 == 0) {
            std::printf("  ... %d movements\n", id);
            std::fflush(stdout);
        }
    }
    batch.flush();

    // Cash and treasury accounts: deposits and withdrawals, transfers between
    // them; what passes through the cash box is counted in notes and coins.
    int idMoney = 0;
    // T_MONEY ids 1 to 9 follow the order of kDenominations, which lets countOut refer to entry i
    // as id i + 1.
    for (const auto &[type, value] : kDenominations)
        db.execute(QStringLiteral("INSERT INTO T_MONEY (ID_MONEY, TYPE_MONEY, VAL_MONEY, LIB_MONEY) VALUES (:I, :T, :V, :L)"),
                   {{"I", ++idMoney}, {"T", type}, {"V", value}, {"L", (type == 0 ? QStringLiteral("Billet de %1 DA") : QStringLiteral("Piece de %1 DA")).arg(value)}});
    fb::Query money(db, QStringLiteral("INSERT INTO F_MONEY (ID_MVT, TYPE_MVT, ID_MONEY, NB_MONEY) VALUES (:ID_MVT, :TYPE_MVT, :ID_MONEY, :NB_MONEY)"));
    // One to three denominations counted; the amount is their total.
    auto countOut = [&](int owner, int ownerType) {
        Money total;
        const int lines = pick(1, 3);
        // Chooses consecutive denominations that stay inside the table. For example, lines = 3
        // allows first from 0 to 6, so the last index used is at most 8.
        const int first = pick(0, int(std::size(kDenominations)) - lines);
        for (int l = 0; l < lines; ++l) {
            const int n = pick(1, 400);
            money.bind({{"ID_MVT", owner}, {"TYPE_MVT", ownerType}, {"ID_MONEY", first + l + 1}, {"NB_MONEY", n}});
            money.exec();
            batch.row();
            total += Money::fromInt(kDenominations[first + l].second) * n;
        }
        return total;
    };
    fb::Query cash(db, QStringLiteral(
        "INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, TIME_MVT, MONTANT, NOTA) "
        "VALUES (:ID_MVT, :TYPE_MVT, :TYPE_CPT, :DATE_MVT, :TIME_MVT, :MONTANT, :NOTA)"));
    for (int i = 1; i <= kCashMovements; ++i) {
        const int id = opt.movements + i;
        const int account = pick(0, 1);
        // Account 0 is the cash box, whose amount is the counted notes and coins; account 1 gets a
        // drawn amount.
        const Money amount = account == 0 ? countOut(id, 1) : cents(10000, 50000000);
        cash.bind({{"ID_MVT", id},
                   {"TYPE_MVT", pick(0, 1)},
                   {"TYPE_CPT", account},
                   {"DATE_MVT", firstDay.addDays(qint64(i - 1) * 365 / kCashMovements)},
                   {"TIME_MVT", timeOfDay()},
                   {"MONTANT", amount},
                   {"NOTA", QStringLiteral("MOUVEMENT")}});
        cash.exec();
        batch.row();
    }
    fb::Query transfer(db, QStringLiteral(
        "INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, TIME_MVT, MONTANT, NOTA) "
        "VALUES (:ID_MVT, :CPT_DEP, :CPT_REC, :DATE_MVT, :TIME_MVT, :MONTANT, :NOTA)"));
    for (int i = 0; i < kTransfers; ++i) {
        // Each transfer goes from one account to the other, never to the same one.
        const int from = pick(0, 1);
        const int id = kFirstTransferId + i;
        transfer.bind({{"ID_MVT", id},
                       {"CPT_DEP", from},
                       {"CPT_REC", 1 - from},
                       {"DATE_MVT", firstDay.addDays(qint64(i) * 365 / kTransfers)},
                       {"TIME_MVT", timeOfDay()},
                       {"MONTANT", countOut(id, 0)},
                       {"NOTA", QString()}});
        transfer.exec();
        batch.row();
    }
    batch.flush();
    db.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (1, :CAISSE, :TRESOR)"),
               {{"CAISSE", Money::fromScaled(123456789, -2)}, {"TRESOR", Money::fromScaled(987654321, -2)}});
    db.commit();

    // The next ids the program will hand out follow the generated ones.
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_DET TO %1").arg(opt.detainees));
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_OUT TO %1").arg(counts.exits));
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_RD TO %1").arg(opt.movements + kCashMovements));
    // Sets GEN_ID_TABLE to 400, one past the last transfer id, 399.
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_TABLE TO %1").arg(kFirstTransferId + kTransfers));
    db.commit();
    return counts;
}

// The large year as an older year would be: created by the program's script,
// with the canteen columns, but without the indexes the services gained
// since (the first opening builds them).
void generateLargeYear(const QString &file, const Options &opt)
{
    // Builds under a temporary name, so the final name holds a file only after a whole generation
    // has finished.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);

    const auto start = Clock::now();
    AppState st = yearState(opt.dir);
    {
        // The block ends the maker's lifetime before this function opens its own connection.
        TDM maker(st, false);
        maker.CreateDatabase(part);
    }
    fb::Connection db;
    db.open(embeddedParams(part));
    // Adds the MM and NUM columns that the expense insert in fillLargeYear writes.
    db.execute(QStringLiteral("ALTER TABLE F_DEPENSE ADD MM SMALLINT"));
    db.execute(QStringLiteral("ALTER TABLE F_DEPENSE ADD NUM SMALLINT"));
    db.commit();
    // A year made before the services' indexes: the first opening builds them.
    for (const char *index : {"IDX_F_RECETTE_DET_DATE", "IDX_F_DEPENSE_DET_DATE", "IDX_F_SORTIE_DET", "IDX_F_MVT_CPT",
                              "IDX_F_TRANS_FONDS_REC", "IDX_F_TRANS_FONDS_DEP"})
        db.execute(QStringLiteral("DROP INDEX ") + QLatin1String(index));
    db.commit();
    const GeneratedCounts counts = fillLargeYear(db, opt);
    db.close();
    const double ms = msSince(start);

    // QFile::rename does not replace an existing file, so any earlier file under the final name is
    // removed first.
    QFile::remove(file);
    if (!QFile::rename(part, file))
        throw AppError(QStringLiteral("Cannot rename %1 to %2").arg(part, file));

    std::printf("  %d detainees (%d with an exit), %d receipts, %d expenses (%d canteen), "
                "%d cash movements, %d transfers, 1 opening balance\n",
                opt.detainees, counts.exits, counts.receipts, counts.expenses, counts.canteen, kCashMovements, kTransfers);
    // The rate counts only receipts and expenses, while the time also covers creation, index drops
    // and all other rows.
    std::printf("  generated in %.1f s (%.0f movements/s, commit every %d rows)\n\n", ms / 1000.0,
                opt.movements / (ms / 1000.0), kCommitEvery);
}

QString prepareLargeYear(const Options &opt)
{
    // For example, 5000 detainees and 500000 movements give "LARGE_5000_500000.FDB" in DIR.
    const QString file = opt.dir + QStringLiteral("LARGE_%1_%2.FDB").arg(opt.detainees).arg(opt.movements);
    std::printf("Large year: %s\n", qPrintable(QDir::toNativeSeparators(file)));
    if (largeYearIsReusable(file, opt)) {
        std::printf("  reused from a previous run (no generation)\n\n");
    } else {
        // Flushes so the header line is shown before a generation that can take long.
        std::fflush(stdout);
        generateLargeYear(file, opt);
    }
    return file;
}

bool readWindowOptions(const QStringList &arguments, const QString &description, const QString &defaultDir, int detainees,
                       int movements, int runs, Options &opt, int &runsOut)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addOption({QStringLiteral("dir"), QStringLiteral("Working folder, kept between runs."), QStringLiteral("DIR"), defaultDir});
    parser.addOption({QStringLiteral("detainees"), QStringLiteral("Detainees of the large year."), QStringLiteral("N"),
                      QString::number(detainees)});
    parser.addOption({QStringLiteral("movements"), QStringLiteral("Receipts and expenses."), QStringLiteral("M"), QString::number(movements)});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Timed runs."), QStringLiteral("R"), QString::number(runs)});
    parser.process(arguments);
    // absolutePath drops any trailing slash, so one is added to keep the rule that DIR ends with
    // "/".
    opt.dir = QDir(parser.value(QStringLiteral("dir"))).absolutePath() + QLatin1Char('/');
    opt.detainees = parser.value(QStringLiteral("detainees")).toInt();
    opt.movements = parser.value(QStringLiteral("movements")).toInt();
    runsOut = parser.value(QStringLiteral("runs")).toInt();
    // A non-numeric value reads as 0 and is rejected here. mkpath also creates the working folder
    // when it is missing.
    if (opt.detainees <= 0 || opt.movements <= 0 || runsOut <= 0 || !QDir().mkpath(opt.dir)) {
        std::fprintf(stderr, "Positive numbers and a writable folder are expected.\n");
        return false;
    }
    return true;
}

int runWindowBenchmark(int argc, char **argv, const QString &description, const QString &defaultDir, int detainees, int movements,
                       int runs, const QStringList &menuItems, const std::function<void(const Options &, int)> &body)
{
    // Must come before QApplication is constructed. A platform already chosen in the environment
    // is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options opt;
    int runCount = 0;
    // Bad options return 2, which keeps them apart from a benchmark error, which returns 1.
    if (!readWindowOptions(QCoreApplication::arguments(), description, defaultDir, detainees, movements, runs, opt, runCount))
        return 2;
    prepareEngineEnvironment(opt.dir);
    // The windows ask whether their menu item exists before reading their rights.
    class WindowUi : public SilentUi
    {
    public:
        QStringList items;
        QStringList mainMenuObjectNames() override { return items; }
    } silent;
    silent.items = menuItems;
    // The interface is reset to null before the local silent object goes out of scope.
    setUi(&silent);
    int rc = 0;
    try {
        body(opt, runCount);
    } catch (const AppError &e) {
        std::fprintf(stderr, "Error: %s\n", qPrintable(e.message()));
        rc = 1;
    }
    setUi(nullptr);
    return rc;
}

// The benchmarks work on a copy, so their writes never reach the cached large year and it stays
// reusable.
AppState installLargeYearCopy(const Options &opt)
{
    const QString large = prepareLargeYear(opt);
    AppState st = yearState(opt.dir);
    st.CurrentLogin = QStringLiteral("BENCH");
    // QFile::copy does not overwrite an existing file, so the previous year file is removed first.
    QFile::remove(st.DatabasePath);
    if (!QFile::copy(large, st.DatabasePath))
        throw AppError(QStringLiteral("Cannot copy %1").arg(large));
    QFile(st.DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Makes this state the program-wide one that the services read.
    appState() = st;
    return st;
}

} // namespace bench
