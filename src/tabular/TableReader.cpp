/*
 * Opens or receives a table's bytes, refuses what is missing, too large or empty, and picks the
 * parser from the first four bytes. Both read() overloads build a TableAssembler around the
 * caller's sinks and give it to the workbook library or to readCsvTable, which push rows through
 * it. load() shares the file checks with the first overload and only returns the bytes.
 */
#include "TableReader.h"

#include "CsvTableReader.h"
#include "TableAssembler.h"
#include "TabularMessages.h"
#include "XlsxLibrary.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QByteArrayView zipSignature("PK\x03\x04");

bool refuse(TableError &error, const QString &message)
{
    // Line and column are 0 because these refusals concern the whole file.
    error = TableError { 0, 0, message };
    return false;
}

// Opens the file at `path` for reading, refused as the reader refuses it.
bool openTable(QFile &file, TableError &error, const TableReadOptions &options)
{
    error = {};
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(error, TabularMessages::fileMissing(path));
    if (info.isDir())
        return refuse(error, TabularMessages::fileIsFolder(path));
    // Neither a folder nor a normal file, such as a pipe or a device: its size would say nothing
    // about how much there is to read.
    if (!info.isFile())
        return refuse(error,
            TabularMessages::fileUnreadable(path, QStringLiteral("no es un archivo normal.")));
    // Checked before opening, so an oversized file costs no read.
    if (info.size() > options.maxBytes)
        return refuse(error, TabularMessages::fileTooLarge(path, info.size(), options.maxBytes));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(error, TabularMessages::fileUnreadable(path, file.errorString() + u'.'));
    if (file.size() == 0)
        return refuse(error, TabularMessages::fileEmpty(path));
    return true;
}

} // namespace

bool TableReader::read(const QString &path, const HeaderSink &header, const RowSink &row,
    TableError &error, const TableReadOptions &options, TableSource *source)
{
    QFile file(path);
    if (!openTable(file, error, options))
        return false;

    TableAssembler assembler(header, row, error, options.maxCellLength);
    TableSource found;
    TableSource &told = source ? *source : found;
    // peek() leaves the position at the start, so the CSV reader still gets these bytes. A file
    // shorter than the signature yields fewer bytes, compares unequal and is read as CSV.
    if (file.peek(zipSignature.size()) == zipSignature) {
        told = { TableFormat::Xlsx, '\0' };
        // The workbook library is given the path, not this handle.
        file.close();
        QString missing;
        const XlsxLibrary *xlsx = XlsxLibrary::load(missing);
        return xlsx ? xlsx->read(path, {}, path, options.maxBytes, assembler, error)
                    : refuse(error, missing);
    }
    // Only the format is final here: readCsvTable receives `told.separator` by reference and sets
    // it once the header is known, before the header sink runs.
    told = { TableFormat::Csv, '\0' };
    return readCsvTable(file, path, assembler, error, told.separator);
}

bool TableReader::load(
    const QString &path, QByteArray &content, TableError &error, const TableReadOptions &options)
{
    QFile file(path);
    if (!openTable(file, error, options))
        return false;
    content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refuse(error, TabularMessages::fileUnreadable(path, file.errorString() + u'.'));
    // The size was checked before opening, but the file may have grown since, so the bytes
    // actually read are measured again.
    if (content.size() > options.maxBytes)
        return refuse(error, TabularMessages::fileTooLarge(path, content.size(), options.maxBytes));
    if (content.isEmpty())
        return refuse(error, TabularMessages::fileEmpty(path));
    return true;
}

bool TableReader::read(const QByteArray &content, const HeaderSink &header, const RowSink &row,
    TableError &error, const TableReadOptions &options, TableSource *source)
{
    error = {};
    const QString &name = options.name;
    if (content.size() > options.maxBytes)
        return refuse(error, TabularMessages::fileTooLarge(name, content.size(), options.maxBytes));
    if (content.isEmpty())
        return refuse(error, TabularMessages::fileEmpty(name));

    TableAssembler assembler(header, row, error, options.maxCellLength);
    TableSource found;
    TableSource &told = source ? *source : found;
    if (content.startsWith(zipSignature)) {
        told = { TableFormat::Xlsx, '\0' };
        QString missing;
        const XlsxLibrary *xlsx = XlsxLibrary::load(missing);
        // The empty path goes with bytes in memory; the overload for files passes the path and
        // empty content instead.
        return xlsx ? xlsx->read({}, content, name, options.maxBytes, assembler, error)
                    : refuse(error, missing);
    }
    told = { TableFormat::Csv, '\0' };
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    return readCsvTable(buffer, name, assembler, error, told.separator);
}
