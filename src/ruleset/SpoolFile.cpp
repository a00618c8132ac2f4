/*
 * Keeps bytes in a temporary file that is opened at first use. The first failure stays in m_error,
 * and from then on append(), rewind() and copyTo() all fail. Append everything before reading:
 * rewind() leaves the position at the start, so an append right after it would overwrite the first
 * bytes.
 */
#include "SpoolFile.h"

#include <QDir>

namespace {

// Read back and copied in pieces of this size: never the whole file at once.
constexpr qint64 chunkSize = 1 << 16;

} // namespace

SpoolFile::SpoolFile()
    : m_file(QDir::temp().filePath(QStringLiteral("vardel-XXXXXX")))
{ }

// Keeps only the first reason; the constant false lets callers return it directly.
bool SpoolFile::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error
            = QStringLiteral("No se puede guardar el listado en un archivo temporal de «%1»: %2")
                  .arg(QDir::toNativeSeparators(QDir::tempPath()), reason);
    return false;
}

bool SpoolFile::append(const QByteArray &bytes)
{
    if (!m_error.isEmpty())
        return false;
    if (!m_file.isOpen() && !m_file.open())
        return fail(m_file.errorString());
    if (m_file.write(bytes) != bytes.size())
        return fail(m_file.errorString());
    m_size += bytes.size();
    return true;
}

QIODevice *SpoolFile::rewind()
{
    if (!m_error.isEmpty())
        return nullptr;
    // Opened here too, so that a spool with nothing appended reads as empty.
    if (!m_file.isOpen() && !m_file.open()) {
        fail(m_file.errorString());
        return nullptr;
    }
    if (!m_file.flush() || !m_file.seek(0)) {
        fail(m_file.errorString());
        return nullptr;
    }
    return &m_file;
}

bool SpoolFile::copyTo(const Write &write, QString &error)
{
    QIODevice *in = rewind();
    qint64 left = m_size;
    while (in && left > 0) {
        // 150000 bytes go out as 65536, 65536 and 18928.
        const QByteArray chunk = in->read(qMin(left, chunkSize));
        if (chunk.isEmpty()) {
            fail(in->errorString());
            break;
        }
        if (!write(chunk))
            return false;
        left -= chunk.size();
    }
    error = m_error;
    return m_error.isEmpty();
}
