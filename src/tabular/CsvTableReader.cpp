#include "CsvTableReader.h"

#include "SpreadsheetText.h"
#include "TabularMessages.h"

#include <QFileDevice>
#include <QStringDecoder>

#include <csv.h>

#include <algorithm>

namespace {

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

struct CsvRecords {
    TableAssembler &assembler;
    QStringList cells;
    int recordLine = 0;
    TableAssembler::Outcome outcome = TableAssembler::Outcome::Go;
};

void takeField(void *text, size_t length, void *data)
{
    auto *records = static_cast<CsvRecords *>(data);
    records->cells.append(SpreadsheetText::unguarded(
        QString::fromUtf8(static_cast<const char *>(text), qsizetype(length))));
}

void takeRecord(int, void *data)
{
    auto *records = static_cast<CsvRecords *>(data);
    if (records->outcome == TableAssembler::Outcome::Go)
        records->outcome = records->assembler.take(records->recordLine, records->cells);
    records->cells.clear();
}

// Blanks are data: "  0510" stays as typed.
int noSpaces(unsigned char)
{
    return 0;
}

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(bytes); // the conversion runs only when kept
    return !decoder.hasError();
}

class CsvParser {
public:
    CsvParser()
    {
        csv_init(&m_parser, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_space_func(&m_parser, noSpaces);
        // A field's buffer grows by this much at a time; by libcsv's 128 bytes a long cell is
        // copied over and over as it grows.
        csv_set_blk_size(&m_parser, 1 << 20);
    }
    ~CsvParser() { csv_free(&m_parser); }
    CsvParser(const CsvParser &) = delete;
    CsvParser &operator=(const CsvParser &) = delete;

    csv_parser *operator->() { return &m_parser; }
    csv_parser *get() { return &m_parser; }

private:
    csv_parser m_parser {};
};

// The physical lines of a device, each with its end: LF, CR LF, or a CR alone (as old Mac files
// end lines), so that each is counted whichever ends a file uses.
class PhysicalLines {
public:
    explicit PhysicalLines(QIODevice &device)
        : m_device(device)
    { }

    // The next line; empty at the end of the device or on a read error.
    QByteArray next()
    {
        QByteArray line;
        while (m_start < m_block.size() || refill()) {
            const char *begin = m_block.constData() + m_start;
            const char *blockEnd = m_block.constData() + m_block.size();
            const char *end
                = std::find_if(begin, blockEnd, [](char c) { return c == '\r' || c == '\n'; });
            if (end == blockEnd) {
                line.append(begin, blockEnd - begin);
                m_start = m_block.size();
                continue;
            }
            line.append(begin, end - begin + 1);
            m_start += end - begin + 1;
            // The LF of a CR LF may begin the next block.
            if (*end == '\r' && (m_start < m_block.size() || refill())
                && m_block.at(m_start) == '\n') {
                line.append('\n');
                ++m_start;
            }
            return line;
        }
        return line;
    }

private:
    static constexpr qint64 blockSize = 1 << 16;

    bool refill()
    {
        m_block = m_device.read(blockSize);
        m_start = 0;
        return !m_block.isEmpty();
    }

    QIODevice &m_device;
    QByteArray m_block;
    qsizetype m_start = 0;
};

// The parser's state between records; libcsv names it ROW_NOT_BEGUN in its source only.
constexpr int rowNotBegun = 0;

bool parserFailed(csv_parser *parser, int line, int column, const QString &name, TableError &error)
{
    error.line = line;
    if (csv_error(parser) == CSV_EPARSE) {
        error.column = column;
        error.message = TabularMessages::malformedQuote(line, column);
    } else {
        error.message = TabularMessages::fileUnreadable(name, QStringLiteral("sin memoria."));
    }
    return false;
}

} // namespace

bool readCsvTable(
    QIODevice &device, const QString &name, TableAssembler &assembler, TableError &error)
{
    CsvParser parser;
    CsvRecords records { assembler, {} };
    PhysicalLines lines(device);
    int line = 0;
    bool anything = false;
    for (;;) {
        QByteArray text = lines.next();
        if (text.isEmpty())
            break; // the end, or a read error: told below
        ++line;
        if (line == 1 && text.startsWith(byteOrderMark))
            text.remove(0, byteOrderMark.size());
        anything = anything || !text.isEmpty();
        if (!isUtf8(text)) {
            error.line = line;
            error.message = TabularMessages::notUtf8(line);
            return false;
        }
        if (parser->pstate == rowNotBegun)
            records.recordLine = line;
        const size_t parsed = csv_parse(
            parser.get(), text.constData(), size_t(text.size()), takeField, takeRecord, &records);
        if (records.outcome == TableAssembler::Outcome::Fail)
            return false;
        if (records.outcome == TableAssembler::Outcome::Stop)
            return true;
        if (parsed != size_t(text.size()))
            return parserFailed(parser.get(), line, int(records.cells.size() + 1), name, error);
    }
    if (auto *file = qobject_cast<QFileDevice *>(&device);
        file && file->error() != QFileDevice::NoError) {
        error.message = TabularMessages::fileUnreadable(name, file->errorString() + u'.');
        return false;
    }
    if (!anything) {
        error.message = TabularMessages::fileEmpty(name);
        return false;
    }
    if (csv_fini(parser.get(), takeField, takeRecord, &records) != 0)
        return parserFailed(
            parser.get(), records.recordLine, int(records.cells.size() + 1), name, error);
    if (records.outcome == TableAssembler::Outcome::Fail)
        return false;
    if (!assembler.sawHeader() && records.outcome == TableAssembler::Outcome::Go) {
        error.message = TabularMessages::headerMissing(name);
        return false;
    }
    return true;
}
