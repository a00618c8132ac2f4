#pragma once

#include "Database.h"

#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace VardelTest {

enum class Backend { SQLite, PostgreSQL };

// What a fresh test database holds: the schema and the demo rows, or the empty schema.
enum class Content { Demo, EmptySchema };

QString backendName(Backend backend);

// The libpq-style connection string of the test cluster (VARDEL_TEST_PG), e.g.
// "host=/tmp/pg port=5432 user=postgres"; empty when PostgreSQL is not offered.
QString postgresConnectionString();

// Whether VARDEL_REQUIRE_PG=1 asks that every PostgreSQL case run: then a missing server fails.
bool postgresRequired();
// The failure's text when PostgreSQL is required and missing for `reason`.
QString postgresMissingMessage(const QString &reason);

// Whether the test cluster answers. When VARDEL_REQUIRE_PG=1 and it does not, `reason` says why.
bool postgresAvailable(QString *reason = nullptr);

// The backends a database test runs on: SQLite always, PostgreSQL when the cluster answers.
// With VARDEL_REQUIRE_PG=1 and no cluster, the current test function fails (loudly, not skipped).
QList<Backend> availableBackends();

// Adds the column "backend" and one row per available backend, named after it.
void addBackendRows();
// Adds the column "backend" only, for tables that combine backends with their own cases.
void addBackendColumn();
// The row name "<case> (SQLite)", for a table that loops over availableBackends() itself.
QByteArray rowName(const char *caseName, Backend backend);

// A fresh database for one test, removed when the object goes: a SQLite file in its own
// temporary folder, or a uniquely named PostgreSQL database on the test cluster (dropped after).
class TestDatabase {
public:
    TestDatabase(Backend backend, Content content);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    Backend backend() const { return m_backend; }
    // Empty when the database could not be made; then errorString() says why.
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }

    // How the server reaches this database.
    ConnectionSettings settings() const { return m_settings; }
    // Points the login globals (gStProtocolo, gStParSrv, gStAliasCnx, gStParUsu, gStParPas) here.
    void applyToLoginGlobals() const;
    // A connection of its own, for preparing rows and checking what was written.
    Database &database();
    // A second connection to the same database, as another user's.
    std::unique_ptr<Database> openAnother() const;

    QString sqliteFile() const; // empty on PostgreSQL

private:
    Backend m_backend;
    bool m_valid = false;
    QString m_error;
    ConnectionSettings m_settings;
    QTemporaryDir m_folder;
    QString m_postgresName;
    std::unique_ptr<Database> m_database;
};

} // namespace VardelTest

Q_DECLARE_METATYPE(VardelTest::Backend)

// In a test function: a database of `backend`, or a failure that says why it could not be made.
#define VARDEL_TEST_DATABASE_ON(variable, backend, content)                                        \
    VardelTest::TestDatabase variable(backend, content);                                           \
    if (!variable.isValid())                                                                       \
    QFAIL(qPrintable(variable.errorString()))

// In a test function: a database of `backend` fetched from the data table, or a failure.
#define VARDEL_TEST_DATABASE(variable, content)                                                    \
    QFETCH(VardelTest::Backend, backend);                                                          \
    VARDEL_TEST_DATABASE_ON(variable, backend, content)

// In a test function that cannot run without a PostgreSQL server (missing for `reason`): skips,
// or fails under VARDEL_REQUIRE_PG=1, so a run that asks for PostgreSQL never passes without it.
#define VARDEL_SKIP_WITHOUT_POSTGRES(reason)                                                       \
    do {                                                                                           \
        const QString vardelMissingReason = (reason);                                              \
        if (VardelTest::postgresRequired())                                                        \
            QFAIL(qPrintable(VardelTest::postgresMissingMessage(vardelMissingReason)));            \
        QSKIP(qPrintable(vardelMissingReason));                                                    \
    } while (false)

// In a test function on the test cluster (VARDEL_TEST_PG): skips or fails as above when it does
// not answer.
#define VARDEL_REQUIRE_TEST_CLUSTER()                                                              \
    do {                                                                                           \
        QString vardelClusterReason;                                                               \
        if (!VardelTest::postgresAvailable(&vardelClusterReason))                                  \
            VARDEL_SKIP_WITHOUT_POSTGRES(vardelClusterReason);                                     \
    } while (false)
