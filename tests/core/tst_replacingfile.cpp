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
    void aFailedWriteRemovesTheTemporaryFileAtOnce();
    void writesAfterASeekLandWhereItSays();

private:
    QTemporaryDir m_dir;
    int m_folders = 0;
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
    QTest::addColumn<int>("size"); // bytes written
    QTest::addColumn<int>("pieces"); // the writes they are handed over in
    QTest::addColumn<bool>("oldFile"); // whether a file stood at the path before
    QTest::newRow("a full disk") << true << ENOSPC << 256 * 1024 << 1 << true;
    QTest::newRow("a file size limit") << false << EFBIG << 256 * 1024 << 1 << true;
    // Below the size a file device buffers, every byte reaches the disk at the commit.
    QTest::newRow("a full disk and a write a device buffer holds")
        << true << ENOSPC << 4 * 1024 << 1 << true;
    QTest::newRow("a full disk and a file of many small writes")
        << true << ENOSPC << 12 * 1024 << 300 << true;
    QTest::newRow("a file size limit and a write a device buffer holds")
        << false << EFBIG << 12 * 1024 << 1 << true;
    QTest::newRow("a full disk and no file at the path")
        << true << ENOSPC << 4 * 1024 << 1 << false;
    QTest::newRow("a file size limit and no file at the path")
        << false << EFBIG << 12 * 1024 << 1 << false;
}

void TestReplacingFile::aWriteThatDoesNotFitKeepsTheOldFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(int, reason);
    QFETCH(int, size);
    QFETCH(int, pieces);
    QFETCH(bool, oldFile);
    const QString folder = m_dir.filePath(QString::number(++m_folders));
    QVERIFY(QDir().mkdir(folder));
    std::unique_ptr<SmallDisk> disk;
    if (fullDisk) {
        if (!SmallDisk::mayMount())
            QSKIP(SmallDisk::whyNot());
        disk = std::make_unique<SmallDisk>(folder, 64);
        QVERIFY2(disk->isValid(), qPrintable(disk->errorString()));
    }
    const QString path = folder + QStringLiteral("/screen.png");
    const QByteArray old = "the old screenshot";
    if (oldFile)
        QCOMPARE(replace(path, old), QString());
    if (disk)
        disk->fill();
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    QString message;
    {
        std::unique_ptr<FileSizeLimit> limit;
        // Room for all but the last bytes: the part that fails is what reaches the file last.
        if (!fullDisk)
            limit = std::make_unique<FileSizeLimit>(size - 16);
        try {
            ReplacingFile file(path);
            file.openForWriting();
            const QByteArray piece(size / pieces, 'n');
            for (int i = 0; i < pieces; ++i)
                file.writeAll(piece);
            file.replaceTarget();
        } catch (const Exception &error) {
            message = error.message();
        }
    }
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY2(message.contains(systemText(reason)), qPrintable(message));
    if (oldFile)
        QCOMPARE(contents(path), old);
    else
        QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

void TestReplacingFile::aFailedWriteRemovesTheTemporaryFileAtOnce()
{
    const QString folder = m_dir.filePath(QString::number(++m_folders));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/listado.pdf");
    ReplacingFile file(path);
    file.openForWriting();
    QString message;
    {
        const FileSizeLimit limit(1024);
        try {
            file.writeAll(QByteArray(256 * 1024, 'n'));
        } catch (const Exception &error) {
            message = error.message();
        }
    }
    QVERIFY2(message.contains(systemText(EFBIG)), qPrintable(message));
    // The writer still lives, as a caller that reports first and unwinds later keeps it.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(!file.isOpen());
}

void TestReplacingFile::writesAfterASeekLandWhereItSays()
{
    const QString path = m_dir.filePath(QStringLiteral("seeked.txt"));
    ReplacingFile file(path);
    file.openForWriting();
    file.writeAll("0123456789");
    QCOMPARE(file.size(), 10);
    QVERIFY(file.seek(2));
    file.writeAll("ab");
    QCOMPARE(file.pos(), 4);
    QCOMPARE(file.size(), 10);
    QVERIFY(file.seek(10));
    file.writeAll("xyz");
    QCOMPARE(file.size(), 13);
    file.replaceTarget();
    QCOMPARE(contents(path), QByteArray("01ab456789xyz"));
}

QTEST_GUILESS_MAIN(TestReplacingFile)
#include "tst_replacingfile.moc"
