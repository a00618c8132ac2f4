/*
 * Reads rule files and code maps through one wrapper around TableReader, which passes the header
 * and the rows to the caller's functions. Both readers share one `error` text with those
 * functions, and differ in what they do with a row.
 */
#include "RuleFile.h"

#include "TableReader.h"

namespace {

bool readTable(const QString &path, const TableReader::HeaderSink &header,
    const TableReader::RowSink &row, QString &error)
{
    TableError failure;
    QString refusal;
    const bool read = TableReader::read(
        path,
        [&](const QStringList &cells) {
            if (!header(cells)) {
                // Kept aside because a read that a sink stopped may still return true; without it
                // the refusal would pass for success.
                refusal = error;
                return false;
            }
            return true;
        },
        [&](const TableRow &line) {
            if (!row(line)) {
                refusal = error;
                return false;
            }
            return true;
        },
        failure, TableReadOptions { RuleFile::maxBytes });
    if (!read) {
        error = failure.message;
        return false;
    }
    if (!refusal.isNull()) {
        error = refusal;
        return false;
    }
    return true;
}

} // namespace

namespace RuleFile {

bool read(const QString &path, QList<IncomingRule> &rules, QString &error)
{
    ImportColumns columns;
    return readTable(
        path, [&](const QStringList &header) { return columns.read(header, error); },
        [&](const TableRow &row) {
            // Rows do not stop this read; they are interpreted by the columns the header set up.
            rules << columns.rule(row.line, row.cells);
            return true;
        },
        error);
}

bool readMap(const QString &path, CodeRemap &remap, QString &error)
{
    return readTable(
        path, [&](const QStringList &header) { return remap.readHeader(header, error); },
        [&](const TableRow &row) { return remap.readLine(row.line, row.cells, error); }, error);
}

} // namespace RuleFile
