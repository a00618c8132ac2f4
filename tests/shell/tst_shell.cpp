// The vardel executable as a user runs it, headless.

#include "NonRegularFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace VardelTest;

namespace {
struct Run {
    // Stays -1 when the process did not start, ran out of time or crashed, which no exit status of
    // a process that ended normally can be.
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

// Every test starts the executable as a process of its own and judges it by exit code, output and
// the files it leaves. The tests share one temporary folder and, in several of them, its
// demo.sqlite, so what a test writes there needs a name of its own.
class TestShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void helpListsTheOptions();
    void screenshotShowsTheMaintenanceForm();
    void failuresEndWithAMessageAndNonZeroExit_data();
    void failuresEndWithAMessageAndNonZeroExit();
    void passwordIsNeverShown();
    void outputsReplaceOnlyRegularFiles_data();
    void outputsReplaceOnlyRegularFiles();
    void aScreenshotOntoAFullDiskKeepsTheOldOne();
    void aDatabaseNameThatIsNoValidTextOpensNoFile();
    void theDefaultDataFolderIsMadeForTheOwnerAlone_data();
    void theDefaultDataFolderIsMadeForTheOwnerAlone();

private:
    // Runs with exactly this environment. An empty program means the shell itself, an empty
    // working directory the test's own.
    Run run(const QStringList &arguments, const QProcessEnvironment &environment,
        const QString &program = QString(), const QString &workingDirectory = QString());
    Run run(const QStringList &arguments);

    QString m_shell;
    QTemporaryDir m_dir;
};

// VARDEL_BIN_DIR must be set by whoever starts the test. Without it the path is just "/vardel",
// and the check stops the whole test here with that path in its message.
void TestShell::initTestCase()
{
    m_shell = qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel");
    QVERIFY2(QFile::exists(m_shell), qPrintable(m_shell));
    QVERIFY(m_dir.isValid());
}

Run TestShell::run(const QStringList &arguments, const QProcessEnvironment &environment,
    const QString &program, const QString &workingDirectory)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    process.start(program.isEmpty() ? m_shell : program, arguments);
    Run result;
    // False after two minutes, and also when the program could not be started. The result then
    // keeps -1 and empty texts, and a process still running is killed as the QProcess is
    // destroyed.
    if (!process.waitForFinished(120'000))
        return result;
    // exitCode() means something only after a normal exit, so a crash is turned into -1 and cannot
    // pass for a success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

Run TestShell::run(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Headless without being told: no display and no platform set.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Keeps what the shell stores below the home folder out of the tester's own.
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    return run(arguments, environment);
}

void TestShell::helpListsTheOptions()
{
    const Run result = run({ QStringLiteral("--help") });
    QCOMPARE(result.exitCode, 0);
    for (const char *option : { "--db", "--user", "--company", "--params", "--module", "--programs",
             "VARDEL_PROGRAMS", "--screenshot", "--print-pdf", "--tab", "--help" })
        QVERIFY2(result.out.contains(QLatin1String(option)), option);
    // The usage line must be the very first output, with no warning or blank line ahead of it.
    QVERIFY(result.out.startsWith(QStringLiteral("Uso: vardel [opciones]\n")));
}

void TestShell::screenshotShowsTheMaintenanceForm()
{
    const QString png = m_dir.filePath(QStringLiteral("out.png"));
    const Run result = run({ QStringLiteral("--db"),
        QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("demo.sqlite")),
        QStringLiteral("--screenshot"), png });
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QImage image;
    // Naming the format makes the load fail on any content that is not PNG, whatever the file is
    // called.
    QVERIFY(image.load(png, "PNG"));
    // The form's client area under the shell's caption bar.
    QCOMPARE(image.width(), 715);
    // Only a lower bound, since the caption bar adds a height that is not fixed here; the width is
    // the form's own and must match exactly.
    QVERIFY(image.height() > 491);
}

void TestShell::failuresEndWithAMessageAndNonZeroExit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Drops the last part of the path: "/build/lib/modules" gives "/build/lib", the folder in
    // which the core library is looked for.
    const QString lib = qEnvironmentVariable("VARDEL_MODULE_PATH").section(u'/', 0, -2);
    const QString png = QStringLiteral("never.png");
    QTest::newRow("a missing module") << QStringList { "--module", "/nonexistent/libVNmIcimp.so",
        "--screenshot", png } << "No se encuentra el módulo /nonexistent/libVNmIcimp.so.";
    // This one is a real shared library, so loading it works and the failure must come from the
    // search for the entry points. The next row's text file already fails at loading.
    QTest::newRow("a library without the entry points")
        << QStringList { "--module", lib + "/libvardel_core.so", "--screenshot", png }
        << "le faltan los puntos de entrada VOpLoadDll";
    QTest::newRow("a file that is no library") << QStringList { "--module",
        qEnvironmentVariable("VARDEL_BIN_DIR") + "/../CMakeCache.txt", "--screenshot", png }
                                               << "No se puede cargar el módulo";
    QTest::newRow("a listing into a folder that does not exist")
        << QStringList { "--print-pdf", "/nonexistent/out.pdf", "--tab", "A" } << "no existe";
    QTest::newRow("a company that does not exist")
        << QStringList { "--company", "99", "--screenshot", png } << "La empresa 99 no existe";
    QTest::newRow("an unknown option")
        << QStringList { "--bogus" } << "La opción 'bogus' no existe.";
    // No arguments ask for the window itself, and run(arguments) has taken every display setting
    // out of the environment.
    QTest::newRow("a window without a display")
        << QStringList {} << "No hay dónde mostrar la pantalla: defina DISPLAY";
}

void TestShell::failuresEndWithAMessageAndNonZeroExit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(arguments);
    // Greater than 0 and not merely different from it: a crash or a timeout gives -1 and must not
    // pass as an orderly failure.
    QVERIFY(result.exitCode > 0);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
}

void TestShell::passwordIsNeverShown()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("VARDEL_PASSWORD"), QStringLiteral("s3creto-de-prueba"));
    const QString png = m_dir.filePath(QStringLiteral("pg.png"));
    // %2F is an encoded slash, so the host reads /nonexistent/socket, a socket folder that is not
    // there. The connection fails, and the shell has to report on it while it holds the password.
    const Run result = run({ QStringLiteral("--db"),
                               QStringLiteral("postgresql://nomina@%2Fnonexistent%2Fsocket/vardel"),
                               QStringLiteral("--screenshot"), png },
        environment);
    // Any exit code will do, but the process must have ended normally. After a timeout both texts
    // are empty, and the two checks below would pass without having looked at anything.
    QVERIFY(result.exitCode >= 0);
    // Only the start of the password is searched for, so a shortened copy of it is found as well.
    QVERIFY(!result.out.contains(QStringLiteral("s3creto")));
    QVERIFY(!result.err.contains(QStringLiteral("s3creto")));
}

// kind is used twice, to make the target and to compare it after the run; named is the wording by
// which the message must tell the user what stands in the way.
void TestShell::outputsReplaceOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("named");
    QTest::newRow("a screenshot onto a named pipe") << "--screenshot"
                                                    << "fifo"
                                                    << "tubería con nombre (FIFO)";
    QTest::newRow("a screenshot onto a device") << "--screenshot"
                                                << "device"
                                                << "es un dispositivo";
    QTest::newRow("a screenshot onto a folder") << "--screenshot"
                                                << "folder"
                                                << "es una carpeta";
    QTest::newRow("a listing onto a named pipe") << "--print-pdf"
                                                 << "fifo"
                                                 << "tubería con nombre (FIFO)";
    QTest::newRow("a listing onto a device") << "--print-pdf"
                                             << "device"
                                             << "es un dispositivo";
}

void TestShell::outputsReplaceOnlyRegularFiles()
{
    QFETCH(QString, option);
    QFETCH(QString, kind);
    QFETCH(QString, named);
    // The row's name makes the target unique, so the pipe, device or folder of one row is never
    // met by another.
    const QString target = m_dir.filePath(QStringLiteral("salida-") + QTest::currentDataTag());
    QVERIFY2(makeFileOfKind(target, kind), qPrintable(kind));

    const Run result = run({ QStringLiteral("--db"),
        QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("demo.sqlite")), option,
        target });
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(target) && result.err.contains(named), qPrintable(result.err));
    // The target must still be what it was. Saving to a temporary file and renaming it over a
    // pipe, for example, would leave a regular file here.
    QCOMPARE(fileKind(target), kind);
}

// Order matters here: the small disk first, then the old picture, then the filling, and the shell
// last.
void TestShell::aScreenshotOntoAFullDiskKeepsTheOldOne()
{
    const QString folder = m_dir.filePath(QStringLiteral("disco-lleno"));
    QVERIFY(QDir().mkdir(folder));
    VARDEL_SMALL_DISK(disk, folder, 64);
    const QString png = folder + QStringLiteral("/pantalla.png");
    const QByteArray old = "the screenshot taken before";
    {
        // The inner scope closes the file, which brings the old bytes to the disk while there is
        // still room for them.
        QFile file(png);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    disk.fill();

    // The database lies outside the full folder, so the picture is the one output named here that
    // runs out of space.
    const Run result = run({ QStringLiteral("--db"),
        QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("demo.sqlite")),
        QStringLiteral("--screenshot"), png });
    QCOMPARE(result.exitCode, 1);
    // Taken from the system rather than written out, because the wording of the error depends on
    // platform and language.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    QVERIFY2(result.err.contains(png) && result.err.contains(reason), qPrintable(result.err));
    QFile file(png);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

void TestShell::aDatabaseNameThatIsNoValidTextOpensNoFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("latin1"));
    QVERIFY(QDir().mkdir(folder));
    // The name's bytes as a Latin-1 system writes "café": QProcess would pass text as UTF-8.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    // In sh -c the first argument after the script is $0, here the shell's path, and the next is
    // $1, the folder. printf turns \351 into the single byte 0xE9, which followed by a dot is not
    // valid UTF-8. exec replaces sh, so the exit code is that of vardel.
    const Run result = run(
        { QStringLiteral("-c"),
            QStringLiteral("exec \"$0\" --db \"$(printf 'sqlite:%s/caf\\351.sqlite' \"$1\")\" "
                           "--screenshot \"$1/pantalla.png\""),
            m_shell, folder },
        environment, QStringLiteral("/bin/sh"));
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(QStringLiteral("UTF-8")), qPrintable(result.err));
    // The folder must be entirely empty. Hidden and system entries are listed too, so a database
    // opened under some altered form of the name would show up, as would the picture.
    QCOMPARE(QDir(folder).entryList(
                 QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

void TestShell::theDefaultDataFolderIsMadeForTheOwnerAlone_data()
{
    QTest::addColumn<QString>("dataHome"); // XDG_DATA_HOME; empty: unset
    QTest::addColumn<bool>("relative"); // dataHome as given, else below the home folder
    QTest::addColumn<QStringList>("made"); // the folders the shell makes, below the home folder
    // Every level is listed and not just the last, because the test checks the permissions of each
    // folder made on the way.
    const QStringList belowHome { ".local", ".local/share", ".local/share/vardel" };
    QTest::newRow("below the home folder") << QString() << false << belowHome;
    QTest::newRow("below XDG_DATA_HOME") << QStringLiteral(
        "datos/nuevos") << false << QStringList { "datos", "datos/nuevos", "datos/nuevos/vardel" };
    // Run in the home folder, where a relative XDG_DATA_HOME taken as given would land.
    QTest::newRow("below the home folder when XDG_DATA_HOME is relative, which is invalid")
        << QStringLiteral("datos/nuevos") << true << belowHome;
}

void TestShell::theDefaultDataFolderIsMadeForTheOwnerAlone()
{
    QFETCH(QString, dataHome);
    QFETCH(bool, relative);
    QFETCH(QStringList, made);
    // A fresh home for each row, so the folders found later can only have been made by this run.
    const QDir home(m_dir.filePath(QStringLiteral("casa-") + QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(home.path()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    // Removed first because the tester's own session may set it, and the row without a dataHome
    // needs it unset.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    if (!dataHome.isEmpty())
        environment.insert(
            QStringLiteral("XDG_DATA_HOME"), relative ? dataHome : home.filePath(dataHome));
    const QString png = home.filePath(QStringLiteral("pantalla.png"));

    // Without --db the shell has to choose the place of its database itself. Starting it in the
    // home folder puts a wrongly used relative path where the check on "datos" finds it.
    const Run result
        = run({ QStringLiteral("--screenshot"), png }, environment, QString(), home.path());
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY(QFile::exists(png));
    QVERIFY(QFileInfo(home.filePath(made.last() + QStringLiteral("/demo.sqlite"))).isFile());
    // Holds both ways: "datos" must exist in the XDG_DATA_HOME row, and must not in the other two,
    // where the folders belong below .local.
    QCOMPARE(QFileInfo::exists(home.filePath(QStringLiteral("datos"))), made.first() == u"datos");
    for (const QString &folder : std::as_const(made)) {
        const QFileInfo info(home.filePath(folder));
        QVERIFY2(info.isDir(), qPrintable(folder));
        // Qt reports the current user's rights as User bits beside the Owner bits, so those are
        // masked out first. What remains must be exactly the owner's three: a folder with mode
        // 0755 would keep its group and other bits and fail.
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// The test itself shows no window, so it needs no GUI application; reading the picture back with
// QImage works without one.
QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
