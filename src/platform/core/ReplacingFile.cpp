#include "ReplacingFile.h"

#include "Exceptions.h"
#include "TextFunctions.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written bytes are kept up to this size before they go to the file.
constexpr qsizetype pendingLimit = 1 << 16;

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

// The rename is kept across a power cut only once the folder is synced. The new file is in
// place whatever happens here, so a folder that cannot be synced is not a failed write.
void syncFolderOf(const QString &fileName)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).absolutePath());
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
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
    m_pending.clear();
    if (isOpen()) {
        // A cancelled file is removed by the commit, so nothing of it is left beside the target.
        cancelWriting();
        commit();
    }
    throw Exception(cannotWrite(fileName(), reason));
}

void ReplacingFile::openForWriting()
{
    requireRegularFileOrNone(fileName());
    errno = 0;
    // The device's own buffer would be written out last by the commit, which does not tell
    // whether that write went through; this class buffers instead.
    if (!open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(systemReason(errno));
}

void ReplacingFile::writeAll(const QByteArray &bytes)
{
    if (write(bytes) != bytes.size())
        fail(systemReason(m_writeErrno));
}

qint64 ReplacingFile::writeData(const char *data, qint64 length)
{
    if (m_writeErrno != 0)
        return -1;
    m_pending.append(data, length);
    if (m_pending.size() >= pendingLimit && !writePending())
        return -1;
    return length;
}

bool ReplacingFile::writePending()
{
    if (m_writeErrno != 0)
        return false;
    const int descriptor = handle();
    const char *data = m_pending.constData();
    qsizetype left = m_pending.size();
    while (left > 0) {
        const ssize_t step = ::write(descriptor, data, size_t(left));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            // A write that takes nothing without a reason still means the disk holds no more.
            m_writeErrno = step < 0 ? errno : ENOSPC;
            setErrorString(systemReason(m_writeErrno));
            m_pending.clear();
            return false;
        }
        data += step;
        left -= step;
    }
    m_pending.clear();
    return true;
}

bool ReplacingFile::seek(qint64 offset)
{
    return writePending() && QSaveFile::seek(offset);
}

qint64 ReplacingFile::size() const
{
    // The buffered bytes always end at the position: a seek writes them out first.
    return std::max(QSaveFile::size(), pos());
}

void ReplacingFile::replaceTarget()
{
    if (!isOpen() || !writePending() || error() != QFileDevice::NoError)
        fail(systemReason(m_writeErrno));
    // Some file systems report a write they could not keep only when asked to keep it.
    if (::fsync(handle()) != 0)
        fail(systemReason(errno));
    // It may have become something else while the file was written.
    if (const QString what = notARegularFile(fileName()); !what.isEmpty())
        fail(what);
    errno = 0;
    if (!commit())
        // The commit removed the temporary file and left the target as it was.
        throw Exception(cannotWrite(fileName(), systemReason(errno)));
    syncFolderOf(fileName());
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
