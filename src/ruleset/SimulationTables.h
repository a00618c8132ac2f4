#pragma once

#include "PostingSimulation.h"
#include "TableReader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TableWriter;

// The results of a posting simulation as tables, for a file (CSV or XLSX, TableWriter) or a
// screen's grid. Amounts are texts with a point and two decimals ("1234.00"), so no spreadsheet
// turns them into binary floating point; codes are numbers, except accounts, which are texts.
namespace SimulationTables {

enum class Table { Journal, Accounts, Expenses, Findings };

// The column titles of `table`, in Spanish.
QStringList header(Table table);

// The columns of `table` (from 0) that hold amounts: numbers written as texts.
QList<qsizetype> amountColumns(Table table);

// A row's cells, in the order of header().
QVariantList row(const JournalLine &line);
QVariantList row(const AccountTotal &total);
QVariantList row(const ExpenseTotal &total);
QVariantList row(const SimulationFinding &finding);

// Writes one table of the results to `path` (nothing appears there unless it all succeeds).
// The journal comes from `journal`, the other tables from `result`. False with `error` set.
bool save(TableFormat format, const QString &path, Table table, const QList<JournalLine> &journal,
    const SimulationResult &result, QString &error);

// Writes the journal as it is made, for runs too long to hold: give line() to the simulation's
// sink, then finish(). After a failed line() the later ones do nothing and finish() fails with
// the first error.
class JournalWriter {
public:
    JournalWriter(TableFormat format, const QString &path);
    ~JournalWriter();
    void line(const JournalLine &line);
    bool finish(QString &error);

private:
    std::unique_ptr<TableWriter> m_writer;
    QString m_error;
};

} // namespace SimulationTables
