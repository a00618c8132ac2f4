#pragma once

#include "TestDatabase.h"

#include <QString>

namespace VardelTest {

// What a test role may do on the tables of its database.
enum class RoleRights {
    None,
    Data, // SELECT, INSERT, UPDATE, DELETE on every table
    // What the README tells administrators to grant a user who writes rules: SELECT on the
    // masters, the programs and the history; SELECT, INSERT, UPDATE, DELETE on the rules and
    // the notes.
    Clerk,
    // A member of the group role of the level lectura or edicion, the levels prepared on the
    // database first, as vardel init and vardel grant do it.
    ReadLevel,
    EditLevel,
};

// A login role of the test cluster with `password`, for connecting to a PostgreSQL test
// database as a user who is not its owner; dropped with the object. The name is made unique to
// the process, as roles belong to the whole cluster.
class TestRole {
public:
    TestRole(
        TestDatabase &database, const QString &name, RoleRights rights, const QString &password);
    ~TestRole();
    TestRole(const TestRole &) = delete;
    TestRole &operator=(const TestRole &) = delete;

    const QString &name() const { return m_name; }
    // The database's settings with this role's login.
    ConnectionSettings settings() const;

private:
    TestDatabase &m_database;
    QString m_name;
    QString m_password;
};

} // namespace VardelTest
