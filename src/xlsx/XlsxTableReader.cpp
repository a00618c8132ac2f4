/*
 * Reads the first sheet of an XLSX workbook, from a path or from memory, and hands its rows one at
 * a time to a TableAssembler. readXlsxTable opens the zip as a Workbook, follows the relationships
 * to the sheet and the shared strings, loads those strings, and only then streams the sheet, whose
 * cells refer to them by index. Bytes flow from libzip through ZipMemberDevice into a
 * QXmlStreamReader. Damage found on the way is thrown as a Refusal and caught in readXlsxTable; a
 * cell found too long here goes to the assembler with its row and column instead.
 */
#include "XlsxTableReader.h"

#include "TabularMessages.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

// A refusal raised anywhere in the reading of the workbook, with the whole message.
struct Refusal {
    QString message;
};

// One member of the zip, read as a stream: the sheet never sits whole in memory.
class ZipMemberDevice : public QIODevice {
public:
    // `limit`, when above 0, is the most bytes the member may expand to.
    ZipMemberDevice(zip_file_t *file, QString member, qint64 limit = 0)
        : m_file(file)
        , m_member(std::move(member))
        , m_limit(limit)
    {
        // Unbuffered, so that QIODevice keeps no read-ahead of its own and the counts in readData
        // follow what the XML reader asks for.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // The device owns the open member and closes it. It must go before its Workbook, whose
    // destructor discards the archive the member belongs to.
    ~ZipMemberDevice() override { zip_fclose(m_file); }

    bool isSequential() const override { return true; }
    // Why the last read failed (a bad checksum, a cut file); empty when none did.
    const QString &failure() const { return m_failure; }

    // The XML reader holds a whole text, attribute or comment before it hands it over, so the
    // bytes read between two marks are bounded: past `bytes` (0: no bound) the reading fails.
    void boundTokens(qint64 bytes) { m_tokenBound = bytes; }
    // Restarts the count of bytes since the last token. A read of the sheet without a mark before
    // it would add its bytes to those of earlier tokens and could trip the bound on ordinary
    // content.
    void mark() { m_sinceMark = 0; }
    bool tokenTooLong() const { return m_tokenTooLong; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Gives 0 at the member's end, which passes through as a read of no bytes, and a negative
        // number on failure.
        const zip_int64_t read = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (read < 0) {
            m_failure = QStringLiteral("no se puede descomprimir %1 (%2).")
                            .arg(m_member, QString::fromUtf8(zip_file_strerror(m_file)));
            return read;
        }
        m_expanded += read;
        // Counts expanded bytes over the member's whole life, whatever the marks do. A member of
        // exactly the limit passes; one byte more fails the read.
        if (m_limit > 0 && m_expanded > m_limit) {
            m_failure = TabularMessages::memberTooLarge(m_member, m_limit);
            return -1;
        }
        m_sinceMark += read;
        if (m_tokenBound > 0 && m_sinceMark > m_tokenBound) {
            // Set apart from the message because readCell treats this failure as a cell that is
            // too long, not as a damaged workbook.
            m_tokenTooLong = true;
            m_failure = QStringLiteral("%1 tiene un texto de más de %2 bytes seguidos.")
                            .arg(m_member,
                                QLocale(QLocale::Spanish, QLocale::Spain).toString(m_tokenBound));
            return -1;
        }
        return read;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    QString m_member;
    qint64 m_limit;
    qint64 m_expanded = 0;
    qint64 m_tokenBound = 0;
    qint64 m_sinceMark = 0;
    bool m_tokenTooLong = false;
    QString m_failure;
};

// Owns the open archive. The constructor throws when it cannot open one, so the other methods can
// rely on m_zip not being null.
class Workbook {
public:
    Workbook(const QString &path, const QByteArray &content, const QString &name)
        : m_name(name)
    {
        int code = 0;
        if (!path.isEmpty()) {
            m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        } else {
            zip_error_t error;
            zip_error_init(&error);
            // The 0 tells libzip not to free the buffer, and it makes no copy of it either:
            // `content` must outlive this object.
            zip_source_t *source = zip_source_buffer_create(
                content.constData(), zip_uint64_t(content.size()), 0, &error);
            if (source) {
                // On success the archive takes over the source and frees it when discarded. On
                // failure the source still belongs to this code, hence the explicit free below.
                m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
                if (!m_zip)
                    zip_source_free(source);
            }
            // The code must be taken before zip_error_fini releases the error.
            code = zip_error_code_zip(&error);
            zip_error_fini(&error);
        }
        if (!m_zip)
            damaged(QStringLiteral("no se puede abrir como archivo zip (%1); puede que esté "
                                   "incompleto.")
                        .arg(code == ZIP_ER_NOZIP ? QStringLiteral("falta su índice")
                                                  : QStringLiteral("error %1").arg(code)));
    }
    ~Workbook()
    {
        // Discarding closes the archive without writing anything back.
        if (m_zip)
            zip_discard(m_zip);
    }
    // A copy would discard the same archive a second time.
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    bool has(const QString &member) const
    {
        return zip_name_locate(m_zip, member.toUtf8().constData(), 0) >= 0;
    }

    // Throws when the member is absent, so the device returned is never null. A caller for which
    // the member is optional asks has() first, as readSharedStrings does.
    std::unique_ptr<ZipMemberDevice> open(const QString &member, qint64 limit = 0) const
    {
        zip_file_t *file = zip_fopen(m_zip, member.toUtf8().constData(), 0);
        if (!file)
            damaged(QStringLiteral("le falta %1.").arg(member));
        return std::make_unique<ZipMemberDevice>(file, member, limit);
    }

    [[noreturn]] void damaged(const QString &reason) const
    {
        throw Refusal { TabularMessages::damagedWorkbook(m_name, reason) };
    }

    // Fails on the XML reader's or the zip's error, naming the member.
    void check(
        const QXmlStreamReader &xml, const ZipMemberDevice &device, const QString &member) const
    {
        // The device comes first: when a read fails, the XML reader sees only text that breaks off
        // and reports an error of its own, which would hide the real cause.
        if (!device.failure().isEmpty())
            damaged(device.failure());
        if (xml.hasError())
            damaged(QStringLiteral("%1 no es XML válido (línea %2, columna %3).")
                        .arg(member)
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber()));
    }

private:
    QString m_name;
    zip_t *m_zip = nullptr;
};

// Turns a relationship's target into a member name. A relative target starts from xl/, so
// "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; "/xl/worksheets/sheet1.xml" gives the
// same, as names in the zip have no leading slash. cleanPath resolves any "..".
QString memberOf(const QString &target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + target);
}

struct Parts {
    QString sheet;
    QString sharedStrings;
};

// Finds the sheet in two steps: xl/workbook.xml gives the relationship id of the first <sheet>,
// and the relationships file gives the member for that id. The sheet is required; the shared
// strings stay empty when no relationship names them.
Parts findParts(const Workbook &book)
{
    const QString workbookMember = QStringLiteral("xl/workbook.xml");
    QString sheetId;
    {
        auto device = book.open(workbookMember);
        QXmlStreamReader xml(device.get());
        // Stops at the first sheet with an id, in the order the workbook lists them. name() leaves
        // out the prefix, so "id" matches r:id whatever its prefix is, and does not match the
        // separate sheetId attribute.
        while (sheetId.isEmpty() && !xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
                for (const QXmlStreamAttribute &attribute : xml.attributes())
                    if (attribute.name() == u"id")
                        sheetId = attribute.value().toString();
            }
        }
        book.check(xml, *device, workbookMember);
    }
    if (sheetId.isEmpty())
        book.damaged(QStringLiteral("no tiene ninguna hoja."));

    const QString relsMember = QStringLiteral("xl/_rels/workbook.xml.rels");
    Parts parts;
    auto device = book.open(relsMember);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString target = memberOf(attributes.value(QLatin1StringView("Target")).toString());
        if (attributes.value(QLatin1StringView("Id")) == sheetId)
            parts.sheet = target;
        else if (attributes.value(QLatin1StringView("Type")).endsWith(u"/sharedStrings"))
            parts.sharedStrings = target;
    }
    book.check(xml, *device, relsMember);
    if (parts.sheet.isEmpty())
        book.damaged(
            QStringLiteral("su primera hoja (%1) no figura en %2.").arg(sheetId, relsMember));
    return parts;
}

// A string's characters that XML cannot hold (a carriage return, other control characters) are
// stored as "_xHHHH_", and a literal "_x" as "_x005F_x".
QString unescaped(const QString &stored)
{
    if (!stored.contains(QLatin1StringView("_x")))
        return stored;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString text;
    qsizetype from = 0;
    // Matches do not overlap and replaced text is not scanned again. "a_x000D_b" becomes a, a
    // carriage return and b, while "_x005F_x000D_" becomes the literal "_x000D_": its first seven
    // characters give the underscore and the rest is copied as it stands.
    for (QRegularExpressionMatchIterator it = escape.globalMatch(stored); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += QStringView(stored).mid(from, match.capturedStart() - from);
        text += QChar(match.capturedView(1).toUShort(nullptr, 16));
        from = match.capturedEnd();
    }
    text += QStringView(stored).mid(from);
    return text;
}

// The text of a string item (<si> or <is>) the reader stands on: every run's <t>, phonetic
// guides (<rPh>) left out. Leaves the reader on the item's end. In a sheet, `device` is marked
// before each read, its tokens being bounded, and the text is cut after `widest` characters,
// `length` told the whole length.
QString itemText(QXmlStreamReader &xml, ZipMemberDevice *device = nullptr, qsizetype widest = 0,
    qsizetype *length = nullptr)
{
    const auto mark = [device] {
        if (device)
            device->mark();
    };
    qsizetype whole = 0;
    QString text;
    int phonetic = 0;
    const QStringView item = xml.name();
    // A copy, because the view from name() holds only until the reader moves on.
    const QString itemName = item.toString();
    while (!xml.atEnd()) {
        mark();
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0) {
                mark();
                const QString run = unescaped(xml.readElementText());
                whole += run.size();
                if (widest <= 0 || text.size() <= widest)
                    text += run;
                // One character beyond `widest` is kept, so that a cut text still shows as too
                // long. With `widest` 10, a run of 25 characters gives 11 characters and length
                // 25; the smaller size tells the caller the text was cut. A text of exactly 11
                // comes back whole.
                if (widest > 0 && text.size() > widest)
                    text.truncate(widest + 1);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == itemName)
                break;
        }
    }
    if (length)
        *length = whole;
    return text;
}

// The table of shared strings, in one block of text: a string per cell would cost more than its
// text. A string longer than any column is kept as its length only, to be refused where a cell
// uses it.
class SharedStrings {
public:
    explicit SharedStrings(qsizetype widest)
        : m_widest(widest)
    { }

    // Each item gets an entry, too long or not, because cells refer to strings by position. With a
    // widest of 3, "ab", "abcd" and "c" give entries (0, 2), (-1, 4) and (2, 1) over the text
    // "abc". A widest of 0 means no limit.
    void append(const QString &text)
    {
        if (m_widest > 0 && text.size() > m_widest) {
            m_items.append({ -1, text.size() });
            return;
        }
        m_items.append({ m_text.size(), text.size() });
        m_text += text;
    }
    qsizetype size() const { return m_items.size(); }
    qsizetype length(qsizetype index) const { return m_items.at(index).length; }
    // Null for a string kept as its length only.
    QString at(qsizetype index) const
    {
        const Item &item = m_items.at(index);
        return item.start < 0 ? QString() : m_text.mid(item.start, item.length);
    }
    bool isKept(qsizetype index) const { return m_items.at(index).start >= 0; }
    void squeeze()
    {
        m_text.squeeze();
        m_items.squeeze();
    }

private:
    struct Item {
        qsizetype start;
        qsizetype length;
    };
    qsizetype m_widest;
    QString m_text;
    QList<Item> m_items;
};

// The shared strings are held, so a small file that expands past `limit` is refused before it
// can fill the memory; the sheet itself is streamed.
SharedStrings readSharedStrings(
    const Workbook &book, const QString &member, qint64 limit, qsizetype widest)
{
    SharedStrings strings(widest);
    // A workbook without the table is accepted. A cell that then refers to a shared string is
    // refused in readCell, where any index is out of range.
    if (member.isEmpty() || !book.has(member))
        return strings;
    auto device = book.open(member, limit);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        // An empty <si> is appended too; leaving one out would shift the index of every string
        // after it.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            strings.append(itemText(xml));
    }
    book.check(xml, *device, member);
    strings.squeeze();
    return strings;
}

// The column of a reference such as "C7" (3), or 0 when it names none.
int columnOf(QStringView reference)
{
    int column = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        // Base 26 with digits from 1 to 26: "AB12" gives 1, then 1 * 26 + 2 = 28, and stops at the
        // digit. XFD gives 16384, the last column of a sheet; the test inside the loop returns 0
        // past it, before a long run of letters can overflow.
        column = column * 26 + (c.unicode() - u'A' + 1);
        if (column > 16384)
            return 0;
    }
    return column;
}

// Rewrites a stored number in the shortest form that reads back as the same double:
// "0.10000000000000001" becomes "0.1". Text that is not a number, the empty text of a cell without
// a value included, is returned unchanged.
QString numberText(const QString &stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    // Negative zero compares equal to 0 as well, so it loses its sign here.
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Streams the sheet row by row. A cell too long is noted in m_longCell rather than thrown:
// readCell sets it, readRow stops on it and read() reports it. The workbook, strings and assembler
// are held by reference and must outlive the reader.
class SheetReader {
public:
    SheetReader(const Workbook &book, const SharedStrings &strings, TableAssembler &assembler)
        : m_book(book)
        , m_strings(strings)
        , m_assembler(assembler)
    { }

    // Returns the assembler's last outcome.
    TableAssembler::Outcome read(const QString &member)
    {
        auto device = m_book.open(member);
        m_device = device.get();
        // For a widest of 255 the bound is 2550 + 65536 = 68086 bytes. The fixed part leaves room
        // for markup and for what the XML reader takes in ahead of the token. Without a widest
        // there is no bound.
        if (const qsizetype widest = m_assembler.maxCellLength(); widest > 0)
            device->boundTokens(10 * widest + 64 * 1024); // a character takes at most 10 bytes
        QXmlStreamReader xml(device.get());
        int rowNumber = 0;
        auto outcome = TableAssembler::Outcome::Go;
        while (!xml.atEnd() && outcome == TableAssembler::Outcome::Go) {
            if (next(xml) != QXmlStreamReader::StartElement || xml.name() != u"row")
                continue;
            const int stated = xml.attributes().value(QLatin1StringView("r")).toInt();
            // A row without a number follows the one before it: after row 5 it is row 6. Numbers
            // skipped by the sheet stay skipped, so messages name the row a spreadsheet shows.
            rowNumber = stated > 0 ? stated : rowNumber + 1;
            const QStringList cells = readRow(xml, member, rowNumber);
            // Must come before check(): a text past the bound also leaves a failure on the device,
            // and check() would report the workbook as damaged instead of naming the cell.
            if (m_longCell.line > 0)
                return m_assembler.refuseLongCell(
                    m_longCell.line, m_longCell.column, m_longCell.length);
            // Checked before the row is handed over, so that a row cut short by an error never
            // reaches the assembler.
            m_book.check(xml, *device, member);
            outcome = m_assembler.take(rowNumber, cells);
        }
        // Catches an error after the last row, such as a file cut there. When the assembler ended
        // the reading, the rest of the sheet is left unread and unchecked.
        if (outcome == TableAssembler::Outcome::Go)
            m_book.check(xml, *device, member);
        return outcome;
    }

private:
    // Every read of the sheet goes through these, so that no token is longer than the bound.
    QXmlStreamReader::TokenType next(QXmlStreamReader &xml)
    {
        m_device->mark();
        return xml.readNext();
    }
    QString elementText(QXmlStreamReader &xml)
    {
        m_device->mark();
        return xml.readElementText();
    }

    QStringList readRow(QXmlStreamReader &xml, const QString &member, int rowNumber)
    {
        QStringList cells;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = next(xml);
            if (token == QXmlStreamReader::EndElement && xml.name() == u"row")
                break;
            if (token != QXmlStreamReader::StartElement || xml.name() != u"c")
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView reference = attributes.value(QLatin1StringView("r"));
            // A cell without a reference goes right after the furthest column filled so far: after
            // a lone C7 it takes column 4.
            int column = int(cells.size()) + 1;
            if (!reference.isEmpty()) {
                column = columnOf(reference);
                if (column == 0)
                    m_book.damaged(QStringLiteral("%1, fila %2: la celda «%3» no es una referencia "
                                                  "válida.")
                                       .arg(member)
                                       .arg(rowNumber)
                                       .arg(cutForMessage(reference)));
            }
            const QString type = attributes.value(QLatin1StringView("t")).toString();
            QString value = readCell(xml, type, member, rowNumber, column);
            if (m_longCell.line > 0)
                break;
            // Columns the row skips become null strings: a row holding only C7 gives three cells,
            // the first two null. A cell for a column already filled replaces the earlier value.
            if (column > cells.size())
                cells.resize(column);
            cells[column - 1] = std::move(value);
        }
        return cells;
    }

    // Gathers the cell's <v> and <is> first and interprets them by type only at the end, so their
    // order does not matter. Other children, such as a formula, are skipped.
    QString readCell(QXmlStreamReader &xml, const QString &type, const QString &member,
        int rowNumber, int column)
    {
        QString stored;
        QString inlineText;
        qsizetype inlineLength = 0;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = next(xml);
            if (token == QXmlStreamReader::EndElement && xml.name() == u"c")
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"v")
                stored = elementText(xml);
            else if (xml.name() == u"is")
                inlineText = itemText(xml, m_device, m_assembler.maxCellLength(), &inlineLength);
            else {
                m_device->mark();
                xml.skipCurrentElement();
            }
        }
        // Tested before the type is looked at: the stored text is incomplete here, and a shared
        // string cell would otherwise be refused for an index that does not exist. Length 0 says
        // the true length is unknown.
        if (m_device->tokenTooLong()) {
            m_longCell = { rowNumber, column, 0 };
            return {};
        }
        if (type == u"inlineStr") {
            // True only when itemText cut the text. One that is a single character over the limit
            // comes back whole and goes on to the assembler like other cells.
            if (inlineLength > inlineText.size())
                m_longCell = { rowNumber, column, inlineLength };
            return inlineText;
        }
        if (type == u"s") {
            bool ok = false;
            const int index = stored.toInt(&ok);
            if (!ok || index < 0 || index >= m_strings.size())
                m_book.damaged(QStringLiteral("%1, fila %2: la cadena compartida «%3» no existe.")
                                   .arg(member)
                                   .arg(rowNumber)
                                   .arg(cutForMessage(stored)));
            // The null string returned below is not used in this case, as readRow stops on
            // m_longCell before storing it.
            if (!m_strings.isKept(index))
                m_longCell = { rowNumber, column, m_strings.length(index) };
            return m_strings.at(index);
        }
        if (type == u"b")
            return stored == u"1" ? QStringLiteral("VERDADERO") : QStringLiteral("FALSO");
        if (type.isEmpty() || type == u"n")
            return numberText(stored);
        return stored; // "str" (a formula's text), "e" (an error such as #N/A), "d" (ISO date)
    }

    // A cell longer than any column, found where it is read.
    struct LongCell {
        // Sheet rows count from 1, so 0 means that no long cell has been found.
        int line = 0;
        int column = 0;
        qsizetype length = 0; // 0 when the text was cut off before its end
    };

    const Workbook &m_book;
    const SharedStrings &m_strings;
    TableAssembler &m_assembler;
    ZipMemberDevice *m_device = nullptr;
    LongCell m_longCell;
};

} // namespace

bool readXlsxTable(const QString &path, const QByteArray &content, const QString &name,
    qint64 maxBytes, TableAssembler &assembler, TableError &error)
{
    // Every local here and in the functions called is released as a Refusal unwinds, the open
    // member before the archive.
    try {
        Workbook book(path, content, name);
        if (!book.has(QStringLiteral("xl/workbook.xml"))) {
            error.message = TabularMessages::notWorkbook(name);
            return false;
        }
        const Parts parts = findParts(book);
        const SharedStrings strings
            = readSharedStrings(book, parts.sharedStrings, maxBytes, assembler.maxCellLength());
        SheetReader sheet(book, strings, assembler);
        const TableAssembler::Outcome outcome = sheet.read(parts.sheet);
        if (outcome == TableAssembler::Outcome::Fail)
            return false;
        // Only a sheet read to its end can be said to lack a header; an outcome other than Go
        // means the assembler ended the reading itself.
        if (outcome == TableAssembler::Outcome::Go && !assembler.sawHeader()) {
            error.message = TabularMessages::headerMissing(name);
            return false;
        }
        return true;
    } catch (const Refusal &refusal) {
        // A Refusal carries no position of its own; any row or column it knows is already in its
        // message.
        error.line = 0;
        error.column = 0;
        error.message = refusal.message;
        return false;
    }
}
