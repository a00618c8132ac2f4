/*
 * Checks each record a parser hands over and passes it to the header or the row sink. `m_width` is
 * the state that steers it: negative until a record with text arrives, then the header's width,
 * against which later records are measured. A sink that returns false gives Stop, and a refusal
 * fills the shared error and gives Fail.
 */
#include "TableAssembler.h"

#include "TabularMessages.h"

namespace {

qsizetype lastFilled(const QStringList &cells)
{
    qsizetype last = cells.size() - 1;
    while (last >= 0 && cells.at(last).isEmpty())
        --last;
    return last;
}

} // namespace

TableAssembler::TableAssembler(const TableReader::HeaderSink &header,
    const TableReader::RowSink &row, TableError &error, qsizetype maxCellLength)
    : m_header(header)
    , m_row(row)
    , m_error(error)
    , m_maxCellLength(maxCellLength)
{ }

TableAssembler::Outcome TableAssembler::refuseLongCell(int line, int column, qsizetype length)
{
    m_error.line = line;
    m_error.column = column;
    m_error.message = length > 0
        ? TabularMessages::cellTooLong(line, column, length, m_maxCellLength)
        : TabularMessages::cellTooLongUncounted(line, column, m_maxCellLength);
    return Outcome::Fail;
}

TableAssembler::Outcome TableAssembler::take(int line, QStringList cells)
{
    // Runs before blank records are skipped, so it covers cells past the header's width as well.
    if (m_maxCellLength > 0)
        for (qsizetype c = 0; c < cells.size(); ++c)
            if (cells.at(c).size() > m_maxCellLength)
                return refuseLongCell(line, int(c + 1), cells.at(c).size());
    const qsizetype last = lastFilled(cells);
    if (last < 0)
        return Outcome::Go;
    // A database would cut the text there, or keep a character no program shows.
    for (qsizetype c = 0; c <= last; ++c)
        if (cells.at(c).contains(QChar(u'\0'))) {
            m_error.line = line;
            m_error.column = int(c + 1);
            m_error.message = TabularMessages::nullCharacter(line, m_error.column);
            return Outcome::Fail;
        }
    if (m_width < 0) {
        cells.resize(last + 1);
        for (QString &cell : cells)
            cell = cell.trimmed();
        // Set before the sink runs, so sawHeader() holds even when the sink stops the reading.
        m_width = cells.size();
        return m_header(cells) ? Outcome::Go : Outcome::Stop;
    }
    if (last >= m_width) {
        // With a width of 3 and cells "a", "b", "c", "", "x", `last` is 4 and the column reported
        // is 5. The loop needs no bound, as the cell at `last` is not empty.
        qsizetype extra = m_width;
        while (cells.at(extra).isEmpty())
            ++extra;
        m_error.line = line;
        m_error.column = int(extra + 1);
        m_error.message = TabularMessages::rowTooLong(line, m_error.column, int(m_width));
        return Outcome::Fail;
    }
    cells.resize(m_width);
    return m_row(TableRow { line, std::move(cells) }) ? Outcome::Go : Outcome::Stop;
}
