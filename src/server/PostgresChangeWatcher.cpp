#include "PostgresChangeWatcher.h"

#include "Database.h"
#include "Exceptions.h"

#include <QObject>
#include <QSqlDriver>

#include <libpq-fe.h>

namespace {

// The native handle of a connection Qt's PostgreSQL driver opened; null for any other.
PGconn *postgresHandle(const QSqlDatabase &connection)
{
    if (!connection.isOpen())
        return nullptr;
    const QVariant handle = connection.driver()->handle();
    // Qt names the type after libpq's own struct.
    if (handle.isValid()
        && (qstrcmp(handle.typeName(), "pg_conn*") == 0
            || qstrcmp(handle.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn *const *>(handle.constData());
    return nullptr;
}

} // namespace

PostgresChangeWatcher::PostgresChangeWatcher(Database &database, QString channel)
    : m_database(database)
    , m_channel(std::move(channel))
    , m_turn(std::make_unique<QObject>())
{ }

PostgresChangeWatcher::~PostgresChangeWatcher() = default;

ChangeWatcher::Verdict PostgresChangeWatcher::check()
{
    PGconn *connection = postgresHandle(m_database.connection());
    // libpq's socket never blocks: this reads only what has already arrived.
    if (!connection || PQstatus(connection) != CONNECTION_OK || !PQconsumeInput(connection))
        return lost();
    // The driver leaves the end of the last result (its last message, telling the server is
    // ready again) to be read with the next statement; every statement has been read to the
    // end by now, so what is left is only that, already arrived when libpq is not busy.
    while (!PQisBusy(connection)) {
        PGresult *rest = PQgetResult(connection);
        if (!rest)
            break;
        PQclear(rest);
    }
    // Within a transaction a read may see its own uncommitted writes, whose notification comes
    // only at commit (and never after a rollback).
    if (PQtransactionStatus(connection) != PQTRANS_IDLE)
        return Verdict::Unsure;
    bool notified = false;
    while (PGnotify *notification = PQnotifies(connection)) {
        notified = true;
        PQfreemem(notification);
    }
    if (PQstatus(connection) != CONNECTION_OK)
        return lost();
    if (m_listeningSession != m_database.session()) {
        try {
            m_database.run(QStringLiteral("LISTEN ") + m_channel);
        } catch (const EDatabaseError &) {
            if (PQstatus(connection) != CONNECTION_OK)
                return lost();
            return Verdict::Unsure;
        }
        m_listeningSession = m_database.session();
        // What came before listening is covered by dropping everything now.
        while (PGnotify *notification = PQnotifies(connection))
            PQfreemem(notification);
        m_inTurn = true;
        endTurnLater();
        return Verdict::Changed;
    }
    // A notification reaches this connection a moment after the writer's commit returns; the
    // server hands every notification it was told of to its client before it answers a
    // statement. So the first check of each user action asks it something, and what was committed
    // before that action is known.
    if (!m_inTurn) {
        try {
            m_database.run(QStringLiteral("SELECT 1"));
        } catch (const EDatabaseError &) {
            if (PQstatus(connection) != CONNECTION_OK)
                return lost();
            return Verdict::Unsure;
        }
        m_inTurn = true;
        endTurnLater();
        while (PGnotify *notification = PQnotifies(connection)) {
            notified = true;
            PQfreemem(notification);
        }
    }
    return notified ? Verdict::Changed : Verdict::Unchanged;
}

void PostgresChangeWatcher::endTurnLater()
{
    // Run when control is back in the event loop, that is, once the user's action is over.
    QMetaObject::invokeMethod(
        m_turn.get(), [this] { m_inTurn = false; }, Qt::QueuedConnection);
}

ChangeWatcher::Verdict PostgresChangeWatcher::lost()
{
    m_listeningSession = 0;
    m_inTurn = false;
    m_database.noteLost();
    return Verdict::Unsure;
}
