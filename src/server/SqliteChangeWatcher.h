#pragma once

#include "ChangeWatcher.h"

#include <QByteArrayList>

struct sqlite3;
struct sqlite3_stmt;

// The master tables of a SQLite file as one connection sees them: another connection's commit
// moves the file's data version (which tells no table, so it may have changed any master), and
// this connection's own writes are heard row by row with the table written, so that writing the
// rules and their history leaves the masters' answers standing. A write the engine does not tell
// row by row (a whole table emptied at once, a table without row ids) still moves the
// connection's count of changed rows, and then any master may have changed (rows a rolled-back
// write touched count too: dropping answers that still stand is harmless). The data version is
// read once per user action (reading it takes the file's lock, as a lookup does); this
// connection's count at every check.
//
// It holds the connection's update hook while it lives: nothing else of the server uses it.
class SqliteChangeWatcher : public ChangeWatcher {
public:
    SqliteChangeWatcher(sqlite3 *connection, const QStringList &masters);
    ~SqliteChangeWatcher() override;
    SqliteChangeWatcher(const SqliteChangeWatcher &) = delete;
    SqliteChangeWatcher &operator=(const SqliteChangeWatcher &) = delete;

    Changes check() override;

private:
    static void rowWritten(
        void *watcher, int operation, const char *database, const char *table, long long rowId);

    sqlite3 *m_connection;
    sqlite3_stmt *m_dataVersion = nullptr;
    QByteArrayList m_masters; // upper case
    UserActionTurn m_turn;
    bool m_known = false;
    long long m_version = 0;
    long long m_changes = 0;
    long long m_rowsHeard = 0; // since the last check
    unsigned m_mastersWritten = 0; // since the last check, a bit per master
};
