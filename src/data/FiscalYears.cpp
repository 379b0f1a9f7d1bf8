/*
 * Builds and closes fiscal years, each held in its own database. BuildNextYear creates the next
 * year's database, copies reference tables and the detainees without an exit with
 * CopyTableFromYear, then calls CloseYear; CarryAgain reruns CloseYear on an existing next year
 * inside one transaction. CloseYear writes the opening account balances, sets each carried
 * detainee's opening balance, inserts, updates or deletes his carry receipts, moves the receipt
 * generator forward and ends with RecomputeBalances. Anything that needs a human look is gathered
 * as French notes in a ClosingReport, which reportText turns into one message.
 */
#include "FiscalYears.h"

#include "AppState.h"
#include "Clock.h"
#include "Errors.h"
#include "FbConnection.h"
#include "FbQuery.h"
#include "Formats.h"
#include "SqlText.h"
#include "TextUtil.h"
#include "UDM.h"
#include "UiServices.h"

#include <QFileInfo>
#include <QHash>
#include <QTime>

namespace FiscalYears {

// Each entry gives the table, the SELECT run on the previous year, the generator reset after
// copying (empty: none) and the key column whose maximum sets it; the list's size is the number of
// progress steps BuildNextYear shows.
const std::vector<CopyEntry> &YearCopyList()
{
    // Detainees without an exit (NOT EXISTS: an exit without a detainee must
    // not stop the others), and only their effects.
    static const std::vector<CopyEntry> list{
        {"T_DETENU", "SELECT * FROM T_DETENU D WHERE NOT EXISTS (SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET)", "GEN_ID_DET", "ID_DET"},
        {"T_EFFET", "SELECT * FROM T_EFFET", "GEN_ID_TABLE", "ID_EFFET"},
        {"T_ETAB", "SELECT * FROM T_ETAB", "GEN_ID_TABLE", "ID_ETAB"},
        {"T_MONEY", "SELECT * FROM T_MONEY", "GEN_ID_TABLE", "ID_MONEY"},
        {"T_SECUR", "SELECT * FROM T_SECUR", "GEN_ID_SECUR", "ID_SECUR"},
        {"T_USERS", "SELECT * FROM T_USERS", "GEN_ID_USERS", "ID_USER"},
        {"T_WIL", "SELECT * FROM T_WIL", "GEN_ID_WIL", "ID_WIL"},
        {"F_EFFET", "SELECT * FROM F_EFFET E WHERE EXISTS (SELECT 1 FROM T_DETENU D WHERE D.ID_DET = E.ID_DET) "
                    "AND NOT EXISTS (SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = E.ID_DET)", "", ""},
        {"F_SOLDE_INIT", "SELECT * FROM F_SOLDE_INIT", "", ""},
    };
    return list;
}

namespace {

int64_t generatorValue(fb::Connection &db, const char *generator)
{
    // GEN_ID with an increment of 0 reads the generator's current value without moving it.
    return db.selectValue(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(fb::sqlName(QLatin1String(generator)))).toInt64();
}

// Sets a generator so that its next value is value + 1 (without DDL: it
// takes effect at once, whatever the transaction).
void setGenerator(fb::Connection &db, const char *generator, int64_t value)
{
    // GEN_ID adds delta, which may be negative, so one call lands the generator on value: at 40
    // with value 25, delta -15 brings it to 25 and the next GEN_ID(..., 1) gives 26.
    const int64_t delta = value - generatorValue(db, generator);
    if (delta != 0)
        db.selectValue(QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(fb::sqlName(QLatin1String(generator))).arg(delta));
}

QString amountText(Money m)
{
    // Trimmed so the amount sits inside a note without surrounding spaces.
    return Formats::formatMoney(m).trimmed();
}

} // namespace

// Each table is read on the previous year and inserted row by row into the target, every value
// bound under its column's alias; step is called once per table, after its generator is set.
void CopyTableFromYear(fb::Connection &previous, fb::Connection &target, const std::function<void()> &step)
{
    for (const CopyEntry &e : YearCopyList()) {
        const QString table = QLatin1String(e.table);
        // The new year's wilayas are the previous year's, labels as edited there.
        if (table == QLatin1String("T_WIL"))
            target.execute(QStringLiteral("DELETE FROM T_WIL"));
        fb::Query read(previous, QLatin1String(e.select));
        read.exec();
        const std::vector<fb::Column> columns = read.columns();
        fb::Query insert(target, TDM::BuildInsertStatement(read, table, QStringLiteral("I")));
        while (read.next()) {
            fb::Params params;
            params.reserve(columns.size());
            for (size_t c = 0; c < columns.size(); ++c)
                params.push_back({columns[c].name, read.row()[c]});
            insert.bind(params);
            insert.exec();
        }
        read.close();
        // GEN_ID_TABLE is skipped here because several tables share it; it is set once after the
        // loop.
        if (*e.generator && QLatin1String(e.generator) != QLatin1String("GEN_ID_TABLE")) {
            // The largest key copied, 0 for an empty table, becomes the generator's current value,
            // so the next id follows it.
            int64_t next = target.selectValue(QStringLiteral("SELECT MAX(%1) FROM %2").arg(fb::sqlName(QLatin1String(e.key)), fb::sqlName(table)))
                               .toInt64(); // none: 0
            // Detainee numbers keep running from the previous year: an id is never given twice.
            if (QLatin1String(e.generator) == QLatin1String("GEN_ID_DET"))
                next = std::max(next, generatorValue(previous, e.generator));
            setGenerator(target, e.generator, next);
        }
        if (step)
            step();
    }
    // Shared by several tables: carried whole from the previous year.
    const int64_t table = previous.selectValue(QStringLiteral("SELECT GEN_ID(GEN_ID_TABLE, 1) FROM RDB$DATABASE")).toInt64();
    // GEN_ID with an increment of 1 reads the previous year's value and advances it there too; the
    // target gets that advanced value.
    setGenerator(target, "GEN_ID_TABLE", table);
}

void RecomputeBalances(fb::Connection &db)
{
    // Amounts left NULL become 0, then each detainee's NEW_SOLDE is rebuilt as all his receipts
    // minus all his expenses, whatever their dates.
    db.execute(QStringLiteral("UPDATE F_RECETTE SET MONTANT=0 WHERE MONTANT IS NULL"));
    db.execute(QStringLiteral("UPDATE F_DEPENSE SET MONTANT=0 WHERE MONTANT IS NULL"));
    // Read and written by one statement: a movement committed meanwhile by
    // another workstation is either waited for or counted, never lost.
    db.execute(QStringLiteral("UPDATE T_DETENU D SET NEW_SOLDE = "
                              "COALESCE((SELECT SUM(R.MONTANT) FROM F_RECETTE R WHERE R.ID_DET = D.ID_DET), 0) - "
                              "COALESCE((SELECT SUM(E.MONTANT) FROM F_DEPENSE E WHERE E.ID_DET = D.ID_DET), 0)"));
}

// Reads the closing year on current and writes the opening of year + 1 on next; progress gets
// (done, total) once per detainee, before that detainee is handled.
ClosingReport CloseYear(fb::Connection &current, fb::Connection &next, int year, const std::function<void(int, int)> &progress)
{
    ClosingReport report;
    const QDate lastDay(year, 12, 31), nextFirst(year + 1, 1, 1);

    // The accounts: every movement of the year, 31 December included.
    next.execute(QStringLiteral("DELETE FROM F_SOLDE_INIT"));
    // Accounts 0 and 1 give MT_CAISSE and MT_TRESOR; the F_SOLDE_INIT rows are deleted first, so a
    // second closing replaces the opening row instead of adding one.
    next.execute(QStringLiteral("INSERT INTO F_SOLDE_INIT (STATUT, MT_CAISSE, MT_TRESOR) VALUES (:STATUT, :MT_CAISSE, :MT_TRESOR)"),
                 {{"STATUT", 1}, {"MT_CAISSE", TDM::AccountTotalsAt(current, 0, nextFirst).balance()}, {"MT_TRESOR", TDM::AccountTotalsAt(current, 1, nextFirst).balance()}});

    // Every detainee of the year with his balance at 31 December, in one reading.
    fb::Query balances(current, QStringLiteral(
        "SELECT D.ID_DET, D.NO_ECROU, D.TYPE_ENTREE, "
        "COALESCE((SELECT SUM(R.MONTANT) FROM F_RECETTE R WHERE R.ID_DET = D.ID_DET AND R.DATE_REC <= :LAST_DAY), 0) - "
        "COALESCE((SELECT SUM(E.MONTANT) FROM F_DEPENSE E WHERE E.ID_DET = D.ID_DET AND E.DATE_DEP <= :LAST_DAY), 0) AS BALANCE, "
        "(SELECT COUNT(*) FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET) AS GONE "
        "FROM T_DETENU D ORDER BY D.ID_DET"));
    // LAST_DAY bounds both sums, so movements after 31 December stay out of the balance; GONE
    // counts exits at any date.
    balances.bind({{QStringLiteral("LAST_DAY"), lastDay}});
    const fb::ResultSet detainees = balances.fetchAll();

    // The next year's detainees still present, and its carry receipts.
    QHash<int, QString> present;
    {
        // Maps each next-year detainee without an exit to his trimmed registration number, later
        // compared with the closing year's.
        fb::Query q(next, QStringLiteral("SELECT D.ID_DET, D.NO_ECROU FROM T_DETENU D WHERE NOT EXISTS (SELECT 1 FROM F_SORTIE S WHERE S.ID_DET = D.ID_DET)"));
        for (const auto &r : q.fetchAll().rows)
            present.insert(r[0].toInt(), r[1].toString().trimmed());
    }
    QHash<int, QList<int>> carries;
    {
        // Existing carry receipts, grouped by detainee in receipt order, so a rerun updates the
        // first one and deletes the rest.
        fb::Query q(next, QStringLiteral("SELECT ID_DET, ID_REC FROM F_RECETTE WHERE NOTA = :NOTA AND TYPE_REC IN (4, 5) ORDER BY ID_REC"));
        q.bind({{QStringLiteral("NOTA"), fb::Value(QString::fromLatin1(CarryNote))}});
        for (const auto &r : q.fetchAll().rows)
            carries[r[0].toInt()].append(r[1].toInt());
    }

    fb::Query opening(next, QStringLiteral("UPDATE T_DETENU SET SOLDE_INIT=:SOLDE_INIT, NEW_SOLDE=:NEW_SOLDE WHERE ID_DET=:ID_DET"));
    fb::Query insertCarry(next, QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, DATE_REC, ID_DET, TIME_REC, MONTANT, NOTA) "
                                               "VALUES (:ID_REC, :TYPE_REC, :DATE_REC, :ID_DET, :TIME_REC, :MONTANT, :NOTA)"));
    fb::Query updateCarry(next, QStringLiteral("UPDATE F_RECETTE SET MONTANT=:MONTANT, TYPE_REC=:TYPE_REC WHERE ID_REC=:ID_REC AND ID_DET=:ID_DET "
                                               "AND NOTA=:NOTA"));
    fb::Query deleteCarry(next, QStringLiteral("DELETE FROM F_RECETTE WHERE ID_REC=:ID_REC AND ID_DET=:ID_DET AND NOTA=:NOTA"));
    fb::Query nextId(next, QStringLiteral("SELECT GEN_ID(GEN_ID_RD, 1) FROM RDB$DATABASE"));
    // One time of day stamps every carry receipt written in this run.
    const QTime now = Clock::timeOfDay();
    const QString note = QLatin1String(CarryNote);
    int done = 0;
    for (const auto &r : detainees.rows) {
        const int id = r[0].toInt();
        const QString number = r[1].toString().trimmed();
        const Money balance = r[3].toMoney();
        const bool gone = r[4].toInt() > 0;
        const auto there = present.constFind(id);
        // The id alone is not enough: the registration number must match too, so an id that holds
        // another number in the next year does not get this balance.
        const bool same = there != present.constEnd() && *there == number;
        if (progress)
            progress(++done, int(detainees.rows.size()));
        // A detainee not found as the same one next year, or with an exit this year, is skipped
        // and his existing carries are left as they are; an exited one still present is always
        // noted, an absent one only when his balance is not zero.
        if (!same || gone) {
            if (same && gone)
                report.notes << QStringLiteral("N° %1 : sorti en %2, encore présent en %3.").arg(number).arg(year).arg(year + 1);
            else if (!balance.isZero())
                report.notes << QStringLiteral("N° %1 : solde de %2 non reporté (absent de l'exercice %3).").arg(number, amountText(balance)).arg(year + 1);
            continue;
        }
        // The opening balance is written even when it is zero or negative; NEW_SOLDE set here is
        // rebuilt anyway by RecomputeBalances at the end.
        opening.bind({{QStringLiteral("SOLDE_INIT"), balance}, {QStringLiteral("NEW_SOLDE"), balance}, {QStringLiteral("ID_DET"), id}});
        opening.exec();
        // Carry receipt type 4 for TYPE_ENTREE 0, 5 for any other entry type.
        const int type = r[2].toInt() == 0 ? 4 : 5;
        QList<int> existing = carries.value(id);
        // A positive balance keeps exactly one carry: a new receipt when none exists, else the
        // first one is updated and taken out of existing; a negative balance is only noted, and
        // every carry left in existing is deleted below.
        if (balance > Money()) {
            if (existing.isEmpty()) {
                // nextId is a SELECT, so it is executed, its single row read and its cursor closed
                // each time, ready for the next detainee.
                nextId.exec();
                nextId.next();
                const int64_t receipt = nextId.row()[0].toInt64();
                nextId.close();
                insertCarry.bind({{QStringLiteral("ID_REC"), receipt}, {QStringLiteral("TYPE_REC"), type}, {QStringLiteral("DATE_REC"), QDate(year + 1, 1, 1)},
                                  {QStringLiteral("ID_DET"), id}, {QStringLiteral("TIME_REC"), now}, {QStringLiteral("MONTANT"), balance},
                                  {QStringLiteral("NOTA"), note}});
                insertCarry.exec();
            } else {
                updateCarry.bind({{QStringLiteral("MONTANT"), balance}, {QStringLiteral("TYPE_REC"), type}, {QStringLiteral("ID_REC"), existing.takeFirst()},
                                  {QStringLiteral("ID_DET"), id}, {QStringLiteral("NOTA"), note}});
                updateCarry.exec();
            }
            ++report.carried;
        } else if (balance < Money()) {
            report.notes << QStringLiteral("N° %1 : solde négatif de %2 non reporté.").arg(number, amountText(balance));
        }
        // A carry the balance no longer calls for (or a second one) goes.
        for (int receipt : existing) {
            deleteCarry.bind({{QStringLiteral("ID_REC"), receipt}, {QStringLiteral("ID_DET"), id}, {QStringLiteral("NOTA"), note}});
            deleteCarry.exec();
        }
    }

    // Receipt and expense numbers go on after the carries, and never back.
    const int carriesNow = next.selectValue(QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE NOTA = :NOTA AND TYPE_REC IN (4, 5)"),
                                            {{"NOTA", note}}).toInt();
    // Raised to carriesNow + 11 when below it, never lowered: with 30 carries a generator at 25
    // becomes 41, one at 50 stays.
    if (generatorValue(next, "GEN_ID_RD") < carriesNow + 11)
        setGenerator(next, "GEN_ID_RD", carriesNow + 11);

    // Cash movements dated after the year: they count in no closing.
    const int late = current.selectValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM F_MVT WHERE DATE_MVT > :LAST_DAY) + "
                                                        "(SELECT COUNT(*) FROM F_TRANS_FONDS WHERE DATE_MVT > :LAST_DAY) FROM RDB$DATABASE"),
                                         {{"LAST_DAY", lastDay}}).toInt();
    if (late > 0)
        report.notes << QStringLiteral("%1 mouvement(s) de caisse ou de trésor daté(s) après le 31/12/%2 : ils ne sont pas reportés.").arg(late).arg(year);

    // Rebuilds NEW_SOLDE for every next-year detainee from his receipts and expenses, carries
    // included.
    RecomputeBalances(next);
    return report;
}

QString yearPath(const AppState &state, int year)
{
    return state.yearPath(year);
}

bool yearExists(TDM &dm, int year)
{
    const AppState &st = dm.state();
    const QString path = yearPath(st, year);
    // A local year is a file to check; with a remote server set, the year exists if a connection
    // to it opens, and an AppError counts as absent.
    if (st.RemoteServerAddress.isEmpty())
        return QFileInfo::exists(path);
    try {
        fb::Connection probe;
        probe.open(dm.connectParams(path));
        probe.close();
        return true;
    } catch (const AppError &) {
        return false;
    }
}

ClosingReport BuildNextYear(TDM &dm)
{
    AppState &st = dm.state();
    const int year = st.FiscalYear;
    const QString previous = yearPath(st, year);
    ClosingReport report;
    // The current year is disconnected before the new database is created; inside the callback the
    // previous year is opened on a connection of its own.
    dm.Disconnect();
    dm.CreateDatabase(yearPath(st, year + 1), [&](fb::Connection &fresh) {
        BusyCursor busy;
        // The progress bar first counts tables, then is reset to the detainee count when CloseYear
        // reports its first detainee.
        auto info = ui().openInfos(QStringLiteral("Initialisation de l'exercice %1 à partir de %2 ...").arg(year + 1).arg(year), true);
        info->setRange(int(YearCopyList().size()));
        fb::Connection prev;
        prev.open(dm.connectParams(previous));
        CopyTableFromYear(prev, fresh, [&info]() { info->step(); });
        info->setText(QStringLiteral("Clôture de l'exercice, en cours ..."));
        report = CloseYear(prev, fresh, year, [&info](int done, int total) {
            if (done == 1)
                info->setRange(total);
            info->step();
        });
        // The previous year is only read, so its transaction is rolled back; the GEN_ID_TABLE
        // advance made there stays, generators being outside transactions.
        prev.rollback();
        prev.close();
    });
    return report;
}

ClosingReport CarryAgain(TDM &dm)
{
    AppState &st = dm.state();
    const int year = st.FiscalYear;
    // Closing again needs the next year to exist already.
    if (!yearExists(dm, year + 1))
        throw AppError(QStringLiteral("L'exercice %1 n'est pas encore initialisé !\rImpossible de clôturer l'exercice :%2").arg(year + 1).arg(year));
    BusyCursor busy;
    auto info = ui().openInfos(QStringLiteral("Clôture de l'exercice, en cours ..."), true);
    fb::Connection next;
    next.open(dm.connectParams(yearPath(st, year + 1)));
    ClosingReport report;
    {
        // Every write on the next year goes into this one transaction, committed only once
        // CloseYear has returned.
        fb::Transaction transaction(next);
        report = CloseYear(dm.MAIN_DB, next, year, [&info](int done, int total) {
            if (done == 1)
                info->setRange(total);
            info->step();
        });
        transaction.commit();
    }
    // The current year was only read by CloseYear, so its transaction is rolled back.
    dm.MAIN_DB.rollback();
    next.close();
    return report;
}

QString reportText(const ClosingReport &report, int year)
{
    if (report.notes.isEmpty())
        return {};
    // Empty when nothing needs checking, so a caller can show the text only when there is some.
    return QStringLiteral("Clôture de l'exercice %1 : à vérifier\r").arg(year) + ListedLines(report.notes, 25, QStringLiteral("... et %1 autre(s)."));
}

} // namespace FiscalYears
