#pragma once

#include "ConnectionSettings.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace VardelTest {

// A PostgreSQL cluster of one test's own, started with the server binaries of the test cluster
// (VARDEL_TEST_PG_BIN, else the newest installed) on a socket in a private folder: the superuser
// postgres logs in without a password, every other role with its password (scram-sha-256), as
// on a department's server. For what the shared test cluster cannot show: a wrong password, a
// server whose roles of the levels do not exist yet. Stopped and removed with the object.
class PrivateCluster {
public:
    PrivateCluster();
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster &) = delete;
    PrivateCluster &operator=(const PrivateCluster &) = delete;

    // False when the cluster could not be made; then errorString() says why.
    bool isValid() const { return m_running; }
    QString errorString() const { return m_error; }

    QString socketFolder() const { return m_folder.path(); }
    // Runs `statements` as postgres on `database`; the first failure's text, empty when all ran.
    QString run(
        const QStringList &statements, const QString &database = QStringLiteral("postgres"));
    // How the server reaches `database` as `user` with `password`.
    ConnectionSettings settings(
        const QString &database, const QString &user, const QString &password = QString()) const;
    // The --db of `database` as `user`.
    QString uri(const QString &database, const QString &user) const;

private:
    bool runTool(const QString &tool, const QStringList &arguments);

    QTemporaryDir m_folder;
    QString m_bin;
    QString m_error;
    bool m_running = false;
};

} // namespace VardelTest
