#pragma once

#include "AccessLevel.h"
#include "ConnectionProblem.h"
#include "ConnectionSettings.h"

#include <QString>

// What trying a connection found: whether it was made, why not, and the level of its role.
struct ConnectionCheck {
    ConnectionProblem problem = ConnectionProblem::None;
    QString message; // in Spanish; empty when the connection works
    QString details; // what the client library said, for who asks
    AccessLevel level = AccessLevel::None;

    bool succeeded() const { return problem == ConnectionProblem::None; }

    // Opens the database `settings` name as the screen opens it (a database lacking objects of
    // this version receives them when its role may create them; nothing is seeded) and asks the
    // level its role holds: a role that may read none of the module's tables is a NoRights
    // problem. The password is used for this connection only.
    static ConnectionCheck attempt(const ConnectionSettings &settings);
};
