/*
 * Reads payroll amounts from a table and passes them to the sink one line at a time. TableReader
 * drives a LineReader: the header call finds where the four columns stand, and the row calls then
 * use those positions to check and convert cells. The first refusal is stored in the reader and
 * stops the reading, and readAmounts copies it to the caller's error. Both public overloads share
 * this path.
 */
#include "AmountFile.h"

#include "Money.h"
#include "SimulationTerms.h"
#include "TableReader.h"
#include "TextFunctions.h"

#include <array>
#include <limits>

namespace {

// The four columns, in the order their positions are kept.
constexpr std::array<QStringView, 4> columns { SimulationTerms::typeColumn,
    SimulationTerms::itemColumn, SimulationTerms::expenseColumn, SimulationTerms::amountColumn };
// These values index both columns and m_positions, so their order must match the array above.
enum Column { Type, Item, Expense, Amount };

class LineReader {
public:
    explicit LineReader(const AmountFile::Sink &sink)
        : m_sink(sink)
    { }

    // Must succeed before any row is read, since positions start at -1. All titles are scanned for
    // a column even after a match, to catch repeats: tipo, concepto, Tipo is refused at column 3.
    bool header(const QStringList &titles)
    {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            for (qsizetype t = 0; t < titles.size(); ++t) {
                if (titles.at(t).compare(columns[c], Qt::CaseInsensitive) != 0)
                    continue;
                if (m_positions[c] >= 0)
                    return refuse(1, int(t) + 1, SimulationTerms::duplicateColumn(columns[c]));
                m_positions[c] = t;
            }
            // Column 0 is reported because an absent column has no cell to point to.
            if (m_positions[c] < 0)
                return refuse(1, 0, SimulationTerms::missingColumn(columns[c]));
        }
        return true;
    }

    bool row(const TableRow &row)
    {
        AmountLine line;
        line.line = row.line;
        const QString type = cell(row, Type).trimmed();
        line.type = ItemTypes::find(type);
        if (!line.type)
            return refuse(row, Type,
                SimulationTerms::unknownType(
                    row.line, cutForMessage(type), ItemTypes::letterList()));
        // The short circuit keeps the item's error when both codes are bad, as the expense is then
        // not examined.
        if (!code(row, Item, line.itemCode) || !code(row, Expense, line.expenseCode))
            return false;
        const QString amount = cell(row, Amount);
        Money::ParseError reason = Money::ParseError::None;
        const std::optional<qint64> cents = Money::parse(amount, &reason);
        if (!cents) {
            const QString shown = cutForMessage(amount.trimmed());
            switch (reason) {
            case Money::ParseError::TooManyDecimals:
                return refuse(row, Amount, SimulationTerms::tooManyDecimals(row.line, shown));
            case Money::ParseError::TooLarge:
                return refuse(row, Amount, SimulationTerms::amountTooLarge(row.line, shown));
            default:
                return refuse(row, Amount, SimulationTerms::notAnAmount(row.line, shown));
            }
        }
        line.cents = *cents;
        // A sink that returns false stops the reading without setting m_failed, which keeps its
        // stop apart from a refusal.
        return m_sink(line);
    }

    bool failed() const { return m_failed; }
    const SimulationError &error() const { return m_error; }

private:
    QString cell(const TableRow &row, Column column) const
    {
        // The row must have a cell at the position found in the header, as at() does not allow an
        // index past the end.
        return row.cells.at(m_positions[column]);
    }

    // Text that is no integer and integers outside 16 bits get the same refusal: 40000 parses as
    // an int but exceeds 32767.
    bool code(const TableRow &row, Column column, int &code)
    {
        const QString text = cell(row, column).trimmed();
        bool ok = false;
        code = text.toInt(&ok);
        if (ok && code >= std::numeric_limits<qint16>::min()
            && code <= std::numeric_limits<qint16>::max())
            return true;
        return refuse(
            row, column, SimulationTerms::notACode(row.line, columns[column], cutForMessage(text)));
    }

    bool refuse(const TableRow &row, Column column, const QString &message)
    {
        // Positions count from 0 and reported columns from 1, so position 2 is shown as column 3.
        return refuse(row.line, int(m_positions[column]) + 1, message);
    }

    // Returning false lets callers record the error and stop in one statement.
    bool refuse(int line, int column, const QString &message)
    {
        m_failed = true;
        m_error = { line, column, message, false };
        return false;
    }

    // Held by reference, so the sink must outlive the reader.
    const AmountFile::Sink &m_sink;
    std::array<qsizetype, 4> m_positions { -1, -1, -1, -1 };
    bool m_failed = false;
    SimulationError m_error;
};

template <class Input>
bool readAmounts(const Input &input, const AmountFile::Sink &sink, SimulationError &error)
{
    LineReader reader(sink);
    TableError tableError;
    const bool read = TableReader::read(
        input, [&reader](const QStringList &header) { return reader.header(header); },
        [&reader](const TableRow &row) { return reader.row(row); }, tableError);
    // Tested before the table's own result, because a refusal also ends the reading and its
    // message names the exact cell or column at fault.
    if (reader.failed()) {
        error = reader.error();
        return false;
    }
    if (!read) {
        error = { tableError.line, tableError.column, tableError.message, false };
        return false;
    }
    return true;
}

} // namespace

namespace AmountFile {

bool read(const QString &path, const Sink &sink, SimulationError &error)
{
    return readAmounts(path, sink, error);
}

bool read(const QByteArray &content, const Sink &sink, SimulationError &error)
{
    return readAmounts(content, sink, error);
}

} // namespace AmountFile
