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

TableAssembler::TableAssembler(
    const TableReader::HeaderSink &header, const TableReader::RowSink &row, TableError &error)
    : m_header(header)
    , m_row(row)
    , m_error(error)
{ }

TableAssembler::Outcome TableAssembler::take(int line, QStringList cells)
{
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
        m_width = cells.size();
        return m_header(cells) ? Outcome::Go : Outcome::Stop;
    }
    if (last >= m_width) {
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
