/*
 * Reads a table of amounts, one item type, item code, expense code and amount per row, and hands
 * each row to the caller's sink as a checked AmountLine. AmountFile::readLines drives a
 * LineReader, whose header() locates the columns and picks the amount notation from the separator
 * before row() uses both. The first cell that cannot be accepted is recorded as the error, with
 * its line and column, and ends the row.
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
// These values index both `columns` and m_positions, so their order must stay that of `columns`.
enum Column { Type, Item, Expense, Amount };

// The header must be accepted before any row is given, because the positions are -1 until then.
// Sink and source are held by reference and must outlive the reader.
class LineReader {
public:
    LineReader(const AmountFile::Sink &sink, const TableSource &source)
        : m_sink(sink)
        , m_source(source)
    { }

    // Columns are found by title, ignoring case, in whatever order they stand; other titles are
    // ignored.
    bool header(const QStringList &titles)
    {
        m_notation = AmountFile::notationOf(m_source.separator);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            for (qsizetype t = 0; t < titles.size(); ++t) {
                if (titles.at(t).compare(columns[c], Qt::CaseInsensitive) != 0)
                    continue;
                // The search goes on after a match so that a second column of the same title is
                // refused rather than silently replacing the first. This relies on positions
                // starting at -1, so a reader takes one header only.
                if (m_positions[c] >= 0)
                    return refuse(1, int(t) + 1, SimulationTerms::duplicateColumn(columns[c]));
                m_positions[c] = t;
            }
            // A missing column has no cell to point at, hence column 0.
            if (m_positions[c] < 0)
                return refuse(1, 0, SimulationTerms::missingColumn(columns[c]));
        }
        return true;
    }

    // Cells are checked in the order type, item, expense, amount, so a row with several bad cells
    // reports the first of them. The sink's own answer is passed on: when it returns false,
    // failed() stays false, which tells a stop by the sink from a refused row.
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
        if (!code(row, Item, line.itemCode) || !code(row, Expense, line.expenseCode))
            return false;
        const QString amount = cell(row, Amount);
        Money::ParseError reason = Money::ParseError::None;
        const std::optional<qint64> cents = Money::parse(amount, m_notation, &reason);
        if (!cents)
            return refuse(row, Amount, amountRefusal(row, amount, reason));
        line.cents = *cents;
        return m_sink(line);
    }

    bool failed() const { return m_failed; }
    const SimulationError &error() const { return m_error; }

private:
    QString amountRefusal(
        const TableRow &row, const QString &amount, Money::ParseError reason) const
    {
        return AmountFile::amountRefusal(
            row.line, int(m_positions[Amount]) + 1, amount, reason, m_notation);
    }

    // The row must have a cell at the column's position.
    QString cell(const TableRow &row, Column column) const
    {
        return row.cells.at(m_positions[column]);
    }

    // A code must fit a 16-bit integer: 70000 parses but is refused, as is an empty cell, while 0
    // and negatives down to -32768 pass.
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
        // Positions count from 0 and reported columns from 1: a column at position 2 is reported
        // as 3.
        return refuse(row.line, int(m_positions[column]) + 1, message);
    }

    // Always returns false, so that a check can record its error and fail in one statement.
    bool refuse(int line, int column, const QString &message)
    {
        m_failed = true;
        m_error = { line, column, message, false };
        return false;
    }

    const AmountFile::Sink &m_sink;
    const TableSource &m_source; // known once the header is handed over
    Money::Notation m_notation = Money::Notation::Point;
    std::array<qsizetype, 4> m_positions { -1, -1, -1, -1 };
    bool m_failed = false;
    SimulationError m_error;
};

// Serves both a path and bytes in memory. The reader is built inside the callback because the
// source is only available there.
template <class Input>
bool readAmounts(
    const Input &input, const AmountFile::Sink &sink, SimulationError &error, TableSource *source)
{
    return AmountFile::readLines(
        input, error, source, [&sink](const TableSource &told) { return LineReader(sink, told); });
}

} // namespace

namespace AmountFile {

Money::Notation notationOf(char separator)
{
    switch (separator) {
    case ';':
        return Money::Notation::DecimalComma;
    case '\t':
        return Money::Notation::EitherMark;
    // A comma separator falls here.
    default:
        return Money::Notation::Point;
    }
}

QString amountRefusal(
    int line, int column, const QString &amount, Money::ParseError reason, Money::Notation notation)
{
    const QString shown = cutForMessage(amount.trimmed());
    // The rule text is used only where the message explains the notation; a plain unreadable
    // amount in Point notation gets the shorter message without it.
    const QStringView rule = notation == Money::Notation::DecimalComma
        ? SimulationTerms::semicolonAmounts
        : SimulationTerms::tabAmounts;
    switch (reason) {
    case Money::ParseError::TooManyDecimals:
        return SimulationTerms::tooManyDecimals(line, shown);
    case Money::ParseError::TooLarge:
        return SimulationTerms::amountTooLarge(line, shown);
    case Money::ParseError::Ambiguous:
        // Names the mark in doubt from the text shown: "1,234" gives "coma", "1.234" gives
        // "punto", and a text with both gives "coma".
        return SimulationTerms::ambiguousAmount(line, column, shown,
            shown.contains(u',') ? QStringView(u"coma") : QStringView(u"punto"), rule);
    default:
        return notation == Money::Notation::Point
            ? SimulationTerms::notAnAmount(line, shown)
            : SimulationTerms::notAnAmount(line, column, shown, rule);
    }
}

bool read(const QString &path, const Sink &sink, SimulationError &error, TableSource *source)
{
    return readAmounts(path, sink, error, source);
}

bool read(const QByteArray &content, const Sink &sink, SimulationError &error, TableSource *source)
{
    return readAmounts(content, sink, error, source);
}

} // namespace AmountFile
