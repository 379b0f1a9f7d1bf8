// A crash at any point of a long write leaves the year as it was before the
// write or as the write leaves it, never a mixture, and never a half-made
// file under a year's name.
//
// For each long write (canteen import, closing, ledger, restore, workbook
// load) an installation is prepared (BEFORE) and the write is run once to its
// end on a copy, in a child process (AFTER, and its duration). Then, on fresh
// copies of BEFORE, the child is started in a process group of its own and
// the whole group (gbak included) is killed with SIGKILL after a random delay
// within that duration. The killed installation is validated twice with
// gfix, then opened by the program and compared with BEFORE and AFTER.
//
// Environment:
//   CRASH_KILLS  kills per operation (default 2; CRASH_KILLS=50 is the long
//                run: give it QTEST_FUNCTION_TIMEOUT=7200000 and run the
//                program directly, outside ctest's time limit)
//   CRASH_SEED   replays the random delays of an earlier run (the seed is
//                printed at the start; each delay is drawn as a fraction of
//                the measured duration)
#include "AppState.h"
#include "BalanceCheck.h"
#include "Backup.h"
#include "Canteen.h"
#include "CanteenFiles.h"
#include "Clock.h"
#include "ExcelImport.h"
#include "FbQuery.h"
#include "Ledger.h"
#include "Pause.h"
#include "ScriptedUi.h"
#include "SqlText.h"
#include "Workbook.h"
#include "YearFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <map>
#include <random>
#include <set>

#include <sys/types.h>
#include <unistd.h>

#ifndef CRASH_CHILD
#error "CRASH_CHILD must name the crash_child program"
#endif

namespace {

constexpr int kYear = 2019;
const char kLogin[] = "CRASH";

// The large year the writes work on.
constexpr int kDetainees = 4000;      // every tenth one has left
constexpr int kReceipts = 100000;
constexpr int kExpenses = 50000;
constexpr int kCashMovements = 120000; // F_MVT, both accounts
constexpr int kTransfers = 3000;
// The canteen file, and the earlier import of the same operation it replaces.
constexpr int kCanteenRecords = 9000;
constexpr int kEarlierCanteenRecords = 600;
// The register already loaded before the workbook load.
constexpr int kEarlierRegisterRows = 500;

const QStringList kOperations{QStringLiteral("canteen"), QStringLiteral("closing"), QStringLiteral("ledger"), QStringLiteral("restore"),
                              QStringLiteral("spreadsheet")};

AppState installation(const QString &folder, int year = kYear)
{
    AppState st = YearFixture::installation(folder, year);
    st.CurrentLogin = QLatin1String(kLogin);
    return st;
}

// The environment the program gives the engine and its tools for this
// installation: lock and sort files in its Temp/ folder, the database account.
QProcessEnvironment engineEnvironment(const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), folder + QStringLiteral("Temp/"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), folder + QStringLiteral("Temp/"));
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    env.insert(QStringLiteral("ISC_PASSWORD"), QLatin1String(Config::DefaultDbPassword));
    return env;
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------ contents

// What a year holds, as far as the writes touch it.
struct YearContent
{
    std::map<QString, qint64> counts; // rows per table
    std::map<QString, Money> sums;    // "TABLE.COLUMN"
    std::map<int, Money> balances;    // NEW_SOLDE by detainee (a null one counts 0)
    Money cash;                       // the accounts at the end of the year
    Money treasury;
    int balanceDifferences = 0;       // detainees whose NEW_SOLDE differs from their rows
    bool operator==(const YearContent &) const = default;
};

// The years of an installation (the files the program opens); what else its
// data folder holds is looked at apart.
struct InstallationContent
{
    std::map<int, YearContent> years;
    bool operator==(const InstallationContent &) const = default;
};

const QStringList &countedTables()
{
    static const QStringList t{"T_DETENU", "F_RECETTE", "F_DEPENSE", "F_SORTIE", "F_EFFET", "T_EFFET", "T_ETAB",
                               "F_MVT", "F_TRANS_FONDS", "F_SOLDE_INIT", "T_USERS", "T_SECUR"};
    return t;
}

YearContent readYear(TDM &dm, int year)
{
    YearContent c;
    fb::Connection &db = dm.MAIN_DB;
    QStringList tables = countedTables();
    const QString ledger = Ledger::tableName(QLatin1String(kLogin));
    const bool hasLedger = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"), {{"N", ledger}}).toInt() > 0;
    if (hasLedger)
        tables << ledger;
    for (const QString &t : tables)
        c.counts[t] = db.selectValue(QStringLiteral("SELECT COUNT(*) FROM ") + fb::sqlName(t)).toInt64();
    const std::vector<std::pair<QString, QString>> sums{
        {"F_RECETTE", "MONTANT"}, {"F_DEPENSE", "MONTANT"}, {"F_MVT", "MONTANT"}, {"F_TRANS_FONDS", "MONTANT"}, {"T_DETENU", "SOLDE_INIT"}};
    for (const auto &[table, column] : sums)
        c.sums[table + QLatin1Char('.') + column] = db.selectValue(QStringLiteral("SELECT SUM(%1) FROM %2").arg(column, table)).toMoney();
    if (hasLedger) {
        c.sums[ledger + QStringLiteral(".MT_SLD")] = db.selectValue(QStringLiteral("SELECT SUM(MT_SLD) FROM ") + fb::sqlName(ledger)).toMoney();
        // The period the lines were computed for: its last day, as a day of the year.
        c.sums[ledger + QStringLiteral(".DATE_F")] =
            Money::fromInt(db.selectValue(QStringLiteral("SELECT MAX(EXTRACT(YEARDAY FROM DATE_F)) FROM ") + fb::sqlName(ledger)).toInt());
    }
    fb::Query q(db, QStringLiteral("SELECT ID_DET, NEW_SOLDE FROM T_DETENU"));
    for (const auto &r : q.fetchAll().rows)
        c.balances[r[0].toInt()] = r[1].toMoney();
    const QDate end(year + 1, 1, 1);
    c.cash = dm.AccountBalanceAt(0, end);
    c.treasury = dm.AccountBalanceAt(1, end);
    c.balanceDifferences = int(BalanceCheck::differences(db).size());
    return c;
}

// Opens the year as the program does and reads it; throws when it cannot be opened.
YearContent readYearFile(const QString &folder, int year)
{
    AppState st = installation(folder, year);
    TDM dm(st, true);
    YearContent c = readYear(dm, year);
    dm.Disconnect();
    return c;
}

// The year files the program would open: exactly ORN_DB_<year>.FDB.
std::map<int, QString> yearFiles(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^ORN_DB_(\\d{4})\\.FDB$"));
    std::map<int, QString> out;
    for (const QString &f : QDir(folder + QStringLiteral("Data/")).entryList(QDir::Files | QDir::Hidden)) {
        const auto match = name.match(f);
        if (match.hasMatch())
            out[match.captured(1).toInt()] = folder + QStringLiteral("Data/") + f;
    }
    return out;
}

// What a killed write may leave beside the years, none of them a year's name:
// a creation's ".new", a restore's ".restauration", a restore's kept copy.
bool allowedLeftover(const QString &name)
{
    static const QRegularExpression allowed(
        QStringLiteral("^ORN_DB_\\d{4}\\.FDB(\\.new|\\.restauration|\\.avant-restauration-\\d{8}-\\d{6})$"));
    return allowed.match(name).hasMatch();
}

QString describe(const YearContent &c)
{
    QStringList parts;
    for (const auto &[t, n] : c.counts)
        parts << QStringLiteral("%1=%2").arg(t).arg(n);
    for (const auto &[k, v] : c.sums)
        parts << QStringLiteral("sum %1=%2").arg(k, v.toPlainString());
    parts << QStringLiteral("%1 balance(s)").arg(c.balances.size()) << QStringLiteral("cash=%1").arg(c.cash.toPlainString())
          << QStringLiteral("treasury=%1").arg(c.treasury.toPlainString()) << QStringLiteral("differences=%1").arg(c.balanceDifferences);
    return parts.join(QStringLiteral(", "));
}

// Where two contents part: the first few keys that differ.
QString whereTheyDiffer(const InstallationContent &a, const InstallationContent &b)
{
    QStringList out;
    std::set<int> years;
    for (const auto &[y, c] : a.years)
        years.insert(y);
    for (const auto &[y, c] : b.years)
        years.insert(y);
    for (int y : years) {
        const auto ia = a.years.find(y), ib = b.years.find(y);
        if (ia == a.years.end() || ib == b.years.end()) {
            out << QStringLiteral("%1: %2").arg(y).arg(ia == a.years.end() ? QStringLiteral("absent here, present there") : QStringLiteral("present here, absent there"));
            continue;
        }
        const YearContent &x = ia->second, &z = ib->second;
        for (const auto &[t, n] : x.counts)
            if (z.counts.count(t) == 0 || z.counts.at(t) != n)
                out << QStringLiteral("%1 %2: %3 rows against %4").arg(y).arg(t).arg(n).arg(z.counts.count(t) ? QString::number(z.counts.at(t)) : QStringLiteral("none"));
        for (const auto &[t, n] : z.counts)
            if (x.counts.count(t) == 0)
                out << QStringLiteral("%1 %2: missing here").arg(y).arg(t);
        for (const auto &[k, v] : x.sums)
            if (z.sums.count(k) == 0 || z.sums.at(k) != v)
                out << QStringLiteral("%1 sum %2: %3").arg(y).arg(k, v.toPlainString());
        int balances = 0;
        for (const auto &[id, v] : x.balances)
            if (z.balances.count(id) == 0 || z.balances.at(id) != v)
                ++balances;
        if (balances > 0 || x.balances.size() != z.balances.size())
            out << QStringLiteral("%1: %2 NEW_SOLDE differ (%3 against %4 detainees)").arg(y).arg(balances).arg(x.balances.size()).arg(z.balances.size());
        if (x.cash != z.cash || x.treasury != z.treasury)
            out << QStringLiteral("%1: accounts %2/%3").arg(y).arg(x.cash.toPlainString(), x.treasury.toPlainString());
        if (x.balanceDifferences != z.balanceDifferences)
            out << QStringLiteral("%1: %2 detainee(s) whose NEW_SOLDE is not their rows'").arg(y).arg(x.balanceDifferences);
    }
    return out.mid(0, 12).join(QStringLiteral("; "));
}

// ------------------------------------------------------------------ processes

struct ToolRun
{
    int exitCode = -1;
    QString output;
};

// gfix -v -full on a file, as the program runs its tools for this installation.
ToolRun validate(const QString &folder, const QString &file)
{
    ToolRun run;
    QProcess p;
    p.setProcessEnvironment(engineEnvironment(folder));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(Backup::findTool(QStringLiteral("gfix")), {QStringLiteral("-v"), QStringLiteral("-full"), file});
    if (!p.waitForStarted(10000)) {
        run.output = p.errorString();
        return run;
    }
    p.waitForFinished(300000);
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return run;
}

// Whether a process of the group is still running (a zombie waits only for its reaper).
bool groupRunning(pid_t group)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid pgrp ...: the name may hold anything but ends at the last ')'.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z")
            return true;
    }
    return false;
}

struct ChildRun
{
    bool killed = false;      // the kill came before the end
    bool groupLeft = false;   // something of the group still ran 10 s after the end
    int exitCode = -1;        // when it ended by itself
    qint64 ms = 0;
    QString output;
};

// Runs the child on the installation; with a delay, kills its whole process
// group (the child and the tools it started) once the delay has passed.
ChildRun runChild(const QString &folder, const QString &operation, std::optional<int> killAfterMs)
{
    ChildRun run;
    QProcess p;
    p.setProgram(QStringLiteral(CRASH_CHILD));
    p.setArguments({folder, operation});
    p.setProcessEnvironment(engineEnvironment(folder));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    QElapsedTimer timer;
    timer.start();
    p.start();
    if (!p.waitForStarted(10000)) {
        run.output = p.errorString();
        return run;
    }
    const pid_t group = pid_t(p.processId());
    if (killAfterMs) {
        const bool ended = *killAfterMs > 0 && p.waitForFinished(*killAfterMs);
        if (!ended) {
            ::kill(-group, SIGKILL);
            p.waitForFinished(60000);
            run.killed = p.exitStatus() == QProcess::CrashExit;
        }
    } else {
        p.waitForFinished(600000);
    }
    run.ms = timer.elapsed();
    // Nothing of the group may still be writing when the installation is looked at.
    for (int i = 0; i < 1000 && groupRunning(group); ++i)
        QThread::msleep(10);
    run.groupLeft = groupRunning(group);
    if (!run.killed)
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return run;
}

// ------------------------------------------------------------------ checks

// An installation after a run, as the program finds it.
struct Examined
{
    QStringList faults;          // a tool or a file that is not right
    QStringList firstValidation; // what the first gfix said, per file
    QStringList secondWarnings;  // warnings the second gfix still gave, per file
    QStringList leftovers;       // files beside the years
    InstallationContent content;
    std::optional<YearContent> keptCopy; // the restore's copy of the year it replaced
};

Examined examine(const QString &folder, const QString &scratch)
{
    Examined ex;
    const std::map<int, QString> years = yearFiles(folder);
    QStringList yearNames;
    for (const auto &[year, file] : years)
        yearNames << QFileInfo(file).fileName();
    QStringList kept;
    for (const QString &f : QDir(folder + QStringLiteral("Data/")).entryList(QDir::Files | QDir::Hidden)) {
        if (yearNames.contains(f))
            continue;
        ex.leftovers << f;
        if (!allowedLeftover(f))
            ex.faults << QStringLiteral("unexpected file in Data/: ") + f;
        else if (f.contains(QLatin1String(".avant-restauration-")))
            kept << folder + QStringLiteral("Data/") + f;
    }
    if (kept.size() > 1)
        ex.faults << QStringLiteral("%1 kept copies").arg(kept.size());
    QStringList validated;
    for (const auto &[year, file] : years)
        validated << file;
    validated << kept;
    for (const QString &file : validated) {
        const ToolRun first = validate(folder, file);
        const ToolRun second = validate(folder, file);
        const QString name = QFileInfo(file).fileName();
        if (!first.output.isEmpty())
            ex.firstValidation << name + QStringLiteral(": ") + first.output;
        if (first.exitCode != 0 || second.exitCode != 0)
            ex.faults << QStringLiteral("gfix on %1 exited %2 then %3: %4").arg(name).arg(first.exitCode).arg(second.exitCode).arg(second.output);
        // A kill inside a large write leaves pages the engine had allocated
        // and not yet linked: the validation counts them as warnings (orphan
        // pages, orphan index pages) and they cost room only. An error left
        // after the first validation is a fault.
        static const QRegularExpression error(QStringLiteral("Number of [^\\n]*errors"));
        if (error.match(second.output).hasMatch())
            ex.faults << QStringLiteral("gfix on %1 still reports errors: %2").arg(name, second.output);
        else if (!second.output.trimmed().isEmpty())
            ex.secondWarnings << name + QStringLiteral(": ") + second.output.simplified();
    }
    for (const auto &[year, file] : years) {
        try {
            ex.content.years[year] = readYearFile(folder, year);
        } catch (const AppError &e) {
            ex.faults << QStringLiteral("year %1 cannot be opened: %2").arg(year).arg(e.message());
        }
    }
    if (kept.size() == 1) {
        // Opened as the program would open it, should the clerk put it back.
        QDir(scratch).removeRecursively();
        QDir().mkpath(scratch + QStringLiteral("Data"));
        QDir().mkpath(scratch + QStringLiteral("Temp"));
        QFile::copy(kept.front(), scratch + QStringLiteral("Data/") + AppState::yearFileName(kYear));
        try {
            ex.keptCopy = readYearFile(scratch, kYear);
        } catch (const AppError &e) {
            ex.faults << QStringLiteral("the kept copy cannot be opened: ") + e.message();
        }
        QDir(scratch).removeRecursively();
    }
    return ex;
}

// ------------------------------------------------------------------ the large year

// The large year, made once in SQL on the engine's side (rows a client would
// send one by one take minutes).
void fillLargeYear(TDM &dm)
{
    fb::Connection &db = dm.MAIN_DB;
    db.execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= %1) DO BEGIN "
        " INSERT INTO T_DETENU (ID_DET, TYPE_ENTREE, NO_ECROU, NOM, NOM_AR, DATE_IN, SOLDE_INIT, NEW_SOLDE, ID_ETAB) "
        "  VALUES (:I, MOD(:I, 2), 'E' || LPAD(:I, 6, '0'), 'DETENU ' || :I, 'NOM ' || :I, DATEADD(MOD(:I, 500) DAY TO DATE '2018-06-01'), 0, 0, -1); "
        " IF (MOD(:I, 10) = 0) THEN "
        "  INSERT INTO F_SORTIE (ID_OUT, TYPE_OUT, ID_DET, ID_ETAB, DATE_OUT) VALUES (:I, 0, :I, -1, DATEADD(MOD(:I, 360) DAY TO DATE '2019-01-01'));"
        " I = I + 1; END END")
                   .arg(kDetainees));
    db.execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= %1) DO BEGIN "
        " INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, TIME_REC, MONTANT, NOTA) "
        "  VALUES (:I, MOD(:I, 4), 1 + MOD(:I * 7, %2), DATEADD(MOD(:I, 365) DAY TO DATE '2019-01-01'), TIME '10:00', 20 + MOD(:I, 97), 'RECETTE'); "
        " I = I + 1; END END")
                   .arg(kReceipts)
                   .arg(kDetainees));
    db.execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= %1) DO BEGIN "
        " INSERT INTO F_DEPENSE (ID_DEP, TYPE_DEP, ID_DET, DATE_DEP, TIME_DEP, MONTANT, NOTA, MM, NUM) "
        "  VALUES (%2 + :I, MOD(:I, 6), 1 + MOD(:I * 13, %3), DATEADD(MOD(:I, 365) DAY TO DATE '2019-01-01'), TIME '11:00', 1 + MOD(:I, 29), 'DEPENSE', -1, -1); "
        " I = I + 1; END END")
                   .arg(kExpenses)
                   .arg(kReceipts)
                   .arg(kDetainees));
    db.execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= %1) DO BEGIN "
        " INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, TIME_MVT, MONTANT, NOTA) "
        "  VALUES (%2 + :I, MOD(:I, 2), MOD(:I / 2, 2), DATEADD(MOD(:I, 365) DAY TO DATE '2019-01-01'), DATEADD(MOD(:I, 600) MINUTE TO TIME '08:00'), "
        "          CASE WHEN MOD(:I, 2) = 1 THEN 50 + MOD(:I, 31) ELSE 10 + MOD(:I, 17) END, 'MVT'); "
        " I = I + 1; END END")
                   .arg(kCashMovements)
                   .arg(kReceipts + kExpenses));
    db.execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
        "WHILE (I <= %1) DO BEGIN "
        " INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, TIME_MVT, MONTANT, NOTA) "
        "  VALUES (1000 + :I, MOD(:I, 2), 1 - MOD(:I, 2), DATEADD(MOD(:I, 365) DAY TO DATE '2019-01-01'), TIME '15:00', 100 + MOD(:I, 11), 'TRANSFERT'); "
        " I = I + 1; END END")
                   .arg(kTransfers));
    db.execute(QStringLiteral("DELETE FROM F_SOLDE_INIT"));
    db.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (0, 25000, 90000)"));
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_DET TO %1").arg(kDetainees));
    db.execute(QStringLiteral("SET GENERATOR GEN_ID_RD TO %1").arg(kReceipts + kExpenses + kCashMovements));
    db.commit();
}

QByteArray canteenFile(int records, int salt)
{
    QByteArray out;
    for (int i = 0; i < records; ++i) {
        const int id = 1 + (i * 37 + salt) % kDetainees;
        out += CanteenFiles::expenseRecord(9, 2, id, QStringLiteral("E%1").arg(id, 6, 10, QLatin1Char('0')),
                                           Money::fromUnits(10000LL * (1 + (i + salt) % 40) + 2500));
    }
    return out;
}

Workbook::Sheet earlierRegister()
{
    Workbook::Sheet s;
    s.file = QStringLiteral("/ancien/PRINC_2013.XLS");
    s.name = QStringLiteral("DETENU");
    s.columns = {"NO_ECROU", "NOM", "DATE_IN", "DATE_OUT", "SOLDE", "EFFET", "ID_ETAB"};
    for (int i = 1; i <= kEarlierRegisterRows; ++i) {
        Workbook::Sheet::Row r;
        r.number = i + 1;
        r.cells.resize(7);
        r.cells[0].type = Workbook::Cell::Text;
        r.cells[0].text = QStringLiteral("A%1").arg(i);
        r.cells[1].type = Workbook::Cell::Text;
        r.cells[1].text = QStringLiteral("قديم %1").arg(i);
        r.cells[4].type = Workbook::Cell::Number;
        r.cells[4].number = 10 + i;
        r.cells[5].type = Workbook::Cell::Text;
        r.cells[5].text = QStringLiteral("ساعة;");
        s.rows.push_back(r);
    }
    return s;
}

struct Tally
{
    int kills = 0;          // the child was killed before its end
    int endedFirst = 0;     // the delay outlasted the run
    int before = 0;
    int after = 0;
    int neither = 0;
    // Within neither: rows of both sides, or one side's rows in a file the
    // validation still finds fault with (a second gfix that reports an error).
    int mixtures = 0;
    int faultyBefore = 0;
    int faultyAfter = 0;
    int validationSaid = 0; // kills after which the first gfix said anything
    int secondWarned = 0;   // kills after which the second gfix still counted orphan pages
    qint64 fullMs = 0;
    QStringList firstValidation;
    QStringList leftovers;
};

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_base;         // the large year's installation
    quint64 m_seed = 0;
    int m_kills = 2;
    std::map<QString, Tally> m_tally;
    std::unique_ptr<ScriptedUi> m_ui;

    QString root() const { return m_dir.path() + QLatin1Char('/'); }

    // The installation before the write.
    void prepare(const QString &operation, const QString &folder)
    {
        if (operation == QLatin1String("spreadsheet")) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("Data")) && QDir().mkpath(folder + QStringLiteral("Temp")));
            QVERIFY(QFile::copy(YearFixture::templatePath(), folder + QStringLiteral("Data/") + AppState::yearFileName(kYear)));
        } else {
            QVERIFY(copyTree(m_base, folder));
        }
        QFile(folder + QStringLiteral("Data/") + AppState::yearFileName(kYear)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        AppState st = installation(folder);
        TDM dm(st, true);
        if (operation == QLatin1String("canteen")) {
            // An earlier import of the same operation, which the file replaces.
            const auto earlier = Canteen::Import::fromContent(dm, canteenFile(kEarlierCanteenRecords, 5));
            QVERIFY(earlier.apply(dm, QDate(kYear, 9, 5), true) > 0);
            QFile f(folder + QStringLiteral("GREF_SEPT_2.DAT"));
            const QByteArray content = canteenFile(kCanteenRecords, 11);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        } else if (operation == QLatin1String("ledger")) {
            // The login's lines of an earlier ledger, which the new one replaces.
            QVERIFY(Ledger::compute(dm, QLatin1String(kLogin), 0, QDate(kYear, 1, 1), QDate(kYear, 1, 31)).lines > 0);
        } else if (operation == QLatin1String("restore")) {
            // A backup of the year, then the year changes: the restore brings the backup back.
            const Backup::Outcome out = Backup::backup(dm, folder + QStringLiteral("sauvegarde.fbk"));
            QVERIFY2(out.ok, qPrintable(out.message));
            dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_DEPENSE WHERE MOD(ID_DEP, 3) = 0"));
            dm.MAIN_DB.execute(QStringLiteral("UPDATE F_RECETTE SET MONTANT = MONTANT + 1 WHERE MOD(ID_REC, 5) = 0"));
            dm.MAIN_DB.commit();
        } else if (operation == QLatin1String("spreadsheet")) {
            const auto out = ExcelImport::run(dm, st, ExcelImport::command("btnInTrans"), earlierRegister());
            QCOMPARE(out.written, kEarlierRegisterRows);
        }
        dm.Disconnect();
    }

private Q_SLOTS:
    void initTestCase()
    {
        YearFixture::prepareEngineEnvironment();
        SetPausesEnabled(false);
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(QStringLiteral(CRASH_CHILD)).isExecutable(), CRASH_CHILD);
        QVERIFY2(!Backup::findTool(QStringLiteral("gfix")).isEmpty() && !Backup::findTool(QStringLiteral("gbak")).isEmpty(),
                 "gfix and gbak (firebird3.0-utils) are needed");
        bool ok = false;
        const int kills = qEnvironmentVariableIntValue("CRASH_KILLS", &ok);
        if (ok && kills >= 0)
            m_kills = kills;
        const QByteArray seed = qgetenv("CRASH_SEED");
        m_seed = seed.isEmpty() ? std::random_device{}() : seed.toULongLong();
        qInfo("CRASH_SEED=%llu CRASH_KILLS=%d", static_cast<unsigned long long>(m_seed), m_kills);

        Clock::setFixed(QDateTime(QDate(kYear, 9, 20), QTime(10, 15)));
        m_ui = std::make_unique<ScriptedUi>();
        m_base = root() + QStringLiteral("base/");
        QVERIFY(QDir().mkpath(m_base + QStringLiteral("Data")) && QDir().mkpath(m_base + QStringLiteral("Temp")));
        const AppState st = installation(m_base);
        QVERIFY(QFile::copy(YearFixture::templatePath(), st.DatabasePath));
        QFile(st.DatabasePath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        AppState open = st;
        TDM dm(open, true);
        fillLargeYear(dm);
        QVERIFY(BalanceCheck::differences(dm.MAIN_DB).empty());
        dm.Disconnect();
        VERIFY_UI(*m_ui);
    }

    void cleanupTestCase()
    {
        qInfo("CRASH_SEED=%llu: kills per operation and the states found", static_cast<unsigned long long>(m_seed));
        for (const auto &[operation, t] : m_tally) {
            qInfo("  %-12s full run %6lld ms  kills %d (ended before the kill %d)  before %d  after %d  neither %d "
                  "(mixtures %d, rows before in faulty files %d, rows after in faulty files %d)",
                  qPrintable(operation), static_cast<long long>(t.fullMs), t.kills, t.endedFirst, t.before, t.after, t.neither, t.mixtures,
                  t.faultyBefore, t.faultyAfter);
            qInfo("      the first gfix said something after %d of %d run(s); the second still counted warnings after %d", t.validationSaid,
                  t.kills + t.endedFirst, t.secondWarned);
            for (const QString &said : t.firstValidation)
                qInfo("      first gfix: %s", qPrintable(said));
            if (!t.leftovers.isEmpty())
                qInfo("      left beside the years: %s", qPrintable(t.leftovers.join(QStringLiteral(", "))));
        }
        m_ui.reset();
        Clock::setFixed(QDateTime());
    }

    void killedAtAnyPoint_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<int>>("yearsAfter"); // the years the finished write leaves
        for (const QString &op : kOperations)
            QTest::newRow(qPrintable(op)) << op << (op == QLatin1String("closing") ? QList<int>{kYear, kYear + 1} : QList<int>{kYear});
    }

    void killedAtAnyPoint()
    {
        QFETCH(QString, operation);
        QFETCH(QList<int>, yearsAfter);
        const QString folder = root() + operation + QLatin1Char('/');
        const QString before = folder + QStringLiteral("before/");
        prepare(operation, before);
        if (QTest::currentTestFailed())
            return;
        InstallationContent beforeContent;
        beforeContent.years[kYear] = readYearFile(before, kYear);
        QCOMPARE(beforeContent.years[kYear].balanceDifferences, 0);
        Tally &tally = m_tally[operation];

        // The write run to its end, once.
        const QString finished = folder + QStringLiteral("after/");
        QVERIFY(copyTree(before, finished));
        const ChildRun full = runChild(finished, operation, std::nullopt);
        QVERIFY2(full.exitCode == 0 && !full.groupLeft, qPrintable(full.output));
        tally.fullMs = full.ms;
        const Examined done = examine(finished, folder + QStringLiteral("scratch/"));
        QVERIFY2(done.faults.isEmpty(), qPrintable(done.faults.join(QLatin1Char('\n'))));
        const InstallationContent afterContent = done.content;
        QList<int> years;
        for (const auto &[year, c] : afterContent.years) {
            years << year;
            QCOMPARE(c.balanceDifferences, 0);
        }
        QCOMPARE(years, yearsAfter);
        QVERIFY2(!(afterContent == beforeContent), "the write changed nothing: a kill could not tell anything");
        if (done.keptCopy)
            QVERIFY2(*done.keptCopy == beforeContent.years[kYear], qPrintable(describe(*done.keptCopy)));
        QDir(finished).removeRecursively();

        // The comparison sees a change of one receipt, committed by itself.
        {
            const QString mixed = folder + QStringLiteral("mixed/");
            QVERIFY(copyTree(before, mixed));
            AppState st = installation(mixed);
            TDM dm(st, true);
            dm.MAIN_DB.execute(QStringLiteral("UPDATE F_RECETTE SET MONTANT = MONTANT + 1 WHERE ID_REC = (SELECT MIN(ID_REC) FROM F_RECETTE)"));
            dm.MAIN_DB.commit();
            InstallationContent one;
            one.years[kYear] = readYear(dm, kYear);
            dm.Disconnect();
            QVERIFY(!(one == beforeContent) && !(one == afterContent));
            QDir(mixed).removeRecursively();
        }

        // The kills.
        std::mt19937_64 rng(m_seed + quint64(kOperations.indexOf(operation)));
        std::uniform_real_distribution<double> fraction(0.0, 1.0);
        QStringList neither;
        for (int k = 0; k < m_kills; ++k) {
            const double f = fraction(rng);
            const int delay = int(f * double(full.ms));
            const QString run = folder + QStringLiteral("run-%1/").arg(k);
            QVERIFY(copyTree(before, run));
            const ChildRun killed = runChild(run, operation, delay);
            if (killed.killed) {
                ++tally.kills;
            } else {
                ++tally.endedFirst;
                QVERIFY2(killed.exitCode == 0, qPrintable(killed.output));
            }
            const Examined ex = examine(run, folder + QStringLiteral("scratch/"));
            if (!ex.firstValidation.isEmpty())
                ++tally.validationSaid;
            if (!ex.secondWarnings.isEmpty())
                ++tally.secondWarned;
            for (const QString &said : ex.firstValidation)
                if (!tally.firstValidation.contains(said))
                    tally.firstValidation << said;
            for (const QString &left : ex.leftovers)
                if (!tally.leftovers.contains(left))
                    tally.leftovers << left;
            // What the years hold, then whether the files are right: a
            // mixture, or either side in a file gfix or the program finds
            // fault with, is neither.
            QStringList why = ex.faults;
            if (killed.groupLeft)
                why << QStringLiteral("a process of the killed group was still running when the installation was looked at");
            if (ex.keptCopy && !(*ex.keptCopy == beforeContent.years[kYear]))
                why << QStringLiteral("the kept copy is not the replaced year: ") + describe(*ex.keptCopy);
            const bool isBefore = ex.content == beforeContent, isAfter = ex.content == afterContent;
            const QString content = isBefore ? QStringLiteral("before") : isAfter ? QStringLiteral("after") : QStringLiteral("a mixture");
            if (!isBefore && !isAfter) {
                ++tally.mixtures;
                why << QStringLiteral("against BEFORE: ") + whereTheyDiffer(ex.content, beforeContent)
                    << QStringLiteral("against AFTER: ") + whereTheyDiffer(ex.content, afterContent);
            } else if (!why.isEmpty()) {
                ++(isBefore ? tally.faultyBefore : tally.faultyAfter);
            }
            const bool clean = why.isEmpty();
            if (clean)
                ++(isBefore ? tally.before : tally.after);
            else
                ++tally.neither;
            qInfo("%s kill %d: fraction %.4f, %d ms of %lld, %s; rows %s, files %s", qPrintable(operation), k, f, delay,
                  static_cast<long long>(full.ms), killed.killed ? "killed" : "ended first", qPrintable(content),
                  clean ? "right" : "NOT right");
            if (!clean) {
                // The first one is kept for a look; more would fill the disk on a long run.
                const bool keep = neither.isEmpty();
                neither << QStringLiteral("CRASH_SEED=%1 %2 kill %3 at %4 ms (fraction %5): rows %6, %7\n  %8")
                               .arg(m_seed)
                               .arg(operation)
                               .arg(k)
                               .arg(delay)
                               .arg(f, 0, 'f', 4)
                               .arg(content, keep ? QStringLiteral("folder kept: ") + run : QStringLiteral("folder removed"),
                                    why.join(QStringLiteral("\n  ")));
                if (keep)
                    m_dir.setAutoRemove(false);
                else
                    QDir(run).removeRecursively();
            } else {
                QDir(run).removeRecursively();
            }
        }
        VERIFY_UI(*m_ui);
        QVERIFY2(neither.isEmpty(), qPrintable(neither.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestCrash)
#include "tst_crash.moc"
