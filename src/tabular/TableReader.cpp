/*
 * Both overloads refuse what size alone rules out, then let the first bytes choose between the
 * XLSX and the CSV reader. A TableAssembler stands between that reader and the caller's sinks and
 * writes to the same `error`. `format` is set just before parsing, so it is known even if the
 * content is then refused, but stays untouched by the earlier refusals.
 */
#include "TableReader.h"

#include "CsvTableReader.h"
#include "TableAssembler.h"
#include "TabularMessages.h"
#include "XlsxTableReader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QByteArrayView zipSignature("PK\x03\x04");

// Serves refusals that concern the file as a whole, hence line and column 0.
bool refuse(TableError &error, const QString &message)
{
    error = TableError { 0, 0, message };
    return false;
}

} // namespace

bool TableReader::read(const QString &path, const HeaderSink &header, const RowSink &row,
    TableError &error, const TableReadOptions &options, TableFormat *format)
{
    error = {};
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(error, TabularMessages::fileMissing(path));
    if (info.isDir())
        return refuse(error, TabularMessages::fileIsFolder(path));
    // A named pipe or a device gets this far, and reading one could block or never end.
    if (!info.isFile())
        return refuse(error,
            TabularMessages::fileUnreadable(path, QStringLiteral("no es un archivo normal.")));
    if (info.size() > options.maxBytes)
        return refuse(error, TabularMessages::fileTooLarge(path, info.size(), options.maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(error, TabularMessages::fileUnreadable(path, file.errorString() + u'.'));
    if (file.size() == 0)
        return refuse(error, TabularMessages::fileEmpty(path));

    TableAssembler assembler(header, row, error);
    // peek() does not move the read position, so the CSV reader still gets these bytes. Content
    // shorter than the signature cannot match and is read as CSV.
    if (file.peek(zipSignature.size()) == zipSignature) {
        if (format)
            *format = TableFormat::Xlsx;
        // The XLSX reader is given the path, not this open file.
        file.close();
        return readXlsxTable(path, {}, path, options.maxBytes, assembler, error);
    }
    if (format)
        *format = TableFormat::Csv;
    return readCsvTable(file, path, assembler, error);
}

bool TableReader::read(const QByteArray &content, const HeaderSink &header, const RowSink &row,
    TableError &error, const TableReadOptions &options, TableFormat *format)
{
    error = {};
    if (content.size() > options.maxBytes)
        return refuse(error, TabularMessages::fileTooLarge({}, content.size(), options.maxBytes));
    // There is no file to name, so the messages get an empty name here and below.
    if (content.isEmpty())
        return refuse(error, TabularMessages::fileEmpty({}));

    TableAssembler assembler(header, row, error);
    if (content.startsWith(zipSignature)) {
        if (format)
            *format = TableFormat::Xlsx;
        return readXlsxTable({}, content, {}, options.maxBytes, assembler, error);
    }
    if (format)
        *format = TableFormat::Csv;
    QBuffer buffer;
    // QByteArray shares its data, so the buffer does not duplicate the content.
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    return readCsvTable(buffer, {}, assembler, error);
}
