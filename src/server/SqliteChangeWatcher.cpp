/*
 * Answers whether the master tables may have changed since the last check, by comparing SQLite's
 * data version, the connection's total of changed rows and the rows its update hook reported. The
 * hook adds up what it hears between checks; check() judges the totals and starts them again from
 * zero. Changed with an empty list of masters means that any of them may have changed.
 */
#include "SqliteChangeWatcher.h"

#include <sqlite3.h>

SqliteChangeWatcher::SqliteChangeWatcher(sqlite3 *connection, const QStringList &masters)
    : m_connection(connection)
{
    for (const QString &master : masters)
        m_masters << master.toUpper().toUtf8();
    if (!m_connection)
        return;
    if (sqlite3_prepare_v3(m_connection, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
            &m_dataVersion, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(m_dataVersion);
        m_dataVersion = nullptr;
        return;
    }
    // Installed only once the statement is ready, so a null m_dataVersion also means that there is
    // no hook to remove.
    sqlite3_update_hook(m_connection, &SqliteChangeWatcher::rowWritten, this);
}

SqliteChangeWatcher::~SqliteChangeWatcher()
{
    if (m_dataVersion)
        sqlite3_update_hook(m_connection, nullptr, nullptr);
    sqlite3_finalize(m_dataVersion);
}

void SqliteChangeWatcher::rowWritten(void *watcher, int, const char *, const char *table, long long)
{
    // Called for every row written, the bulk writes' included: a few comparisons and no more.
    auto *self = static_cast<SqliteChangeWatcher *>(watcher);
    ++self->m_rowsHeard;
    for (qsizetype i = 0; i < self->m_masters.size(); ++i)
        if (sqlite3_stricmp(table, self->m_masters.at(i).constData()) == 0)
            self->m_mastersWritten |= 1u << i;
}

ChangeWatcher::Changes SqliteChangeWatcher::check()
{
    // Inside a transaction a read may see this connection's writes that are not committed yet.
    if (!m_dataVersion || !sqlite3_get_autocommit(m_connection))
        return { Verdict::Unsure, {} };
    long long version = m_version;
    if (m_turn.isNew() || !m_known) {
        const bool read = sqlite3_step(m_dataVersion) == SQLITE_ROW;
        version = read ? sqlite3_column_int64(m_dataVersion, 0) : 0;
        // Ends the read at once, as every statement of the server does.
        sqlite3_reset(m_dataVersion);
        // A failed read leaves the turn unbegun and the counters as they were, so the next check
        // reads the version again.
        if (!read)
            return { Verdict::Unsure, {} };
        m_turn.begin();
    }
    const long long changes = sqlite3_total_changes64(m_connection);
    const bool wasKnown = m_known;
    const bool sameVersion = version == m_version;
    // With 5 rows heard and the count moved by 5, nothing was missed; a table of 40 rows emptied
    // whole moves it by 40 with none heard.
    const bool allHeard = changes - m_changes == m_rowsHeard;
    const unsigned written = m_mastersWritten;
    m_known = true;
    m_version = version;
    m_changes = changes;
    m_rowsHeard = 0;
    m_mastersWritten = 0;
    if (!wasKnown || !sameVersion || !allHeard)
        return { Verdict::Changed, {} };
    if (!written)
        return { Verdict::Unchanged, {} };
    QStringList masters;
    for (qsizetype i = 0; i < m_masters.size(); ++i)
        if (written & (1u << i))
            masters << QString::fromUtf8(m_masters.at(i));
    return { Verdict::Changed, masters };
}
