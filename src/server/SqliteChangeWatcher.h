#pragma once

#include "ChangeWatcher.h"

struct sqlite3;
struct sqlite3_stmt;

// The master tables of a SQLite file as one connection sees them: another connection's commit
// moves the file's data version, and this connection's own writes its count of changed rows
// (rows a rolled-back write touched count too: dropping answers that still stand is harmless).
// The data version is read once per user action (reading it takes the file's lock, as a lookup
// does); this connection's count at every check.
class SqliteChangeWatcher : public ChangeWatcher {
public:
    explicit SqliteChangeWatcher(sqlite3 *connection);
    ~SqliteChangeWatcher() override;
    SqliteChangeWatcher(const SqliteChangeWatcher &) = delete;
    SqliteChangeWatcher &operator=(const SqliteChangeWatcher &) = delete;

    Verdict check() override;

private:
    sqlite3 *m_connection;
    sqlite3_stmt *m_dataVersion = nullptr;
    UserActionTurn m_turn;
    bool m_known = false;
    long long m_version = 0;
    long long m_changes = 0;
};
