/*
 * Gives each test a database of its own, on SQLite as a file in a temporary folder or on
 * PostgreSQL as a new database in the cluster that VARDEL_TEST_PG names. The connection string is
 * parsed once for administrative statements and again for the settings the program itself opens
 * with. Whether the cluster answers is asked once per process, and that answer decides which
 * backends the data-driven tests get rows for. Creating and dropping databases goes through a
 * short-lived connection to the maintenance database.
 */
#include "TestDatabase.h"

#include "Exceptions.h"
#include "Ugnnorma.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace VardelTest {

namespace {

struct PostgresTarget {
    QString host;
    int port = -1;
    QString user;
    QString password;
};

PostgresTarget parseConnectionString(const QString &text)
{
    PostgresTarget target;
    // "host=localhost port=5433" gives those two fields and leaves the others at their defaults.
    // Values cannot contain spaces; parts without a key and unknown keys are skipped, and a
    // repeated key takes its last value.
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QString key = part.left(equals).trimmed();
        const QString value = part.mid(equals + 1).trimmed();
        if (key == QLatin1String("host"))
            target.host = value;
        else if (key == QLatin1String("port"))
            target.port = value.toInt();
        else if (key == QLatin1String("user"))
            target.user = value;
        else if (key == QLatin1String("password"))
            target.password = value;
    }
    return target;
}

QString serverOf(const PostgresTarget &target)
{
    // Gives "localhost:5433", or the host alone when the port is missing or did not parse as a
    // number (-1 or 0).
    return target.port > 0 ? QStringLiteral("%1:%2").arg(target.host).arg(target.port)
                           : target.host;
}

// Runs `statements` on the cluster's maintenance database; empty result means success.
QString runOnCluster(const QStringList &statements)
{
    const PostgresTarget target = parseConnectionString(postgresConnectionString());
    static QAtomicInt counter;
    // A fresh name for each call, because addDatabase replaces an existing connection of the same
    // name.
    const QString name = QStringLiteral("vardel-test-admin-%1").arg(counter.fetchAndAddRelaxed(1));
    QString error;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        admin.setHostName(target.host);
        if (target.port > 0)
            admin.setPort(target.port);
        admin.setUserName(target.user);
        admin.setPassword(target.password);
        admin.setDatabaseName(QStringLiteral("postgres"));
        admin.setConnectOptions(QStringLiteral("connect_timeout=5"));
        if (!admin.open()) {
            error = QStringLiteral("no se pudo conectar con PostgreSQL (%1): %2")
                        .arg(postgresConnectionString(), admin.lastError().text());
        } else {
            // Each statement runs by itself, outside a transaction, as CREATE DATABASE and DROP
            // DATABASE require. The first failure stops the rest.
            for (const QString &statement : statements) {
                QSqlQuery query(admin);
                if (!query.exec(statement)) {
                    error = QStringLiteral("%1: %2").arg(statement, query.lastError().text());
                    break;
                }
            }
            admin.close();
        }
    }
    // The inner block has already destroyed the connection object and its queries; Qt warns that a
    // connection is still in use if it is removed while they live.
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

bool postgresRequired()
{
    return qEnvironmentVariable("VARDEL_REQUIRE_PG") == QLatin1String("1");
}

QString postgresMissingMessage(const QString &reason)
{
    return QStringLiteral("VARDEL_REQUIRE_PG=1 pero PostgreSQL no está disponible: %1").arg(reason);
}

QString backendName(Backend backend)
{
    return backend == Backend::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

QString postgresConnectionString()
{
    return qEnvironmentVariable("VARDEL_TEST_PG").trimmed();
}

bool postgresAvailable(QString *reason)
{
    // -1 until first asked, then 0 or 1 for the rest of the process, with the reason kept beside
    // it. A server started later is not noticed.
    static int known = -1;
    static QString why;
    if (known < 0) {
        if (postgresConnectionString().isEmpty()) {
            why = QStringLiteral("VARDEL_TEST_PG no está definida");
            known = 0;
        } else {
            why = runOnCluster({ QStringLiteral("SELECT 1") });
            known = why.isEmpty() ? 1 : 0;
        }
    }
    if (reason)
        *reason = why;
    return known == 1;
}

QList<Backend> availableBackends()
{
    QList<Backend> backends { Backend::SQLite };
    QString reason;
    // When PostgreSQL is required but missing, the current test is marked failed, yet the list
    // still comes back with SQLite alone.
    if (postgresAvailable(&reason))
        backends << Backend::PostgreSQL;
    else if (postgresRequired())
        QTest::qFail(qPrintable(postgresMissingMessage(reason)), __FILE__, __LINE__);
    return backends;
}

void addBackendColumn()
{
    QTest::addColumn<Backend>("backend");
}

void addBackendRows()
{
    addBackendColumn();
    for (Backend backend : availableBackends())
        QTest::newRow(qPrintable(backendName(backend))) << backend;
}

// The case "empty" on SQLite becomes "empty (SQLite)", which keeps row names distinct when a case
// runs on several backends.
QByteArray rowName(const char *caseName, Backend backend)
{
    return QStringLiteral("%1 (%2)")
        .arg(QString::fromUtf8(caseName), backendName(backend))
        .toUtf8();
}

TestDatabase::TestDatabase(Backend backend, Content content)
    : m_backend(backend)
{
    const InitialData initialData
        = content == Content::Demo ? InitialData::Demo : InitialData::None;
    if (backend == Backend::SQLite) {
        if (!m_folder.isValid()) {
            m_error = QStringLiteral("no se pudo crear una carpeta temporal: %1")
                          .arg(m_folder.errorString());
            return;
        }
        // For SQLite the file's path stands in the server field, where databaseArgument() and
        // sqliteFile() read it; the other fields stay empty.
        m_settings = { QStringLiteral("sqlite"), m_folder.filePath(QStringLiteral("vardel.sqlite")),
            {}, {}, {} };
    } else {
        QString reason;
        if (!postgresAvailable(&reason)) {
            m_error = QStringLiteral("PostgreSQL no está disponible: %1").arg(reason);
            return;
        }
        static QAtomicInt counter;
        // The process id keeps concurrent test programs apart and the counter keeps databases
        // within one apart. The random part makes a clash with a leftover from an earlier process
        // of the same id unlikely.
        m_postgresName = QStringLiteral("vardel_test_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1))
                             .arg(QRandomGenerator::global()->generate() % 100000);
        // template0 allows UTF8 to be asked for even where the cluster's default template has
        // another encoding.
        const QString error
            = runOnCluster({ QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                                 .arg(m_postgresName) });
        if (!error.isEmpty()) {
            m_error = error;
            // Nothing was created, so the destructor must find no name to drop. If opening fails
            // further down, the name stays and the new database is still dropped.
            m_postgresName.clear();
            return;
        }
        const PostgresTarget target = parseConnectionString(postgresConnectionString());
        m_settings = { QStringLiteral("postgresql"), serverOf(target), m_postgresName, target.user,
            target.password };
    }
    try {
        m_database = Database::open(m_settings, initialData);
        m_valid = true;
    } catch (const Exception &error) {
        m_error = error.message();
    }
}

TestDatabase::~TestDatabase()
{
    // Our own connection closes before the drop. FORCE ends sessions still open on the database,
    // such as one from openAnother(), which would otherwise make the drop fail.
    m_database.reset();
    if (!m_postgresName.isEmpty())
        runOnCluster(
            { QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_postgresName) });
}

// The globals keep these values after this object is gone; nothing here restores them.
void TestDatabase::applyToLoginGlobals() const
{
    gStProtocolo = m_settings.protocol;
    gStParSrv = m_settings.server;
    gStAliasCnx = m_settings.database;
    gStParUsu = m_settings.user;
    gStParPas = m_settings.password;
}

// Only for a database that opened: after a failed constructor there is no object to refer to.
Database &TestDatabase::database()
{
    return *m_database;
}

std::unique_ptr<Database> TestDatabase::openAnother() const
{
    // Asks for no initial data, even if the first opening loaded the demo set. A failure to open
    // reaches the caller as an exception, unlike in the constructor.
    return Database::open(m_settings, InitialData::None);
}

QString TestDatabase::sqliteFile() const
{
    return m_backend == Backend::SQLite ? m_settings.server : QString();
}

} // namespace VardelTest
