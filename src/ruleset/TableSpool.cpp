/*
 * Works in two passes: add() serializes each row and widens the columns, then writeTo() reads the
 * same number of rows back and pads them. Every row must be added first, since padding needs the
 * final widths.
 */
#include "TableSpool.h"

#include "ListingText.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Lines are handed to the output in pieces of about this size.
constexpr qsizetype pieceSize = 1 << 16;

} // namespace

void TableSpool::add(const QStringList &row)
{
    ListingText::widen(m_widths, row);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << row;
    // The result can be dropped: the spool remembers the failure and rewind() then returns null.
    m_file.append(bytes);
    ++m_rows;
}

bool TableSpool::writeTo(const SpoolFile::Write &write, QString &error)
{
    QIODevice *in = m_file.rewind();
    if (!in) {
        error = m_file.error();
        return false;
    }
    QDataStream stream(in);
    QByteArray piece;
    for (qint64 r = 0; r < m_rows; ++r) {
        QStringList row;
        stream >> row;
        if (stream.status() != QDataStream::Ok) {
            error = QStringLiteral("No se puede leer el listado de su archivo temporal: %1")
                        .arg(in->errorString());
            return false;
        }
        piece += ListingText::alignedLine(row, m_widths).toUtf8();
        if (piece.size() >= pieceSize) {
            if (!write(piece))
                return false;
            piece.clear();
        }
    }
    // Sends what is left below a full piece; with no rows, `write` is never called.
    return piece.isEmpty() || write(piece);
}
