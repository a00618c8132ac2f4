#pragma once

#include "TableReader.h"

// Turns the rows a format's parser finds into what TableReader promises: the first row that is
// not blank becomes the header, blank rows are skipped, short rows padded, long rows refused.
// Empty cells past the header's width are not "longer": spreadsheets often keep them. A cell past
// `maxCellLength` characters (0: no bound), header or body, is refused.
class TableAssembler {
public:
    enum class Outcome { Go, Stop, Fail };

    TableAssembler(const TableReader::HeaderSink &header, const TableReader::RowSink &row,
        TableError &error, qsizetype maxCellLength = 0);

    Outcome take(int line, QStringList cells);
    bool sawHeader() const { return m_width >= 0; }
    qsizetype maxCellLength() const { return m_maxCellLength; }
    // Refuses the cell at `line` and `column` as longer than any column; `length` 0 when unknown.
    Outcome refuseLongCell(int line, int column, qsizetype length);

private:
    const TableReader::HeaderSink &m_header;
    const TableReader::RowSink &m_row;
    TableError &m_error;
    qsizetype m_maxCellLength;
    qsizetype m_width = -1;
};
