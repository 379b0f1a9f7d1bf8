/*
 * Builds one detainee's statement over a period and stores it in a work table named after the
 * login. checkPeriod checks the typed dates. build reads his balance on the day before the start,
 * then his receipts and expenses of the period. It orders them, adds a running balance and totals,
 * and rewrites the work table in one transaction.
 */
#include "Statement.h"

#include "Clock.h"
#include "Formats.h"
#include "SqlText.h"
#include "UDM.h"
#include "WorkTable.h"

#include <algorithm>

namespace DetaineeStatement {

QString tableName(const QString &login)
{
    // The login is trimmed first, so logins that differ only by surrounding spaces share one
    // table.
    return fb::workTableName(QStringLiteral("SIT_DET_"), login.trimmed());
}

std::optional<PeriodRefusal> checkPeriod(const QString &startText, const QString &endText, int fiscalYear)
{
    const QDate start = Formats::parseDate(startText), end = Formats::parseDate(endText);
    if (!start.isValid())
        return PeriodRefusal{QStringLiteral("La date de debut période est incorrecte !"), 0};
    if (!end.isValid())
        return PeriodRefusal{QStringLiteral("La date de fin période est incorrecte !"), 1};
    if (end < start)
        return PeriodRefusal{QStringLiteral("La date de fin est inferieure à la date de debut !"), 0};
    // A period is accepted when either end falls in the fiscal year, so one running over a year's
    // boundary passes. The first failing check wins, in the order shown.
    if (start.year() != fiscalYear && end.year() != fiscalYear)
        return PeriodRefusal{QStringLiteral("La période est hors exercice !"), 0};
    return std::nullopt;
}

namespace {

// The work table, whose label keeps its accents ("Télégramme"); an older
// one with a label in ASCII is made again.
void prepareTable(TDM &dm, const QString &table)
{
    fb::prepareWorkTable(dm.MAIN_DB, table,
                         {{"ID_MVT", "ID_INTEGER"}, {"NUM", "ID_INTEGER"}, {"DATE_SIT", "DATE_1"}, {"TIME_SIT", "TIME_1"}, {"TYPE_REC", "CHAR_1"},
                          {"LIBELLE", "CHAR(40) CHARACTER SET UTF8"}, {"MT_DB", "DEC_15_2"}, {"MT_CR", "DEC_15_2"}, {"MT_SLD", "DEC_15_2"}});
}

} // namespace

StatementResult build(TDM &dm, const QString &login, int detainee, const QDate &start, const QDate &end)
{
    const QString table = tableName(login);
    // The table is created or recreated outside the transaction opened below; only its rows are
    // written there.
    prepareTable(dm, table);

    StatementResult r;
    const QTime now = Clock::timeOfDay();
    const Money before = dm.DetaineeBalanceAt(detainee, start.addDays(-1));
    // A zero balance gives no opening line. A positive one shows as a debit and a negative one as
    // a credit, so -50 gives a credit of 50.
    const bool opening = !before.isZero();
    if (opening) {
        StatementLine l;
        l.number = 1;
        l.label = QStringLiteral("Situation au ") + Formats::formatDate(start.addDays(-1)) + QStringLiteral(" ...");
        if (before > Money())
            l.debit = before;
        else
            l.credit = -before;
        r.lines.push_back(l);
    }
    // Every row of the period, whatever its type.
    const auto read = [&](const char *sql) {
        fb::Query q(dm.MAIN_DB, QLatin1String(sql));
        q.bind({{QStringLiteral("ID_DET"), detainee}, {QStringLiteral("D1"), start}, {QStringLiteral("D2"), end}});
        return q.fetchAll();
    };
    const fb::ResultSet receipts = read("SELECT ID_REC, TYPE_REC, DATE_REC, MONTANT FROM F_RECETTE WHERE ID_DET=:ID_DET "
                                        "AND DATE_REC BETWEEN :D1 AND :D2 ORDER BY DATE_REC, ID_REC");
    const fb::ResultSet expenses = read("SELECT ID_DEP, TYPE_DEP, DATE_DEP, MONTANT FROM F_DEPENSE WHERE ID_DET=:ID_DET "
                                        "AND DATE_DEP BETWEEN :D1 AND :D2 ORDER BY DATE_DEP, ID_DEP");
    // Receipts by 2 from 1 (2 after an opening line); expenses by 2 from the
    // last receipt's number + 3 (2, or 3 after an opening line, without receipts).
    int number = opening ? 0 : -1;
    for (const auto &row : receipts.rows) {
        StatementLine l;
        l.movement = row[0].toInt();
        l.number = (number += 2);
        l.date = row[2].toDate();
        // Every line gets the same time, that of this build, so within one date the number alone
        // decides the order.
        l.time = now;
        l.kind = QStringLiteral("R");
        // A null type is passed to the label lookup as -1.
        l.label = TDM::OperationTypeLabel(QStringLiteral("R"), row[1].isNull() ? -1 : row[1].toInt());
        l.debit = row[3].isNull() ? Money() : row[3].toMoney();
        r.lines.push_back(l);
    }
    // Worked example: with no opening line, two receipts numbered 1 and 3 make this 4, so the
    // expenses take 6 and 8. On the same date, receipts therefore sort before expenses.
    number = receipts.rows.empty() ? (opening ? 1 : 0) : number + 1;
    for (const auto &row : expenses.rows) {
        StatementLine l;
        l.movement = row[0].toInt();
        l.number = (number += 2);
        l.date = row[2].toDate();
        l.time = now;
        l.kind = QStringLiteral("D");
        l.label = TDM::OperationTypeLabel(QStringLiteral("D"), row[1].isNull() ? -1 : row[1].toInt());
        l.credit = row[3].isNull() ? Money() : row[3].toMoney();
        r.lines.push_back(l);
    }
    // The display order: the opening line first, then by date, time and number.
    std::stable_sort(r.lines.begin(), r.lines.end(), [](const StatementLine &a, const StatementLine &b) {
        // Only the opening line has an invalid date, so it sorts first; the sort is stable.
        if (a.date.isValid() != b.date.isValid())
            return !a.date.isValid();
        if (a.date != b.date)
            return a.date < b.date;
        if (a.time != b.time)
            return a.time < b.time;
        return a.number < b.number;
    });
    Money running;
    for (StatementLine &l : r.lines) {
        // Worked example: an opening debit of 200, a receipt of 50 and an expense of 30 give
        // running balances of 200, 250 and 220.
        running = running + l.debit - l.credit;
        l.balance = running;
        r.receipts += l.debit;
        r.expenses += l.credit < Money() ? -l.credit : l.credit;
    }

    // Emptied and filled in one transaction: a failure leaves the previous statement.
    fb::Transaction transaction(dm.MAIN_DB);
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM ") + fb::sqlName(table));
    fb::Query insert(dm.MAIN_DB, QStringLiteral("INSERT INTO ") + fb::sqlName(table)
                                     + QStringLiteral(" (ID_MVT, NUM, DATE_SIT, TIME_SIT, TYPE_REC, LIBELLE, MT_DB, MT_CR, MT_SLD) "
                                                      "VALUES (:ID_MVT, :NUM, :DATE_SIT, :TIME_SIT, :TYPE_REC, :LIBELLE, :MT_DB, :MT_CR, :MT_SLD)"));
    for (const StatementLine &l : r.lines) {
        insert.bind({{QStringLiteral("ID_MVT"), l.movement},
                     {QStringLiteral("NUM"), l.number},
                     {QStringLiteral("DATE_SIT"), l.date},
                     {QStringLiteral("TIME_SIT"), l.opening() ? QTime() : l.time},
                     {QStringLiteral("TYPE_REC"), l.kind.isEmpty() ? fb::Value() : fb::Value(l.kind)},
                     {QStringLiteral("LIBELLE"), l.label.left(40)},
                     {QStringLiteral("MT_DB"), l.debit},
                     {QStringLiteral("MT_CR"), l.credit},
                     {QStringLiteral("MT_SLD"), l.balance}});
        insert.exec();
    }
    dm.CommitOrRestore(transaction);
    return r;
}

} // namespace DetaineeStatement
