/*
 * Runs the built shell as a child process and words a test database as its command-line argument.
 * The password travels apart from that argument, through the child's environment, so a test on a
 * database with a password passes the same database to both functions.
 */
#include "ShellCommand.h"

#include <QProcess>
#include <QUrl>

namespace VardelTest {

QString databaseArgument(const TestDatabase &database)
{
    const ConnectionSettings settings = database.settings();
    if (database.backend() == Backend::SQLite)
        return QStringLiteral("sqlite:") + settings.server;
    QString host = settings.server;
    QString port;
    // "localhost:5433" splits into host "localhost" and port "5433"; without a colon the port is
    // left out of the URI.
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > 0) {
        port = host.mid(colon + 1);
        host.truncate(colon);
    }
    // The host goes in the query, percent-encoded, so that a socket folder such as /tmp fits too,
    // as %2Ftmp.
    QString uri = QStringLiteral("postgresql:///") + QUrl::toPercentEncoding(settings.database)
        + QStringLiteral("?host=") + QUrl::toPercentEncoding(host);
    if (!port.isEmpty())
        uri += QStringLiteral("&port=") + port;
    if (!settings.user.isEmpty())
        uri += QStringLiteral("&user=") + QUrl::toPercentEncoding(settings.user);
    return uri;
}

ShellRun runShell(const QStringList &arguments, const QString &home, const TestDatabase *database)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No screen is needed: nothing says where one would be shown.
    for (const char *display : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(display));
    environment.insert(QStringLiteral("HOME"), home);
    if (database && !database->settings().password.isEmpty())
        environment.insert(QStringLiteral("VARDEL_PASSWORD"), database->settings().password);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel"), arguments);
    ShellRun result;
    // Two minutes at most. A shell that did not start or finish in time leaves exitCode at -1 and
    // both outputs empty.
    if (!process.waitForFinished(120'000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace VardelTest
