// The vardel executable as a user runs it, headless.

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};
} // namespace

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void helpListsTheOptions();
    void screenshotShowsTheMaintenanceForm();
    void failuresEndWithAMessageAndNonZeroExit_data();
    void failuresEndWithAMessageAndNonZeroExit();
    void passwordIsNeverShown();

private:
    Run run(const QStringList &arguments, const QProcessEnvironment &environment);
    Run run(const QStringList &arguments);

    QString m_shell;
    QTemporaryDir m_dir;
};

void TestShell::initTestCase()
{
    m_shell = qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel");
    QVERIFY2(QFile::exists(m_shell), qPrintable(m_shell));
    QVERIFY(m_dir.isValid());
}

Run TestShell::run(const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(m_shell, arguments);
    Run result;
    if (!process.waitForFinished(120'000))
        return result;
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
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    return run(arguments, environment);
}

void TestShell::helpListsTheOptions()
{
    const Run result = run({ QStringLiteral("--help") });
    QCOMPARE(result.exitCode, 0);
    for (const char *option : { "--db", "--user", "--company", "--params", "--module",
             "--screenshot", "--print-pdf", "--tab", "--help" })
        QVERIFY2(result.out.contains(QLatin1String(option)), option);
    QVERIFY(result.out.contains(QStringLiteral("Usage: vardel")));
}

void TestShell::screenshotShowsTheMaintenanceForm()
{
    const QString png = m_dir.filePath(QStringLiteral("out.png"));
    const Run result = run({ QStringLiteral("--db"),
        QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("demo.sqlite")),
        QStringLiteral("--screenshot"), png });
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QImage image;
    QVERIFY(image.load(png, "PNG"));
    // The form's client area under the shell's caption bar.
    QCOMPARE(image.width(), 715);
    QVERIFY(image.height() > 491);
}

void TestShell::failuresEndWithAMessageAndNonZeroExit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QString lib = qEnvironmentVariable("VARDEL_MODULE_PATH").section(u'/', 0, -2);
    const QString png = QStringLiteral("never.png");
    QTest::newRow("a missing module") << QStringList { "--module", "/nonexistent/libVNmIcimp.so",
        "--screenshot", png } << "module not found: /nonexistent/libVNmIcimp.so";
    QTest::newRow("a library without the entry points")
        << QStringList { "--module", lib + "/libvardel_core.so", "--screenshot", png }
        << "entry points missing: VOpLoadDll";
    QTest::newRow("a file that is no library") << QStringList { "--module",
        qEnvironmentVariable("VARDEL_BIN_DIR") + "/../CMakeCache.txt", "--screenshot", png }
                                               << "cannot load the module";
    QTest::newRow("a listing into a folder that does not exist")
        << QStringList { "--print-pdf", "/nonexistent/out.pdf", "--tab", "A" } << "no existe";
    QTest::newRow("an unknown option") << QStringList { "--bogus" } << "bogus";
    QTest::newRow("a window without a display") << QStringList {} << "no display";
}

void TestShell::failuresEndWithAMessageAndNonZeroExit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run result = run(arguments);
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
    const Run result = run({ QStringLiteral("--db"),
                               QStringLiteral("postgresql://nomina@%2Fnonexistent%2Fsocket/vardel"),
                               QStringLiteral("--screenshot"), png },
        environment);
    QVERIFY(result.exitCode >= 0);
    QVERIFY(!result.out.contains(QStringLiteral("s3creto")));
    QVERIFY(!result.err.contains(QStringLiteral("s3creto")));
}

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
