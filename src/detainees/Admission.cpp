/*
 * Writes a detainee's admission: the T_DETENU row and the opening receipt in F_RECETTE that
 * carries a positive opening balance. insert adds both. update rewrites the row, moves the
 * receipts to the new entry type's receipt type and shifts the opening receipt by the change of
 * balance. remove deletes the row with its type-4 receipts and its effects. None of these
 * functions commits.
 */
#include "Admission.h"

#include "Clock.h"
#include "UDM.h"

namespace Admission {

namespace {

// Runs one select on the year connection and returns all its rows at once.
fb::ResultSet rowsOf(TDM &dm, const QString &sql, const fb::Params &params)
{
    fb::Query q(dm.MAIN_DB, sql);
    q.bind(params);
    return q.fetchAll();
}

// The id comes from generator GEN_ID_RD, and the time is the current time of day. NOTA is always
// the opening note, whatever the amount.
void insertReceipt(TDM &dm, int detaineeId, int type, const QDate &date, Money amount)
{
    dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_RECETTE (ID_REC, TYPE_REC, ID_DET, DATE_REC, TIME_REC, MONTANT, NOTA) "
                                      "VALUES (:ID_REC, :TYPE_REC, :ID_DET, :DATE_REC, :TIME_REC, :MONTANT, :NOTA)"),
                       {{"ID_REC", dm.NextId(QStringLiteral("GEN_ID_RD"))},
                        {"TYPE_REC", type},
                        {"ID_DET", detaineeId},
                        {"DATE_REC", date},
                        {"TIME_REC", Clock::timeOfDay()},
                        {"MONTANT", amount},
                        {"NOTA", QString::fromLatin1(OpeningNote)}});
}

} // namespace

void insert(TDM &dm, int id, const AdmissionEntry &e, const QString &login, const QDate &today)
{
    dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_DETENU (ID_DET, NO_ECROU, NOM, NOM_AR, ID_ETAB, TYPE_ENTREE, DATE_IN, "
                                      "SOLDE_INIT, NEW_SOLDE, USERID, DATE_C, DATE_M) VALUES (:ID_DET, :NO_ECROU, :NOM, "
                                      ":NOM_AR, :ID_ETAB, :TYPE_ENTREE, :DATE_IN, :SOLDE_INIT, 0, :USERID, :DATE_C, :DATE_M)"),
                       {{"ID_DET", id},
                        {"NO_ECROU", e.number},
                        {"NOM", e.name},
                        {"NOM_AR", e.arabicName},
                        {"ID_ETAB", e.establishment},
                        {"TYPE_ENTREE", e.entryType},
                        {"DATE_IN", e.entryDate},
                        {"SOLDE_INIT", e.openingBalance},
                        {"USERID", login},
                        {"DATE_C", today},
                        {"DATE_M", today}});
    // Only a positive balance gets a receipt. A zero or negative one is kept on the row alone.
    if (e.openingBalance > Money())
        insertReceipt(dm, id, receiptType(e.entryType), e.openingReceiptDate(), e.openingBalance);
}

Money storedOpeningBalance(TDM &dm, int id)
{
    const fb::Value v = dm.MAIN_DB.selectValue(QStringLiteral("SELECT SOLDE_INIT FROM T_DETENU WHERE ID_DET=:ID_DET"), {{"ID_DET", id}});
    // A null SOLDE_INIT reads as zero.
    return v.isNull() ? Money() : v.toMoney();
}

bool hasCarriedBalance(TDM &dm, int id)
{
    // True when at least one receipt of type 4 or 5 with the carry note exists for the detainee.
    return !dm.MAIN_DB
                .selectValue(QStringLiteral("SELECT FIRST 1 ID_REC FROM F_RECETTE WHERE ID_DET=:ID_DET AND TYPE_REC IN (4, 5) "
                                            "AND NOTA=:NOTA"),
                             {{"ID_DET", id}, {"NOTA", QString::fromLatin1(CarryNote)}})
                .isNull();
}

void update(TDM &dm, int id, const AdmissionEntry &e, const QString &login, const QDate &today)
{
    // The old balance and entry type are read before the update overwrites them. The receipt moves
    // by their difference and is looked up by the old type.
    const fb::ResultSet before =
        rowsOf(dm, QStringLiteral("SELECT SOLDE_INIT, TYPE_ENTREE FROM T_DETENU WHERE ID_DET=:ID_DET"), {{"ID_DET", id}});
    // A row deleted meanwhile throws before anything is written.
    if (before.rows.empty())
        throw AppError(QStringLiteral("Ce détenu n'existe plus : il a été supprimé sur un autre poste."));
    const Money oldBalance = before.rows[0][0].isNull() ? Money() : before.rows[0][0].toMoney();
    const int oldType = before.rows[0][1].toInt();

    dm.MAIN_DB.execute(QStringLiteral("UPDATE T_DETENU SET NO_ECROU=:NO_ECROU, NOM=:NOM, NOM_AR=:NOM_AR, DATE_IN=:DATE_IN, "
                                      "SOLDE_INIT=:SOLDE_INIT, TYPE_ENTREE=:TYPE_ENTREE, ID_ETAB=:ID_ETAB, USERID=:USERID, "
                                      "DATE_M=:DATE_M WHERE ID_DET=:ID_DET"),
                       {{"ID_DET", id},
                        {"NO_ECROU", e.number},
                        {"NOM", e.name},
                        {"NOM_AR", e.arabicName},
                        {"DATE_IN", e.entryDate},
                        {"SOLDE_INIT", e.openingBalance},
                        {"TYPE_ENTREE", e.entryType},
                        {"ID_ETAB", e.establishment},
                        {"USERID", login},
                        {"DATE_M", today}});

    // The opening receipt: the first of the former entry type's receipt type.
    const int oldReceiptType = receiptType(oldType);
    const int newReceiptType = receiptType(e.entryType);
    // The receipts are read under the old type before the type is changed below. The first by
    // ID_REC counts as the opening one.
    const fb::ResultSet receipts =
        rowsOf(dm, QStringLiteral("SELECT ID_REC, MONTANT, NOTA FROM F_RECETTE WHERE ID_DET=:ID_DET AND TYPE_REC=:TYPE_REC ORDER BY ID_REC"),
               {{"ID_DET", id}, {"TYPE_REC", oldReceiptType}});
    // Every receipt of the old type is moved, not only the opening one.
    if (oldReceiptType != newReceiptType)
        dm.MAIN_DB.execute(QStringLiteral("UPDATE F_RECETTE SET TYPE_REC=:NEW_TYPE WHERE ID_DET=:ID_DET AND TYPE_REC=:OLD_TYPE"),
                           {{"ID_DET", id}, {"NEW_TYPE", newReceiptType}, {"OLD_TYPE", oldReceiptType}});

    const Money change = e.openingBalance - oldBalance;
    // With no receipt, a nonzero change becomes a new receipt. For example, old 0 and new 500
    // gives 500, and old 500 and new 300 gives -200.
    if (receipts.rows.empty()) {
        if (!change.isZero())
            insertReceipt(dm, id, newReceiptType, e.openingReceiptDate(), change);
        return;
    }
    const auto &opening = receipts.rows[0];
    const int receiptId = opening[0].toInt();
    const bool carried = opening[2].toString().trimmed() == QLatin1String(CarryNote);
    // For example, a receipt of 500 with an old balance of 500 and a new one of 800 gives a change
    // of 300 and an amount of 800.
    const Money amount = (opening[1].isNull() ? Money() : opening[1].toMoney()) + change;
    // A change that brings the receipt to zero deletes it (500 becoming 0: 500 - 500 = 0). A
    // receipt already at zero with no change is kept.
    if (!change.isZero() && amount.isZero()) {
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_RECETTE WHERE ID_REC=:ID_REC"), {{"ID_REC", receiptId}});
        return;
    }
    // A carried receipt keeps its date and is rewritten only when the amount changes.
    if (carried) {
        if (!change.isZero())
            dm.MAIN_DB.execute(QStringLiteral("UPDATE F_RECETTE SET MONTANT=:MONTANT WHERE ID_REC=:ID_REC"),
                               {{"ID_REC", receiptId}, {"MONTANT", amount}});
        return;
    }
    // Any other opening receipt takes the amount and the entry's receipt date even when the
    // balance is unchanged, so a new entry date moves it.
    dm.MAIN_DB.execute(QStringLiteral("UPDATE F_RECETTE SET MONTANT=:MONTANT, DATE_REC=:DATE_REC WHERE ID_REC=:ID_REC"),
                       {{"ID_REC", receiptId}, {"MONTANT", amount}, {"DATE_REC", e.openingReceiptDate()}});
}

void remove(TDM &dm, int id)
{
    // Only receipts of type 4 and the effects go with the row, and they are deleted before it.
    // Other receipt types and F_DEPENSE rows stay.
    const fb::Params key{{"ID_DET", id}};
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_RECETTE WHERE ID_DET=:ID_DET AND TYPE_REC=4"), key);
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_EFFET WHERE ID_DET=:ID_DET"), key);
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_DETENU WHERE ID_DET=:ID_DET"), key);
}

} // namespace Admission
