// Reading one worksheet of a workbook: an .xlsx unpacked with libzip and read
// with QXmlStreamReader, an .xls through FreeXL.
#include "Workbook.h"

#include "Errors.h"
#include "Formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <freexl.h>
#include <zip.h>

#ifdef Q_OS_UNIX
#include <QDataStream>
#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace Workbook {

namespace {

// MB is the unit of the caps below and of sizeText, which shows a size in Mo only when it divides
// evenly.
constexpr qint64 MB = 1024 * 1024;

// The caps on a workbook. file bounds the size on disk, part the inflated bytes of one archive
// member, and total the inflated bytes of all the members read from one archive.
struct Limits
{
    qint64 file = 64 * MB;
    qint64 part = 128 * MB;
    qint64 total = 256 * MB;
};

// A single instance, made at the first call, so that every reader and every message sees the same
// caps, and a test can change them for the reads that follow.
Limits &limits()
{
    static Limits current;
    return current;
}

// The largest sheet a workbook can hold.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;   // XFD

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Example: 64 * MB gives "64 Mo", while 1000 gives "1000 octets", since 1000 % MB is not zero.
QString sizeText(qint64 bytes)
{
    if (bytes % MB == 0)
        return QStringLiteral("%1 Mo").arg(bytes / MB);
    return QStringLiteral("%1 octets").arg(bytes);
}

// Thrown when the first bytes match neither workbook kind, or when an archive has no
// xl/workbook.xml.
[[noreturn]] void notWorkbook(const QString &path)
{
    throw AppError(QStringLiteral("Le fichier n'est pas un classeur Excel (.xlsx ou .xls) : %1").arg(shown(path)));
}

// With a part name, the message says which archive member failed; without one, it names only the
// file.
[[noreturn]] void damaged(const QString &path, const QString &part = QString())
{
    if (part.isEmpty())
        throw AppError(QStringLiteral("Le classeur est endommagé : %1").arg(shown(path)));
    throw AppError(QStringLiteral("Le classeur est endommagé (partie « %1 ») : %2").arg(part, shown(path)));
}

[[noreturn]] void partTooLarge(const QString &path, const QString &part)
{
    throw AppError(QStringLiteral("La partie « %1 » du classeur dépasse, décompressée, la taille admise de %2 : %3")
                       .arg(part, sizeText(limits().part), shown(path)));
}

[[noreturn]] void totalTooLarge(const QString &path)
{
    throw AppError(QStringLiteral("Le classeur dépasse, décompressé, la taille admise de %1 : %2")
                       .arg(sizeText(limits().total), shown(path)));
}

[[noreturn]] void missingSheet(const QString &path, const QString &sheetName)
{
    throw AppError(QStringLiteral("La feuille « %1 » est introuvable dans le classeur : %2").arg(sheetName, shown(path)));
}

[[noreturn]] void noHeader(const QString &path, const QString &sheetName)
{
    throw AppError(QStringLiteral("La feuille « %1 » n'a pas de ligne d'en-tête : %2").arg(sheetName, shown(path)));
}

bool isEmpty(const Cell &cell)
{
    return cell.type == Cell::Empty;
}

// A header cell as a column name.
QString nameOf(const Cell &cell)
{
    // Numbers keep up to 15 significant digits, so a header cell holding 12 gives "12". Text and
    // Error cells fall through to their text, trimmed.
    switch (cell.type) {
    case Cell::Empty:
        return QString();
    case Cell::Number:
        return QString::number(cell.number, 'g', 15);
    case Cell::Boolean:
        return cell.number != 0 ? QStringLiteral("VRAI") : QStringLiteral("FAUX");
    case Cell::Date:
        return Formats::formatDate(cell.date);
    case Cell::Text:
    case Cell::Error:
        break;
    }
    return cell.text.trimmed();
}

// Gathers the rows as the reader finds them: the first one holding a name
// becomes the header, the later ones are laid under its columns.
class SheetBuilder
{
public:
    // The builder holds a reference to the caller's sheet, which must outlive it; the sheet's
    // columns are filled when the header row arrives.
    explicit SheetBuilder(Sheet &sheet) : m_sheet(sheet) {}

    // `cells` indexed by column, as long as the row's last cell.
    void addRow(int number, std::vector<Cell> &&cells)
    {
        // Trailing empty names are dropped and inner ones kept: cells "N", "", "Nom", "" give the
        // columns "N", "", "Nom". A row of only empty names before the header is ignored entirely.
        if (!m_haveHeader) {
            QStringList names;
            for (const Cell &cell : cells)
                names.append(nameOf(cell));
            while (!names.isEmpty() && names.constLast().isEmpty())
                names.removeLast();
            if (names.isEmpty())
                return;   // no name yet: not the header
            m_sheet.columns = names;
            m_haveHeader = true;
            return;
        }
        Sheet::Row row;
        row.number = number;
        // Each later row is padded with Empty cells, or cut, to the header's width.
        // row.cells.size() then always equals columns.size(), and an index from Sheet::column is
        // valid on every row.
        cells.resize(size_t(m_sheet.columns.size()));
        row.cells = std::move(cells);
        m_sheet.rows.push_back(std::move(row));
    }

    bool haveHeader() const { return m_haveHeader; }

private:
    Sheet &m_sheet;
    bool m_haveHeader = false;
};

// ---------------------------------------------------------------- xlsx

// One part of the archive, read as it inflates, counting the bytes against
// the caps. A fault ends the stream; the caller asks fault() afterwards.
class PartDevice : public QIODevice
{
public:
    // Damaged comes from a failed zip_fread; the two caps come from the byte counts kept in
    // readData.
    enum Fault { None, Damaged, PartTooLarge, TotalTooLarge };

    // inflated is the archive's running total, shared by every part opened from it, so the total
    // cap counts all the parts read so far. The device opens itself and owns the zip file handle,
    // which its destructor closes.
    PartDevice(zip_file_t *file, qint64 &inflated) : m_file(file), m_inflated(inflated)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~PartDevice() override
    {
        close();
        zip_fclose(m_file);
    }

    // Sequential, because an inflating stream can neither seek nor tell its size.
    bool isSequential() const override { return true; }
    Fault fault() const { return m_fault; }

protected:
    // Returning 0 ends the stream for the XML reader, and once a fault is set every later call
    // returns 0 as well. Example: when a read takes this part's count past the part cap,
    // PartTooLarge is set and the bytes just read are not handed over.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_fault != None || maxSize <= 0)
            return 0;
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (got < 0) {
            m_fault = Damaged;
            return 0;
        }
        m_read += got;
        m_inflated += got;
        // The part cap is tested first, so a read that passes both caps is reported as the part's.
        if (m_read > limits().part)
            m_fault = PartTooLarge;
        else if (m_inflated > limits().total)
            m_fault = TotalTooLarge;
        return m_fault == None ? got : 0;
    }
    // A read-only device: any write fails.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    qint64 &m_inflated;
    qint64 m_read = 0;
    Fault m_fault = None;
};

class Archive
{
public:
    // A zip_open failure of any kind is reported as a damaged workbook.
    explicit Archive(const QString &path) : m_path(path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip)
            damaged(path);
        // A refusal here leaves no destructor to close the archive (and its file).
        try {
            checkAnnouncedSizes();
        } catch (...) {
            zip_discard(m_zip);
            throw;
        }
    }
    // The archive was opened read-only, so discarding it only closes it.
    ~Archive() { zip_discard(m_zip); }
    // Not copyable, since a copy would discard the same zip handle a second time.
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    const QString &path() const { return m_path; }

    // Case-insensitive, like the lookup in read, so has and read agree on every name.
    bool has(const QString &part) const
    {
        return zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

    // Reads `part` through `body`, which walks the reader as far as it needs.
    // Throws for a missing part, an XML fault, a damaged stream or a cap passed.
    void read(const QString &part, const std::function<void(QXmlStreamReader &)> &body)
    {
        const zip_int64_t index = zip_name_locate(m_zip, part.toUtf8().constData(), ZIP_FL_NOCASE);
        if (index < 0)
            damaged(m_path, part);
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            damaged(m_path, part);
        // The device is destroyed when read returns or throws, which closes the zip file either
        // way.
        PartDevice device(file, m_inflated);
        QXmlStreamReader xml(&device);
        body(xml);
        // A stream cut short by a cap or a fault reads as broken XML: the cut
        // is the reason to give.
        switch (device.fault()) {
        case PartDevice::None:
            break;
        case PartDevice::Damaged:
            damaged(m_path, part);
        case PartDevice::PartTooLarge:
            partTooLarge(m_path, part);
        case PartDevice::TotalTooLarge:
            totalTooLarge(m_path);
        }
        // Only a stream that ended without a fault leaves an XML error to the part itself.
        if (xml.hasError())
            damaged(m_path, part);
    }

private:
    // What the central directory announces, before anything is inflated.
    void checkAnnouncedSizes() const
    {
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0)
            damaged(m_path);
        qint64 total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0)
                damaged(m_path);
            // An entry whose size is not announced is not counted here; its bytes are still
            // counted by PartDevice as they inflate.
            if (!(st.valid & ZIP_STAT_SIZE))
                continue;
            const QString name = (st.valid & ZIP_STAT_NAME) ? QString::fromUtf8(st.name) : QString();
            // Example with the default caps: entries of 100, 100 and 60 Mo each pass the part cap,
            // but the running total reaches 260 Mo on the third entry, over the 256 Mo total.
            if (st.size > zip_uint64_t(limits().part))
                partTooLarge(m_path, name);
            total += qint64(st.size);
            if (total > limits().total)
                totalTooLarge(m_path);
        }
    }

    QString m_path;
    zip_t *m_zip = nullptr;
    qint64 m_inflated = 0;
};

// xml.name() is the local name, so the namespace prefix of the element is not compared.
bool named(const QXmlStreamReader &xml, QLatin1StringView name)
{
    return xml.name() == name;
}

// The text of a string item (<si> or <is>), the reader on its start: plain
// <t>, or the <t> of its rich text runs; phonetic runs are not the text.
QString stringItem(QXmlStreamReader &xml)
{
    QString text;
    // depth counts the elements open under the item's start. When it reaches 0, the reader stands
    // on the item's own end.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // readElementText leaves the reader on </t>, so that end is not counted against depth.
            // Example: <si><r><rPr/><t>Ab</t></r><r><t>c</t></r></si> gives "Abc".
            if (named(xml, QLatin1StringView("t")))
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else if (named(xml, QLatin1StringView("rPh")) || named(xml, QLatin1StringView("phoneticPr")))
                xml.skipCurrentElement();
            else
                ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

// The `r:id` of a <sheet>: its `id` attribute in a namespace, the
// relationships' one (transitional or strict) whatever its prefix.
QString relationshipId(const QXmlStreamAttributes &attributes)
{
    // The first namespaced id wins; an id without a namespace is passed over.
    for (const QXmlStreamAttribute &a : attributes) {
        if (a.name() == QLatin1StringView("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return QString();
}

bool isBuiltinDateFormat(int id)
{
    // 14-17 and 22 dates (with 22 a date and time), 27-36 and 50-58 the
    // East Asian dates; 18-21 and 45-47 are times only.
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// A custom number format shows a date when, out of its quoted texts, escaped
// characters and [..] sections (colours, locales, elapsed hours), it has a
// day or year token, or a month token that is not minutes beside hours or
// seconds.
bool isDateFormatCode(const QString &code)
{
    // kept collects the lowercased characters left outside quotes, brackets and escapes.
    QString kept;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            // An unclosed quote or bracket drops the rest of the code.
            i = end < 0 ? code.size() : end;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            i = end < 0 ? code.size() : end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;   // the next character is shown as is (or only its width)
        } else {
            kept += c.toLower();
        }
    }
    // Examples: "dd/mm/yyyy" has d, so it is a date. "[h]:mm:ss" keeps ":mm:ss", whose s makes the
    // m minutes, so it is not a date. 0.0"m" keeps "0.0", so it is not a date either.
    if (kept.contains(u'd') || kept.contains(u'y'))
        return true;
    return kept.contains(u'm') && !kept.contains(u'h') && !kept.contains(u's');
}

// "C7" → 2; -1 for a reference that is not one.
int columnOfReference(QStringView ref)
{
    // The letters are read as a base-26 number with A as 1: "AB12" gives 1*26+2 = 28, returned as
    // 27. At most four letters are read, so a fifth one fails the digit check.
    int column = 0;
    qsizetype i = 0;
    for (; i < ref.size() && i < 4; ++i) {
        const QChar c = ref.at(i).toUpper();
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    // A reference with no letter, or one past MaxColumns, is refused.
    if (i == 0 || column > MaxColumns)
        return -1;
    // The row part: digits only.
    if (i == ref.size())
        return -1;
    // A reference with no row digits, such as "C", is refused, as is one with any other character
    // after the letters.
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (!ref.at(j).isDigit())
            return -1;
    }
    return column - 1;
}

class XlsxReader
{
public:
    // The archive is opened, and its announced sizes checked, while the reader is built, so a
    // refused file never yields a reader.
    XlsxReader(const QString &path, const QString &sheetName) : m_archive(path), m_sheetName(sheetName) {}

    Sheet read()
    {
        Sheet sheet;
        sheet.file = m_archive.path();
        const QString workbookPart = QStringLiteral("xl/workbook.xml");
        if (!m_archive.has(workbookPart))
            notWorkbook(m_archive.path());
        QString relId;
        bool found = false;
        // The order matters. The workbook gives the sheet's relationship id, and the relationships
        // give its part. Shared strings and styles must be read before the sheet data, since cells
        // index both.
        m_archive.read(workbookPart, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (named(xml, QLatin1StringView("workbookPr"))) {
                    const QString value = xml.attributes().value(QLatin1StringView("date1904")).toString().trimmed();
                    // The 1904 date system is taken for "1" or "true" in any case; any other
                    // value, or no attribute, leaves the 1900 system.
                    sheet.date1904 = value == QLatin1StringView("1") || value.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0;
                } else if (named(xml, QLatin1StringView("sheet"))) {
                    const QString name = xml.attributes().value(QLatin1StringView("name")).toString();
                    // The first case-insensitive match wins, so a sheet named "detenu" answers a
                    // request for "DETENU".
                    if (!found && name.compare(m_sheetName, Qt::CaseInsensitive) == 0) {
                        found = true;
                        sheet.name = name;
                        relId = relationshipId(xml.attributes());
                    }
                } else if (named(xml, QLatin1StringView("sheets"))) {
                    continue;
                } else if (!named(xml, QLatin1StringView("workbook"))) {
                    xml.skipCurrentElement();
                }
            }
        });
        if (!found)
            missingSheet(m_archive.path(), m_sheetName);
        // A matching sheet without a relationship id cannot be located in the archive.
        if (relId.isEmpty())
            damaged(m_archive.path(), workbookPart);

        readRelationships();
        const QString sheetPart = m_targets.value(relId);
        if (sheetPart.isEmpty())
            damaged(m_archive.path(), QStringLiteral("xl/_rels/workbook.xml.rels"));
        readSharedStrings();
        readStyles();
        readSheetData(sheetPart, sheet);
        return sheet;
    }

private:
    // The part a relationship of xl/workbook.xml points to.
    static QString resolve(const QString &target)
    {
        // Examples: "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "/xl/styles.xml"
        // gives "xl/styles.xml", and cleanPath folds "../x.xml" into "x.xml".
        if (target.startsWith(u'/'))
            return QDir::cleanPath(target.mid(1));
        return QDir::cleanPath(QStringLiteral("xl/") + target);
    }

    void readRelationships()
    {
        const QString part = QStringLiteral("xl/_rels/workbook.xml.rels");
        if (!m_archive.has(part))
            damaged(m_archive.path(), part);
        m_archive.read(part, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement || !named(xml, QLatin1StringView("Relationship")))
                    continue;
                const QXmlStreamAttributes a = xml.attributes();
                // External targets are not parts of the archive and are not recorded.
                if (a.value(QLatin1StringView("TargetMode")) == QLatin1StringView("External"))
                    continue;
                const QString target = resolve(a.value(QLatin1StringView("Target")).toString());
                m_targets.insert(a.value(QLatin1StringView("Id")).toString(), target);
                const QStringView type = a.value(QLatin1StringView("Type"));
                // The type is matched by its ending, which accepts either namespace of the
                // relationship type.
                if (type.endsWith(QLatin1StringView("/sharedStrings")))
                    m_sharedStringsPart = target;
                else if (type.endsWith(QLatin1StringView("/styles")))
                    m_stylesPart = target;
            }
        });
    }

    void readSharedStrings()
    {
        // Without a relationship, the usual part name is tried. A workbook without shared strings
        // is accepted, and any cell of type "s" then fails its index check as damaged.
        const QString part = m_sharedStringsPart.isEmpty() ? QStringLiteral("xl/sharedStrings.xml") : m_sharedStringsPart;
        if (!m_archive.has(part))
            return;
        m_archive.read(part, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && named(xml, QLatin1StringView("si")))
                    m_sharedStrings.append(stringItem(xml));
            }
        });
    }

    void readStyles()
    {
        const QString part = m_stylesPart.isEmpty() ? QStringLiteral("xl/styles.xml") : m_stylesPart;
        if (!m_archive.has(part))
            return;
        // customFormats maps numFmtId to formatCode. formatOfStyle holds each <xf>'s numFmtId in
        // order, its position being the style index that cells carry in their s attribute.
        QHash<int, QString> customFormats;
        std::vector<int> formatOfStyle;
        // Only <numFmts> and <cellXfs> count: the <xf> of <cellStyleXfs> are
        // not indexed by the cells, the <numFmt> of <dxfs> are for
        // conditional formats.
        m_archive.read(part, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd()) {
                // <styleSheet> is the root and is entered; any other element that is not one of
                // the two lists is skipped whole.
                if (xml.readNext() != QXmlStreamReader::StartElement || named(xml, QLatin1StringView("styleSheet")))
                    continue;
                const bool formats = named(xml, QLatin1StringView("numFmts"));
                const bool styles = named(xml, QLatin1StringView("cellXfs"));
                if (!formats && !styles) {
                    xml.skipCurrentElement();
                    continue;
                }
                // readNextStartElement walks the list's children and stops at the list's end. Each
                // child is skipped whole, so nested elements are not taken for list entries.
                while (xml.readNextStartElement()) {
                    const QXmlStreamAttributes a = xml.attributes();
                    if (formats && named(xml, QLatin1StringView("numFmt")))
                        customFormats.insert(a.value(QLatin1StringView("numFmtId")).toInt(),
                                             a.value(QLatin1StringView("formatCode")).toString());
                    else if (styles && named(xml, QLatin1StringView("xf")))
                        formatOfStyle.push_back(a.value(QLatin1StringView("numFmtId")).toInt());
                    xml.skipCurrentElement();
                }
            }
        });
        m_dateStyles.reserve(formatOfStyle.size());
        for (int id : formatOfStyle) {
            const auto custom = customFormats.constFind(id);
            // A custom format with the same id takes precedence over the builtin table. Example:
            // an <xf numFmtId="14"> with no custom format 14 is a date style, while numFmtId 164
            // with code "#,##0.00" is not.
            m_dateStyles.push_back(custom != customFormats.cend() ? isDateFormatCode(*custom) : isBuiltinDateFormat(id));
        }
    }

    bool isDateStyle(int style) const
    {
        // A style index out of range, as in a workbook without styles, is not a date.
        return style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
    }

    // The cell, the reader on its <c>.
    Cell readCell(QXmlStreamReader &xml, const QString &part, bool date1904)
    {
        const QXmlStreamAttributes a = xml.attributes();
        const QString type = a.value(QLatin1StringView("t")).toString();
        // A cell without s takes style 0.
        const int style = a.hasAttribute(QLatin1StringView("s")) ? a.value(QLatin1StringView("s")).toInt() : 0;
        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (named(xml, QLatin1StringView("v"))) {
                    value = xml.readElementText();
                    hasValue = true;
                } else if (named(xml, QLatin1StringView("is"))) {
                    inlineText = stringItem(xml);
                    hasInline = true;
                } else {
                    xml.skipCurrentElement();   // <f>, <extLst>
                }
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
            }
        }
        // The reader stays in error; readSheetData stops, and Archive::read reports the part.
        if (xml.hasError())
            return Cell();   // the caller reports it

        Cell cell;
        // Empty text leaves the cell Empty, so a blank string never becomes a Text cell.
        const auto text = [&cell](const QString &t) {
            if (!t.isEmpty()) {
                cell.type = Cell::Text;
                cell.text = t;
            }
        };
        if (type == QLatin1StringView("inlineStr")) {
            // An inlineStr without <is> falls back to its <v> text.
            text(hasInline ? inlineText : value);
            return cell;
        }
        // A cell without <v>, one holding only formatting for instance, stays Empty.
        if (!hasValue)
            return cell;
        if (type == QLatin1StringView("s")) {
            bool ok = false;
            // The index must fall inside the shared strings read earlier; any other value marks
            // the part damaged.
            const int index = value.trimmed().toInt(&ok);
            if (!ok || index < 0 || index >= m_sharedStrings.size())
                damaged(m_archive.path(), part);
            text(m_sharedStrings.at(index));
        } else if (type == QLatin1StringView("str")) {
            text(value);
        } else if (type == QLatin1StringView("b")) {
            cell.type = Cell::Boolean;
            // A boolean is kept in number as 1 or 0.
            cell.number = value.trimmed().toDouble() != 0 ? 1 : 0;
        } else if (type == QLatin1StringView("e")) {
            cell.type = Cell::Error;
            cell.text = value;
        } else if (type == QLatin1StringView("d")) {
            const QString iso = value.trimmed();
            // Only the first ten characters, the date, are parsed, and any time after them is
            // dropped.
            const QDate date = QDate::fromString(iso.left(10), Qt::ISODate);
            if (!date.isValid())
                damaged(m_archive.path(), part);
            cell.type = Cell::Date;
            cell.date = date;
        } else if (type.isEmpty() || type == QLatin1StringView("n")) {
            bool ok = false;
            const double number = value.trimmed().toDouble(&ok);
            if (!ok)
                damaged(m_archive.path(), part);
            cell.type = Cell::Number;
            cell.number = number;
            // A number in a date style becomes a Date when serialToDate accepts it; otherwise it
            // stays a Number.
            if (isDateStyle(style)) {
                const QDate date = serialToDate(number, date1904);
                if (date.isValid()) {
                    cell.type = Cell::Date;
                    cell.date = date;
                }
            }
        } else {
            // Any other value of t marks the part damaged.
            damaged(m_archive.path(), part);
        }
        return cell;
    }

    void readSheetData(const QString &part, Sheet &sheet)
    {
        SheetBuilder builder(sheet);
        m_archive.read(part, [&](QXmlStreamReader &xml) {
            // rowNumber carries over between rows, so a <row> without r follows the last one.
            int rowNumber = 0;
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement || !named(xml, QLatin1StringView("row")))
                    continue;
                const QXmlStreamAttributes rowAttributes = xml.attributes();
                if (rowAttributes.hasAttribute(QLatin1StringView("r"))) {
                    bool ok = false;
                    rowNumber = rowAttributes.value(QLatin1StringView("r")).trimmed().toInt(&ok);
                    if (!ok || rowNumber < 1 || rowNumber > MaxRows)
                        damaged(m_archive.path(), part);
                } else {
                    if (++rowNumber > MaxRows)
                        damaged(m_archive.path(), part);
                }
                std::vector<Cell> cells;
                // column starts at -1, so the first cell without r is column 0, and each later one
                // follows the cell before it.
                int column = -1;
                while (!xml.atEnd()) {
                    const QXmlStreamReader::TokenType token = xml.readNext();
                    if (token == QXmlStreamReader::EndElement)
                        break;   // </row>
                    if (token != QXmlStreamReader::StartElement)
                        continue;
                    if (!named(xml, QLatin1StringView("c"))) {
                        xml.skipCurrentElement();
                        continue;
                    }
                    const QStringView ref = xml.attributes().value(QLatin1StringView("r"));
                    if (ref.isEmpty()) {
                        ++column;
                    } else {
                        column = columnOfReference(ref.trimmed());
                        if (column < 0)
                            damaged(m_archive.path(), part);
                    }
                    if (column >= MaxColumns)
                        damaged(m_archive.path(), part);
                    Cell cell = readCell(xml, part, sheet.date1904);
                    // Past the header's columns the cell has no name: not kept.
                    if (builder.haveHeader() && column >= sheet.columns.size())
                        continue;
                    // Cells are stored by column, so gaps stay Empty: cells A1 and C1 give three
                    // entries, with the middle one Empty.
                    if (size_t(column) >= cells.size())
                        cells.resize(size_t(column) + 1);
                    cells[size_t(column)] = std::move(cell);
                }
                // Leaves the lambda; Archive::read then reports the part as damaged.
                if (xml.hasError())
                    return;
                // Every <row> is handed over, even one without cells: before the header it is
                // ignored, and after it, it becomes a row of Empty cells.
                builder.addRow(rowNumber, std::move(cells));
            }
        });
        // No row held a non-empty name, as in an empty sheet.
        if (!builder.haveHeader())
            noHeader(m_archive.path(), sheet.name);
    }

    Archive m_archive;
    QString m_sheetName;
    QHash<QString, QString> m_targets;   // relationship id → part
    QString m_sharedStringsPart;
    QString m_stylesPart;
    QStringList m_sharedStrings;
    std::vector<bool> m_dateStyles;      // by cell style index
};

// ---------------------------------------------------------------- xls

// Closes the FreeXL handle whatever way the reading ends.
class FreeXlHandle
{
public:
    FreeXlHandle() = default;
    ~FreeXlHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    FreeXlHandle(const FreeXlHandle &) = delete;
    FreeXlHandle &operator=(const FreeXlHandle &) = delete;

    // out gives freexl_open the place to store its handle, and the destructor then closes it even
    // when a later step throws.
    const void **out() { return &m_handle; }
    const void *get() const { return m_handle; }

private:
    const void *m_handle = nullptr;
};

Cell xlsCell(const FreeXL_CellValue &value, const QString &path)
{
    Cell cell;
    switch (value.type) {
    case FREEXL_CELL_INT:
        cell.type = Cell::Number;
        cell.number = value.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        cell.type = Cell::Number;
        cell.number = value.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
        // A null text pointer is read as empty text, which leaves the cell Empty.
        const QString text = QString::fromUtf8(value.value.text_value ? value.value.text_value : "");
        if (!text.isEmpty()) {
            cell.type = Cell::Text;
            cell.text = text;
        }
        break;
    }
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME: {
        // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS": the day only.
        const QString text = QString::fromLatin1(value.value.text_value ? value.value.text_value : "");
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            damaged(path);
        cell.type = Cell::Date;
        cell.date = date;
        break;
    }
    case FREEXL_CELL_TIME: {
        // "HH:MM:SS": the fraction of the day, as the .xlsx gives it.
        const QString text = QString::fromLatin1(value.value.text_value ? value.value.text_value : "");
        // Example: "12:30:00" gives (12*60+30)*60+0 = 45000 seconds, and 45000/86400 is about
        // 0.521 of a day. The text is kept beside the number.
        const QStringList parts = text.split(u':');
        double seconds = 0;
        for (const QString &part : parts)
            seconds = seconds * 60 + part.toDouble();
        cell.type = Cell::Number;
        cell.number = seconds / 86400.0;
        cell.text = text;
        break;
    }
    case FREEXL_CELL_NULL:
    default:
        break;
    }
    return cell;
}

Sheet readXls(const QString &path, const QString &sheetName)
{
    FreeXlHandle handle;
    const int opened = freexl_open(QFile::encodeName(path).constData(), handle.out());
    if (opened == FREEXL_FILE_NOT_FOUND)
        throw AppError(QStringLiteral("Impossible de lire le fichier : %1").arg(shown(path)));
    if (opened != FREEXL_OK)
        damaged(path);

    unsigned int info = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw AppError(QStringLiteral("Le classeur est protégé par un mot de passe : %1").arg(shown(path)));

    Sheet sheet;
    sheet.file = path;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_DATEMODE, &info) != FREEXL_OK)
        damaged(path);
    sheet.date1904 = info == FREEXL_BIFF_DATEMODE_1904;

    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK)
        damaged(path);
    std::optional<unsigned short> found;
    // Indices stop at 0xFFFF because the sheet index handed to FreeXL is an unsigned short; the
    // loop ends at the first case-insensitive match.
    for (unsigned int i = 0; i < sheetCount && i <= 0xFFFF && !found; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle.get(), static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
            damaged(path);
        const QString spelled = QString::fromUtf8(name);
        if (spelled.compare(sheetName, Qt::CaseInsensitive) == 0) {
            found = static_cast<unsigned short>(i);
            sheet.name = spelled;
        }
    }
    if (!found)
        missingSheet(path, sheetName);
    if (freexl_select_active_worksheet(handle.get(), *found) != FREEXL_OK)
        damaged(path);

    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(handle.get(), &rowCount, &columnCount) != FREEXL_OK)
        damaged(path);

    SheetBuilder builder(sheet);
    for (unsigned int r = 0; r < rowCount; ++r) {
        std::vector<Cell> cells;
        // Once the header is known, only its columns are read from each row; before that, the full
        // width is read.
        const unsigned short width = builder.haveHeader()
            ? static_cast<unsigned short>(std::min<qsizetype>(columnCount, sheet.columns.size()))
            : columnCount;
        bool holdsValue = false;
        for (unsigned short c = 0; c < width; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle.get(), r, c, &value) != FREEXL_OK)
                damaged(path);
            Cell cell = xlsCell(value, path);
            // Empty cells are not stored. A row whose cells are all empty is skipped, and r+1
            // gives the sheet's 1-based row number.
            if (isEmpty(cell))
                continue;
            holdsValue = true;
            if (cells.size() <= c)
                cells.resize(size_t(c) + 1);
            cells[c] = std::move(cell);
        }
        if (holdsValue)
            builder.addRow(int(r) + 1, std::move(cells));
    }
    if (!builder.haveHeader())
        noHeader(path, sheet.name);
    return sheet;
}

#ifdef Q_OS_UNIX
// FreeXL reads past its own buffers on some damaged .xls files and can end
// the process: the sheet is read in a child process that hands it over
// through a pipe, so that such a file ends the child, never the program.
QDataStream &operator<<(QDataStream &out, const Cell &c)
{
    // The fields are written and read back in the same order, so operator>> must follow any change
    // made here.
    return out << qint32(c.type) << c.number << c.text << c.date;
}

QDataStream &operator>>(QDataStream &in, Cell &c)
{
    qint32 type = 0;
    in >> type >> c.number >> c.text >> c.date;
    c.type = Cell::Type(type);
    return in;
}

// Writes until every byte is sent, retrying after a signal interruption. On any other failure it
// stops, and the parent then sees a short stream.
void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}

Sheet readXlsApart(const QString &path, const QString &sheetName)
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw AppError(QStringLiteral("Impossible de lire le fichier : %1").arg(shown(path)));
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw AppError(QStringLiteral("Impossible de lire le fichier : %1").arg(shown(path)));
    }
    // The child only writes to the pipe and leaves through _exit, which skips the atexit handlers
    // and static destructors of the copied process.
    if (pid == 0) {
        ::close(fds[0]);
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            try {
                const Sheet sheet = readXls(path, sheetName);
                // The stream is tag 0 followed by file, name, date1904, columns and row count,
                // then each row's number, cell count and cells. Tag 1 is followed by the error
                // message, and tag 2 stands alone for any other exception.
                out << quint8(0) << sheet.file << sheet.name << sheet.date1904 << sheet.columns << quint32(sheet.rows.size());
                for (const Sheet::Row &row : sheet.rows) {
                    out << qint32(row.number) << quint32(row.cells.size());
                    for (const Cell &cell : row.cells)
                        out << cell;
                }
            } catch (const AppError &e) {
                out << quint8(1) << e.message();
            } catch (...) {
                out << quint8(2);
            }
        }
        writeAll(fds[1], bytes);
        ::_exit(0);
    }
    ::close(fds[1]);
    // What the child sends, within a time a sheet takes: a child that hangs is a damaged file.
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    bool timedOut = false;
    // Reading stops at end of file, which comes only once every write end is closed, the parent's
    // included, or at a read error. The two-minute bound counts from the start and is checked each
    // time a one-second poll finds nothing.
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            if (timer.elapsed() > 120000) {
                timedOut = true;
                break;
            }
            continue;
        }
        char buffer[65536];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fds[0]);
    // A child still running after the wait is killed, so that waitpid does not block.
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    // The child is reaped in every case, with the wait retried after interruptions.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that was killed, crashed, exited with a nonzero status or sent nothing is reported
    // as a damaged file.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.isEmpty())
        damaged(path);

    QDataStream in(bytes);
    quint8 tag = 2;
    in >> tag;
    // Tag 1 carries the child's own message, such as the missing-sheet or password refusal, and it
    // is rethrown unchanged.
    if (tag == 1) {
        QString message;
        in >> message;
        throw AppError(message);
    }
    if (tag != 0)
        damaged(path);
    Sheet sheet;
    quint32 rows = 0;
    in >> sheet.file >> sheet.name >> sheet.date1904 >> sheet.columns >> rows;
    sheet.rows.reserve(rows);
    // Reading stops at the first stream fault, reported below, so a truncated stream counts as
    // damaged rather than as a shorter sheet.
    for (quint32 r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
        Sheet::Row row;
        qint32 number = 0;
        quint32 cells = 0;
        in >> number >> cells;
        row.number = number;
        row.cells.resize(cells);
        for (Cell &cell : row.cells)
            in >> cell;
        sheet.rows.push_back(std::move(row));
    }
    if (in.status() != QDataStream::Ok)
        damaged(path);
    return sheet;
}
#endif

} // namespace

int Sheet::column(const QString &name) const
{
    // Example: with columns "N° Ecrou " and "Nom", column(" n° ecrou") gives 0 and "Prénom" gives
    // -1; the first match wins.
    const QString wanted = name.trimmed();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

Sheet readSheet(const QString &path, const QString &sheetName)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw AppError(QStringLiteral("Le fichier est introuvable : %1").arg(shown(path)));
    // The file cap is tested on the size on disk, before the file is opened.
    if (info.size() > limits().file)
        throw AppError(QStringLiteral("Le fichier dépasse la taille admise de %1 pour un classeur : %2")
                           .arg(sizeText(limits().file), shown(path)));

    QByteArray magic;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError(QStringLiteral("Impossible de lire le fichier : %1\r%2").arg(shown(path), file.errorString()));
        // read(8) can return fewer bytes, and a file too short for either signature matches
        // neither.
        magic = file.read(8);
    }
    static const QByteArray Zip("PK\x03\x04", 4);
    static const QByteArray Ole2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // The first four bytes must equal Zip, while Ole2 must match all eight.
    if (magic.startsWith(Zip))
        return XlsxReader(path, sheetName).read();
    if (magic == Ole2) {
#ifdef Q_OS_UNIX
        // On Unix the .xls is read in a child process; elsewhere it is read in this one.
        return readXlsApart(path, sheetName);
#else
        return readXls(path, sheetName);
#endif
    }
    // Neither signature matched: the file is not a workbook, whatever its extension.
    notWorkbook(path);
}

QDate serialToDate(double serial, bool date1904)
{
    // Negative, infinite or NaN serials, and those above 3.0e6, give no date. Only the whole day
    // counts, since the fraction is floored away.
    if (!std::isfinite(serial) || serial < 0 || serial > 3.0e6)
        return QDate();
    // In the 1900 system, serials below 60 count from a base one day later than those above 60.
    // Serials 59 and 61 therefore fall on consecutive days, and 60, the day between them in that
    // count, gives no date.
    const qint64 day = qint64(std::floor(serial));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(day);
    else if (day < 60)
        date = QDate(1899, 12, 31).addDays(day);
    else if (day == 60)
        return QDate();   // 29/02/1900, which the 1900 system counts but never was
    else
        date = QDate(1899, 12, 30).addDays(day);
    // A date past year 9999 is refused as well.
    if (date > QDate(9999, 12, 31))
        return QDate();
    return date;
}

void setLimitsForTests(qint64 file, qint64 part, qint64 total)
{
    // Zero or a negative value restores the default of that cap, so setLimitsForTests(0, 0, 0)
    // resets all three.
    const Limits defaults;
    limits().file = file > 0 ? file : defaults.file;
    limits().part = part > 0 ? part : defaults.part;
    limits().total = total > 0 ? total : defaults.total;
}

} // namespace Workbook
