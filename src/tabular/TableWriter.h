#pragma once

#include "TableReader.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

// Writes a table as CSV (RFC 4180, UTF-8 with a byte-order mark, CRLF line ends) or as an XLSX
// workbook of one sheet (header row bold and frozen). A QString cell is written as text, so codes
// keep their leading zeros; an integer cell as a number; a null QVariant as an empty cell. In
// CSV a text that a spreadsheet program would run as a formula is written behind an apostrophe
// (SpreadsheetText), which TableReader takes away, except a number in a number column.
// Rows are written as they come, so memory stays flat in their number. Nothing appears at the
// path until finish() succeeds: an abandoned or failed writer leaves whatever file was there.
class TableWriter {
public:
    virtual ~TableWriter() = default;

    // Opens a writer for `path`, or returns null with `error` set (in Spanish).
    static std::unique_ptr<TableWriter> create(
        TableFormat format, const QString &path, QString &error);

    // The columns (from 0) whose text cells are numbers, as amounts are ("-2.50"): in CSV a cell
    // of theirs that is a plain number is written without the apostrophe. Before the first row.
    void setNumberColumns(const QList<qsizetype> &columns) { m_numberColumns = columns; }

    virtual bool writeHeader(const QStringList &header, QString &error) = 0;
    virtual bool writeRow(const QVariantList &cells, QString &error) = 0;
    // Completes the file and puts it at the path, replacing only a regular file.
    virtual bool finish(QString &error) = 0;

protected:
    bool isNumberColumn(qsizetype column) const { return m_numberColumns.contains(column); }

private:
    QList<qsizetype> m_numberColumns;
};
