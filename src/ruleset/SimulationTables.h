#pragma once

#include "PostingSimulation.h"
#include "TableReader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class TableWriter;

// The results of a posting simulation as tables, for a file (CSV or XLSX, TableWriter), a
// screen's grid or a text listing. For a program amounts are texts with a point and two decimals
// ("1234.00"), so no spreadsheet turns them into binary floating point; for a person they read
// as money ("1.234,00", Money::spanish) and the journal names each account beside its code.
// Codes are numbers, except accounts, which are texts.
namespace SimulationTables {

enum class Table { Journal, Accounts, Expenses, Findings };
enum class Reader { Program, Person };

// The column titles of `table`, in Spanish.
QStringList header(Table table, Reader reader = Reader::Program);

// The columns of `table` (from 0) that hold amounts: numbers written as texts.
QList<qsizetype> amountColumns(Table table, Reader reader = Reader::Program);

// A row's cells, in the order of header().
QVariantList row(const JournalLine &line, Reader reader = Reader::Program);
QVariantList row(const AccountTotal &total, Reader reader = Reader::Program);
QVariantList row(const ExpenseTotal &total, Reader reader = Reader::Program);
QVariantList row(const SimulationFinding &finding, Reader reader = Reader::Program);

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
