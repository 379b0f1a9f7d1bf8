/*
 * Builds one account's ledger into the login's work table: compute empties the table and fills it
 * with a single INSERT ... SELECT whose window functions number the lines and carry the running
 * balance, then reads the last line back for the line count and final balance, all in one
 * transaction. Every line also stores the account and the period, so computedFor recovers what was
 * computed from the last line alone. lastLine serves both; its columns are, in order, line number,
 * balance, account, first day and last day.
 */
#include "Ledger.h"

#include "FbQuery.h"
#include "Formats.h"
#include "SqlText.h"
#include "Treasury.h"
#include "UDM.h"
#include "WorkTable.h"

namespace Ledger {

namespace {

// The last line: its number, balance and what it was computed for.
std::vector<fb::Value> lastLine(TDM &dm, const QString &table)
{
    // FIRST 1 with a descending order on LIGNE gives the highest line number, which carries the
    // final running balance.
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT FIRST 1 LIGNE, MT_SLD, CPT, DATE_D, DATE_F FROM ") + fb::sqlName(table)
                                + QStringLiteral(" ORDER BY LIGNE DESC"));
    const fb::ResultSet rs = q.fetchAll();
    // An empty vector for an empty table; callers test for that before indexing.
    return rs.rows.empty() ? std::vector<fb::Value>{} : rs.rows.front();
}

} // namespace

namespace Sql {

// The opening line has FIRST_LINE 0 and a NULL date, so ROW_NUMBER puts it first; it is kept only
// when the balance before DATE_D is not zero. That balance is the initial balance (MT_CAISSE when
// CPT is 0, MT_TRESOR otherwise) plus earlier deposits and transfers in, minus earlier withdrawals
// and transfers out. A negative one goes into MT_DEP: an opening of -50 then a deposit of 200
// gives balances -50 and 150. KIND orders lines sharing a date and time.
const char Insert[] =
    "INSERT INTO %1 (LIGNE, NUM, DATE_MVT, TIME_MVT, TYPE_MVT, LIBELLE, MT_REC, MT_DEP, MT_SLD, CPT, DATE_D, DATE_F) "
    "SELECT L.RN, L.NUM, L.DATE_MVT, L.TIME_MVT, L.TYPE_MVT, L.LIBELLE, L.MT_REC, L.MT_DEP, "
    "SUM(L.MT_REC - L.MT_DEP) OVER (ORDER BY L.RN), :CPT, :DATE_D, :DATE_F FROM ("
    " SELECT ROW_NUMBER() OVER (ORDER BY U.FIRST_LINE, U.DATE_MVT, U.TIME_MVT, U.KIND, U.NUM) AS RN, U.* FROM ("
    "  SELECT 0 AS FIRST_LINE, 0 AS NUM, CAST(NULL AS DATE) AS DATE_MVT, CAST(NULL AS TIME) AS TIME_MVT, CAST('S' AS CHAR(1)) AS TYPE_MVT,"
    "   0 AS KIND, CAST(:LABEL_S AS VARCHAR(60) CHARACTER SET UTF8) AS LIBELLE,"
    "   CAST(CASE WHEN O.B > 0 THEN O.B ELSE 0 END AS DECIMAL(18, 2)) AS MT_REC,"
    "   CAST(CASE WHEN O.B < 0 THEN -O.B ELSE 0 END AS DECIMAL(18, 2)) AS MT_DEP FROM ("
    "   SELECT COALESCE((SELECT FIRST 1 CASE WHEN :CPT = 0 THEN MT_CAISSE ELSE MT_TRESOR END FROM F_SOLDE_INIT), 0)"
    "    + COALESCE((SELECT SUM(MONTANT) FROM F_MVT WHERE (TYPE_CPT=:CPT) AND (TYPE_MVT=1) AND (DATE_MVT<:DATE_D)), 0)"
    "    + COALESCE((SELECT SUM(MONTANT) FROM F_TRANS_FONDS WHERE (CPT_REC=:CPT) AND (DATE_MVT<:DATE_D)), 0)"
    "    - COALESCE((SELECT SUM(MONTANT) FROM F_MVT WHERE (TYPE_CPT=:CPT) AND (TYPE_MVT=0) AND (DATE_MVT<:DATE_D)), 0)"
    "    - COALESCE((SELECT SUM(MONTANT) FROM F_TRANS_FONDS WHERE (CPT_DEP=:CPT) AND (DATE_MVT<:DATE_D)), 0) AS B FROM RDB$DATABASE) O"
    "   WHERE O.B <> 0"
    "  UNION ALL SELECT 1, ID_MVT, DATE_MVT, TIME_MVT, 'V', 1, CAST(:LABEL_V AS VARCHAR(60) CHARACTER SET UTF8), COALESCE(MONTANT, 0), 0"
    "   FROM F_MVT WHERE (TYPE_CPT=:CPT) AND (TYPE_MVT=1) AND (DATE_MVT BETWEEN :DATE_D AND :DATE_F)"
    "  UNION ALL SELECT 1, ID_MVT, DATE_MVT, TIME_MVT, 'T', 2, CAST(:LABEL_TI AS VARCHAR(60) CHARACTER SET UTF8), COALESCE(MONTANT, 0), 0"
    "   FROM F_TRANS_FONDS WHERE (CPT_REC=:CPT) AND (DATE_MVT BETWEEN :DATE_D AND :DATE_F)"
    "  UNION ALL SELECT 1, ID_MVT, DATE_MVT, TIME_MVT, 'R', 3, CAST(:LABEL_R AS VARCHAR(60) CHARACTER SET UTF8), 0, COALESCE(MONTANT, 0)"
    "   FROM F_MVT WHERE (TYPE_CPT=:CPT) AND (TYPE_MVT=0) AND (DATE_MVT BETWEEN :DATE_D AND :DATE_F)"
    "  UNION ALL SELECT 1, ID_MVT, DATE_MVT, TIME_MVT, 'T', 4, CAST(:LABEL_TO AS VARCHAR(60) CHARACTER SET UTF8), 0, COALESCE(MONTANT, 0)"
    "   FROM F_TRANS_FONDS WHERE (CPT_DEP=:CPT) AND (DATE_MVT BETWEEN :DATE_D AND :DATE_F)"
    " ) U) L";

const char Lines[] = "SELECT NUM, TYPE_MVT, DATE_MVT, MT_REC, MT_DEP, ID_TIERS, LIBELLE, MT_SLD FROM %1 ORDER BY LIGNE";

} // namespace Sql

QString accountWord(int account)
{
    // Any account other than CashBox counts as the treasury.
    return account == Accounts::CashBox ? QStringLiteral("caisse") : QStringLiteral("tresor");
}

QString accountText(int account)
{
    return account == Accounts::CashBox ? QStringLiteral("C A I S S E") : QStringLiteral("T R E S O R");
}

QString tableName(const QString &login)
{
    // The login is trimmed first, so logins differing only by surrounding spaces share one table.
    return fb::workTableName(QStringLiteral("HISTORIQUE_"), login.trimmed());
}

void prepareTable(TDM &dm, const QString &table)
{
    // MT_SLD is DECIMAL(18, 2), the type the running sum is cast to in Insert.
    fb::prepareWorkTable(dm.MAIN_DB, table,
                         {{"LIGNE", "INTEGER"}, {"NUM", "INTEGER"}, {"DATE_MVT", "DATE"}, {"TIME_MVT", "TIME"}, {"TYPE_MVT", "CHAR(1)"},
                          {"LIBELLE", "CHAR(60) CHARACTER SET UTF8"}, {"MT_REC", "DECIMAL(15, 2)"}, {"MT_DEP", "DECIMAL(15, 2)"},
                          {"MT_SLD", "DECIMAL(18, 2)"}, {"ID_TIERS", "INTEGER"}, {"CPT", "SMALLINT"}, {"DATE_D", "DATE"}, {"DATE_F", "DATE"}});
}

Result compute(TDM &dm, const QString &login, int account, const QDate &from, const QDate &to,
               const std::function<void(int, const QString &)> &progress)
{
    const QString table = tableName(login);
    // Done before the transaction opens, so the table exists when DELETE and INSERT run.
    prepareTable(dm, table);
    // A missing progress callback is simply skipped.
    const auto step = [&](int n, const char *message) {
        if (progress)
            progress(n, QString::fromUtf8(message));
    };
    const QString w = accountWord(account);
    Result r;
    fb::Transaction transaction(dm.MAIN_DB);
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM ") + fb::sqlName(table));
    // One statement writes every line with its balance; the steps say what it covers.
    step(0, "Traitement des versements clients, en cours ...");
    step(1, "Traitement des transferts de fonds en cours ...");
    step(2, "Traitement des retraits, en cours ...");
    step(3, "Traitement des transferts en cours ...");
    step(4, "Traitement des soldes en cours ...");
    dm.MAIN_DB.execute(QString::fromLatin1(Sql::Insert).arg(fb::sqlName(table)),
                       {{"CPT", account},
                        {"DATE_D", from},
                        {"DATE_F", to},
                        {"LABEL_S", QStringLiteral("*****  Solde au ") + Formats::formatDate(from.addDays(-1))},
                        {"LABEL_V", QStringLiteral("Versement ") + w},
                        {"LABEL_TI", QStringLiteral("Entrée de fonds ") + w},
                        {"LABEL_R", QStringLiteral("Retrait ") + w},
                        {"LABEL_TO", QStringLiteral("Transfert de fonds ") + w}});
    // Read inside the same transaction, so it sees the lines just inserted; LIGNE comes from
    // ROW_NUMBER, which counts from 1 without gaps, so the last number is the line count.
    const auto last = lastLine(dm, table);
    // With no line at all, r keeps zero lines and a default balance.
    if (!last.empty()) {
        r.lines = last[0].toInt();
        r.finalBalance = last[1].toMoney();
    }
    transaction.commit();
    return r;
}

std::optional<Computed> computedFor(TDM &dm, const QString &login)
{
    const QString table = tableName(login);
    // Makes the table first, so asking for a login that never computed anything gives none rather
    // than a database error.
    prepareTable(dm, table);
    const auto last = lastLine(dm, table);
    if (last.empty())
        return std::nullopt;
    return Computed{last[2].toInt(), last[3].toDate(), last[4].toDate(), last[1].toMoney()};
}

} // namespace Ledger
