/*
 * Stores cash-box movements, fund transfers and their note-and-coin breakdowns in the main
 * database, inside the caller's transaction. Breakdown rows in F_MONEY are keyed by an owner id
 * and an owner type, so removing a movement or a transfer also deletes its rows through
 * removeBreakdown. Update and remove first go through requireSingle, which turns the text of
 * SharedIdRefusal into an AppError, so nothing is written when the id matches zero rows or
 * several. DepositSheetLines joins the stored counts with the denomination list.
 */
#include "Treasury.h"

#include "Clock.h"
#include "Errors.h"
#include "UDM.h"

#include <QHash>

namespace {

// Deletes every breakdown row of one owner. write calls it first so that the rows it inserts
// replace the old ones rather than adding to them.
void removeBreakdown(TDM &dm, int owner, int ownerType)
{
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_MONEY WHERE TYPE_MVT=:TYPE_MVT AND ID_MVT=:ID_MVT"), {{"TYPE_MVT", ownerType}, {"ID_MVT", owner}});
}

} // namespace

namespace Breakdown {

std::vector<Denomination> denominations(TDM &dm)
{
    // SELECT * is used, so each field is found by name in the result rather than by position.
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT * FROM T_MONEY ORDER BY TYPE_MONEY, VAL_MONEY DESC"));
    const fb::ResultSet rs = q.fetchAll();
    std::vector<Denomination> out;
    for (const auto &row : rs.rows)
        out.push_back({row[size_t(rs.indexOf(QStringLiteral("ID_MONEY")))].toInt(), row[size_t(rs.indexOf(QStringLiteral("LIB_MONEY")))].toString().trimmed(),
                       row[size_t(rs.indexOf(QStringLiteral("VAL_MONEY")))].toInt()});
    return out;
}

Check check(const std::vector<Denomination> &denominations, const QStringList &counts)
{
    Check c;
    // Counts are matched to denominations by index, and a missing entry reads as empty and is
    // skipped. Example: a value of 500 with "3" adds 1500. A count of "0", "-2", "2.5" or one
    // above MaxCount stops at that line and returns badLine, with the total of the lines before
    // it.
    for (int i = 0; i < int(denominations.size()); ++i) {
        const QString text = counts.value(i).trimmed();
        if (text.isEmpty())
            continue;
        bool whole = false;
        const int n = text.toInt(&whole);
        if (!whole || n < 1 || n > MaxCount) {
            c.badLine = i;
            return c;
        }
        c.total += Money::fromInt(denominations[size_t(i)].value) * n;
    }
    return c;
}

QHash<int, int> read(TDM &dm, int owner, int ownerType)
{
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_MONEY, NB_MONEY FROM F_MONEY WHERE TYPE_MVT=:TYPE_MVT AND ID_MVT=:ID_MVT"));
    q.bind({{QStringLiteral("TYPE_MVT"), ownerType}, {QStringLiteral("ID_MVT"), owner}});
    QHash<int, int> out;
    // If a denomination id appears twice, QHash::insert keeps the later count.
    for (const auto &row : q.fetchAll().rows)
        out.insert(row[0].toInt(), row[1].toInt());
    return out;
}

void write(TDM &dm, int owner, int ownerType, const std::vector<Denomination> &denominations, const QStringList &counts)
{
    removeBreakdown(dm, owner, ownerType);
    for (int i = 0; i < int(denominations.size()); ++i) {
        bool whole = false;
        const int n = counts.value(i).trimmed().toInt(&whole);
        // Only counts that parse as whole numbers above zero are stored. An empty count or any
        // other text leaves that denomination without a row.
        if (whole && n > 0)
            dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_MONEY (ID_MVT, TYPE_MVT, ID_MONEY, NB_MONEY) VALUES (:ID_MVT, :TYPE_MVT, :ID_MONEY, :NB_MONEY)"),
                               {{"ID_MVT", owner}, {"TYPE_MVT", ownerType}, {"ID_MONEY", denominations[size_t(i)].id}, {"NB_MONEY", n}});
    }
}

} // namespace Breakdown

QString SharedIdRefusal(TDM &dm, const QString &table, int id)
{
    const bool transfer = table == QLatin1String("F_TRANS_FONDS");
    // The table name goes into the statement's text because it cannot be a bound parameter;
    // requireSingle passes only F_MVT or F_TRANS_FONDS.
    const int rows = dm.MAIN_DB.selectValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_MVT=:ID").arg(table), {{"ID", id}}).toInt();
    if (rows == 0)
        return transfer ? QStringLiteral("Ce transfert n'existe plus : il a été supprimé sur un autre poste.")
                        : QStringLiteral("Ce mouvement n'existe plus : il a été supprimé sur un autre poste.");
    // Two or more rows share the id: the message names the id and says that nothing was changed.
    if (rows > 1)
        return (transfer ? QStringLiteral("Plusieurs transferts portent le n° %1 !") : QStringLiteral("Plusieurs mouvements portent le n° %1 !")).arg(id)
               + QStringLiteral("\rRien n'a été modifié : ") + (transfer ? QStringLiteral("ce transfert") : QStringLiteral("ce mouvement"))
               + QStringLiteral(" ne peut être ni modifié ni supprimé ici.");
    return {};
}

namespace {

void requireSingle(TDM &dm, const QString &table, int id)
{
    const QString refusal = SharedIdRefusal(dm, table, id);
    if (!refusal.isEmpty())
        throw AppError(refusal);
}

const QString MovementTable = QStringLiteral("F_MVT");
const QString TransferTable = QStringLiteral("F_TRANS_FONDS");

} // namespace

namespace Movements {

void insert(TDM &dm, int id, int account, int direction, const MovementEntry &e)
{
    dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_MVT (ID_MVT, TYPE_MVT, TYPE_CPT, DATE_MVT, TIME_MVT, MONTANT, NOTA) "
                                      "VALUES (:ID_MVT, :TYPE_MVT, :TYPE_CPT, :DATE_MVT, :TIME_MVT, :MONTANT, :NOTA)"),
                       {{"ID_MVT", id}, {"TYPE_MVT", direction}, {"TYPE_CPT", account}, {"DATE_MVT", e.date}, {"TIME_MVT", Clock::timeOfDay()},
                        {"MONTANT", e.amount}, {"NOTA", e.note}});
}

// Only the date, amount and note change; the account, the direction and the time of entry stay as
// inserted.
void update(TDM &dm, int id, const MovementEntry &e)
{
    requireSingle(dm, MovementTable, id);
    dm.MAIN_DB.execute(QStringLiteral("UPDATE F_MVT SET DATE_MVT=:DATE_MVT, MONTANT=:MONTANT, NOTA=:NOTA WHERE ID_MVT=:ID_MVT"),
                       {{"ID_MVT", id}, {"DATE_MVT", e.date}, {"MONTANT", e.amount}, {"NOTA", e.note}});
}

void remove(TDM &dm, int id)
{
    requireSingle(dm, MovementTable, id);
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_MVT WHERE ID_MVT=:ID_MVT"), {{"ID_MVT", id}});
    // Its breakdown goes with it: a denomination counted by nothing else may then be deleted.
    removeBreakdown(dm, id, Accounts::MovementBreakdown);
}

} // namespace Movements

namespace Transfers {

// The time of entry comes from the clock, not from the entry, and the note is stored empty.
void insert(TDM &dm, int id, const TransferEntry &e)
{
    dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_TRANS_FONDS (ID_MVT, CPT_DEP, CPT_REC, DATE_MVT, TIME_MVT, MONTANT, NOTA) "
                                      "VALUES (:ID_MVT, :CPT_DEP, :CPT_REC, :DATE_MVT, :TIME_MVT, :MONTANT, :NOTA)"),
                       {{"ID_MVT", id}, {"CPT_DEP", e.from}, {"CPT_REC", e.to}, {"DATE_MVT", e.date}, {"TIME_MVT", Clock::timeOfDay()},
                        {"MONTANT", e.amount}, {"NOTA", QString()}});
}

void update(TDM &dm, int id, const TransferEntry &e)
{
    requireSingle(dm, TransferTable, id);
    dm.MAIN_DB.execute(QStringLiteral("UPDATE F_TRANS_FONDS SET CPT_DEP=:CPT_DEP, CPT_REC=:CPT_REC, DATE_MVT=:DATE_MVT, MONTANT=:MONTANT "
                                      "WHERE ID_MVT=:ID_MVT"),
                       {{"ID_MVT", id}, {"CPT_DEP", e.from}, {"CPT_REC", e.to}, {"DATE_MVT", e.date}, {"MONTANT", e.amount}});
}

void remove(TDM &dm, int id)
{
    requireSingle(dm, TransferTable, id);
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_TRANS_FONDS WHERE ID_MVT=:ID_MVT"), {{"ID_MVT", id}});
    removeBreakdown(dm, id, Accounts::TransferBreakdown);
}

} // namespace Transfers

// Each denomination yields one line, in the list's order. A denomination absent from the counts
// gets a count of 0 and a zero amount.
std::vector<SheetLine> DepositSheetLines(TDM &dm, int transfer)
{
    const QHash<int, int> counts = Breakdown::read(dm, transfer, Accounts::TransferBreakdown);
    std::vector<SheetLine> lines;
    for (const Denomination &d : Breakdown::denominations(dm)) {
        const int n = counts.value(d.id);
        lines.push_back({d.label, n, Money::fromInt(d.value) * n});
    }
    return lines;
}
