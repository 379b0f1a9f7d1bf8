/*
 * Computes the monthly statement's figures from four grouped queries over the period, one per
 * family. Each row's sum goes into its family total and into one bucket chosen by its code, and
 * codes not listed fall to the miscellaneous bucket. The two opening balances are then read as of
 * the start date. periodLine builds the heading, naming the month only when the period is exactly
 * one calendar month.
 */
#include "MonthlyRecap.h"

#include "Admission.h"
#include "FbQuery.h"
#include "Formats.h"
#include "Labels.h"
#include "Treasury.h"
#include "UDM.h"

namespace MonthlyRecap {

namespace Sql {
const char Receipts[] = "SELECT TYPE_REC, SUM(MONTANT) FROM F_RECETTE WHERE (DATE_REC BETWEEN :DATE_D AND :DATE_F) "
                        "AND (NOTA IS DISTINCT FROM :CARRY_NOTE) GROUP BY TYPE_REC";
const char Expenses[] = "SELECT TYPE_DEP, SUM(MONTANT) FROM F_DEPENSE WHERE (DATE_DEP BETWEEN :DATE_D AND :DATE_F) GROUP BY TYPE_DEP";
const char TreasuryMovements[] = "SELECT TYPE_MVT, SUM(MONTANT) FROM F_MVT WHERE (TYPE_CPT=1) AND (DATE_MVT BETWEEN :DATE_D AND :DATE_F) "
                                 "GROUP BY TYPE_MVT";
const char Transfers[] = "SELECT CPT_DEP, CPT_REC, SUM(MONTANT) FROM F_TRANS_FONDS WHERE (DATE_MVT BETWEEN :DATE_D AND :DATE_F) "
                         "GROUP BY CPT_DEP, CPT_REC";
} // namespace Sql

namespace {

// Runs a grouped statement with the period bounds bound as DATE_D and DATE_F. Only the receipts
// statement declares CARRY_NOTE, so carry is set for it alone; the carry note is then bound so
// those receipts are left out.
fb::ResultSet grouped(TDM &dm, const char *sql, const QDate &start, const QDate &end, bool carry = false)
{
    fb::Query q(dm.MAIN_DB, QLatin1String(sql));
    fb::Params p{{QStringLiteral("DATE_D"), start}, {QStringLiteral("DATE_F"), end}};
    if (carry)
        p.push_back({QStringLiteral("CARRY_NOTE"), fb::Value(QString::fromLatin1(Admission::CarryNote))});
    q.bind(p);
    return q.fetchAll();
}

// A null code maps to -1, which no case matches, so its sum lands in the default bucket.
int code(const fb::Value &v)
{
    return v.isNull() ? -1 : v.toInt();
}

} // namespace

Figures compute(TDM &dm, const QDate &start, const QDate &end)
{
    Figures f;
    for (const auto &row : grouped(dm, Sql::Receipts, start, end, true).rows) {
        const Money amount = row[1].toMoney();
        f.TotRec += amount;
        switch (code(row[0])) {
        case 4: f.RecIn += amount; break;
        case 5: f.RecTrIn += amount; break;
        case 0: f.RecMdt += amount; break;
        case 1: f.RecTrav += amount; break;
        default: f.RecDivers += amount; break;
        }
    }
    for (const auto &row : grouped(dm, Sql::Expenses, start, end).rows) {
        const Money amount = row[1].toMoney();
        f.TotDep += amount;
        switch (code(row[0])) {
        case 6: f.DepOut += amount; break;
        case 7: f.DepTrOut += amount; break;
        case 4: f.DepCantine += amount; break;
        case 1: f.DepMedic += amount; break;
        case 3: f.DepJrn += amount; break;
        default: f.DepDivers += amount; break;
        }
    }
    // Only treasury-account movements are selected. A row whose code is Deposit adds to the
    // deposits, and any other code adds to the withdrawals.
    for (const auto &row : grouped(dm, Sql::TreasuryMovements, start, end).rows) {
        if (code(row[0]) == Accounts::Deposit)
            f.ownVrsTR += row[1].toMoney();
        else
            f.ownRetTR += row[1].toMoney();
    }
    f.VrsTR = f.ownVrsTR;
    f.RetTR = f.ownRetTR;
    // Transfers are added on top of the treasury's own movements: a row received by the treasury
    // adds to VrsTR, and one sent by it adds to RetTR.
    for (const auto &row : grouped(dm, Sql::Transfers, start, end).rows) {
        if (code(row[1]) == Accounts::Treasury)
            f.VrsTR += row[2].toMoney();
        if (code(row[0]) == Accounts::Treasury)
            f.RetTR += row[2].toMoney();
    }
    f.CS = dm.AccountBalanceAt(Accounts::CashBox, start);
    f.TR = dm.AccountBalanceAt(Accounts::Treasury, start);
    return f;
}

QString periodLine(const QDate &start, const QDate &end)
{
    // Example: a start on day 1 and an end on the last day of that same month and year gives the
    // month name; an end one day earlier falls back to the from/to form.
    if (start.day() == 1 && end.year() == start.year() && end.month() == start.month() && end.day() == end.daysInMonth())
        return QStringLiteral(" شهــر ") + Labels::ArabicMonthNames().at(start.month() - 1) + QStringLiteral("  ") + QString::number(start.year());
    return QStringLiteral(" مــن ") + Formats::formatDate(start) + QStringLiteral(" إلى ") + Formats::formatDate(end);
}

} // namespace MonthlyRecap
