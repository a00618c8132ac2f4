#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <functional>

class QIODevice;

// Bytes too many to hold, waiting in a temporary file of the system's temporary folder until
// they are read back or copied, in the order they came. The file goes with the object.
class SpoolFile {
public:
    // Takes bytes where they go; false stops (the writer says why, to whom it answers).
    using Write = std::function<bool(const QByteArray &bytes)>;

    SpoolFile();
    SpoolFile(const SpoolFile &) = delete;
    SpoolFile &operator=(const SpoolFile &) = delete;

    // Adds `bytes`; false once keeping them failed (the file cannot be made, the disk is full):
    // then later appends do nothing and error() says why.
    bool append(const QByteArray &bytes);
    bool isEmpty() const { return m_size == 0; }

    // The bytes from the first on, for reading; nullptr, with error() set, after a failure.
    QIODevice *rewind();
    // Hands every byte appended to `write`, a piece at a time. False where `write` stopped, or,
    // with `error` saying why in Spanish, where the bytes were not kept or cannot be read back.
    bool copyTo(const Write &write, QString &error);

    QString error() const { return m_error; }

private:
    bool fail(const QString &reason);

    QTemporaryFile m_file;
    qint64 m_size = 0;
    QString m_error;
};
