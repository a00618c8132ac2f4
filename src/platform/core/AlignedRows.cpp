/*
 * Rows collect in m_held until flush() fixes the column widths; from then on add() passes each row
 * straight to write(). The switch is one-way, so a listing that ends below the limit needs a
 * closing flush() to be written.
 */
#include "AlignedRows.h"

AlignedRows::AlignedRows(QIODevice &output, qsizetype measured)
    : m_output(output)
    , m_measured(measured)
{ }

void AlignedRows::add(const QStringList &row)
{
    if (!m_measuring) {
        write(row);
        return;
    }
    m_held << row;
    // With a limit of 0 or 1 the first row alone sets the widths.
    if (m_held.size() >= m_measured)
        flush();
}

void AlignedRows::flush()
{
    for (const QStringList &row : std::as_const(m_held)) {
        if (m_widths.size() < row.size())
            m_widths.resize(row.size(), 0);
        for (qsizetype c = 0; c < row.size(); ++c)
            m_widths[c] = qMax(m_widths[c], row.at(c).size());
    }
    for (const QStringList &row : std::as_const(m_held))
        write(row);
    m_held.clear();
    m_measuring = false;
}

void AlignedRows::write(const QStringList &row)
{
    QString line;
    for (qsizetype c = 0; c < row.size(); ++c)
        line += c + 1 < row.size()
            ? row.at(c).leftJustified(c < m_widths.size() ? m_widths.at(c) : 0)
                + QStringLiteral("  ")
            : row.at(c);
    m_output.write(line.replace(u'\r', u' ').replace(u'\n', u' ').trimmed().toUtf8() + '\n');
}
