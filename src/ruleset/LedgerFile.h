#pragma once

#include "PostingSimulation.h"
#include "TableReader.h"

#include <QString>

#include <functional>
#include <optional>

// One line of what the general ledger received: an account debited or credited.
struct LedgerLine {
    int line = 0; // where it stands in the file (the header is line 1)
    QString account; // trimmed
    std::optional<int> expense; // the gasto column's, where the file has one and the cell is set
    qint64 debit = 0;
    qint64 credit = 0;
};

// A ledger's entries as a table (CSV or XLSX, TableReader): a header row naming the columns
// cuenta, debito and credito, and optionally gasto, fecha and comprobante (any order, any case;
// other columns are ignored), then a line per entry. The amounts are read as the amounts file
// reads its own (AmountFile: the separator says how decimals and thousands are written; an
// ambiguous amount is refused); an empty amount is 0. The date and the voucher are read for
// people, not compared.
namespace LedgerFile {

// Told once the header is read whether the file has the gasto column, then each line in order;
// false stops the reading (read() then returns true).
using Sink = std::function<bool(const LedgerLine &line)>;
using HeaderSink = std::function<void(bool hasExpense)>;

// False, with `error` placing the line and column and saying why in Spanish, where the file
// cannot be read, lacks a required column, or a row holds an empty account, an amount that is
// none or an expense that is no code.
bool read(const QString &path, const HeaderSink &header, const Sink &sink, SimulationError &error,
    TableSource *source = nullptr);
bool read(const QByteArray &content, const HeaderSink &header, const Sink &sink,
    SimulationError &error, TableSource *source = nullptr);

} // namespace LedgerFile
