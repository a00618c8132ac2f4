#pragma once

#include "TableAssembler.h"

#include <QIODevice>

// Reads CSV text from `device` through libcsv in strict mode, one physical line at a time, so
// that every refusal names its line. `name` names the file in messages. `separator` is set to
// the header's (TableReader's rule) before the header is handed over.
bool readCsvTable(QIODevice &device, const QString &name, TableAssembler &assembler,
    TableError &error, char &separator);
