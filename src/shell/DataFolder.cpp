/*
 * Creates the chain of folders a data file needs, one level at a time, and stops at the first
 * level that cannot be made.
 */
#include "DataFolder.h"

#include "TextFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

bool makeFoldersFor(const QString &file, QString &error)
{
    const QString folder = QFileInfo(file).absolutePath();
    // From the outermost missing folder inwards, so that each one gets the owner-only mode.
    QStringList missing;
    // For /a/b/c/f.db with only /a present, missing ends up as /a/b, /a/b/c.
    for (QString path = folder; !QFileInfo::exists(path); path = QFileInfo(path).path()) {
        missing.prepend(path);
        if (QDir(path).isRoot())
            break;
    }
    for (const QString &path : std::as_const(missing)) {
        // EEXIST is let through: something may have taken the name since the loop above looked.
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST) {
            // Taken before anything else may set it.
            const int reason = errno;
            error
                = QStringLiteral("No se puede crear la carpeta de datos %1: %2")
                      .arg(cutPathForMessage(path), QString::fromLocal8Bit(std::strerror(reason)));
            return false;
        }
    }
    // A plain file under this name ends the first loop at once with nothing to create, so it is
    // caught here.
    if (!QFileInfo(folder).isDir()) {
        error = QStringLiteral("La carpeta de datos %1 no es una carpeta.")
                    .arg(cutPathForMessage(folder));
        return false;
    }
    return true;
}
