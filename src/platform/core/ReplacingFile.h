#pragma once

#include <QByteArray>
#include <QSaveFile>

// A regular file written beside its target under a temporary name and renamed over it when
// complete: a failure or a cancel leaves the old file as it was, and a write the disk could not
// hold fails instead of committing a cut file.
//
// Every byte reaches the temporary file through one checked path: the writes (buffered here, so
// that small writes cost no system call each), the last of them before the rename, the sync to
// the disk and the rename itself. Any of them failing removes the temporary file at once and
// raises; the target is then neither opened nor touched.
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
    // Writes all of `bytes` (raises otherwise; a failure of an earlier write raises here too).
    void writeAll(const QByteArray &bytes);
    // Puts the written file in the target's place. Raises, leaving the target as it was, when a
    // write, the sync to the disk or the rename failed, or the target became something else
    // than a regular file.
    void replaceTarget();

    bool seek(qint64 offset) override;
    qint64 size() const override;

protected:
    // Takes all of `length` or fails: a short write (a full disk) is never taken as done.
    qint64 writeData(const char *data, qint64 length) override;

private:
    // Writes the buffered bytes to the temporary file; false, with the reason kept, on failure.
    bool writePending();
    [[noreturn]] void fail(const QString &reason);
    QString systemReason(int errorNumber) const;

    QByteArray m_pending;
    int m_writeErrno = 0;
};

// Puts a file holding `bytes` in the place of `fileName` through a ReplacingFile (raises as it).
void replaceFileWith(const QString &fileName, const QByteArray &bytes);

// Raises Exception naming `fileName` when it exists and is not a regular file (a link is
// followed): "es una carpeta", "es un dispositivo", "es una tubería con nombre (FIFO)", "es un
// socket".
void requireRegularFileOrNone(const QString &fileName);
