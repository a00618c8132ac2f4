#pragma once

#include "ChangeWatcher.h"

#include <QString>

class Database;

// The master tables of a PostgreSQL database as one connection hears of them: their triggers
// notify `channel` with the table's name at every commit that changes them, this connection's
// own included. The
// connection listens from the first check of each session; what came before that, or while the
// connection was lost, cannot be known, so those checks are unsure. Notifications are read from
// what libpq has already received or finds waiting on the socket, never by waiting for more;
// once per turn of the event loop (a user's action: a page scrolled, a field typed) one short
// statement makes sure every commit made before it has been heard of.
class PostgresChangeWatcher : public ChangeWatcher {
public:
    PostgresChangeWatcher(Database &database, QString channel);
    ~PostgresChangeWatcher() override;

    Changes check() override;

private:
    Changes lost(); // notes the connection lost, to be opened again by the next statement

    Database &m_database;
    QString m_channel;
    quint64 m_listeningSession = 0; // the session LISTEN was confirmed on; 0 for none
    UserActionTurn m_turn; // the server was asked during this action
};
