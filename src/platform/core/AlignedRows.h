#pragma once

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

// A table of text written to a device row by row as it comes, for listings of any length:
// columns padded to their widest cell, two blanks apart, a line per row (UTF-8, ended by a line
// feed), a line break inside a cell a blank and each line trimmed. The first `measured` rows are
// held to measure the columns; every later one is written at once in those widths, a longer cell
// pushing the rest of its own line. A table of at most `measured` rows is the same as one
// measured whole.
class AlignedRows {
public:
    AlignedRows(QIODevice &output, qsizetype measured);

    void add(const QStringList &row);
    // Writes the rows still held. Later rows are written at once.
    void flush();
    // Forgets the rows still held, unwritten.
    void discard() { m_held.clear(); }

private:
    void write(const QStringList &row);

    QIODevice &m_output;
    qsizetype m_measured;
    QList<QStringList> m_held;
    QList<qsizetype> m_widths;
    bool m_measuring = true;
};
