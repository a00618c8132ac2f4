/*
 * Reads a ledger table row by row and hands each entry to the caller's sink, holding no entries
 * itself. AmountFile::readLines drives the reading with a LineReader built for the source it was
 * told of. The header must come first: it fixes the amount notation and the position of each
 * column, which every row then relies on. The first refusal is kept with its place and ends the
 * reading.
 */
#include "LedgerFile.h"

#include "AmountFile.h"
#include "AsOfTerms.h"
#include "Money.h"
#include "SimulationTerms.h"
#include "TextFunctions.h"

#include <array>
#include <limits>

namespace {

enum Column { Account, Debit, Credit, Expense };
// In the order of Column, whose values index this array and m_positions; the required columns come
// first, so requiredColumns can divide them from the optional one.
constexpr std::array<QStringView, 4> columns { AsOfTerms::accountColumn, AsOfTerms::debitColumn,
    AsOfTerms::creditColumn, AsOfTerms::expenseColumn };
constexpr std::size_t requiredColumns = 3;

// Holds references to the sinks and the source, so these must outlive it.
class LineReader {
public:
    LineReader(const LedgerFile::HeaderSink &header, const LedgerFile::Sink &sink,
        const TableSource &source)
        : m_header(header)
        , m_sink(sink)
        , m_source(source)
    { }

    bool header(const QStringList &titles)
    {
        m_notation = AmountFile::notationOf(m_source.separator);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // Goes through all the titles even after a match, so that a repeated column is refused
            // rather than one of the two being picked silently.
            for (qsizetype t = 0; t < titles.size(); ++t) {
                if (titles.at(t).trimmed().compare(columns[c], Qt::CaseInsensitive) != 0)
                    continue;
                if (m_positions[c] >= 0)
                    return refuse(1, int(t) + 1, SimulationTerms::duplicateColumn(columns[c]));
                m_positions[c] = t;
            }
            // Column 0 in the error means no particular column, as the missing one has no place;
            // the others count from 1.
            if (m_positions[c] < 0 && c < requiredColumns)
                return refuse(1, 0, AsOfTerms::ledgerMissingColumn(columns[c]));
        }
        if (m_header)
            m_header(m_positions[Expense] >= 0);
        return true;
    }

    bool row(const TableRow &row)
    {
        LedgerLine line;
        line.line = row.line;
        line.account = cell(row, Account).trimmed();
        if (line.account.isEmpty())
            return refuse(row, Account, AsOfTerms::ledgerEmptyAccount(row.line));
        // The debit is read first and a failure stops there, so the error kept is that of the
        // leftmost test, not of a later one.
        if (!amount(row, Debit, line.debit) || !amount(row, Credit, line.credit))
            return false;
        if (m_positions[Expense] >= 0) {
            const QString text = cell(row, Expense).trimmed();
            if (!text.isEmpty()) {
                bool ok = false;
                const int code = text.toInt(&ok);
                // A code must fit in 16 signed bits: 32767 passes and 32768 is refused. A blank
                // cell leaves the expense unset, which differs from a code of 0.
                if (!ok || code < std::numeric_limits<qint16>::min()
                    || code > std::numeric_limits<qint16>::max())
                    return refuse(row, Expense,
                        SimulationTerms::notACode(row.line, columns[Expense], cutForMessage(text)));
                line.expense = code;
            }
        }
        // A false from the sink stops the reading without setting m_failed, which tells a caller's
        // stop from a refusal.
        return m_sink(line);
    }

    bool failed() const { return m_failed; }
    const SimulationError &error() const { return m_error; }

private:
    QString cell(const TableRow &row, Column column) const
    {
        // value() yields an empty text where the row is shorter than the header: a missing account
        // is then refused, while a missing amount counts as 0.
        return row.cells.value(m_positions[column]);
    }

    bool amount(const TableRow &row, Column column, qint64 &cents)
    {
        const QString text = cell(row, column);
        if (text.trimmed().isEmpty()) {
            cents = 0;
            return true;
        }
        Money::ParseError reason = Money::ParseError::None;
        const std::optional<qint64> parsed = Money::parse(text, m_notation, &reason);
        if (!parsed)
            return refuse(row, column,
                AmountFile::amountRefusal(
                    row.line, int(m_positions[column]) + 1, text, reason, m_notation));
        cents = *parsed;
        return true;
    }

    // Turns the column's position into the number people see, counted from 1.
    bool refuse(const TableRow &row, Column column, const QString &message)
    {
        return refuse(row.line, int(m_positions[column]) + 1, message);
    }

    bool refuse(int line, int column, const QString &message)
    {
        m_failed = true;
        m_error = { line, column, message, false };
        return false;
    }

    const LedgerFile::HeaderSink &m_header;
    const LedgerFile::Sink &m_sink;
    const TableSource &m_source;
    Money::Notation m_notation = Money::Notation::Point;
    std::array<qsizetype, 4> m_positions { -1, -1, -1, -1 };
    bool m_failed = false;
    SimulationError m_error;
};

// One body for both inputs, a path or the bytes themselves.
template <class Input>
bool readLedger(const Input &input, const LedgerFile::HeaderSink &header,
    const LedgerFile::Sink &sink, SimulationError &error, TableSource *source)
{
    return AmountFile::readLines(input, error, source,
        [&header, &sink](const TableSource &told) { return LineReader(header, sink, told); });
}

} // namespace

namespace LedgerFile {

bool read(const QString &path, const HeaderSink &header, const Sink &sink, SimulationError &error,
    TableSource *source)
{
    return readLedger(path, header, sink, error, source);
}

bool read(const QByteArray &content, const HeaderSink &header, const Sink &sink,
    SimulationError &error, TableSource *source)
{
    return readLedger(content, header, sink, error, source);
}

} // namespace LedgerFile
