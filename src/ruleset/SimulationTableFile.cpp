/*
 * Writes the tables of a simulation to files through a TableWriter, in two ways. save() writes one
 * chosen table from results already held in memory, while JournalWriter takes the journal line by
 * line as it is made. Both set the number columns, write the header, then the rows, and finish
 * last.
 */
#include "SimulationTables.h"

#include "TableWriter.h"

namespace SimulationTables {

namespace {

bool write(TableWriter &writer, const QList<QVariantList> &rows, QString &error)
{
    for (const QVariantList &cells : rows)
        if (!writer.writeRow(cells, error))
            return false;
    return true;
}

} // namespace

bool save(TableFormat format, const QString &path, Table table, const QList<JournalLine> &journal,
    const SimulationResult &result, QString &error)
{
    const std::unique_ptr<TableWriter> writer = TableWriter::create(format, path, error);
    if (!writer)
        return false;
    writer->setNumberColumns(amountColumns(table));
    if (!writer->writeHeader(header(table), error))
        return false;
    QList<QVariantList> rows;
    // `journal` is read for the journal table alone; the other three come from `result`.
    switch (table) {
    case Table::Journal:
        for (const JournalLine &line : journal)
            rows << row(line);
        break;
    case Table::Accounts:
        for (const AccountTotal &total : result.accounts)
            rows << row(total);
        break;
    case Table::Expenses:
        for (const ExpenseTotal &total : result.expenses)
            rows << row(total);
        break;
    case Table::Findings:
        for (const SimulationFinding &finding : result.findings)
            rows << row(finding);
        break;
    }
    // A failed row skips finish(), and `error` keeps the reason.
    return write(*writer, rows, error) && writer->finish(error);
}

// A constructor cannot return a failure, so it is kept in m_error until finish(). That member must
// be declared before m_writer, because create() already writes to it here.
JournalWriter::JournalWriter(TableFormat format, const QString &path)
    : m_writer(TableWriter::create(format, path, m_error))
{
    if (!m_writer)
        return;
    m_writer->setNumberColumns(amountColumns(Table::Journal));
    m_writer->writeHeader(header(Table::Journal), m_error);
}

// Defined where TableWriter is a complete type, which the owning pointer needs to delete it.
JournalWriter::~JournalWriter() = default;

void JournalWriter::line(const JournalLine &line)
{
    // After the first error further lines are dropped, so that error is the one reported.
    if (m_writer && m_error.isEmpty())
        m_writer->writeRow(row(line), m_error);
}

bool JournalWriter::finish(QString &error)
{
    if (m_writer && m_error.isEmpty())
        m_writer->finish(m_error);
    // An empty text means success, so each failure of the writer must leave a message.
    error = m_error;
    return m_error.isEmpty();
}

} // namespace SimulationTables
