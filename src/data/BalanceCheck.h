#pragma once

#include "Money.h"

#include <QString>

#include <vector>

namespace fb {
class Connection;
}

// Whether every detainee's stored balance (NEW_SOLDE, kept by the triggers)
// equals what his rows say: the sum of his receipts minus the sum of his
// expenses, a missing amount counting 0. Read in one snapshot, one grouped
// statement per table; nothing is written.
namespace BalanceCheck {

struct Difference
{
    int id = 0;
    QString number;
    QString name;       // NOM_AR
    Money stored;       // NEW_SOLDE (a null one counts 0)
    Money fromRows;
    Money difference() const { return stored - fromRows; }
};

// The detainees whose stored balance differs from their rows, with both
// figures and the difference, by registration number: the detainees, then the
// receipts and the expenses summed by detainee, each table read once and
// grouped; rows of an id no detainee has count for nobody.
inline constexpr char ListSql[] =
    "SELECT X.ID_DET, MAX(X.NO_ECROU) AS NO_ECROU, MAX(X.NOM_AR) AS NOM_AR, SUM(X.STORED) AS STORED, SUM(X.FROM_ROWS) AS FROM_ROWS, "
    "SUM(X.STORED) - SUM(X.FROM_ROWS) AS DIFFERENCE FROM ("
    "SELECT D.ID_DET, D.NO_ECROU, D.NOM_AR, CAST(COALESCE(D.NEW_SOLDE, 0) AS DECIMAL(18,2)) AS STORED, CAST(0 AS DECIMAL(18,2)) AS FROM_ROWS, "
    "1 AS PRESENT FROM T_DETENU D "
    "UNION ALL SELECT R.ID_DET+0, NULL, NULL, 0, SUM(COALESCE(R.MONTANT, 0)), 0 FROM F_RECETTE R GROUP BY 1 "
    "UNION ALL SELECT P.ID_DET+0, NULL, NULL, 0, -SUM(COALESCE(P.MONTANT, 0)), 0 FROM F_DEPENSE P GROUP BY 1"
    ") X GROUP BY X.ID_DET HAVING SUM(X.PRESENT) > 0 AND SUM(X.STORED) <> SUM(X.FROM_ROWS) ORDER BY NO_ECROU, X.ID_DET";

// The detainees whose stored balance differs from their rows, by registration number.
std::vector<Difference> differences(fb::Connection &db);

} // namespace BalanceCheck
