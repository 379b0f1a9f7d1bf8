/*
 * Imports Excel sheets into the database, each button being a Command found by its object name in
 * kCommands. run fills a Cells converter (today's date and the workbook's date system) and sends
 * FreeEntries and Register to load, which wipes and recreates the detainee register, and every
 * other kind to writeMoneyRows, which adds receipts, expenses or opening balances for known
 * detainees. Both paths first read and check the whole sheet, gathering each row fault through
 * Faults, so an invalid sheet throws before any write. Writes then run in a single fb::Transaction
 * committed at the end. situation tells the caller beforehand whether a load is refused and how
 * many rows an earlier import left.
 */
#include "ExcelImport.h"

#include "Admission.h"
#include "AppState.h"
#include "Clock.h"
#include "Cp1256.h"
#include "Errors.h"
#include "Formats.h"
#include "ReferenceRules.h"
#include "TextUtil.h"
#include "UDM.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <charconv>
#include <cmath>

namespace ExcelImport {

namespace {

// Order numbers given to new effect kinds and establishments stop at these limits; see nextOrder.
constexpr int EffectOrderLimit = 2000;   // as the effect-kind editor keeps it
constexpr int EstablishmentOrderLimit = 32767;
// Text limits applied to registration numbers, Arabic names and effect labels read from cells.
constexpr int NumberLength = 10;
constexpr int ArabicNameLength = 40;
constexpr int EffectLabelLength = 40;
// DECIMAL(15,2): 13 digits before the point.
const Money LargestAmount = Money::fromUnits(99999999999999900);

// Fields by position: object name, label, workbook file, kind, then the receipt or expense type,
// and for the canteen workbooks the month and operation written into MM and NUM. The first entry
// has no file.
const std::vector<Command> kCommands = {
    {"btnInLibre", "In Libre", nullptr, Kind::FreeEntries},
    {"btnInTrans", "In Trans", "PRINC_2013.XLS", Kind::Register},
    {"btnImpSolde", "Imp Solde - LIST_DET.XLS", "LIST_DET.XLS", Kind::OpeningBalances},
    {"btnRecMdt", "LIST_REC_MDT.XLS", "LIST_REC_MDT.XLS", Kind::MoneyOrders, 0},
    {"btnRecTrav", "LIST_REC_TRAV.XLS", "LIST_REC_TRAV.XLS", Kind::Receipts, 1},
    {"btnRecPerm", "LIST_REC_PERM.XLS", "LIST_REC_PERM.XLS", Kind::Receipts, 2},
    {"btnRecDiv", "LIST_REC_DIV.XLS", "LIST_REC_DIV.XLS", Kind::Receipts, 3},
    {"btnDepTelex", "LIST_DEP_TELEX.XLS", "LIST_DEP_TELEX.XLS", Kind::Expenses, 0},
    {"btnDepMed", "LIST_DEP_MED.XLS", "LIST_DEP_MED.XLS", Kind::Expenses, 1},
    {"btnDepPerm", "LIST_DEP_PERM.XLS", "LIST_DEP_PERM.XLS", Kind::Expenses, 2},
    {"btnDepJrn", "LIST_DEP_JRN.XLS", "LIST_DEP_JRN.XLS", Kind::Expenses, 3},
    // The canteen workbooks: month 1, operation 2 for the first two, 1 for the third.
    {"btnDepCant", "LIST_DEP_CANT.XLS", "LIST_DEP_CANT.XLS", Kind::Expenses, 4, 1, 2},
    {"btnDepCant1", "LIST_DEP_CANT_1.XLS", "LIST_DEP_CANT_1.XLS", Kind::Expenses, 4, 1, 2},
    {"btnDepCant2", "LIST_DEP_CANT_2.XLS", "LIST_DEP_CANT_2.XLS", Kind::Expenses, 4, 1, 1},
    {"btnDepDiv", "LIST_DEP_DIV.XLS", "LIST_DEP_DIV.XLS", Kind::Expenses, 5},
};

// The shortest decimal text that reads back as the same double, in fixed notation.
QString shortestText(double value)
{
    // With no precision given, std::to_chars writes the shortest digits that round-trip. 400 bytes
    // hold any finite double in fixed notation, including the hundreds of zeros of the tiniest
    // values. On failure the empty text later fails centsOf's pattern.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// A decimal text rounded to the cent half away from zero, from all its digits.
std::optional<Money> centsOf(QString text)
{
    // Ordinary, no-break and narrow no-break spaces are all accepted as digit-group separators, so
    // "1 234.50" reads as 1234.50.
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    text.remove(QChar(0x202F));
    // Only a dot is accepted as decimal point, so "1234,50" fails. Any number of fraction digits
    // is allowed, since only the first three are used.
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = decimal.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool negative = m.captured(1) == QLatin1String("-");
    const QString fraction = m.captured(3);
    // Parses the magnitude truncated to the cent, without the sign, so rounding up below works
    // away from zero for negative amounts too.
    const auto cents = Money::parse(QString(m.captured(2) + QLatin1Char('.') + fraction.left(2)));
    if (!cents)
        return std::nullopt;
    Money amount = *cents;
    // Only the third fraction digit decides: "-1.235" gives 1.23 + 0.01 = 1.24, then -1.24, while
    // "1.2349" stays 1.23.
    if (fraction.size() > 2 && fraction[2] >= QLatin1Char('5'))
        amount += Money::fromUnits(100);
    // Checked after rounding, so 9999999999999.995 becomes ...100000.00 and is rejected.
    if (amount > LargestAmount)
        return std::nullopt;
    return negative ? -amount : amount;
}

QString cellText(const Workbook::Cell &cell)
{
    switch (cell.type) {
    case Workbook::Cell::Text:
        return cell.text;
    case Workbook::Cell::Number:
        return shortestText(cell.number);
    case Workbook::Cell::Date:
        return Formats::formatDate(cell.date);
    default:
        return cell.text;
    }
}

QDate withinYear(const QDate &date, int year)
{
    // Dates after 31 December of the fiscal year fall back to that day; earlier dates, even in an
    // earlier year, pass unchanged.
    const QDate last(year, 12, 31);
    return date > last ? last : date;
}

class Faults
{
public:
    explicit Faults(const Workbook::Sheet &sheet) : m_sheet(sheet) {}
    void add(int row, const QString &column, const QString &fault)
    {
        // Row numbers are the sheet's own row.number, and all faults of all rows are kept so that
        // one pass reports them together.
        m_lines << QStringLiteral("Ligne %1, colonne %2 : %3").arg(row).arg(column, fault);
    }
    void check() const
    {
        // Nothing gathered means the sheet passed; otherwise it throws, and the caller writes
        // nothing.
        if (m_lines.isEmpty())
            return;
        throw AppError(QStringLiteral("Le classeur ne peut pas être importé : ") + QDir::toNativeSeparators(m_sheet.file) + QLatin1Char('\r')
                       + ListedLines(m_lines, 20, QStringLiteral("... et %1 autre(s) erreur(s)")) + QStringLiteral("\rRien n'a été importé."));
    }

private:
    // Held by reference: the sheet must outlive this object.
    const Workbook::Sheet &m_sheet;
    QStringList m_lines;
};

// The sheet's columns that a command reads, found once.
class Columns
{
public:
    Columns(const Workbook::Sheet &sheet, const QStringList &required, const QStringList &optional = {})
    {
        QStringList missing;
        for (const QString &name : required) {
            // sheet.column gives a negative index for an absent column, and the index is stored
            // anyway so has() and cell() see it as absent.
            const int at = sheet.column(name);
            if (at < 0)
                missing << name;
            m_at.insert(name, at);
        }
        for (const QString &name : optional)
            m_at.insert(name, sheet.column(name));
        // All missing required columns are named in one error, after every column has been looked
        // up.
        if (!missing.isEmpty())
            throw AppError(QStringLiteral("Colonne(s) introuvable(s) dans la feuille « %1 » du classeur : %2\r%3\rRien n'a été importé.")
                               .arg(sheet.name, QDir::toNativeSeparators(sheet.file), missing.join(QStringLiteral(", "))));
    }
    bool has(const QString &name) const { return m_at.value(name, -1) >= 0; }
    const Workbook::Cell &cell(const Workbook::Sheet::Row &row, const QString &name) const
    {
        static const Workbook::Cell empty;
        const int at = m_at.value(name, -1);
        // An absent column or a row shorter than the column index reads as an empty cell, so
        // callers never index past row.cells.
        return at >= 0 && at < int(row.cells.size()) ? row.cells[size_t(at)] : empty;
    }

private:
    QHash<QString, int> m_at;
};

// A row's registration number, a fault added when its cell holds none or,
// with seen given, when an earlier row had the same.
std::optional<QString> rowNumber(const Cells &cells, const Columns &columns, const Workbook::Sheet::Row &row, Faults &faults, QHash<QString, int> *seen)
{
    QString fault;
    // cells.number sets fault whenever it returns nothing.
    const auto number = cells.number(columns.cell(row, QStringLiteral("NO_ECROU")), &fault);
    if (!number)
        faults.add(row.number, QStringLiteral("NO_ECROU"), fault);
    else if (seen && seen->contains(*number))
        faults.add(row.number, QStringLiteral("NO_ECROU"), QStringLiteral("le N° Ecrou %1 figure déjà à la ligne %2").arg(*number).arg(seen->value(*number)));
    else if (seen)
        seen->insert(*number, row.number);
    return number;
}

bool rowIsEmpty(const Workbook::Sheet::Row &row)
{
    for (const Workbook::Cell &c : row.cells)
        if (!Cells::isEmpty(c))
            return false;
    return true;
}

// The detainees by registration number, read once.
QHash<QString, int> detaineesByNumber(TDM &dm)
{
    QHash<QString, int> ids;
    fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT ID_DET, NO_ECROU FROM T_DETENU ORDER BY ID_DET"));
    for (const auto &row : q.fetchAll().rows) {
        const QString number = row[1].toString().trimmed();
        // A number held by several detainees keeps the smallest ID_DET, thanks to the ORDER BY.
        if (!ids.contains(number))
            ids.insert(number, row[0].toInt());
    }
    return ids;
}

int count(TDM &dm, const QString &sql, const fb::Params &params = {})
{
    return dm.MAIN_DB.selectValue(sql, params).toInt();
}

// ---------------------------------------------------------------- loads

struct Detainee
{
    // Each field here is filled by readDetainees from one sheet row and used by load without
    // further checks.
    int row = 0;
    AdmissionEntry entry;
    QStringList effects;     // Arabic labels, in order
    QString establishment;   // the earlier bookkeeping's cell, converted
};

// Effect kinds and establishments, read once and created when missing.
class References
{
public:
    explicit References(TDM &dm) : m_dm(dm)
    {
        fb::Query effects(dm.MAIN_DB, QStringLiteral("SELECT ID_EFFET, LIBELLE_AR FROM T_EFFET ORDER BY ID_EFFET"));
        for (const auto &row : effects.fetchAll().rows) {
            const QString label = row[1].toString().trimmed();
            // Blank labels are not indexed. For a label held by several rows the smallest id wins,
            // as the queries are ordered by id.
            if (!label.isEmpty() && !m_effects.contains(label))
                m_effects.insert(label, row[0].toInt());
        }
        fb::Query places(dm.MAIN_DB, QStringLiteral("SELECT ID_ETAB, LIBELLE_AR, LIBELLE FROM T_ETAB ORDER BY ID_ETAB"));
        for (const auto &row : places.fetchAll().rows) {
            const QString arabic = row[1].toString().trimmed();
            const QString french = key(row[2].toString());
            if (!arabic.isEmpty() && !m_arabicPlaces.contains(arabic))
                m_arabicPlaces.insert(arabic, row[0].toInt());
            if (!french.isEmpty() && !m_frenchPlaces.contains(french))
                m_frenchPlaces.insert(french, row[0].toInt());
        }
    }

    int effect(const QString &label)
    {
        if (const auto found = m_effects.constFind(label); found != m_effects.constEnd())
            return *found;
        // Numbered before the id is taken, so the first creation reads the largest order number
        // from the table just once.
        nextOrder(m_effectOrder, QStringLiteral("T_EFFET"), EffectOrderLimit);
        const int id = m_dm.NextId(QStringLiteral("GEN_ID_TABLE"));
        // The new kind gets an empty French label and TYPE_EFFET -1, and is cached so later rows
        // with the same label reuse it.
        m_dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_EFFET       (ID_EFFET, NO_ORD, LIBELLE, LIBELLE_AR, TYPE_EFFET) "
                                            "VALUES(:ID_EFFET, :NO_ORD, :LIBELLE, :LIBELLE_AR, :TYPE_EFFET)"),
                             {{"ID_EFFET", id}, {"NO_ORD", m_effectOrder}, {"LIBELLE", QString()}, {"LIBELLE_AR", label}, {"TYPE_EFFET", -1}});
        m_effects.insert(label, id);
        return id;
    }

    // By its Arabic label, else its French one (case and accents ignored),
    // else a new establishment under the label the cell gives.
    int establishment(const QString &text)
    {
        // An exact match on the Arabic label is tried before the folded French key, so an Arabic
        // cell never gets compared as French.
        if (const auto found = m_arabicPlaces.constFind(text); found != m_arabicPlaces.constEnd())
            return *found;
        const QString french = key(text);
        if (const auto found = m_frenchPlaces.constFind(french); found != m_frenchPlaces.constEnd())
            return *found;
        nextOrder(m_placeOrder, QStringLiteral("T_ETAB"), EstablishmentOrderLimit);
        const int id = m_dm.NextId(QStringLiteral("GEN_ID_TABLE"));
        // A label in Latin letters goes to the French label, any other to the Arabic one.
        const bool latin = FoldToAscii(text).has_value();
        // The French label is cut to 60 characters and the Arabic one to 40, but the cache key is
        // the full cell text or its folded key, so later rows with the same cell find this row.
        m_dm.MAIN_DB.execute(QStringLiteral("INSERT INTO T_ETAB (ID_ETAB, NO_ORD, LIBELLE, LIBELLE_AR) VALUES (:ID, :NO_ORD, :LIBELLE, :LIBELLE_AR)"),
                             {{"ID", id},
                              {"NO_ORD", m_placeOrder},
                              {"LIBELLE", latin ? fb::Value(text.left(60)) : fb::Value()},
                              {"LIBELLE_AR", latin ? fb::Value() : fb::Value(text.left(40).trimmed())}});
        if (latin)
            m_frenchPlaces.insert(french, id);
        else
            m_arabicPlaces.insert(text, id);
        return id;
    }

private:
    static QString key(const QString &text) { return FoldToAsciiLossy(text.trimmed()).toUpper(); }
    // The editors' numbering: the largest plus 10 within the limit, read once, then counted on.
    void nextOrder(int &order, const QString &table, int limit)
    {
        // The first call asks ReferenceRules; later calls add 10 up to the limit. Example with the
        // effect limit 2000: 1990, then 2000, then 2000 again.
        order = order < 0 ? ReferenceRules::NextOrderNumber(m_dm, table, limit) : std::min(order + 10, limit);
    }

    TDM &m_dm;
    QHash<QString, int> m_effects;
    QHash<QString, int> m_arabicPlaces;
    QHash<QString, int> m_frenchPlaces;
    int m_effectOrder = -1;
    int m_placeOrder = -1;
};

QStringList effectLabels(const QString &cell)
{
    // Each label is ended by ";": what follows the last one is not a label.
    QStringList labels;
    // Example: "A;B;C" keeps A and B, as C has no closing ";". A cell without any ";" gives no
    // labels, and "A;;B;" gives A and B, empty parts being skipped.
    const int last = cell.lastIndexOf(QLatin1Char(';'));
    if (last < 0)
        return labels;
    for (const QString &part : cell.left(last).split(QLatin1Char(';'))) {
        // Cut to EffectLabelLength before trimming, so the stored label can be shorter than 40.
        const QString label = part.left(EffectLabelLength).trimmed();
        if (!label.isEmpty())
            labels << label;
    }
    return labels;
}

std::vector<Detainee> readDetainees(const Command &command, const Workbook::Sheet &sheet, const Cells &cells, const AppState &state)
{
    const bool registerLoad = command.kind == Kind::Register;
    const QStringList required = registerLoad ? QStringList{"NO_ECROU", "NOM", "DATE_IN", "DATE_OUT", "SOLDE", "EFFET"}
                                              : QStringList{"NO_ECROU", "NOM", "DATE_IN", "SOLDE"};
    // ID_ETAB is optional: a sheet without it loads every detainee with entry type 0.
    const Columns columns(sheet, required, {QStringLiteral("ID_ETAB")});
    Faults faults(sheet);
    std::vector<Detainee> out;
    QHash<QString, int> seen;
    for (const auto &row : sheet.rows) {
        if (rowIsEmpty(row))
            continue;
        // A detainee who has left stays out, whatever his other cells hold.
        if (registerLoad && !Cells::isEmpty(columns.cell(row, QStringLiteral("DATE_OUT"))))
            continue;
        Detainee d;
        d.row = row.number;
        const auto number = rowNumber(cells, columns, row, faults, &seen);
        // One fault text is shared by the three checks; each failing call overwrites it before it
        // is added.
        QString fault;
        // An empty DATE_IN gives today and an empty SOLDE gives zero, through Cells::date and
        // Cells::money.
        const auto entryDate = cells.date(columns.cell(row, QStringLiteral("DATE_IN")), &fault);
        if (!entryDate)
            faults.add(row.number, QStringLiteral("DATE_IN"), fault);
        const auto balance = cells.money(columns.cell(row, QStringLiteral("SOLDE")), &fault);
        if (!balance)
            faults.add(row.number, QStringLiteral("SOLDE"), fault);
        // A row with a fault is left out, but its remaining faults are still reported.
        if (!number || !entryDate || !balance)
            continue;
        d.entry.number = *number;
        d.entry.arabicName = Cells::arabicText(columns.cell(row, QStringLiteral("NOM"))).left(ArabicNameLength).trimmed();
        d.entry.entryDate = *entryDate;
        // The entry date is kept as written, while the opening receipt is dated within the fiscal
        // year.
        d.entry.receiptDate = withinYear(*entryDate, state.FiscalYear);
        d.entry.openingBalance = *balance;
        if (registerLoad) {
            d.effects = effectLabels(Cells::arabicText(columns.cell(row, QStringLiteral("EFFET"))));
            if (columns.has(QStringLiteral("ID_ETAB")))
                d.establishment = Cells::arabicText(columns.cell(row, QStringLiteral("ID_ETAB"))).trimmed();
            // 1 when the row names an establishment, 0 otherwise.
            d.entry.entryType = d.establishment.isEmpty() ? 0 : 1;
        }
        out.push_back(d);
    }
    faults.check();
    return out;
}

Outcome load(TDM &dm, const AppState &state, const Command &command, const Workbook::Sheet &sheet, const Cells &cells, const Progress &progress)
{
    // Read and checked before the refusal check and the transaction, so a faulty sheet throws with
    // the database untouched.
    const std::vector<Detainee> detainees = readDetainees(command, sheet, cells, state);
    const Situation found = situation(dm, command);
    if (!found.refusal.isEmpty())
        throw AppError(found.refusal);

    fb::Transaction transaction(dm.MAIN_DB);
    // Only a year without operations gets here: the register, its effects and
    // the opening receipts go; the generators are never moved back.
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_EFFET"));
    // FreeEntries only gets here when situation found no receipts but opening and carry ones, so
    // the targeted delete leaves no receipts of the detainees removed below. Register clears every
    // receipt.
    if (command.kind == Kind::Register)
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_RECETTE"));
    else
        dm.MAIN_DB.execute(QStringLiteral("DELETE FROM F_RECETTE WHERE TYPE_REC IN (4, 5) AND NOTA IN (:OPENING, :CARRY)"),
                           {{"OPENING", Admission::OpeningNote}, {"CARRY", Admission::CarryNote}});
    dm.MAIN_DB.execute(QStringLiteral("DELETE FROM T_DETENU"));

    // Created inside the transaction, so new effect kinds and establishments commit together with
    // the detainees.
    References references(dm);
    fb::Query effect(dm.MAIN_DB, QStringLiteral("INSERT INTO F_EFFET       (ID_DET, ID_EFFET, NUM, QTE) VALUES(:ID_DET, :ID_EFFET, :NUM, :QTE)"));
    Outcome outcome;
    int done = 0;
    // Taken by value because the establishment id is written into the copy's entry.
    for (Detainee d : detainees) {
        // Progress is reported before each detainee, as (1, n) up to (n, n).
        if (progress)
            progress(++done, int(detainees.size()));
        const int id = dm.NextId(QStringLiteral("GEN_ID_DET"));
        if (!d.establishment.isEmpty())
            d.entry.establishment = references.establishment(d.establishment);
        Admission::insert(dm, id, d.entry, state.CurrentLogin, cells.today);
        // A kind named twice in the cell is held once, with its count.
        std::vector<std::pair<int, int>> held; // kind, quantity
        for (const QString &label : d.effects) {
            const int kind = references.effect(label);
            // Example: labels A;B;A; give [(A, 2), (B, 1)], written as NUM 1 and 2 in the order
            // first seen.
            auto same = std::find_if(held.begin(), held.end(), [kind](const auto &h) { return h.first == kind; });
            if (same != held.end())
                ++same->second;
            else
                held.push_back({kind, 1});
        }
        int num = 0;
        for (const auto &[kind, quantity] : held) {
            effect.bind({{"ID_DET", id}, {"ID_EFFET", kind}, {"NUM", ++num}, {"QTE", quantity}});
            effect.exec();
        }
        // Counts detainees inserted, not effect rows.
        ++outcome.written;
    }
    transaction.commit();
    return outcome;
}

// ---------------------------------------------------------------- rows of money

struct MoneyRow
{
    int row = 0;
    QString number;
    std::vector<Money> amounts;
};

std::vector<MoneyRow> readMoneyRows(const Workbook::Sheet &sheet, const Cells &cells, const QStringList &amountColumns, bool uniqueNumbers)
{
    // NO_ECROU is always required, in front of the command's amount columns.
    QStringList required{QStringLiteral("NO_ECROU")};
    required += amountColumns;
    const Columns columns(sheet, required);
    Faults faults(sheet);
    std::vector<MoneyRow> out;
    QHash<QString, int> seen;
    for (const auto &row : sheet.rows) {
        if (rowIsEmpty(row))
            continue;
        MoneyRow r;
        r.row = row.number;
        // Duplicate numbers are a fault only for opening balances; other kinds may list a detainee
        // on several rows.
        const auto number = rowNumber(cells, columns, row, faults, uniqueNumbers ? &seen : nullptr);
        QString fault;
        bool ok = number.has_value();
        for (const QString &column : amountColumns) {
            const auto amount = cells.money(columns.cell(row, column), &fault);
            if (!amount) {
                faults.add(row.number, column, fault);
                ok = false;
            } else {
                // Amounts are pushed in column order, so amounts[i] belongs to amountColumns[i]
                // when the row passes.
                r.amounts.push_back(*amount);
            }
        }
        if (!ok)
            continue;
        r.number = *number;
        out.push_back(r);
    }
    faults.check();
    return out;
}

Outcome writeMoneyRows(TDM &dm, const AppState &state, const Command &command, const Workbook::Sheet &sheet, const Cells &cells,
                       const Progress &progress)
{
    QStringList amountColumns;
    // MoneyOrders reads five amount columns, OpeningBalances reads SOLDE, and the receipt and
    // expense kinds read MONTANT.
    if (command.kind == Kind::MoneyOrders)
        amountColumns = {"MDT_1", "MDT_2", "MDT_3", "MDT_4", "MDT_5"};
    else if (command.kind == Kind::OpeningBalances)
        amountColumns = {"SOLDE"};
    else
        amountColumns = {"MONTANT"};
    const std::vector<MoneyRow> rows = readMoneyRows(sheet, cells, amountColumns, command.kind == Kind::OpeningBalances);
    const QHash<QString, int> ids = detaineesByNumber(dm);
    // Dated in the year: a later "today" would escape the balances at a date and the closing.
    const QDate today = withinYear(cells.today, state.FiscalYear);
    // Read once, so every row written by this import carries the same time.
    const QTime now = Clock::timeOfDay();

    fb::Transaction transaction(dm.MAIN_DB);
    fb::Query receipt(dm.MAIN_DB, QStringLiteral("INSERT INTO F_RECETTE       (ID_REC, TYPE_REC, DATE_REC,        ID_DET, TIME_REC, MONTANT, NOTA) "
                                                 "VALUES(:ID_REC, :TYPE_REC, :DATE_REC,        :ID_DET, :TIME_REC, :MONTANT, :NOTA)"));
    fb::Query expense(dm.MAIN_DB, QStringLiteral("INSERT INTO F_DEPENSE       (ID_DEP, TYPE_DEP, DATE_DEP, MM, NUM,        ID_DET, TIME_DEP, MONTANT, NOTA) "
                                                 "VALUES(:ID_DEP, :TYPE_DEP, :DATE_DEP, :MM, :NUM,        :ID_DET, :TIME_DEP, :MONTANT, :NOTA)"));
    const auto addReceipt = [&](int detainee, int type, const QDate &date, Money amount, const QString &note) {
        // Receipts and expenses both take their ids from GEN_ID_RD.
        receipt.bind({{"ID_REC", dm.NextId(QStringLiteral("GEN_ID_RD"))},
                      {"TYPE_REC", type},
                      {"DATE_REC", date},
                      {"ID_DET", detainee},
                      {"TIME_REC", now},
                      {"MONTANT", amount},
                      {"NOTA", note}});
        receipt.exec();
    };
    // Filled on the first opening row only: one query for all detainees instead of one per row.
    QHash<int, std::vector<fb::Value>> openings; // receipt id (or null), entry type, entry date
    Outcome outcome;
    int done = 0;
    for (const MoneyRow &r : rows) {
        if (progress)
            progress(++done, int(rows.size()));
        const auto found = ids.constFind(r.number);
        // A number absent from T_DETENU is listed in outcome.unmatched and written nowhere; the
        // import carries on.
        if (found == ids.constEnd()) {
            outcome.unmatched << QStringLiteral("Ligne %1 : N° Ecrou %2").arg(r.row).arg(r.number);
            continue;
        }
        const int detainee = *found;
        switch (command.kind) {
        case Kind::OpeningBalances: {
            // The opening balance and its receipt; the triggers move the balance.
            const Money balance = r.amounts[0];
            if (openings.empty()) {
                // Each detainee's entry and opening receipt, read once.
                fb::Query q(dm.MAIN_DB, QStringLiteral("SELECT D.ID_DET, (SELECT FIRST 1 R.ID_REC FROM F_RECETTE R WHERE R.ID_DET = D.ID_DET "
                                                       "AND R.TYPE_REC IN (4, 5) AND R.NOTA IN (:OPENING, :CARRY) ORDER BY R.ID_REC), "
                                                       "D.TYPE_ENTREE, D.DATE_IN FROM T_DETENU D"));
                q.bind({{"OPENING", Admission::OpeningNote}, {"CARRY", Admission::CarryNote}});
                for (auto &row : q.fetchAll().rows)
                    openings.insert(row[0].toInt(), {row[1], row[2], row[3]});
            }
            const std::vector<fb::Value> d = openings.value(detainee);
            // Prepared once for the whole sheet.
            const auto run = [&dm](const char *sql, const fb::Params &params) {
                fb::Query &q = dm.MAIN_DB.cached(QLatin1String(sql));
                q.bind(params);
                q.exec();
            };
            run("UPDATE T_DETENU SET SOLDE_INIT=:SOLDE_INIT WHERE ID_DET=:ID_DET", {{"SOLDE_INIT", balance}, {"ID_DET", detainee}});
            // Existing opening receipt and positive balance: its amount is updated. Existing
            // receipt and zero or negative balance: it is deleted. No receipt and positive
            // balance: one is created, dated at the entry date within the year, or today when the
            // entry has no date. No receipt and zero or negative balance: only SOLDE_INIT changes.
            if (!d[0].isNull() && balance > Money())
                run("UPDATE F_RECETTE SET MONTANT=:MONTANT WHERE ID_REC=:ID_REC", {{"MONTANT", balance}, {"ID_REC", d[0]}});
            else if (!d[0].isNull())
                run("DELETE FROM F_RECETTE WHERE ID_REC=:ID_REC", {{"ID_REC", d[0]}});
            else if (balance > Money())
                addReceipt(detainee, Admission::receiptType(d[1].toInt()),
                           d[2].isNull() ? today : withinYear(d[2].toDate(), state.FiscalYear), balance,
                           QString::fromLatin1(Admission::OpeningNote));
            // Counted for every matched row, even when only SOLDE_INIT changed.
            ++outcome.written;
            break;
        }
        case Kind::MoneyOrders:
            // Each non-zero column gives its own receipt, negative amounts included, all dated 6
            // January of the fiscal year. outcome.written counts receipts, not rows.
            for (const Money &amount : r.amounts)
                if (!amount.isZero()) {
                    addReceipt(detainee, command.type, QDate(state.FiscalYear, 1, 6), amount, QString::fromLatin1(ImportNote));
                    ++outcome.written;
                }
            break;
        case Kind::Receipts:
            // Written whatever the amount, zero included.
            addReceipt(detainee, command.type, today, r.amounts[0], QString::fromLatin1(ImportNote));
            ++outcome.written;
            break;
        case Kind::Expenses:
            // Zero and negative amounts are skipped and not counted.
            if (r.amounts[0] <= Money())
                break;
            expense.bind({{"ID_DEP", dm.NextId(QStringLiteral("GEN_ID_RD"))},
                          {"TYPE_DEP", command.type},
                          {"DATE_DEP", today},
                          {"MM", command.month},
                          {"NUM", command.operation},
                          {"ID_DET", detainee},
                          {"TIME_DEP", now},
                          {"MONTANT", r.amounts[0]},
                          {"NOTA", QString::fromLatin1(ImportNote)}});
            expense.exec();
            ++outcome.written;
            break;
        default:
            break;
        }
    }
    transaction.commit();
    return outcome;
}

} // namespace

const std::vector<Command> &commands()
{
    return kCommands;
}

const Command &command(const char *objectName)
{
    // Exact, case-sensitive match on the button's object name.
    for (const Command &c : kCommands)
        if (qstrcmp(c.objectName, objectName) == 0)
            return c;
    throw AppError(QStringLiteral("Commande d'importation inconnue : ") + QLatin1String(objectName));
}

// ---------------------------------------------------------------- cells

bool Cells::isEmpty(const Workbook::Cell &cell)
{
    // Whitespace-only text counts as empty.
    return cell.type == Workbook::Cell::Empty || (cell.type == Workbook::Cell::Text && cell.text.trimmed().isEmpty());
}

std::optional<QString> Cells::number(const Workbook::Cell &cell, QString *fault) const
{
    QString text;
    if (cell.type == Workbook::Cell::Number) {
        // Whole numbers below 1e10 have at most 10 digits, which is NumberLength. NaN fails the
        // floor comparison and is refused too. Example: 12345.0 becomes "12345".
        if (cell.number != std::floor(cell.number) || std::fabs(cell.number) >= 1e10) {
            *fault = QStringLiteral("N° Ecrou « %1 » : un nombre entier est attendu").arg(shortestText(cell.number));
            return std::nullopt;
        }
        text = QString::number(qint64(cell.number));
    } else if (cell.type == Workbook::Cell::Text || cell.type == Workbook::Cell::Empty) {
        text = cell.text.trimmed();
    } else {
        *fault = QStringLiteral("N° Ecrou « %1 » : un texte ou un nombre est attendu").arg(cellText(cell));
        return std::nullopt;
    }
    if (text.isEmpty()) {
        *fault = QStringLiteral("N° Ecrou vide");
        return std::nullopt;
    }
    if (text.size() > NumberLength) {
        *fault = QStringLiteral("N° Ecrou « %1 » : %2 caractères au plus").arg(text).arg(NumberLength);
        return std::nullopt;
    }
    // Only printable ASCII from space to tilde passes, so an Arabic or accented number is refused
    // with the first offending character.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            *fault = QStringLiteral("N° Ecrou « %1 » : caractère « %2 » non autorisé").arg(text, c);
            return std::nullopt;
        }
    return text;
}

std::optional<Money> Cells::money(const Workbook::Cell &cell, QString *fault) const
{
    // Empty cells count as zero rather than as a fault.
    if (isEmpty(cell))
        return Money();
    std::optional<Money> amount;
    if (cell.type == Workbook::Cell::Number)
        amount = std::isfinite(cell.number) ? centsOf(shortestText(cell.number)) : std::nullopt;
    else if (cell.type == Workbook::Cell::Text)
        amount = centsOf(cell.text.trimmed());
    // Cells of any other type, dates included, leave amount empty and get this fault.
    if (!amount)
        *fault = QStringLiteral("montant « %1 » non valide (exemple : 1234.50, 13 chiffres au plus avant le point)").arg(cellText(cell).trimmed());
    return amount;
}

std::optional<QDate> Cells::date(const Workbook::Cell &cell, QString *fault) const
{
    // Empty means today's date as set in run, not limited to the fiscal year.
    if (isEmpty(cell))
        return today;
    QDate d;
    if (cell.type == Workbook::Cell::Date)
        d = cell.date;
    else if (cell.type == Workbook::Cell::Number)
        d = Workbook::serialToDate(cell.number, date1904);
    else if (cell.type == Workbook::Cell::Text) {
        d = Formats::parseDate(cell.text.trimmed());
    }
    // Types not handled above leave d invalid and fall into this fault.
    if (!d.isValid()) {
        *fault = QStringLiteral("date « %1 » non valide (JJ/MM/AAAA attendu)").arg(cellText(cell).trimmed());
        return std::nullopt;
    }
    return d;
}

QString Cells::arabicText(const Workbook::Cell &cell)
{
    if (isEmpty(cell))
        return QString();
    // Encoding to code page 1256 and back keeps only what that code page can hold, as the canteen
    // files will carry it.
    return Cp1256::toUnicode(Cp1256::fromUnicode(cellText(cell)));
}

// ---------------------------------------------------------------- commands

Situation situation(TDM &dm, const Command &command)
{
    Situation s;
    // The load kinds replace the register, so they are refused once the base holds operations.
    // FreeEntries also counts any receipt other than an opening or carry one as an operation.
    const bool load = command.kind == Kind::FreeEntries || command.kind == Kind::Register;
    if (load) {
        s.detainees = count(dm, QStringLiteral("SELECT COUNT(*) FROM T_DETENU"));
        // Each branch of the union yields at most one row, so the count is 0, 1 or 2 and only
        // tells whether expenses or exits exist.
        bool operations = count(dm, QStringLiteral("SELECT COUNT(*) FROM (SELECT FIRST 1 1 AS X FROM F_DEPENSE UNION ALL SELECT FIRST 1 1 FROM F_SORTIE)")) > 0;
        if (!operations && command.kind == Kind::FreeEntries)
            operations = count(dm,
                               QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE TYPE_REC IS NULL OR TYPE_REC NOT IN (4, 5) OR NOTA IS NULL "
                                              "OR NOTA NOT IN (:OPENING, :CARRY)"),
                               {{"OPENING", Admission::OpeningNote}, {"CARRY", Admission::CarryNote}})
                         > 0;
        if (operations)
            s.refusal = QStringLiteral("La base contient déjà des opérations !\rImportation impossible.");
    } else if (command.kind != Kind::OpeningBalances) {
        const bool expense = command.kind == Kind::Expenses;
        // Counts rows an earlier import of the same command left: same type and ImportNote, and
        // for expenses the same month and operation. OpeningBalances gets neither a count nor a
        // refusal.
        s.earlierRows = count(dm,
                              expense ? QStringLiteral("SELECT COUNT(*) FROM F_DEPENSE WHERE TYPE_DEP=:TYPE AND NOTA=:NOTA AND MM=:MM AND NUM=:NUM")
                                      : QStringLiteral("SELECT COUNT(*) FROM F_RECETTE WHERE TYPE_REC=:TYPE AND NOTA=:NOTA"),
                              expense ? fb::Params{{"TYPE", command.type}, {"NOTA", ImportNote}, {"MM", command.month}, {"NUM", command.operation}}
                                      : fb::Params{{"TYPE", command.type}, {"NOTA", ImportNote}});
    }
    return s;
}

Outcome run(TDM &dm, const AppState &state, const Command &command, const Workbook::Sheet &sheet, const Progress &progress)
{
    Cells cells;
    // The workbook's date system, used by Cells::date for serial numbers.
    cells.date1904 = sheet.date1904;
    cells.today = Clock::today();
    if (command.kind == Kind::FreeEntries || command.kind == Kind::Register)
        return load(dm, state, command, sheet, cells, progress);
    return writeMoneyRows(dm, state, command, sheet, cells, progress);
}

QString findWorkbook(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // The name is matched without regard to case, so "list_det.xls" is found for LIST_DET.XLS.
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    // With no match the expected path is returned anyway, for the caller to open or report.
    return dir.filePath(name);
}

} // namespace ExcelImport
