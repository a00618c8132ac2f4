/*
 * Writes a table as CSV, or hands the job to the workbook library. CSV rows gather in `m_pending`
 * and go to the file in blocks, while the target is replaced only in finish(), so a caller has to
 * end with it for the table to take its place. Failures raised by the file output come back as
 * false with a message.
 */
#include "TableWriter.h"

#include "Exceptions.h"
#include "ReplacingFile.h"
#include "SpreadsheetText.h"
#include "TabularMessages.h"
#include "XlsxLibrary.h"

#include <QFile>
#include <QFileInfo>

#include <csv.h>

namespace {

// Runs `work`, which raises on failure as the file output does; its message goes to `error`.
template <typename Work> bool caught(QString &error, Work work)
{
    try {
        work();
        // Only Exception is turned into a message; anything else thrown, such as std::bad_alloc,
        // passes through to the caller.
        return true;
    } catch (const Exception &e) {
        error = e.message();
        return false;
    }
}

bool isNumber(const QVariant &cell)
{
    // The decision rests on the variant's type, not its content: a string "12" is text here.
    switch (cell.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Text cells are quoted by libcsv, numbers written bare, so a reader tells them apart.
class CsvTableWriter : public TableWriter {
public:
    explicit CsvTableWriter(const QString &path)
        : m_file(path)
    { }

    bool open(QString &error)
    {
        // The byte-order mark waits in the buffer and reaches the file with the first flush, ahead
        // of the header.
        m_pending.append("\xEF\xBB\xBF");
        return caught(error, [&] { m_file.openForWriting(); });
    }

    bool writeHeader(const QStringList &header, QString &error) override
    {
        QVariantList cells;
        cells.reserve(header.size());
        for (const QString &name : header)
            cells.append(name);
        return writeRow(cells, error);
    }

    bool writeRow(const QVariantList &cells, QString &error) override
    {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                m_pending.append(',');
            append(cells.at(i), isNumberColumn(i));
        }
        m_pending.append("\r\n");
        // Below 64 KiB nothing is written and the row counts as accepted, so a full disk may show
        // only at a later row or in finish().
        return m_pending.size() < flushSize || flush(error);
    }

    bool finish(QString &error) override
    {
        // The last rows may still be in the buffer; replacing the target first would leave them
        // out.
        if (!flush(error))
            return false;
        return caught(error, [&] { m_file.replaceTarget(); });
    }

private:
    static constexpr qsizetype flushSize = 1 << 16;

    void append(const QVariant &cell, bool numberColumn)
    {
        // A null leaves nothing between the commas, whereas an empty string is written as a pair
        // of quotes.
        if (cell.isNull())
            return;
        if (isNumber(cell)) {
            m_pending.append(cell.toString().toUtf8());
            return;
        }
        const QString value = cell.toString();
        // Text goes through guarded() unless it reads as a number in a number column, where it is
        // kept as it is. Either way it is quoted below.
        const QByteArray text
            = (numberColumn && SpreadsheetText::isNumber(value) ? value
                                                                : SpreadsheetText::guarded(value))
                  .toUtf8();
        const qsizetype start = m_pending.size();
        // Quotes around the text, each quote inside doubled: at most twice the text and two.
        m_pending.resize(start + 2 * text.size() + 2);
        // For a"b, 3 bytes, 8 are reserved and 6 written, as the quote is doubled and the whole
        // enclosed; the resize after it drops the spare 2.
        const size_t written = csv_write(m_pending.data() + start, size_t(2 * text.size() + 2),
            text.constData(), size_t(text.size()));
        m_pending.resize(start + qsizetype(written));
    }

    bool flush(QString &error)
    {
        return caught(error, [&] {
            m_file.writeAll(m_pending);
            // Reached only if writeAll did not raise, so a failed write keeps its rows in the
            // buffer.
            m_pending.clear();
        });
    }

    ReplacingFile m_file;
    QByteArray m_pending;
};

template <typename Writer> std::unique_ptr<TableWriter> opened(const QString &path, QString &error)
{
    auto writer = std::make_unique<Writer>(path);
    if (!writer->open(error))
        return nullptr;
    return writer;
}

} // namespace

std::unique_ptr<TableWriter> TableWriter::create(
    TableFormat format, const QString &path, QString &error)
{
    if (format == TableFormat::Xlsx) {
        // load() receives the caller's `error` directly, so a library that cannot be loaded
        // explains the null result.
        const XlsxLibrary *xlsx = XlsxLibrary::load(error);
        return xlsx ? std::unique_ptr<TableWriter>(xlsx->openWriter(path, error)) : nullptr;
    }
    return opened<CsvTableWriter>(path, error);
}
