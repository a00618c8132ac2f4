/*
 * Runs the shell program as a child process under an address-space limit and gathers its exit code
 * and output into a ShellRun.
 */
#include "MemoryLimit.h"

#include <QProcess>

#include <sys/resource.h>

namespace VardelTest {

ShellRun runShellWithin(qint64 bytes, const QStringList &arguments, const QString &home,
    const TestDatabase *database, const QString &standardOutput)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *display : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(display));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home);
    if (database && !database->settings().password.isEmpty())
        environment.insert(QStringLiteral("VARDEL_PASSWORD"), database->settings().password);
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!standardOutput.isEmpty())
        process.setStandardOutputFile(standardOutput);
    // The modifier runs in the child only, so the test process keeps its own limits; with the hard
    // limit as low as the soft one, an unprivileged child cannot raise it again.
    process.setChildProcessModifier([bytes] {
        const rlimit limit { rlim_t(bytes), rlim_t(bytes) };
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel"), arguments);
    ShellRun result;
    // Also taken when the program never started; one still running after two minutes is killed as
    // `process` is destroyed.
    if (!process.waitForFinished(120'000))
        return result;
    // A child ended by a signal has no exit code of its own and counts as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace VardelTest
