/*
 * Opens a named Qt connection to PostgreSQL and, when that fails, works out a reason the user can
 * act on. The server text is split into host and port once, and both attempts use that result. The
 * first attempt goes through Qt's driver; if it fails before the time is up, a second one through
 * libpq collects the SQLSTATE, a missing password or a timeout. That diagnosis is mapped to a
 * ConnectionProblem and thrown as EConnectionError, with the driver's own text as the fallback.
 */
#include "PostgresOpener.h"

#include "PostgresDialect.h"

#include "ConnectionProblem.h"
#include "Exceptions.h"
#include "LoadedLibPq.h"
#include "TextFunctions.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>

#include <poll.h>

#include <optional>
#include <vector>

namespace {

// Serves three times: as the driver's connect_timeout, as the mark past which a failure counts as
// a timeout, and as the deadline of the second attempt. A failure after 4 s can thus be followed
// by up to 5 s more.
constexpr int connectTimeoutSeconds = 5;

struct HostAndPort {
    QString host;
    // Callers test for > 0, so both -1 (none given) and the 0 of an unreadable number leave the
    // port to the default.
    int port = -1;
};

// "host", "host:port", "[v6]:port" or a socket folder ("/run/postgresql", "/run/pg:5433").
HostAndPort splitServer(const QString &server)
{
    HostAndPort result { server.trimmed(), -1 };
    QString &host = result.host;
    // "[::1]:5433" has its bracket closed at 4, which gives host "::1" and port 5433. Without a
    // closing bracket the text stays whole as the host.
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        if (close > 0) {
            // Taken before the next line, which overwrites the text it is cut from: host is a
            // reference into the result.
            const QString rest = host.mid(close + 1);
            host = host.mid(1, close - 1);
            if (rest.startsWith(u':'))
                result.port = rest.mid(1).toInt();
        }
        return result;
    }
    const qsizetype colon = host.lastIndexOf(u':');
    // A bare IPv6 address such as "::1" has several colons and stays whole; a folder may hold more
    // than one, and only its last is tried as a port.
    if (colon > 0 && (host.startsWith(u'/') || host.count(u':') == 1)) {
        bool isNumber = false;
        const int port = host.mid(colon + 1).toInt(&isNumber);
        // What follows the colon stays in the host unless it is a number, so the folder
        // "/run/my:dir" is kept as it is.
        if (isNumber) {
            result.port = port;
            host.truncate(colon);
        }
    }
    return result;
}

// What the second attempt learned. The caller reads passwordNeeded first, then timedOut, and the
// SQLSTATE only when neither is set.
struct Diagnosis {
    QString sqlState; // empty: the server never said why
    bool passwordNeeded = false;
    bool timedOut = false;
    QString clientText; // what libpq said
};

// Qt's driver reports a failed connection by libpq's text alone, in the client's language and
// without the server's SQLSTATE. The same connection is tried again through libpq itself, with
// verbose errors, whose text carries the code of the server's refusal ("FATAL:  28P01: ...").
std::optional<Diagnosis> diagnose(
    const ConnectionSettings &settings, const HostAndPort &where, int timeoutSeconds)
{
    // Without libpq at hand there is no diagnosis, and the caller reports the driver's text as it
    // came.
    const LoadedLibPq *pq = LoadedLibPq::get();
    if (!pq)
        return std::nullopt;
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    // An empty setting is left out, which leaves it to libpq's defaults. Keys and values grow
    // together, so equal positions always match.
    const auto add = [&](const char *key, const QString &value) {
        if (value.isEmpty())
            return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    add("host", where.host);
    add("port", where.port > 0 ? QString::number(where.port) : QString());
    add("dbname", settings.database);
    add("user", settings.user);
    add("password", settings.password);
    add("client_encoding", QStringLiteral("UTF8"));
    // These point into the byte arrays above, which must stay unchanged until the connection has
    // been started. libpq finds the end of each list by its null.
    std::vector<const char *> keyList;
    std::vector<const char *> valueList;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keyList.push_back(keys[i].constData());
        valueList.push_back(values[i].constData());
    }
    keyList.push_back(nullptr);
    valueList.push_back(nullptr);
    // The final 0 keeps libpq from expanding dbname: a database name containing "=" is taken as a
    // name, not as a connection string.
    PGconn *connection = pq->connectStartParams(keyList.data(), valueList.data(), 0);
    if (!connection)
        return std::nullopt;
    // Set before the first poll, since libpq formats the server's refusal when it arrives.
    pq->setErrorVerbosity(connection, PQERRORS_VERBOSE);
    Diagnosis diagnosis;
    const QDeadlineTimer deadline { std::chrono::seconds(timeoutSeconds) };
    // libpq asks that a connection just started be treated as if the last poll had said writing.
    // One that is already bad skips the loop but still has an error text to read.
    PostgresPollingStatusType status
        = pq->status(connection) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        // Asked for again on each round, because libpq may change sockets while connecting, for
        // instance when it goes on to another address of the host.
        pollfd socket { pq->socket(connection),
            short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0 };
        if (socket.fd >= 0) {
            const int waited = ::poll(&socket, 1, int(deadline.remainingTime()));
            // The status is left at reading or writing here, so the code below takes it neither
            // for a refusal nor for a success.
            if (waited == 0 || deadline.hasExpired()) {
                diagnosis.timedOut = true;
                break;
            }
        }
        status = pq->connectPoll(connection);
    }
    // Copied before finish(), which frees the connection together with its message.
    const QString text = QString::fromUtf8(pq->errorMessage(connection)).trimmed();
    if (status == PGRES_POLLING_FAILED) {
        diagnosis.passwordNeeded = pq->connectionNeedsPassword(connection) != 0;
        static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
        // The text may hold one refusal for each address tried; the last code found is the one
        // kept.
        QRegularExpressionMatchIterator found = code.globalMatch(text);
        while (found.hasNext())
            diagnosis.sqlState = found.next().captured(1);
    }
    // Without the verbose codes, as the user would read it.
    static const QRegularExpression codes(QStringLiteral("(:  )[0-9A-Z]{5}: "));
    // "FATAL:  28P01: password authentication failed" becomes "FATAL:  password authentication
    // failed": the group puts the colon and its spaces back.
    diagnosis.clientText = QString(text).replace(codes, QStringLiteral("\\1"));
    pq->finish(connection);
    if (status == PGRES_POLLING_OK)
        return std::nullopt; // it worked this time: nothing to tell
    return diagnosis;
}

} // namespace

// The settings are copied, but the dialect is kept by reference and must outlive this object.
PostgresOpener::PostgresOpener(const ConnectionSettings &settings, const SqlDialect &dialect)
    : m_settings(settings)
    , m_dialect(dialect)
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
    // libpq would take the user's name for a missing database name and connect to another
    // database, so this is refused before any connection is registered.
    if (m_settings.database.trimmed().isEmpty())
        throw EDatabaseError(
            QStringLiteral("No se indicó la base de datos PostgreSQL del servidor \"%1\".")
                .arg(cutForMessage(m_settings.server)));
    const HostAndPort where = splitServer(m_settings.server);
    // Registers the connection under its name before it is tried, so the name stays registered
    // when open() throws.
    QSqlDatabase connection = QSqlDatabase::addDatabase(m_driverName, connectionName);
    connection.setHostName(where.host);
    if (where.port > 0)
        connection.setPort(where.port);
    connection.setDatabaseName(m_settings.database);
    connection.setUserName(m_settings.user);
    connection.setPassword(m_settings.password);
    // The session's settings travel with the connection's start, not as statements of their
    // own: over a network each statement is a trip.
    connection.setConnectOptions(QStringLiteral("connect_timeout=%1;options='%2'")
                                     .arg(connectTimeoutSeconds)
                                     .arg(PostgresDialect::sessionOptions()));
    QElapsedTimer waited;
    waited.start();
    if (connection.open())
        return;
    const QString driverText = connection.lastError().databaseText().trimmed();
    // Waiting the whole time means no server answered: asking again would only wait again.
    const std::optional<Diagnosis> diagnosis = waited.elapsed() >= connectTimeoutSeconds * 1000
        ? Diagnosis { QString(), false, true, driverText }
        : diagnose(m_settings, where, connectTimeoutSeconds);
    // Stays Other when there is no diagnosis, which includes a second attempt that succeeded. A
    // missing password is looked at before the SQLSTATE, as the server may send no code for it.
    ConnectionProblem problem = ConnectionProblem::Other;
    if (diagnosis && diagnosis->passwordNeeded)
        problem = ConnectionProblem::PasswordNeeded;
    else if (diagnosis && diagnosis->timedOut)
        problem = ConnectionProblem::Unreachable;
    else if (diagnosis)
        problem = m_dialect.connectionProblem(diagnosis->sqlState);
    if (problem == ConnectionProblem::Other)
        throw EConnectionError(problem,
            QStringLiteral("No se puede conectar con %1: %2").arg(m_description, driverText));
    // The diagnosis is present here: every problem but Other was set in a branch that had tested
    // it.
    throw EConnectionError(problem,
        ConnectionTerms::message(
            problem, m_settings.user, m_description, m_settings.server, m_settings.database),
        diagnosis->clientText.isEmpty() ? driverText : diagnosis->clientText);
}
