#pragma once

#include "CanteenFiles.h"
#include "Money.h"

#include <QDate>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class TDM;

// The exchange with the canteen: the export of the balances before an
// operation, the import of what was spent after it. No windows: the windows
// ask the questions and show the messages.
namespace Canteen {

// Every detainee with his exits counted and his balance at the end of the
// year (rows up to 1 January of the next year), in one statement read in one
// snapshot: the detainees (kind 0), then the receipts (1) and the expenses (2)
// summed by detainee. Each table is read once in its natural order and
// grouped by a sort: a sum per detainee through the indexes reads the same
// rows in the order of the index, half as fast on a full year.
inline constexpr char BalancesSql[] =
    "SELECT 0 AS KIND, D.ID_DET, D.NO_ECROU, D.NOM, D.NOM_AR, "
    "(SELECT COUNT(*) FROM F_SORTIE S WHERE S.ID_DET=D.ID_DET) AS GONE, CAST(NULL AS DECIMAL(18,2)) AS AMOUNT FROM T_DETENU D "
    "UNION ALL SELECT 1, R.ID_DET+0, NULL, NULL, NULL, 0, SUM(R.MONTANT) FROM F_RECETTE R WHERE R.DATE_REC+0<=:DATE_D GROUP BY 2 "
    "UNION ALL SELECT 2, P.ID_DET+0, NULL, NULL, NULL, 0, SUM(P.MONTANT) FROM F_DEPENSE P WHERE P.DATE_DEP+0<=:DATE_D GROUP BY 2";

struct DetaineeBalance
{
    int id = 0;
    QString number;
    QString name;
    QString arabicName;
    bool gone = false;  // an exit is recorded
    Money balance;
};
std::vector<DetaineeBalance> detaineeBalances(TDM &dm);

// The detainees present (no exit row) by registration number, with their balances.
std::vector<CanteenFiles::ExportLine> presentDetainees(TDM &dm);

// The (month, operation) pairs of F_OPER (exported), or of the imported
// canteen rows of F_DEPENSE, each read in one statement; month * 100 + operation.
QSet<int> exportedOperations(TDM &dm);
QSet<int> importedOperations(TDM &dm);
inline int operationKey(int month, int operation) { return month * 100 + operation; }

// The expense type (TYPE_DEP) of the canteen.
inline constexpr int CanteenType = 4;

// The date of the first export of the operation, when it was exported.
std::optional<QDate> exportDate(TDM &dm, int month, int operation);

// Writes the operation's file in the folder, whole or not at all (a
// temporary name renamed over the target once written and flushed), then
// records the operation in F_OPER when it is its first export and commits.
// progress(done, total) runs after each detainee. Returns the file written;
// throws AppError naming the file and the reason, with F_OPER unchanged.
QString writeExport(TDM &dm, int month, int operation, const QString &folder,
                    const std::function<void(int, int)> &progress = {});
// The same under a name of the caller's choosing (scripted exchange).
QString writeExportFile(TDM &dm, int month, int operation, const QString &path,
                        const std::function<void(int, int)> &progress = {});

// What an expense file holds, checked against the year.
class Import
{
public:
    // Reads the file once and prepares the preview. An empty file gives no
    // records (empty() is true); an unreadable or invalid one throws AppError.
    static Import read(TDM &dm, const QString &path);
    static Import fromContent(TDM &dm, const QByteArray &content);

    bool empty() const { return m_file.records.empty(); }
    int month() const { return m_file.month; }
    int operation() const { return m_file.operation; }
    const CanteenFiles::ExpenseFile &file() const { return m_file; }

    // The detainees the file drives below zero: one line per detainee, his
    // records summed; the old balance gives back what an earlier import of
    // the operation debited him.
    struct PreviewLine
    {
        int id = 0;
        QString number;
        QString name;   // "????" when no detainee has the number
        Money oldBalance;
        Money spent;
        Money balance() const { return oldBalance - spent; }
    };
    const std::vector<PreviewLine> &negatives() const { return m_negatives; }

    // Records that cannot be imported: no valid detainee id, an id no
    // detainee has, or a number that is another detainee's.
    const std::vector<CanteenFiles::ExpenseRecord> &unknown() const { return m_unknown; }

    // Detainees who have left, with what the file and the earlier import
    // of the operation debit them.
    struct Departed
    {
        int id = 0;
        QString number;
        QString name;
        Money inFile;
        Money earlier;
    };
    const std::vector<Departed> &departed() const { return m_departed; }

    // The earlier import of the operation (its own rows only).
    struct Earlier
    {
        int count = 0;
        Money total;
        bool sameAmounts = false; // the file debits each detainee what the earlier import did
    };
    const Earlier &earlier() const { return m_earlier; }

    // The refusal of a canteen date, or an empty text.
    QString dateRefusal(const QDate &date, int fiscalYear) const;

    // In one transaction: the earlier import of the operation removed (its
    // rows only; those of departed detainees kept when they are left out),
    // then one expense per record with a positive amount and a known
    // detainee. Returns the rows written; a database error rolls back
    // everything and throws, the earlier import kept.
    int apply(TDM &dm, const QDate &date, bool includeDeparted, const std::function<void(int, int)> &progress = {}) const;

    // "Import Cantine SEPT - 2"
    static QString note(int month, int operation);

private:
    void prepare(TDM &dm);

    CanteenFiles::ExpenseFile m_file;
    std::vector<PreviewLine> m_negatives;
    std::vector<CanteenFiles::ExpenseRecord> m_unknown;
    std::vector<Departed> m_departed;
    QSet<int> m_departedIds;
    QSet<int> m_unknownIndexes;
    Earlier m_earlier;
};

// The detainees below zero now that the operation's import is recorded, as
// the import window listed them: each with his balance before that import
// and what it debited him, by registration number.
std::vector<Import::PreviewLine> negativesAfterImport(TDM &dm, int month, int operation);

} // namespace Canteen
