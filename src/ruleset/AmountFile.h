#pragma once

#include "Money.h"
#include "PostingSimulation.h"
#include "TableReader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

// The totals of a payroll run as a table (CSV or XLSX, TableReader): a header row naming the
// columns tipo, concepto, gasto and valor (in any order, any case; other columns are ignored),
// then one amount line a row. The item type is one of the letters C, A, P, O; item and expense
// codes are integers of 16 bits; the amount has digits, an optional minus sign and at most two
// decimals, written as the file's separator says (Money::Notation): after a point, without
// thousands grouped, in a comma-separated file and a workbook; after a comma, with the thousands
// grouped by a point or a blank if at all, in a semicolon-separated one; after a point or a
// comma, without grouping, in a tab-separated one. An amount that reads as thousands or as
// decimals alike ("1.234" between semicolons) is refused, naming its line and column. An XLSX
// number is read from the cell's text, never as a binary floating-point value.
namespace AmountFile {

// How a table read with `separator` between its fields (TableSource's) writes its amounts: what
// every file of amounts of ours (the run's totals, a ledger) reads them by.
Money::Notation notationOf(char separator);

// Why `amount`, in `column` of `line`, is not one in `notation`, in Spanish.
QString amountRefusal(int line, int column, const QString &amount, Money::ParseError reason,
    Money::Notation notation);

// Told each amount line in order; false stops the reading (read() then returns true).
using Sink = std::function<bool(const AmountLine &line)>;

// False, with `error` placing the line and column and saying why in Spanish, where the file
// cannot be read, lacks one of the four columns, or a row breaks the rules above. Lines before
// the refused one have been handed to `sink`: a caller that must not act on part of a file
// waits for the result. `source`, when given, says how the file was read.
bool read(
    const QString &path, const Sink &sink, SimulationError &error, TableSource *source = nullptr);
bool read(const QByteArray &content, const Sink &sink, SimulationError &error,
    TableSource *source = nullptr);

// Reads a table of ours of amounts through the line reader `makeReader(source)` returns (one with
// header(titles), row(row), failed() and error()): false with the reader's refusal, or else the
// table's own, in `error`. `source`, when given, says how the file was read.
template <class Input, class MakeReader>
bool readLines(
    const Input &input, SimulationError &error, TableSource *source, const MakeReader &makeReader)
{
    TableSource found;
    TableSource &told = source ? *source : found;
    auto reader = makeReader(std::as_const(told));
    TableError tableError;
    const bool read = TableReader::read(
        input, [&reader](const QStringList &titles) { return reader.header(titles); },
        [&reader](const TableRow &row) { return reader.row(row); }, tableError, {}, &told);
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

} // namespace AmountFile
