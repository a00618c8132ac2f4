#pragma once

// A table file read whole by the table reader, for tests that compare what a file holds. Tests
// that include it link vardel_tabular.

#include "TableReader.h"

#include <QList>
#include <QStringList>

namespace VardelTest {

struct WholeTable {
    bool ok = false;
    TableError error;
    TableFormat format = TableFormat::Csv;
    char separator = '\0'; // a CSV's, as TableSource says
    QStringList header;
    QList<TableRow> rows;

    QList<QStringList> cells() const
    {
        QList<QStringList> cells;
        for (const TableRow &row : rows)
            cells << row.cells;
        return cells;
    }
};

// Reads a file (a path) or bytes in memory.
template <typename Source>
WholeTable readWholeTable(const Source &source, const TableReadOptions &options = {})
{
    WholeTable table;
    TableSource read;
    table.ok = TableReader::read(
        source,
        [&](const QStringList &header) {
            table.header = header;
            return true;
        },
        [&](const TableRow &row) {
            table.rows.append(row);
            return true;
        },
        table.error, options, &read);
    table.format = read.format;
    table.separator = read.separator;
    return table;
}

} // namespace VardelTest
