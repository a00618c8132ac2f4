#include "PostgresChangeWatcher.h"

#include "Database.h"
#include "Exceptions.h"
#include "LoadedLibPq.h"

#include <QSqlDriver>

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
{ }

PostgresChangeWatcher::~PostgresChangeWatcher() = default;

ChangeWatcher::Changes PostgresChangeWatcher::check()
{
    PGconn *connection = postgresHandle(m_database.connection());
    const LoadedLibPq *pq = LoadedLibPq::get();
    if (!pq)
        return { Verdict::Unsure, {} };
    // libpq's socket never blocks: this reads only what has already arrived.
    if (!connection || pq->status(connection) != CONNECTION_OK || !pq->consumeInput(connection))
        return lost();
    // The driver leaves the end of the last result (its last message, telling the server is
    // ready again) to be read with the next statement; every statement has been read to the
    // end by now, so what is left is only that, already arrived when libpq is not busy.
    while (!pq->isBusy(connection)) {
        PGresult *rest = pq->getResult(connection);
        if (!rest)
            break;
        pq->clear(rest);
    }
    // Within a transaction a read may see its own uncommitted writes, whose notification comes
    // only at commit (and never after a rollback).
    if (pq->transactionStatus(connection) != PQTRANS_IDLE)
        return { Verdict::Unsure, {} };
    // Each trigger names its table; a notification without a name may be of any master.
    bool notified = false;
    bool anyMaster = false;
    QStringList masters;
    const auto hearAll = [&] {
        while (PGnotify *notification = pq->notifies(connection)) {
            notified = true;
            const QString table = QString::fromUtf8(notification->extra).toUpper();
            if (table.isEmpty())
                anyMaster = true;
            else if (!masters.contains(table))
                masters << table;
            pq->freemem(notification);
        }
    };
    hearAll();
    if (pq->status(connection) != CONNECTION_OK)
        return lost();
    if (m_listeningSession != m_database.session()) {
        try {
            m_database.run(QStringLiteral("LISTEN ") + m_channel);
        } catch (const EDatabaseError &) {
            if (pq->status(connection) != CONNECTION_OK)
                return lost();
            return { Verdict::Unsure, {} };
        }
        m_listeningSession = m_database.session();
        // What came before listening is covered by dropping everything now.
        while (PGnotify *notification = pq->notifies(connection))
            pq->freemem(notification);
        m_turn.begin();
        return { Verdict::Changed, {} };
    }
    // A notification reaches this connection a moment after the writer's commit returns; the
    // server hands every notification it was told of to its client before it answers a
    // statement. So the first check of each user action asks it something, and what was committed
    // before that action is known.
    if (m_turn.isNew()) {
        try {
            m_database.run(QStringLiteral("SELECT 1"));
        } catch (const EDatabaseError &) {
            if (pq->status(connection) != CONNECTION_OK)
                return lost();
            return { Verdict::Unsure, {} };
        }
        m_turn.begin();
        hearAll();
    }
    if (!notified)
        return { Verdict::Unchanged, {} };
    return { Verdict::Changed, anyMaster ? QStringList() : masters };
}

ChangeWatcher::Changes PostgresChangeWatcher::lost()
{
    m_listeningSession = 0;
    m_turn.forget();
    m_database.noteLost();
    return { Verdict::Unsure, {} };
}
