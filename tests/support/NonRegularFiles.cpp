/*
 * Tells what stands at a path, makes pipes, devices and folders there by the same names, and
 * mounts size-limited tmpfs disks that can be filled up. A SmallDisk mounts in its constructor and
 * unmounts in its destructor, recording in between whether the mount succeeded. Check isValid()
 * before fill(), which writes into the folder whatever is mounted there.
 */
#include "NonRegularFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace VardelTest {

QString fileKind(const QString &path)
{
    struct stat status { };
    // stat() looks through links, so a dangling link counts as "none", as does a path that cannot
    // be reached.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("none");
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("file");
    case S_IFDIR:
        return QStringLiteral("folder");
    case S_IFCHR:
    case S_IFBLK:
        return QStringLiteral("device");
    case S_IFIFO:
        return QStringLiteral("fifo");
    case S_IFSOCK:
        return QStringLiteral("socket");
    default:
        return QStringLiteral("other");
    }
}

bool makeNamedPipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeNullDevice(const QString &path)
{
    struct stat null { };
    if (::stat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode))
        return false;
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, null.st_rdev) == 0;
}

bool makeFileOfKind(const QString &path, const QString &kind)
{
    if (kind == u"fifo")
        return makeNamedPipe(path);
    if (kind == u"device")
        return makeNullDevice(path);
    if (kind == u"folder")
        return QDir().mkdir(path);
    return false;
}

// A fresh namespace starts as a copy whose mounts may still share events with the old one, so all
// are made private before the tmpfs is mounted. The thread stays in that namespace after the
// object is gone.
SmallDisk::SmallDisk(const QString &folder, int kilobytes)
    : m_folder(folder)
{
    // Mounts made from here on stay in this thread's own namespace and are never passed back.
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        m_error = QStringLiteral("no mount namespace of its own: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData())
        != 0) {
        m_error = QStringLiteral("cannot mount a small disk: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // Must run on the thread that mounted, since others see another namespace. MNT_DETACH takes
    // the disk out of the tree even while a file on it is open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

bool SmallDisk::mayMount()
{
    return ::geteuid() == 0;
}

const char *SmallDisk::whyNot()
{
    return "a small disk is mounted in a namespace of the test's own, which needs root";
}

qint64 SmallDisk::fill(qint64 leaving)
{
    QFile filler(m_folder + QStringLiteral("/filler"));
    // Unbuffered, so that a full disk shows in write() itself and not at a later flush; Append
    // lets a second call go on from the filler's end.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return -1;
    const QByteArray block(4096, 'x');
    while (filler.write(block) > 0) { }
    // With 4 kB pages, a filler of 65536 bytes and `leaving` 10000 is cut to 55536, which still
    // takes 14 of its 16 pages: 8192 bytes come free.
    if (leaving > 0)
        filler.resize(std::max<qint64>(0, filler.size() - leaving));
    filler.close();
    struct statvfs disk { };
    if (::statvfs(QFile::encodeName(m_folder).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

} // namespace VardelTest
