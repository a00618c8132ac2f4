// Every file the `vardel` commands write, onto a disk that holds all of it but its last bytes:
// the command exits 1 with the system's reason, says nothing of a written file, leaves the file
// that was there byte for byte as it was (or nothing where there was none) and no temporary file
// beside it.

#include "NonRegularFiles.h"
#include "ShellCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace VardelTest;

namespace {

// What a user had at the path before the command ran.
const QByteArray oldContents
    = QByteArray("the file written before, which must survive\n").repeated(96);

QByteArray contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestFullDisk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void anOutputTheDiskCannotHoldIsNotWritten_data();
    void anOutputTheDiskCannotHoldIsNotWritten();
    void aStandardOutputThatCannotBeWrittenFailsTheCommand_data();
    void aStandardOutputThatCannotBeWrittenFailsTheCommand();

private:
    // The command's arguments with `out` as the file it writes.
    QStringList command(const QStringList &arguments, const QString &out) const;

    QTemporaryDir m_home;
    QString m_database;
    QString m_amounts;
    int m_disks = 0;
};

void TestFullDisk::initTestCase()
{
    QVERIFY(QFile::exists(qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel")));
    QVERIFY(m_home.isValid());
    m_database = QStringLiteral("sqlite:") + m_home.filePath(QStringLiteral("demo.sqlite"));
    const ShellRun init = runShell(
        { QStringLiteral("init"), QStringLiteral("--db"), m_database, QStringLiteral("--demo") },
        m_home.path());
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    // A run every line of which the demo company's rules post: it exits 0 when written.
    m_amounts = m_home.filePath(QStringLiteral("importes.csv"));
    QFile amounts(m_amounts);
    QVERIFY(amounts.open(QIODevice::WriteOnly));
    QVERIFY(amounts.write("tipo,concepto,gasto,valor\nC,1,10,1500.00\n") > 0);
}

QStringList TestFullDisk::command(const QStringList &arguments, const QString &out) const
{
    QStringList filled;
    for (const QString &argument : arguments) {
        if (argument == u"DB")
            filled << m_database;
        else if (argument == u"AMOUNTS")
            filled << m_amounts;
        else if (argument == u"OUT")
            filled << out;
        else
            filled << argument;
    }
    return filled;
}

void TestFullDisk::anOutputTheDiskCannotHoldIsNotWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("oldFile");
    const QStringList exportRules { QStringLiteral("export"), QStringLiteral("--db"),
        QStringLiteral("DB"), QStringLiteral("--company"), QStringLiteral("1"),
        QStringLiteral("--out"), QStringLiteral("OUT"), QStringLiteral("--format") };
    const QStringList simulate { QStringLiteral("simulate"), QStringLiteral("--db"),
        QStringLiteral("DB"), QStringLiteral("--company"), QStringLiteral("1"),
        QStringLiteral("--amounts"), QStringLiteral("AMOUNTS"), QStringLiteral("--out"),
        QStringLiteral("OUT"), QStringLiteral("--format") };
    const QStringList screen { QStringLiteral("--db"), QStringLiteral("DB") };
    struct Output {
        const char *what;
        QStringList arguments;
        const char *fileName;
    };
    const Output outputs[] = {
        { "the rules exported as CSV", exportRules + QStringList { "csv" }, "reglas.csv" },
        { "the rules exported as XLSX", exportRules + QStringList { "xlsx" }, "reglas.xlsx" },
        { "a simulation as text", simulate + QStringList { "text" }, "asiento.txt" },
        { "a simulation as JSON", simulate + QStringList { "json" }, "asiento.json" },
        { "a simulation's journal as CSV", simulate + QStringList { "csv" }, "asiento.csv" },
        { "a simulation's listing as PDF", simulate + QStringList { "pdf" }, "asiento.pdf" },
        { "the rules' listing as PDF", screen + QStringList { "--print-pdf", "OUT" },
            "listado.pdf" },
        { "a screenshot", screen + QStringList { "--screenshot", "OUT" }, "pantalla.png" },
    };
    for (const Output &output : outputs) {
        QTest::addRow("%s onto an old file keeps the old file", output.what)
            << output.arguments << QString::fromLatin1(output.fileName) << true;
        QTest::addRow("%s where there was no file leaves none", output.what)
            << output.arguments << QString::fromLatin1(output.fileName) << false;
    }
}

void TestFullDisk::anOutputTheDiskCannotHoldIsNotWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, fileName);
    QFETCH(bool, oldFile);

    // The same output on a disk with room, to know how much the small one must lack.
    const QString roomy = m_home.filePath(QStringLiteral("holgado"));
    QVERIFY(QDir().mkpath(roomy));
    const ShellRun written = runShell(command(arguments, roomy + u'/' + fileName), m_home.path());
    QVERIFY2(written.exitCode == 0, qPrintable(written.err));
    const qint64 size = QFileInfo(roomy + u'/' + fileName).size();
    QVERIFY(size > 0);

    const QString folder = m_home.filePath(QStringLiteral("disco-%1").arg(++m_disks));
    QVERIFY(QDir().mkdir(folder));
    VARDEL_SMALL_DISK(disk, folder, int((size + oldContents.size()) / 1024) + 64);
    const QString out = folder + u'/' + fileName;
    if (oldFile) {
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(oldContents), oldContents.size());
    }
    // Room for all of it but its last bytes: what reaches the disk last is what fails.
    const qint64 free = disk.fill(size - 64);
    QVERIFY2(free >= 0 && free < size, qPrintable(QString::number(free)));
    const QStringList before = entries(folder);

    const ShellRun result = runShell(command(arguments, out), m_home.path());
    QCOMPARE(result.exitCode, 1);
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QVERIFY2(result.err.contains(QDir::toNativeSeparators(out)) && result.err.contains(reason),
        qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("No se puede escribir")), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
    if (oldFile)
        QCOMPARE(contents(out), oldContents);
    else
        QVERIFY(!QFileInfo::exists(out));
    QCOMPARE(entries(folder), before);
}

QTEST_GUILESS_MAIN(TestFullDisk)
// Printed to standard output on a full device, a command's listing is as lost as a file's: the
// command says so and exits 1 instead of the status of the work it did.
void TestFullDisk::aStandardOutputThatCannotBeWrittenFailsTheCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("statusWritten"); // what the command exits with when its output is
    const QStringList company { QStringLiteral("--db"), QStringLiteral("DB"),
        QStringLiteral("--company"), QStringLiteral("1") };
    QTest::newRow("the history as CSV") << QStringList { QStringLiteral("history") } + company
            + QStringList { QStringLiteral("--format"), QStringLiteral("csv") }
                                        << 0;
    QTest::newRow("the check as text") << QStringList { QStringLiteral("check") } + company << 1;
    QTest::newRow("a simulation as text") << QStringList { QStringLiteral("simulate") } + company
            + QStringList { QStringLiteral("--amounts"), QStringLiteral("AMOUNTS") }
                                          << 0;
    QTest::newRow("the help") << QStringList { QStringLiteral("check"), QStringLiteral("--help") }
                              << 0;
}

void TestFullDisk::aStandardOutputThatCannotBeWrittenFailsTheCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, statusWritten);
    const ShellRun written = runShell(command(arguments, QString()), m_home.path());
    QCOMPARE(written.exitCode, statusWritten);
    QVERIFY(!written.out.isEmpty());
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    shell.setProcessEnvironment(environment);
    shell.setStandardOutputFile(QStringLiteral("/dev/full"));
    shell.start(qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel"),
        command(arguments, QString()));
    QVERIFY(shell.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(shell.readAllStandardError());
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QVERIFY2(err.contains(QStringLiteral("No se pudo escribir la salida del comando: ")),
        qPrintable(err));
    QCOMPARE(shell.exitCode(), 1);
}

#include "tst_fulldisk.moc"
