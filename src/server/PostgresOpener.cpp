/*
 * Opens a PostgreSQL connection under a name the caller chooses, from settings copied at
 * construction. open() refuses a blank database name, splits the server text into host and port,
 * and hands each part to Qt's driver. A refusal or a failed connection is raised as EDatabaseError
 * with a message in Spanish, which names the database through the description built once in the
 * constructor.
 */
#include "PostgresOpener.h"

#include "Exceptions.h"
#include "TextFunctions.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace {

constexpr int connectTimeoutSeconds = 5;

struct HostAndPort {
    QString host;
    int port = -1;
};

// "host", "host:port", "[v6]:port" or a socket folder ("/run/postgresql", "/run/pg:5433").
HostAndPort splitServer(const QString &server)
{
    HostAndPort result { server.trimmed(), -1 };
    QString &host = result.host;
    // The brackets keep the colons of an IPv6 address apart from the port's: "[::1]:5433" has its
    // closing bracket at 4, giving host "::1" and port 5433. What follows the bracket must be
    // taken before host is overwritten.
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close > 0) {
            const QString rest = host.mid(close + 1);
            host = host.mid(1, close - 1);
            if (rest.startsWith(u':'))
                result.port = rest.mid(1).toInt();
        }
        return result;
    }
    const qsizetype colon = host.lastIndexOf(u':');
    // Without a leading slash, only a single colon can introduce a port, so a bare "::1" stays
    // whole. "db:5433" becomes "db" and 5433, while "db:x" is left as it is.
    if (colon > 0 && (host.startsWith(u'/') || host.count(u':') == 1)) {
        bool isNumber = false;
        const int port = host.mid(colon + 1).toInt(&isNumber);
        if (isNumber) {
            result.port = port;
            host.truncate(colon);
        }
    }
    return result;
}

} // namespace

PostgresOpener::PostgresOpener(const ConnectionSettings &settings, const SqlDialect &dialect)
    : m_settings(settings)
    , m_driverName(dialect.driverName())
    , m_description(QStringLiteral("la base de datos \"%1\" del servidor \"%2\"")
                        .arg(cutForMessage(settings.database), cutForMessage(settings.server)))
{ }

QString PostgresOpener::description() const
{
    return m_description;
}

void PostgresOpener::open(const QString &connectionName)
{
    // Checked before connecting because libpq, given no database name, falls back to one named
    // after the user.
    if (m_settings.database.trimmed().isEmpty())
        throw EDatabaseError(
            QStringLiteral("No se indicó la base de datos PostgreSQL del servidor \"%1\".")
                .arg(cutForMessage(m_settings.server)));
    const HostAndPort where = splitServer(m_settings.server);
    QSqlDatabase connection = QSqlDatabase::addDatabase(m_driverName, connectionName);
    connection.setHostName(where.host);
    // Both -1 (no port given) and 0 (a bracketed host's port that is not a number) leave the
    // driver its default port.
    if (where.port > 0)
        connection.setPort(where.port);
    connection.setDatabaseName(m_settings.database);
    connection.setUserName(m_settings.user);
    connection.setPassword(m_settings.password);
    connection.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds));
    if (!connection.open())
        throw EDatabaseError(
            QStringLiteral("No se puede conectar con %1: %2")
                .arg(m_description, connection.lastError().databaseText().trimmed()));
}
