/*
 * Implements the canteen exchange. detaineeBalances reads every detainee's year-end balance
 * through BalancesSql. The export writes the present detainees to a file and records the
 * operation's first export in F_OPER. The import reads an expense file and prepares a preview,
 * then applies it. read and fromContent parse the content and, when it has records, call prepare,
 * which sorts records into unknown, negative and departed cases and sums up the earlier import.
 * apply then removes the earlier import and inserts the importable records in one transaction,
 * skipping the records whose indexes and ids prepare collected. A failed write throws AppError,
 * and a commit that CommitOrRestore rejects throws SilentAbort.
 */
#include "Canteen.h"

#include "AppState.h"
#include "Clock.h"
#include "Errors.h"
#include "Files.h"
#include "Labels.h"
#include "UDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMultiHash>
#include <QSaveFile>

#include <algorithm>

namespace Canteen {

namespace {

// What the operation's import recorded (its own rows), summed by detainee;
// the number of rows in *rows when asked.
QHash<int, Money> importedByDetainee(TDM &dm, int month, int operation, int *rows = nullptr)
{
    // Only canteen-type rows of this month and operation are counted, and only those whose NOTA
    // starts with the import note prefix. Other expense rows of the operation are left out.
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_DET, SUM(MONTANT), COUNT(*) FROM F_DEPENSE WHERE (TYPE_DEP=:TYPE_DEP) AND (MM=:MM) AND (NUM=:NUM) "
                                           "AND (NOTA STARTING WITH :NOTE) GROUP BY ID_DET"));
    q.bind({{QStringLiteral("TYPE_DEP"), CanteenType},
            {QStringLiteral("MM"), month},
            {QStringLiteral("NUM"), operation},
            {QStringLiteral("NOTE"), ServiceSql::CanteenImportNote}});
    QHash<int, Money> amounts;
    for (const auto &row : q.fetchAll().rows) {
        amounts.insert(row[0].toInt(), row[1].toMoney());
        // Counts are added to *rows, so the caller must start it at zero, as m_earlier.count does.
        if (rows)
            *rows += row[2].toInt();
    }
    return amounts;
}

// Each pair is folded into operationKey. For example, month 9 and operation 2 give 902. Rows with
// a null part are skipped, and duplicate pairs collapse in the set.
QSet<int> operationKeys(TDM &dm, const QString &sql)
{
    QSet<int> keys;
    fb::Query q(dm.MAIN_DB, sql);
    for (const auto &row : q.fetchAll().rows)
        if (!row[0].isNull() && !row[1].isNull())
            keys.insert(operationKey(row[0].toInt(), row[1].toInt()));
    return keys;
}

} // namespace

std::vector<DetaineeBalance> detaineeBalances(TDM &dm)
{
    fb::Query q(dm.MAIN_DB, QLatin1String(BalancesSql));
    // One snapshot makes the detainee, receipt and expense parts of the union see the same
    // committed data.
    q.setSnapshot(true);
    q.bind({{QStringLiteral("DATE_D"), QDate(dm.state().FiscalYear + 1, 1, 1)}});
    const fb::ResultSet rows = q.fetchAll();
    std::vector<DetaineeBalance> out;
    QHash<int, size_t> at;
    for (const auto &row : rows.rows) {
        // Two passes are made over the rows, so the order in which the union returns its kinds
        // does not matter. The first pass keeps only kind 0 rows and maps each id to its position
        // in out.
        if (row[0].toInt() != 0)
            continue;
        at.insert(row[1].toInt(), out.size());
        out.push_back({row[1].toInt(), row[2].toString(), row[3].toString(), row[4].toString(), row[5].toInt() > 0, Money()});
    }
    // A null amount counts as nothing; rows of an id no detainee has are not anyone's balance.
    for (const auto &row : rows.rows) {
        const int kind = row[0].toInt();
        if (kind == 0 || row[1].isNull())
            continue;
        const auto found = at.constFind(row[1].toInt());
        if (found == at.constEnd())
            continue;
        Money &balance = out[*found].balance;
        // Receipts add and expenses subtract. For example, receipts of 150.00 and expenses of
        // 40.00 give a balance of 110.00.
        balance = kind == 1 ? balance + row[6].toMoney() : balance - row[6].toMoney();
    }
    return out;
}

std::vector<CanteenFiles::ExportLine> presentDetainees(TDM &dm)
{
    std::vector<CanteenFiles::ExportLine> lines;
    // Detainees with any exit row are left out of the export.
    for (const DetaineeBalance &d : detaineeBalances(dm))
        if (!d.gone)
            lines.push_back({d.id, d.number, d.name, d.arabicName, d.balance});
    // By registration number (byte order, as the database sorts the ASCII column), then by id.
    std::sort(lines.begin(), lines.end(), [](const CanteenFiles::ExportLine &a, const CanteenFiles::ExportLine &b) {
        const int c = a.number.compare(b.number);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    return lines;
}

QSet<int> exportedOperations(TDM &dm)
{
    return operationKeys(dm, QStringLiteral("SELECT MM, NO_OPER FROM F_OPER"));
}

QSet<int> importedOperations(TDM &dm)
{
    // Any F_DEPENSE row with a positive month counts, whatever its type or note.
    return operationKeys(dm, QStringLiteral("SELECT DISTINCT MM, NUM FROM F_DEPENSE WHERE MM > 0"));
}

std::optional<QDate> exportDate(TDM &dm, int month, int operation)
{
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT MM, NO_OPER, DATE_EXP FROM F_OPER WHERE(MM=:MM) AND      (NO_OPER=:NO_OPER)"));
    q.bind({{QStringLiteral("MM"), month}, {QStringLiteral("NO_OPER"), operation}});
    const fb::ResultSet rows = q.fetchAll();
    if (rows.rows.empty())
        return std::nullopt;
    // Only the first row's DATE_EXP is used. With no row, the operation has never been exported.
    return rows.rows[0][2].toDate();
}

QString writeExport(TDM &dm, int month, int operation, const QString &folder, const std::function<void(int, int)> &progress)
{
    return writeExportFile(dm, month, operation, QDir(folder).filePath(CanteenFiles::exportFileName(month, operation)), progress);
}

QString writeExportFile(TDM &dm, int month, int operation, const QString &path, const std::function<void(int, int)> &progress)
{
    // fail always throws, so the code after each failed step never runs. The QSaveFile is then
    // destroyed uncommitted, and its temporary file is discarded.
    const auto fail = [&path](const QFileDevice &file) {
        throw AppError(QStringLiteral("Le fichier n'a pas été exporté : ") + QDir::toNativeSeparators(path) + QStringLiteral("\r") + FileFault(file)
                       + QStringLiteral("\rL'ancien fichier, s'il existait, est resté tel quel."));
    };
    const auto lines = presentDetainees(dm);

    // Written beside the target under a temporary name, flushed, then
    // renamed over it: an interrupted export never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file);
    // The header and every record must be written at exactly ExportRecordSize bytes. A short write
    // counts as a failure.
    if (file.write(CanteenFiles::exportHeader(month, operation)) != CanteenFiles::ExportRecordSize)
        fail(file);
    const int total = int(lines.size());
    int done = 0;
    for (const auto &line : lines) {
        if (file.write(CanteenFiles::exportRecord(month, operation, line)) != CanteenFiles::ExportRecordSize)
            fail(file);
        if (progress)
            progress(++done, total);
    }
    if (!file.commit())
        fail(file);

    // The first export date stays that of the first export.
    if (!exportDate(dm, month, operation)) {
        fb::Transaction transaction(dm.MAIN_DB);
        dm.MAIN_DB.execute(QStringLiteral("INSERT INTO F_OPER       (MM, NO_OPER, DATE_EXP) VALUES(:MM, :NO_OPER, :DATE_EXP)"),
                           {{QStringLiteral("MM"), month}, {QStringLiteral("NO_OPER"), operation}, {QStringLiteral("DATE_EXP"), Clock::today()}});
        if (!dm.CommitOrRestore(transaction))
            throw SilentAbort();
    }
    return path;
}

// ---------------------------------------------------------------------------

QString Import::note(int month, int operation)
{
    // The month picks its abbreviation at index month - 1. A month outside the list gets an empty
    // abbreviation from value().
    return QLatin1String(ServiceSql::CanteenImportNote) + Labels::MonthAbbreviations().value(month - 1) + QStringLiteral(" - ") + QString::number(operation);
}

Import Import::read(TDM &dm, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Impossible de lire le fichier : ") + QDir::toNativeSeparators(path) + QStringLiteral("\r") + FileFault(file));
    // An expense file holds a few thousand records of 32 bytes.
    constexpr qint64 Largest = 64ll * 1024 * 1024;
    // The size is checked before readAll, so an oversized file is refused without being loaded
    // into memory.
    if (file.size() > Largest)
        throw AppError(QStringLiteral("Le fichier d'import est invalide !\r") + QDir::toNativeSeparators(path)
                       + QStringLiteral(" : fichier trop volumineux pour un fichier de cantine."));
    const QByteArray content = file.readAll();
    // Errors are checked after readAll, so a failure partway through the read is reported rather
    // than parsed as a short file.
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Impossible de lire le fichier : ") + QDir::toNativeSeparators(path) + QStringLiteral("\r") + FileFault(file));
    return fromContent(dm, content);
}

Import Import::fromContent(TDM &dm, const QByteArray &content)
{
    Import import;
    import.m_file = CanteenFiles::parseExpenses(content);
    // When the file holds no records, prepare is skipped and every preview list stays empty.
    if (!import.empty())
        import.prepare(dm);
    return import;
}

void Import::prepare(TDM &dm)
{
    struct Detainee
    {
        QString number;
        QString name;
        bool gone = false;
        Money balance;
    };
    QHash<int, Detainee> detainees;
    // A multi-hash is used because several detainees may share a trimmed registration number. The
    // number check below accepts any of them.
    QMultiHash<QString, int> byNumber;
    for (const DetaineeBalance &b : detaineeBalances(dm)) {
        Detainee d{b.number.trimmed(), b.arabicName.trimmed(), b.gone, b.balance};
        detainees.insert(b.id, d);
        byNumber.insert(d.number, b.id);
    }

    // The operation's earlier import: its own rows, by detainee.
    const QHash<int, Money> earlier = importedByDetainee(dm, m_file.month, m_file.operation, &m_earlier.count);
    for (const Money &amount : earlier)
        m_earlier.total += amount;

    // What the file debits each known detainee, in the order of his first record.
    QHash<int, Money> spent;
    std::vector<int> order;
    QHash<int, QString> numberOf;
    for (const auto &rec : m_file.records) {
        // Records with a zero or negative amount are dropped entirely. They are neither unknown
        // nor debited, and apply skips them too.
        if (rec.amount <= Money())
            continue;
        const auto found = detainees.constFind(rec.id);
        bool valid = rec.id > 0 && found != detainees.constEnd();
        // A number that is another detainee's would debit someone the preview does not name.
        if (valid && !rec.number.isEmpty() && byNumber.contains(rec.number) && !byNumber.values(rec.number).contains(rec.id))
            valid = false;
        if (!valid) {
            m_unknown.push_back(rec);
            // Unknown records are tracked by their index in the file, so apply can skip exactly
            // those records even when another record has the same id.
            m_unknownIndexes.insert(rec.index);
            continue;
        }
        if (!spent.contains(rec.id)) {
            order.push_back(rec.id);
            numberOf.insert(rec.id, rec.number);
        }
        spent[rec.id] += rec.amount;
    }

    for (int id : order) {
        const Detainee &d = detainees[id];
        // The earlier import is added back because apply deletes it before inserting. For example,
        // a balance of 20.00, an earlier import of 30.00 and a spend of 60.00 give an old balance
        // of 50.00, so the line shows -10.00.
        const Money old = d.balance + earlier.value(id);
        if (old < spent[id]) {
            const QString number = numberOf[id];
            PreviewLine line{id, number, byNumber.contains(number) ? d.name : QStringLiteral("????"), old, spent[id]};
            m_negatives.push_back(line);
        }
    }

    // Departed detainees the file or the earlier import touch.
    std::vector<int> touched = order;
    for (auto it = earlier.constBegin(); it != earlier.constEnd(); ++it)
        if (!spent.contains(it.key()))
            touched.push_back(it.key());
    for (int id : touched) {
        const auto d = detainees.constFind(id);
        if (d == detainees.constEnd() || !d->gone)
            continue;
        m_departed.push_back({id, d->number, d->name, spent.value(id), earlier.value(id)});
        m_departedIds.insert(id);
    }

    if (m_earlier.count > 0) {
        QHash<int, Money> earlierNonZero;
        for (auto it = earlier.constBegin(); it != earlier.constEnd(); ++it)
            if (!it.value().isZero())
                earlierNonZero.insert(it.key(), it.value());
        // Zero earlier sums are dropped before the comparison because spent holds only positive
        // sums. For example, earlier sums of {5: 10.00, 8: 0.00} match a file that debits only
        // detainee 5 by 10.00.
        m_earlier.sameAmounts = earlierNonZero == spent;
    }
}

QString Import::dateRefusal(const QDate &date, int fiscalYear) const
{
    // The canteen date must fall in the file's month. Its year is checked only against the end of
    // the fiscal year.
    if (!date.isValid() || date.month() != m_file.month)
        return QStringLiteral("La date de la cantine ne correspond pas au mois !");
    // A later date would move the balance but escape the balances at a date and the closing.
    if (date > QDate(fiscalYear, 12, 31))
        return QStringLiteral("La date de la cantine ne correspond pas à l'exercice en cours !");
    return {};
}

int Import::apply(TDM &dm, const QDate &date, bool includeDeparted, const std::function<void(int, int)> &progress) const
{
    fb::Transaction transaction(dm.MAIN_DB);
    QString remove = QStringLiteral("DELETE FROM F_DEPENSE WHERE(TYPE_DEP=:TYPE_DEP) AND      (MM=:MM) AND      (NUM=:NUM) AND (NOTA STARTING WITH :NOTE)");
    // When departed detainees are left out, their earlier rows are kept instead of deleted,
    // because no new rows will replace them.
    if (!includeDeparted)
        remove += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM F_SORTIE S WHERE S.ID_DET=F_DEPENSE.ID_DET)");
    dm.MAIN_DB.execute(remove, {{QStringLiteral("TYPE_DEP"), CanteenType},
                                {QStringLiteral("MM"), m_file.month},
                                {QStringLiteral("NUM"), m_file.operation},
                                {QStringLiteral("NOTE"), ServiceSql::CanteenImportNote}});

    fb::Query insert(dm.MAIN_DB, QStringLiteral("INSERT INTO F_DEPENSE       (ID_DEP, TYPE_DEP, DATE_DEP, MM, NUM,        ID_DET, TIME_DEP, MONTANT, NOTA) "
                                                "VALUES(:ID_DEP, :TYPE_DEP, :DATE_DEP, :MM, :NUM,        :ID_DET, :TIME_DEP, :MONTANT, :NOTA)"));
    const QString nota = note(m_file.month, m_file.operation);
    const QTime time = Clock::timeOfDay();
    const int total = int(m_file.records.size());
    int written = 0;
    int done = 0;
    for (const auto &rec : m_file.records) {
        // These are the same tests prepare applied: a positive amount, an index not marked
        // unknown, and, unless departed detainees are included, an id not among them.
        const bool importable = rec.amount > Money() && !m_unknownIndexes.contains(rec.index)
                                && (includeDeparted || !m_departedIds.contains(rec.id));
        if (importable) {
            // Each row takes a new id from GEN_ID_RD inside the transaction. All rows share one
            // time of day and one note.
            insert.bind({{QStringLiteral("ID_DEP"), dm.NextId(QStringLiteral("GEN_ID_RD"))},
                         {QStringLiteral("TYPE_DEP"), CanteenType},
                         {QStringLiteral("DATE_DEP"), date},
                         {QStringLiteral("MM"), m_file.month},
                         {QStringLiteral("NUM"), m_file.operation},
                         {QStringLiteral("ID_DET"), rec.id},
                         {QStringLiteral("TIME_DEP"), time},
                         {QStringLiteral("MONTANT"), rec.amount},
                         {QStringLiteral("NOTA"), nota}});
            insert.exec();
            ++written;
        }
        // Progress counts every record, including skipped ones, so it always reaches the total.
        if (progress)
            progress(++done, total);
    }
    // If the commit fails, CommitOrRestore rejects it and SilentAbort is thrown; the header says
    // the earlier import is then kept.
    if (!dm.CommitOrRestore(transaction))
        throw SilentAbort();
    return written;
}

std::vector<Import::PreviewLine> negativesAfterImport(TDM &dm, int month, int operation)
{
    // This rebuilds the preview after the import: it selects detainees now below zero whom the
    // import debited. Their old balance is the current one plus what the import took. For example,
    // a balance of -10.00 after 60.00 spent gives 50.00.
    const QHash<int, Money> spent = importedByDetainee(dm, month, operation);
    std::vector<Import::PreviewLine> lines;
    for (const DetaineeBalance &d : detaineeBalances(dm))
        if (spent.contains(d.id) && d.balance < Money())
            lines.push_back({d.id, d.number.trimmed(), d.arabicName.trimmed(), d.balance + spent[d.id], spent[d.id]});
    // Lines are sorted by trimmed registration number alone, so equal numbers keep no guaranteed
    // order.
    std::sort(lines.begin(), lines.end(), [](const Import::PreviewLine &a, const Import::PreviewLine &b) { return a.number < b.number; });
    return lines;
}

} // namespace Canteen
