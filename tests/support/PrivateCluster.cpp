/*
 * Builds a throwaway PostgreSQL server in a temporary folder and gives tests the means to reach
 * it. The constructor finds the binaries, prepares the folder, runs initdb, replaces the access
 * rules and starts the server; the first step that fails sets m_error and leaves m_running false.
 * runTool() carries out the server commands for both constructor and destructor, while run()
 * connects through Qt's QPSQL driver. Clients come in by the Unix socket in the folder, as TCP is
 * turned off.
 */
#include "PrivateCluster.h"

#include "ShellCommand.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

namespace VardelTest {

namespace {

QString serverBinaries()
{
    const QString given = qEnvironmentVariable("VARDEL_TEST_PG_BIN");
    if (!given.isEmpty())
        return given;
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compares the folder names as numbers: as text, "9" would sort after "16" and be taken for
    // the newest. A name that is no number counts as 0 and goes first.
    std::sort(names.begin(), names.end(),
        [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return names.isEmpty() ? QString() : versions.filePath(names.last() + QStringLiteral("/bin"));
}

// The server refuses to run as root: as root, its tools run as postgres.
bool asRoot()
{
    return ::geteuid() == 0;
}

} // namespace

PrivateCluster::PrivateCluster()
    : m_bin(serverBinaries())
{
    if (!m_folder.isValid() || m_bin.isEmpty()
        || !QFile::exists(m_bin + QStringLiteral("/initdb"))) {
        m_error = QStringLiteral("no hay binarios del servidor PostgreSQL (VARDEL_TEST_PG_BIN)");
        return;
    }
    // QTemporaryDir makes its folder for the owner alone. Others need to pass through it to reach
    // the socket, but only the owner may write.
    QFile::setPermissions(m_folder.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    // initdb will run as postgres and creates `data` inside this folder, so the folder has to
    // belong to that user first.
    if (asRoot()) {
        const passwd *postgres = ::getpwnam("postgres");
        if (!postgres
            || ::chown(QFile::encodeName(m_folder.path()).constData(), postgres->pw_uid,
                   postgres->pw_gid)
                != 0) {
            m_error = QStringLiteral("no se pudo dar la carpeta del servidor al usuario postgres");
            return;
        }
    }
    const QString data = m_folder.filePath(QStringLiteral("data"));
    if (!runTool(QStringLiteral("initdb"),
            { QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                QStringLiteral("--auth-local=scram-sha-256"), QStringLiteral("--auth-host=reject"),
                QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8") }))
        return;
    // The superuser sets the cluster up without a password; everyone else gives theirs.
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    // Done between initdb, which creates the file, and the start, when the server reads it.
    // Truncating keeps the file's owner, so postgres can still read it when the test runs as root.
    // The first matching line decides, so the one for postgres must stand above the one for all.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || hba.write("local all postgres trust\nlocal all all scram-sha-256\n") < 0) {
        m_error = QStringLiteral("no se pudo escribir pg_hba.conf");
        return;
    }
    hba.close();
    // -w makes pg_ctl return only once the server is ready, or fail after the 60 seconds of -t,
    // well inside runTool()'s own limit. The -o options go to the server: no TCP, its socket in
    // the private folder, and no fsync, as the data need not outlive a crash.
    if (!runTool(QStringLiteral("pg_ctl"),
            { QStringLiteral("-D"), data, QStringLiteral("-l"),
                m_folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off").arg(m_folder.path()),
                QStringLiteral("start") }))
        return;
    m_running = true;
}

PrivateCluster::~PrivateCluster()
{
    // An immediate stop skips the closing checkpoint, which data about to be deleted does not
    // need. m_folder is destroyed after this body, so the server is down before its files are
    // removed.
    if (m_running)
        runTool(QStringLiteral("pg_ctl"),
            { QStringLiteral("-D"), m_folder.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                QStringLiteral("immediate"), QStringLiteral("stop") });
}

// Runs one server tool to its end and turns every kind of failure (not started, too slow, crashed,
// non-zero exit) into false, with the tool's merged output in m_error. As root it goes through
// runuser, where "--" keeps the tool's own options, such as -D, from being read as runuser's.
bool PrivateCluster::runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = m_bin + u'/' + tool;
    if (asRoot())
        process.start(QStringLiteral("runuser"),
            QStringList {
                QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program }
                + arguments);
    else
        process.start(program, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 falló: %2")
                      .arg(tool, QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}

QString PrivateCluster::run(const QStringList &statements, const QString &database)
{
    // Qt keeps connections by name across the process, so each call takes a new one:
    // vardel-private-cluster-0, then -1, and so on.
    static QAtomicInt counter;
    const QString name
        = QStringLiteral("vardel-private-cluster-%1").arg(counter.fetchAndAddRelaxed(1));
    QString error;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // A host that begins with a slash is, to libpq, the folder of a Unix socket.
        admin.setHostName(socketFolder());
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(database);
        if (!admin.open()) {
            error = admin.lastError().text();
        } else {
            // No transaction is opened here: unless the list opens its own, the statements before
            // a failing one stay applied.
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
    QSqlDatabase::removeDatabase(name);
    return error;
}

ConnectionSettings PrivateCluster::settings(
    const QString &database, const QString &user, const QString &password) const
{
    return { QStringLiteral("postgresql"), socketFolder(), database, user, password };
}

// Passes on no password, so a role other than postgres must get its own to the server by another
// way.
QString PrivateCluster::uri(const QString &database, const QString &user) const
{
    return postgresArgument(settings(database, user));
}

} // namespace VardelTest
