/*
 * Builds and reads the fixed-size binary records exchanged with the canteen program: outgoing
 * export records of ExportRecordSize bytes and incoming expense records of ExpenseRecordSize
 * bytes. exportRecord starts from exportHeader, so every export record carries the same month,
 * operation and operations-per-month bytes, and byte 0 tells a header (0) from a detainee line
 * (1). Strings pass through putString as a code page 1256 length-prefixed field, and integers are
 * little-endian. parseExpenses reverses expenseRecord's layout and reports a bad record through
 * invalid(), which throws AppError, so a faulty file yields no partial result.
 */
#include "CanteenFiles.h"

#include "Cp1256.h"
#include "Errors.h"
#include "Labels.h"

#include <QtEndian>

namespace CanteenFiles {

namespace {

// A length byte then the string's bytes, cut to the field; the rest stays zero.
void putString(QByteArray &record, int at, int maxBytes, const QString &text)
{
    // The length byte counts the bytes after encoding and cutting, not the characters, so the
    // reader must take exactly that many bytes after it. A field of maxBytes therefore occupies
    // maxBytes + 1 bytes from 'at'.
    const QByteArray bytes = Cp1256::fromUnicode(text).left(maxBytes);
    record[at] = char(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        record[at + 1 + i] = bytes[i];
}

} // namespace

// The header record: the month, the operation and the number of operations
// a month holds; every record of the file starts the same.
QByteArray exportHeader(int month, int operation)
{
    // Zero-filled, so byte 0 stays 0 for the header, and every unused string byte and padding byte
    // stays 0.
    QByteArray record(ExportRecordSize, '\0');
    record[1] = char(month);
    record[2] = char(operation);
    record[3] = char(OpsPerMonthInFile);
    return record;
}

namespace {

// index is the 1-based record position, the same numbering ExpenseRecord::index uses.
[[noreturn]] void invalid(int index, const QString &fault)
{
    throw AppError(QStringLiteral("Le fichier d'import est invalide !\rEnregistrement n° %1 : %2").arg(index).arg(fault));
}

// DECIMAL(15,2): 13 digits before the point.
constexpr int64_t LargestStoredUnits = 99999999999999900;   // 9 999 999 999 999.99
// Since 9 999 999 999 999.99 is 99999999999999900 units, 100 units make a cent, and the extra 49
// admits any value that rounding to the cent brings back within range: ...99.9949 rounds down to
// ...99.99 and passes, while ...99.9950 is rejected.
constexpr int64_t LargestRoundedUnits = LargestStoredUnits + 49;

} // namespace

QByteArray exportRecord(int month, int operation, const ExportLine &line)
{
    QByteArray record = exportHeader(month, operation);
    // Marks a detainee line, against 0 in the header record that exportHeader builds alone.
    record[0] = 1;
    qToLittleEndian<qint32>(line.id, record.data() + 4);
    // Field layout: number length at 8 and its bytes at 9–18, name at 19–79, Arabic name at
    // 80–140, and the 8-byte balance in raw units at 144–151.
    putString(record, 8, 10, line.number);
    putString(record, 19, 60, line.name);
    putString(record, 80, 60, line.arabicName);
    qToLittleEndian<qint64>(line.balance.units(), record.data() + 144);
    return record;
}

QString exportFileName(int month, int operation)
{
    // Month 9, operation 2 gives "GREF_" + the ninth abbreviation + "_2.DAT". A month outside 1–12
    // gets an empty abbreviation from QStringList::value rather than failing.
    return QStringLiteral("GREF_") + Labels::MonthAbbreviations().value(month - 1) + QLatin1Char('_') + QString::number(operation) + QStringLiteral(".DAT");
}

ExpenseFile parseExpenses(const QByteArray &content)
{
    ExpenseFile file;
    if (content.isEmpty())
        return file;
    const int count = int(content.size() / ExpenseRecordSize);
    // Example: 70 bytes give count 2, and record 3, the incomplete one, is named in the error.
    if (content.size() % ExpenseRecordSize != 0)
        invalid(count + 1, QStringLiteral("le fichier s'arrête au milieu d'un enregistrement (taille %1 octets, multiple de %2 attendu).")
                               .arg(content.size())
                               .arg(ExpenseRecordSize));
    const auto *bytes = reinterpret_cast<const uchar *>(content.constData());
    // Month and operation come from bytes 0 and 1 of the first record only, as the header states.
    file.month = bytes[0];
    file.operation = bytes[1];
    if (file.month < 1 || file.month > 12)
        invalid(1, QStringLiteral("mois %1 (de 1 à 12 attendu).").arg(file.month));
    if (file.operation < 1 || file.operation > OpsPerMonthInFile)
        invalid(1, QStringLiteral("numéro de cantine %1 (de 1 à %2 attendu).").arg(file.operation).arg(OpsPerMonthInFile));
    file.records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const uchar *r = bytes + qsizetype(i) * ExpenseRecordSize;
        ExpenseRecord rec;
        rec.index = i + 1;
        rec.id = qFromLittleEndian<qint32>(r + 4);
        // At most MaxNumberLength (15) bytes, so the string ends by byte 23 and cannot run into
        // the amount at 24–31.
        const int length = r[8];
        if (length > MaxNumberLength)
            invalid(rec.index, QStringLiteral("longueur du N° Ecrou %1 (%2 au plus).").arg(length).arg(MaxNumberLength));
        rec.number = Cp1256::toUnicode(QByteArray(reinterpret_cast<const char *>(r + 9), length)).trimmed();
        const qint64 units = qFromLittleEndian<qint64>(r + 24);
        if (units > LargestRoundedUnits || units < -LargestRoundedUnits)
            invalid(rec.index, QStringLiteral("montant hors limites."));
        // Fractions of a cent rounded once, half away from zero, as the database would store them.
        rec.amount = Money::fromUnits(units).rounded(2);
        file.records.push_back(rec);
    }
    return file;
}

QByteArray expenseRecord(int month, int operation, int id, const QString &number, Money amount)
{
    // Uses the same offsets parseExpenses reads. The amount is written in raw units without
    // rounding, so a round trip through parseExpenses rounds it to the cent.
    QByteArray record(ExpenseRecordSize, '\0');
    record[0] = char(month);
    record[1] = char(operation);
    qToLittleEndian<qint32>(id, record.data() + 4);
    putString(record, 8, MaxNumberLength, number);
    qToLittleEndian<qint64>(amount.units(), record.data() + 24);
    return record;
}

} // namespace CanteenFiles
