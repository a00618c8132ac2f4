#pragma once

#include "SpoolFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// An aligned table (ListingText::aligned) of any length: its rows wait in a temporary file while
// the widths of its columns are measured, and are written padded to them at the end. Only the
// widths stay in memory.
class TableSpool {
public:
    // Adds a row; the first is the titles'. A failure to keep it is told by writeTo().
    void add(const QStringList &row);
    qint64 rowCount() const { return m_rows; }

    // Hands the table to `write`, a line per row in the order added, some lines at a time. False
    // where `write` stopped, or, with `error` saying why in Spanish, where the rows were not kept
    // or cannot be read back.
    bool writeTo(const SpoolFile::Write &write, QString &error);

private:
    SpoolFile m_file;
    QList<qsizetype> m_widths;
    qint64 m_rows = 0;
};
