/*
 * Writes a whole file through QSaveFile, so the target keeps its old content until the final
 * commit. The calls go in order: openForWriting, writeAll, replaceTarget; each throws an Exception
 * naming the file and the reason when it fails. The system error of the first failed write is kept
 * in m_writeErrno, so that later steps can still report it.
 */
#include "ReplacingFile.h"

#include "Exceptions.h"
#include "TextFunctions.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QString cannotWrite(const QString &fileName, const QString &reason)
{
    return QStringLiteral("No se puede escribir «%1»: %2").arg(cutPathForMessage(fileName), reason);
}

// What the target is when it is not a regular file; empty when it is one or does not exist.
QString notARegularFile(const QString &fileName)
{
    struct stat status { };
    // stat follows symbolic links, so a link to a regular file passes. Every stat failure, not
    // just a missing file, gives an empty answer and is left for the opening to report.
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0)
        return {};
    const mode_t type = status.st_mode & S_IFMT;
    switch (type) {
    case S_IFREG:
        return {};
    case S_IFDIR:
        return QStringLiteral("es una carpeta.");
    case S_IFCHR:
    case S_IFBLK:
        return QStringLiteral("es un dispositivo, no un archivo.");
    case S_IFIFO:
        return QStringLiteral("es una tubería con nombre (FIFO), no un archivo.");
    case S_IFSOCK:
        return QStringLiteral("es un socket, no un archivo.");
    default:
        return QStringLiteral("no es un archivo normal.");
    }
}

} // namespace

void requireRegularFileOrNone(const QString &fileName)
{
    if (const QString what = notARegularFile(fileName); !what.isEmpty())
        throw Exception(cannotWrite(fileName, what));
}

ReplacingFile::ReplacingFile(const QString &fileName)
    : QSaveFile(fileName)
{ }

QString ReplacingFile::systemReason(int errorNumber) const
{
    if (errorNumber != 0)
        return QString::fromLocal8Bit(std::strerror(errorNumber)) + u'.';
    return errorString().isEmpty() ? QStringLiteral("error desconocido.") : errorString() + u'.';
}

void ReplacingFile::fail(const QString &reason)
{
    // Cancelling marks the pending file so that a later commit cannot replace the target.
    if (isOpen())
        cancelWriting();
    throw Exception(cannotWrite(fileName(), reason));
}

void ReplacingFile::openForWriting()
{
    requireRegularFileOrNone(fileName());
    // Cleared first, so that a value left by an earlier call is not reported as the reason.
    errno = 0;
    if (!open(QIODevice::WriteOnly))
        fail(systemReason(errno));
}

void ReplacingFile::writeAll(const QByteArray &bytes)
{
    if (write(bytes) != bytes.size())
        fail(systemReason(m_writeErrno));
}

qint64 ReplacingFile::writeData(const char *data, qint64 length)
{
    qint64 written = 0;
    while (written < length) {
        errno = 0;
        // One call may take only part of the data: if 6 of 10 bytes are taken, the next starts at
        // data + 6 with 4 left.
        const qint64 step = QSaveFile::writeData(data + written, length - written);
        if (step <= 0) {
            // The engine reports only a write that took nothing; the system said why.
            if (m_writeErrno == 0)
                m_writeErrno = errno != 0 ? errno : EIO;
            setErrorString(systemReason(m_writeErrno));
            return -1;
        }
        written += step;
    }
    return written;
}

void ReplacingFile::replaceTarget()
{
    if (m_writeErrno != 0 || error() != QFileDevice::NoError)
        fail(systemReason(m_writeErrno));
    // It may have become something else while the file was written.
    if (const QString what = notARegularFile(fileName()); !what.isEmpty())
        fail(what);
    errno = 0;
    if (!commit())
        throw Exception(cannotWrite(fileName(), systemReason(errno)));
}

void replaceFileWith(const QString &fileName, const QByteArray &bytes)
{
    // An exception before the commit destroys this object uncommitted, which discards the new
    // bytes and leaves the old file as it was.
    ReplacingFile file(fileName);
    file.openForWriting();
    file.writeAll(bytes);
    file.replaceTarget();
}
