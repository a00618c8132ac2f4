#pragma once

#include <QSaveFile>

// A regular file written beside its target under a temporary name and renamed over it when
// complete: a failure or a cancel leaves the old file as it was, and a write the disk could not
// hold fails instead of committing a cut file.
//
// Only a regular file is ever replaced (a symbolic link is followed to what it names): a folder,
// a device, a named pipe or a socket is refused by name, since renaming over it would put a
// file in its place. Failures raise Exception naming the file and giving the system's reason.
class ReplacingFile : public QSaveFile {
public:
    explicit ReplacingFile(const QString &fileName);

    // Opens the temporary file for writing. Raises when the target is not a regular file or
    // the file cannot be made.
    void openForWriting();
    // Writes all of `bytes` (raises otherwise).
    void writeAll(const QByteArray &bytes);
    // Puts the written file in the target's place. Raises, leaving the target as it was, when a
    // write failed, the target became something else than a regular file, or the rename fails.
    void replaceTarget();

protected:
    // Writes all of `length` or fails: a short write (a full disk) is never taken as done.
    qint64 writeData(const char *data, qint64 length) override;

private:
    [[noreturn]] void fail(const QString &reason);
    QString systemReason(int errorNumber) const;

    int m_writeErrno = 0;
};

// Puts a file holding `bytes` in the place of `fileName` through a ReplacingFile (raises as it).
void replaceFileWith(const QString &fileName, const QByteArray &bytes);

// Raises Exception naming `fileName` when it exists and is not a regular file (a link is
// followed): "es una carpeta", "es un dispositivo", "es una tubería con nombre (FIFO)", "es un
// socket".
void requireRegularFileOrNone(const QString &fileName);
