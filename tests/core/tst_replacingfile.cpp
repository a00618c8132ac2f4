/*
 * Checks that replaceFileWith() puts a new file in the place of the old one completely or not at
 * all. A write that works leaves just the new contents, and one that is refused leaves the old
 * file, or the pipe, device or folder found there, as it was. The failures are real ones: a small
 * disk filled up, or a limit on the size of files this process may write. After each attempt the
 * folder is listed too, so that a temporary file left behind fails the test.
 */
#include "Exceptions.h"
#include "NonRegularFiles.h"
#include "ReplacingFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace VardelTest;

namespace {

// Writes `bytes` to `fileName` as every output of the suite does; the message when refused.
QString replace(const QString &fileName, const QByteArray &bytes)
{
    try {
        replaceFileWith(fileName, bytes);
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

// A file that cannot be opened gives a marker text, so a missing file is not mistaken for an empty
// one.
QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Builds the system's wording for an error number at run time, so the comparison holds in whatever
// language the C library answers.
QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// The process may write files of at most `bytes` while it lives; a bigger write fails with
// EFBIG instead of the signal that would end the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // Ignored before the limit is lowered: by default SIGXFSZ ends the process, and with it
        // the whole test run.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit goes down. The hard limit stays as saved, because a process without
        // privileges could not raise it again in the destructor.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse order: the old limit is back before the signal gets its old handler, so
    // there is no moment with a low limit and a deadly signal.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_saved {};
    void (*m_previousHandler)(int) = nullptr;
};

} // namespace

class TestReplacingFile : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void aWrittenFileTakesTheOldOnesPlace();
    void onlyARegularFileIsReplaced_data();
    void onlyARegularFileIsReplaced();
    void aWriteThatDoesNotFitKeepsTheOldFile_data();
    void aWriteThatDoesNotFitKeepsTheOldFile();

private:
    // One folder serves all tests and rows, so each of them has to use names of its own. It is
    // deleted along with this object.
    QTemporaryDir m_dir;
};

void TestReplacingFile::aWrittenFileTakesTheOldOnesPlace()
{
    const QString path = m_dir.filePath(QStringLiteral("replaced.txt"));
    QCOMPARE(replace(path, "old"), QString());
    QCOMPARE(replace(path, "new contents"), QString());
    QCOMPARE(contents(path), QByteArray("new contents"));
    // Hidden files are listed too, so a temporary file left beside the result would show.
    QCOMPARE(
        QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "replaced.txt" });
}

void TestReplacingFile::onlyARegularFileIsReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughALink");
    QTest::addColumn<QString>("named");
    QTest::newRow("a named pipe is refused as one")
        << "fifo" << false << "tubería con nombre (FIFO)";
    QTest::newRow("a device is refused as one") << "device" << false << "es un dispositivo";
    QTest::newRow("a folder is refused as one") << "folder" << false << "es una carpeta";
    QTest::newRow("a link to a device is refused as the device")
        << "device" << true << "es un dispositivo";
}

void TestReplacingFile::onlyARegularFileIsReplaced()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughALink);
    QFETCH(QString, named);
    // The row's name is part of the file name, which keeps the rows apart in the shared folder.
    const QString target = m_dir.filePath(QStringLiteral("target-") + QTest::currentDataTag());
    QVERIFY2(makeFileOfKind(target, kind), qPrintable(kind));
    const QString path = throughALink ? target + QStringLiteral(".link") : target;
    if (throughALink)
        QVERIFY(QFile::link(target, path));

    const auto entries = [this] {
        // QDir lists pipes and devices only when QDir::System is asked for; without it the very
        // things under test would be absent from both lists.
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = entries();

    const QString message = replace(path, "would replace it");
    // The message must name the path the caller gave. For the link row that is the link, while the
    // kind named and the check on what survives concern its target.
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(named), qPrintable(message));
    QCOMPARE(fileKind(target), kind);
    // Nothing is left behind either.
    QCOMPARE(entries(), before);
}

void TestReplacingFile::aWriteThatDoesNotFitKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<int>("reason");
    QTest::newRow("a full disk") << true << ENOSPC;
    QTest::newRow("a file size limit") << false << EFBIG;
}

void TestReplacingFile::aWriteThatDoesNotFitKeepsTheOldFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(int, reason);
    const QString folder = m_dir.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkdir(folder));
    // Declared outside the if, so that the disk lasts until the last check has read the folder.
    std::unique_ptr<SmallDisk> disk;
    if (fullDisk) {
        disk = std::make_unique<SmallDisk>(folder, 64);
        QVERIFY2(disk->isValid(), qPrintable(disk->errorString()));
    }
    const QString path = folder + QStringLiteral("/screen.png");
    const QByteArray old = "the old screenshot";
    QCOMPARE(replace(path, old), QString());
    // Filled only now: the old file had to be written while there was still room for it.
    if (disk)
        disk->fill();

    QString message;
    {
        // The limit lives only in this block. It applies to the whole process, so the test's own
        // log must not be written under it.
        std::unique_ptr<FileSizeLimit> limit;
        if (!fullDisk)
            limit = std::make_unique<FileSizeLimit>(16 * 1024);
        // 256 KB is sixteen times the limit of 16 KB, so the write is sure to run into it.
        message = replace(path, QByteArray(256 * 1024, 'n'));
    }
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(systemText(reason)), qPrintable(message));
    QCOMPARE(contents(path), old);
    // Only names with "screen" in them are compared, as filling the disk may put other files in
    // the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(u"screen"),
        QStringList { "screen.png" });
}

QTEST_GUILESS_MAIN(TestReplacingFile)
#include "tst_replacingfile.moc"
