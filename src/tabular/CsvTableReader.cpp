#include "CsvTableReader.h"

#include "CsvSeparator.h"
#include "SpreadsheetText.h"
#include "TabularMessages.h"

#include <QFileDevice>
#include <QList>

#include <csv.h>

#include <algorithm>

namespace {

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

// `recordLine` is the line where the record began, which differs from the current line when a
// quoted field holds line breaks.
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
    // A lone carriage return also ends a record in libcsv, so one line read may deliver several.
    // Those after a Stop or Fail are dropped, which keeps the first such answer.
    if (records->outcome == TableAssembler::Outcome::Go)
        records->outcome = records->assembler.take(records->recordLine, records->cells);
    records->cells.clear();
}

// Blanks are data: "  0510" stays as typed.
int noSpaces(unsigned char)
{
    return 0;
}

// Where the first byte of `bytes` that does not begin a well-formed UTF-8 sequence stands (an
// overlong form, a surrogate and a code past U+10FFFF are not), or -1 when there is none.
qsizetype firstNonUtf8(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80; // the second byte's bounds, which rule out what is not allowed
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + length > size)
            return i;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (k == 1 ? next < low || next > high : next < 0x80 || next > 0xBF)
                return i;
        }
        i += length;
    }
    return -1;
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

// How much of a header record is held while its separator is not known: a header is a few
// names, and a quote left open would otherwise hold the whole file.
constexpr qsizetype headerHeld = 1 << 20;

// Feeds physical lines to libcsv once the separator is known, and turns what it refuses into a
// TableError naming the line and the field.
class CsvFeed {
public:
    CsvFeed(TableAssembler &assembler, const QString &name, TableError &error)
        : m_records { assembler, {} }
        , m_name(name)
        , m_error(error)
    { }

    void setSeparator(char separator)
    {
        m_separator = separator;
        csv_set_delim(m_parser.get(), static_cast<unsigned char>(separator));
    }

    // Go to read on; Stop when the sink stopped the reading; Fail with the error set.
    TableAssembler::Outcome feed(const QByteArray &text, int line)
    {
        if (const qsizetype bad = firstNonUtf8(text); bad >= 0) {
            m_error.line = line;
            m_error.column = column(text, bad);
            m_error.message = TabularMessages::notUtf8(
                line, m_error.column, static_cast<unsigned char>(text.at(bad)));
            return TableAssembler::Outcome::Fail;
        }
        if (m_parser->pstate == rowNotBegun)
            m_records.recordLine = line;
        const size_t parsed = csv_parse(m_parser.get(), text.constData(), size_t(text.size()),
            takeField, takeRecord, &m_records);
        if (m_records.outcome != TableAssembler::Outcome::Go)
            return m_records.outcome;
        if (parsed != size_t(text.size())) {
            failed(line);
            return TableAssembler::Outcome::Fail;
        }
        m_quoted = CsvSeparator::endsQuoted(text, m_quoted);
        return TableAssembler::Outcome::Go;
    }

    // The end of the text: the record left open, if any, is taken.
    TableAssembler::Outcome finish()
    {
        if (csv_fini(m_parser.get(), takeField, takeRecord, &m_records) != 0) {
            failed(m_records.recordLine);
            return TableAssembler::Outcome::Fail;
        }
        return m_records.outcome;
    }

private:
    // The field, from 1, that the byte at `offset` of the line `text` falls in.
    int column(QByteArrayView text, qsizetype offset) const
    {
        return int(m_records.cells.size()) + 1
            + CsvSeparator::separatorsBefore(text, offset, m_separator, m_quoted);
    }

    void failed(int line)
    {
        m_error.line = line;
        if (csv_error(m_parser.get()) == CSV_EPARSE) {
            m_error.column = int(m_records.cells.size() + 1);
            m_error.message = TabularMessages::malformedQuote(line, m_error.column, m_separator);
        } else {
            m_error.message
                = TabularMessages::fileUnreadable(m_name, QStringLiteral("sin memoria."));
        }
    }

    CsvParser m_parser;
    CsvRecords m_records;
    const QString &m_name;
    TableError &m_error;
    char m_separator = ',';
    bool m_quoted = false; // whether the last line fed ended inside a quoted field
};

} // namespace

bool readCsvTable(QIODevice &device, const QString &name, TableAssembler &assembler,
    TableError &error, char &separator)
{
    using Outcome = TableAssembler::Outcome;
    CsvFeed feed(assembler, name, error);
    PhysicalLines lines(device);
    int line = 0;
    bool anything = false;
    // The header record's lines, held until its separator is known.
    QByteArray header;
    QList<QByteArray> headerLines;
    bool found = false;
    bool quoted = false;
    const auto decide = [&]() {
        const CsvSeparator::Found separators = CsvSeparator::find(header);
        const int first = line - int(headerLines.size()) + 1;
        if (separators.rival) {
            error.line = first;
            error.column = separators.column;
            error.message = TabularMessages::ambiguousSeparator(first, separators.column,
                separators.separator, separators.rival, separators.fields);
            return Outcome::Fail;
        }
        found = true;
        separator = separators.separator;
        feed.setSeparator(separator ? separator : ',');
        for (qsizetype k = 0; k < headerLines.size(); ++k)
            if (const Outcome outcome = feed.feed(headerLines.at(k), first + int(k));
                outcome != Outcome::Go)
                return outcome;
        headerLines.clear();
        header.clear();
        return Outcome::Go;
    };
    for (;;) {
        QByteArray text = lines.next();
        if (text.isEmpty())
            break; // the end, or a read error: told below
        ++line;
        if (line == 1 && text.startsWith(byteOrderMark))
            text.remove(0, byteOrderMark.size());
        anything = anything || !text.isEmpty();
        Outcome outcome = Outcome::Go;
        if (found) {
            outcome = feed.feed(text, line);
        } else if (!headerLines.isEmpty() || !CsvSeparator::isBlank(text)) {
            quoted = CsvSeparator::endsQuoted(text, quoted);
            header += text;
            headerLines << std::move(text);
            if (!quoted || header.size() > headerHeld)
                outcome = decide();
        }
        if (outcome == Outcome::Fail)
            return false;
        if (outcome == Outcome::Stop)
            return true;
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
    // A header whose quote is still open at the end: the parser says so below.
    if (!found && !headerLines.isEmpty()) {
        if (const Outcome outcome = decide(); outcome != Outcome::Go)
            return outcome == Outcome::Stop;
    }
    const Outcome outcome = feed.finish();
    if (outcome == Outcome::Fail)
        return false;
    if (!assembler.sawHeader() && outcome == Outcome::Go) {
        error.message = TabularMessages::headerMissing(name);
        return false;
    }
    return true;
}
