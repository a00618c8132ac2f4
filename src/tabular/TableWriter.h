#pragma once

#include "TableReader.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

// Writes a table as CSV (RFC 4180, UTF-8 with a byte-order mark, CRLF line ends) or as an XLSX
// workbook of one sheet (header row bold and frozen). A QString cell is written as text, so codes
// keep their leading zeros; an integer cell as a number; a null QVariant as an empty cell.
// Rows are written as they come, so memory stays flat in their number. Nothing appears at the
// path until finish() succeeds: an abandoned or failed writer leaves whatever file was there.
class TableWriter {
public:
    virtual ~TableWriter() = default;

    // Opens a writer for `path`, or returns null with `error` set (in Spanish).
    static std::unique_ptr<TableWriter> create(
        TableFormat format, const QString &path, QString &error);

    virtual bool writeHeader(const QStringList &header, QString &error) = 0;
    virtual bool writeRow(const QVariantList &cells, QString &error) = 0;
    // Completes the file and puts it at the path, replacing only a regular file.
    virtual bool finish(QString &error) = 0;
};
