#include "SqliteChangeWatcher.h"

#include <sqlite3.h>

SqliteChangeWatcher::SqliteChangeWatcher(sqlite3 *connection)
    : m_connection(connection)
{
    if (m_connection
        && sqlite3_prepare_v3(m_connection, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT,
               &m_dataVersion, nullptr)
            != SQLITE_OK) {
        sqlite3_finalize(m_dataVersion);
        m_dataVersion = nullptr;
    }
}

SqliteChangeWatcher::~SqliteChangeWatcher()
{
    sqlite3_finalize(m_dataVersion);
}

ChangeWatcher::Verdict SqliteChangeWatcher::check()
{
    // Inside a transaction a read may see this connection's writes that are not committed yet.
    if (!m_dataVersion || !sqlite3_get_autocommit(m_connection))
        return Verdict::Unsure;
    long long version = m_version;
    if (m_turn.isNew() || !m_known) {
        const bool read = sqlite3_step(m_dataVersion) == SQLITE_ROW;
        version = read ? sqlite3_column_int64(m_dataVersion, 0) : 0;
        // Ends the read at once, as every statement of the server does.
        sqlite3_reset(m_dataVersion);
        if (!read)
            return Verdict::Unsure;
        m_turn.begin();
    }
    const long long changes = sqlite3_total_changes64(m_connection);
    if (m_known && version == m_version && changes == m_changes)
        return Verdict::Unchanged;
    m_known = true;
    m_version = version;
    m_changes = changes;
    return Verdict::Changed;
}
