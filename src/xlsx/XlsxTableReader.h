#pragma once

#include "TableAssembler.h"

#include <QByteArray>

// Reads the first sheet of an XLSX workbook: the workbook and its relationships name the sheet,
// the shared strings are read whole, and the sheet is streamed from the zip row by row. The
// workbook is the file at `path`, or `content` when `path` is empty; `name` names it in messages.
// Shared strings that expand past `maxBytes` are refused; one longer than the assembler's widest
// cell is kept as its length, and refused at the first cell that uses it.
bool readXlsxTable(const QString &path, const QByteArray &content, const QString &name,
    qint64 maxBytes, TableAssembler &assembler, TableError &error);
