#pragma once

#include "TableWriter.h"

// A writer of an XLSX workbook of one sheet for `path`, as TableWriter::create() promises it, or
// null with `error` set (in Spanish).
std::unique_ptr<TableWriter> openXlsxTableWriter(const QString &path, QString &error);
