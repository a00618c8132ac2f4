#pragma once

#include <QString>

namespace VardelTest {

// What stands at a path, a link followed: "file", "folder", "device", "fifo", "socket", "none".
QString fileKind(const QString &path);

// A named pipe at `path`; false when it cannot be made.
bool makeNamedPipe(const QString &path);

// A character device at `path` with the numbers of /dev/null: a device to aim at without
// risking the system's own. Needs the right to make device nodes (root); false otherwise.
bool makeNullDevice(const QString &path);

// Makes at `path` what fileKind() calls `kind`: "fifo", "device" or "folder" (a device needs
// root, as the tests have in CI). False when it cannot.
bool makeFileOfKind(const QString &path, const QString &kind);

// A small file system mounted on `folder` for the calling thread and the processes it starts,
// in a mount namespace of its own, so that nothing else sees it and nothing is left mounted
// when the test ends. Needs the right to mount (root); isValid() says whether it was granted.
class SmallDisk {
public:
    SmallDisk(const QString &folder, int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Whether this process may mount one at all: only root may, as the tests run in CI.
    static bool mayMount();
    // What a test skipped for want of that right says.
    static const char *whyNot();

    bool isValid() const { return m_mounted; }
    const QString &errorString() const { return m_error; }

    // Writes a file ("filler") until the disk holds no more, then gives back `leaving` bytes of
    // it, rounded down to the disk's pages of memory (4 kB): what is free afterwards.
    qint64 fill(qint64 leaving = 0);

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

// Declares `name`, a SmallDisk on `folder`, skipping the test when it may not be mounted and
// failing it when it should have been and was not.
#define VARDEL_SMALL_DISK(name, folder, kilobytes)                                                 \
    if (!::VardelTest::SmallDisk::mayMount())                                                      \
        QSKIP(::VardelTest::SmallDisk::whyNot());                                                  \
    ::VardelTest::SmallDisk name(folder, kilobytes);                                               \
    QVERIFY2(name.isValid(), qPrintable(name.errorString()))

} // namespace VardelTest
