/*
 * Runs the vardel program as a child process and gathers its exit code and output. Runs go through
 * start, which prepares environment and limits before launching, and finish, which waits and reads
 * the result; startShell and finishShell split the two so that a test can act in between. The
 * argument builders turn database settings into command-line text, and shellAddressSpace repeats
 * whole runs to find a memory limit.
 */
#include "ShellCommand.h"

#include <QProcess>
#include <QUrl>

#include <sys/resource.h>

namespace VardelTest {

QString databaseArgument(const TestDatabase &database)
{
    const ConnectionSettings settings = database.settings();
    if (database.backend() == Backend::SQLite)
        return QStringLiteral("sqlite:") + settings.server;
    return postgresArgument(settings);
}

QString postgresArgument(const ConnectionSettings &settings)
{
    QString host = settings.server;
    QString port;
    const qsizetype colon = host.lastIndexOf(u':');
    // A server of /tmp/pg:5432 splits into host /tmp/pg and port 5432. Without a colon past the
    // first character the text stays whole and no port is written.
    if (colon > 0) {
        port = host.mid(colon + 1);
        host.truncate(colon);
    }
    // The host goes in the query, percent-encoded, because a socket folder holds slashes: /tmp/pg
    // becomes host=%2Ftmp%2Fpg.
    QString uri = QStringLiteral("postgresql:///") + QUrl::toPercentEncoding(settings.database)
        + QStringLiteral("?host=") + QUrl::toPercentEncoding(host);
    if (!port.isEmpty())
        uri += QStringLiteral("&port=") + port;
    if (!settings.user.isEmpty())
        uri += QStringLiteral("&user=") + QUrl::toPercentEncoding(settings.user);
    return uri;
}

namespace {

void start(QProcess &process, const QStringList &arguments, const QString &home,
    const QString &password, const ShellLimits &limits)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No screen is needed: nothing says where one would be shown.
    for (const char *display : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(display));
    // HOME alone says where the user's settings and data are, whatever the caller's are.
    for (const char *folder : { "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        environment.remove(QString::fromLatin1(folder));
    environment.insert(QStringLiteral("HOME"), home);
    if (!password.isEmpty())
        environment.insert(QStringLiteral("VARDEL_PASSWORD"), password);
    process.setProcessEnvironment(environment);
    if (!limits.outputFile.isEmpty())
        process.setStandardOutputFile(limits.outputFile);
    // The modifier runs in the child between fork and exec, so the limit binds the shell and not
    // the test process.
    if (const rlim_t bytes = rlim_t(limits.addressSpace); bytes > 0)
        process.setChildProcessModifier([bytes] {
            const rlimit limit { bytes, bytes };
            setrlimit(RLIMIT_AS, &limit);
        });
    process.start(qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel"), arguments);
}

ShellRun finish(QProcess &process, const std::function<bool()> &goesOn)
{
    ShellRun result;
    if (goesOn) {
        process.waitForStarted();
        // Each wait lasts at most 20 ms, then goesOn is asked. The state is checked again first,
        // since a shell that ended during the wait must keep its real exit code.
        while (process.state() != QProcess::NotRunning && !process.waitForFinished(20))
            if (process.state() != QProcess::NotRunning && !goesOn()) {
                process.kill();
                process.waitForFinished();
                return result;
            }
    } else if (process.state() != QProcess::NotRunning && !process.waitForFinished(120'000)) {
        // Still running after 120 seconds: exitCode stays -1 and the output is left unread. The
        // state test comes first because waitForFinished also returns false for a process that has
        // already ended.
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

ShellRun run(const QStringList &arguments, const QString &home, const QString &password,
    const ShellLimits &limits, const std::function<bool()> &goesOn)
{
    QProcess process;
    start(process, arguments, home, password, limits);
    return finish(process, goesOn);
}

QString passwordOf(const TestDatabase *database)
{
    return database ? database->settings().password : QString();
}

} // namespace

ShellRun runShell(const QStringList &arguments, const QString &home, const TestDatabase *database)
{
    return run(arguments, home, passwordOf(database), ShellLimits {}, {});
}

ShellRun runShell(const QStringList &arguments, const QString &home, const ShellLimits &limits,
    const TestDatabase *database)
{
    return run(arguments, home, passwordOf(database), limits, {});
}

ShellRun runShellWhile(const QStringList &arguments, const QString &home, const QString &password,
    const std::function<bool()> &goesOn)
{
    return run(arguments, home, password, ShellLimits {}, goesOn);
}

void startShell(QProcess &process, const QStringList &arguments, const QString &home,
    const TestDatabase *database)
{
    start(process, arguments, home, passwordOf(database), ShellLimits {});
}

ShellRun finishShell(QProcess &process)
{
    return finish(process, {});
}

qint64 shellAddressSpace(
    const QStringList &arguments, const QString &home, const TestDatabase *database)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    const ShellRun free = runShell(arguments, home, database);
    const auto fits = [&](qint64 bytes) {
        ShellLimits limits;
        limits.addressSpace = bytes;
        const ShellRun run = runShell(arguments, home, limits, database);
        return run.exitCode == free.exitCode && run.out == free.out;
    };
    // The loop keeps low as a size that fails and high as one that works, halving the 4096 MiB
    // between them in 12 runs until 1 MiB is left. A need of 300.5 MiB gives 301. Zero itself is
    // not tried, as start takes it for no limit.
    qint64 low = 0; // does not fit
    qint64 high = 4096 * mebibyte; // fits, once checked
    if (free.exitCode < 0 || !fits(high))
        return 0;
    while (high - low > mebibyte) {
        const qint64 middle = (low + high) / 2;
        (fits(middle) ? high : low) = middle;
    }
    return high;
}

} // namespace VardelTest
