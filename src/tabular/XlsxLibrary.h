#pragma once

#include "TableAssembler.h"
#include "TableWriter.h"

#include <QByteArray>
#include <QString>

// The library that reads and writes XLSX workbooks (src/xlsx), with libzip and libxlsxwriter and
// the TLS library both bring: loaded the first time a workbook is read or written, not when a
// program starts, and kept until it ends.
struct XlsxLibrary {
    // As readXlsxTable() in src/xlsx: the first sheet of the workbook at `path`, or `content`
    // when `path` is empty.
    using ReadFunction = bool (*)(const QString &path, const QByteArray &content,
        const QString &name, qint64 maxBytes, TableAssembler &assembler, TableError &error);
    // As TableWriter::create() for an XLSX workbook; the caller owns the writer.
    using WriterFunction = TableWriter *(*)(const QString &path, QString &error);

    ReadFunction read = nullptr;
    WriterFunction openWriter = nullptr;

    // The library, loaded now if it was not; null with `error` set (in Spanish) when it cannot be.
    static const XlsxLibrary *load(QString &error);
};
