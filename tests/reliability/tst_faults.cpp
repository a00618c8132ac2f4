// The database goes away while a rule is being typed: the post is refused with a message, the
// rule stays in insert or edit mode with what was typed, nothing is half-written, and once the
// database is back the same post succeeds. A file that is no database of the module is refused
// at load and left as it was.
//
// How the database goes away, so that it works as root too (root writes through any file mode):
// a PostgreSQL server of the test's own is stopped; the SQLite file's folder is renamed away
// (the open file then no longer stands at its path) and later renamed back, or removed for good.

#include "RuleSession.h"

#include "Database.h"
#include "FileModes.h"
#include "TestDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Reliability;

namespace {

// Asks for the effective user, the one that file permission checks go by, so a process started
// through sudo counts as root.
bool isRoot()
{
    return geteuid() == 0;
}

// A folder given in VARDEL_TEST_PG_BIN wins and is returned without a look inside, so a wrong one
// shows only when initdb fails. Otherwise the installed versions are searched; an empty result
// means that none was found.
QString postgresBinaries()
{
    const QString given = qEnvironmentVariable("VARDEL_TEST_PG_BIN");
    if (!given.isEmpty())
        return given;
    QStringList found
        = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9" would sort after "16". A name that is no number
    // counts as 0 and so is tried last.
    std::sort(found.begin(), found.end(),
        [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    // From the highest version down: with 14 and 16 installed, 16 is taken if it has initdb. A
    // version folder without initdb holds no server that can be set up and is passed over.
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
        if (QFile::exists(bin + QStringLiteral("/initdb")))
            return bin;
    }
    return {};
}

// A PostgreSQL server of this test alone, on a Unix socket in its own folder, so the test can
// stop and start it. PostgreSQL refuses to run as root: then it runs as the postgres account.
class PrivateCluster {
public:
    // Makes the data folder and then starts the server through resume(). The first step that fails
    // fills *error and ends it. It is for one call per object, because initdb refuses a data
    // folder that already has content; after stop() the way back is resume().
    bool start(QString *error)
    {
        m_bin = postgresBinaries();
        if (m_bin.isEmpty()) {
            *error = QStringLiteral(
                "no PostgreSQL server binaries (VARDEL_TEST_PG_BIN or /usr/lib/postgresql/*/bin)");
            return false;
        }
        // QTemporaryDir makes its folder when constructed, with the object itself, so a failure
        // there can only be reported here.
        if (!m_folder.isValid()) {
            *error = m_folder.errorString();
            return false;
        }
        // Mode 0755: only the owner writes, while other accounts can enter and reach the socket
        // inside.
        QFile::setPermissions(m_folder.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::ExeOther);
        // Runs as root itself, hence the false: the postgres account could not take over a folder
        // of root's. It has to come before initdb, which then runs as postgres and creates the
        // data folder in here.
        if (isRoot()
            && !run(QStringLiteral("/bin/chown"), { QStringLiteral("postgres"), m_folder.path() },
                error, false))
            return false;
        // The superuser is named postgres because settings() logs in under that name, and trust
        // asks for no password. Flushing to disk is skipped, as the cluster lives no longer than
        // the test. UTF8 lets it hold the accented texts that the tests type.
        if (!run(m_bin + QStringLiteral("/initdb"),
                { QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"),
                    QStringLiteral("postgres"), QStringLiteral("-A"), QStringLiteral("trust"),
                    QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8") },
                error))
            return false;
        return resume(error);
    }

    // Starts the server on the data folder that initdb made, both the first time and after stop().
    // With -w it returns only once the server takes connections, or fails after 60 seconds, so a
    // caller can connect right after a true.
    bool resume(QString *error)
    {
        // An empty listen_addresses turns TCP off, so no port can clash with another server; the
        // socket goes in the test's folder. The text after -o is split at spaces, so that folder's
        // path must hold none. Without fsync the data still survives stop(), since an orderly
        // shutdown writes it out and the system itself stays up.
        return run(m_bin + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"),
                m_folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                QStringLiteral("-c listen_addresses='' -k %1 -c fsync=off").arg(m_folder.path()),
                QStringLiteral("start") },
            error);
    }

    // The fast mode cuts the open sessions off and rolls their transactions back; the smart mode
    // would wait for the test's own session to leave. Because of -w the server is really down on
    // return, so the next post cannot still reach it.
    bool stop(QString *error)
    {
        return run(m_bin + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("fast"),
                QStringLiteral("-w"), QStringLiteral("stop") },
            error);
    }

    // A test that ends early leaves the server running, and postmaster.pid is there as long as it
    // runs. It must be stopped before m_folder is destroyed with its files, which happens after
    // this body. The immediate mode skips the orderly shutdown, as the data is about to be
    // deleted.
    ~PrivateCluster()
    {
        if (QFile::exists(dataFolder() + QStringLiteral("/postmaster.pid"))) {
            QString ignored;
            run(m_bin + QStringLiteral("/pg_ctl"),
                { QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"),
                    QStringLiteral("immediate"), QStringLiteral("stop") },
                &ignored);
        }
    }

    // The server is given as a folder path: libpq takes a host that starts with a slash as the
    // folder of a Unix socket. The tests also look for this path in the messages.
    ConnectionSettings settings() const
    {
        return { QStringLiteral("postgresql"), m_folder.path(), QStringLiteral("postgres"),
            QStringLiteral("postgres"), {} };
    }

private:
    // A folder below the temporary one, so that the socket and server.log lie beside the data and
    // initdb finds its own folder empty.
    QString dataFolder() const { return m_folder.filePath(QStringLiteral("data")); }

    // Runs a program to its end and puts what it printed in *error if it fails. When the tests run
    // as root, asServerUser sends it through runuser as postgres; for another user it changes
    // nothing, and the server runs under that user.
    bool run(const QString &program, const QStringList &arguments, QString *error,
        bool asServerUser = true)
    {
        QProcess process;
        if (asServerUser && isRoot())
            process.start(QStringLiteral("runuser"),
                QStringList { QStringLiteral("-u"), QStringLiteral("postgres"),
                    QStringLiteral("--"), program }
                    + arguments);
        else
            process.start(program, arguments);
        // A program that cannot be started ends up here too, since waitForFinished() then returns
        // false. The limit of 120 seconds is above the 60 given to pg_ctl, so that pg_ctl gives up
        // first and its own words reach the message.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            *error = QStringLiteral("%1 failed: %2%3")
                         .arg(program, QString::fromLocal8Bit(process.readAllStandardError()),
                             QString::fromLocal8Bit(process.readAllStandardOutput()));
            return false;
        }
        return true;
    }

    QString m_bin;
    // The X's are replaced by a unique text, so runs at the same time do not share a server. The
    // path must stay short, because a Unix socket's path is limited to about a hundred bytes.
    QTemporaryDir m_folder { QDir::tempPath() + QStringLiteral("/vardel-faults-XXXXXX") };
};

// A file that cannot be opened gives an empty result, which no real SHA-256 (32 bytes) equals. Two
// digests of a missing file are therefore equal, and a file that appears in between makes them
// differ.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The shell opening the screen on the SQLite `file` and saving it as a picture in `home`, its
// home folder for the run.
void startScreenshot(
    QProcess &vardel, const QString &shell, const QString &file, const QString &home)
{
    // Starts from the test's own environment, so that PATH and library settings stay, and replaces
    // just two entries: offscreen needs no display, and HOME keeps what is written there inside
    // the test's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    vardel.setProcessEnvironment(environment);
    // Returns without waiting for the shell; the caller waits and then reads the exit code and the
    // messages.
    vardel.start(shell,
        { QStringLiteral("--db"), QStringLiteral("sqlite:") + file, QStringLiteral("--screenshot"),
            home + QStringLiteral("/pantalla.png") });
}

// How a folder is made one this process cannot write, as root too.
enum class Unwritable { ByItsMode, ByAReadOnlyMount };

// While it lives, `folder` cannot be written by this thread: by its mode, obeyed even by the
// superuser, or by a read-only bind mount of the folder onto itself.
class UnwritableFolder {
public:
    // A constructor has no result to return, so a failure is left in errorString(), which the
    // caller must look at before relying on the folder being unwritable.
    UnwritableFolder(const QString &folder, Unwritable how)
        : m_folder(QFile::encodeName(folder))
    {
        if (how == Unwritable::ByItsMode) {
            // Mode 0500: the folder can still be listed and entered, and files in it opened, but
            // none can be created, renamed or deleted.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            // Root normally passes over the mode set above. The object is kept as a member so that
            // the mode holds for as long as this one lives.
            m_modes = std::make_unique<VardelTest::FileModesEnforced>();
            if (!m_modes->isValid())
                m_error = m_modes->errorString();
            return;
        }
        // Binding the folder onto itself makes it a mount point of its own, so that the read-only
        // flag can be set on it alone and not on the whole file system. It takes two calls,
        // because Linux ignores MS_RDONLY in the one that makes the bind.
        if (mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_error = QStringLiteral("bind mount: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        // Set before the remount, so that the destructor also takes down a bind whose remount
        // failed. That failure then counts as an error, but not as a refused mount.
        m_mounted = true;
        if (mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
            != 0)
            m_error = QStringLiteral("read-only remount: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The order matters: the write permission can be given back only once the mount is gone, since
    // a mode cannot be changed on a read-only mount. Without that permission the temporary folder
    // around this one could not be emptied.
    ~UnwritableFolder()
    {
        m_modes.reset();
        // MNT_DETACH takes the mount out of the tree at once, even if a file on it is still open;
        // a plain unmount would then fail as busy.
        if (m_mounted)
            umount2(m_folder.constData(), MNT_DETACH);
        QFile::setPermissions(QFile::decodeName(m_folder),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    QString errorString() const { return m_error; }
    // Mounting needs a right the process may not have; then the case cannot be made here.
    bool mountRefused() const { return !m_mounted && !m_error.isEmpty(); }

private:
    QByteArray m_folder;
    // Stays null when the folder is made unwritable by a mount.
    std::unique_ptr<VardelTest::FileModesEnforced> m_modes;
    bool m_mounted = false;
    QString m_error;
};

// The page the table's rows start on (its root page), counted from 1, and the page size.
QPair<int, int> rootPageOf(const QString &file, const QString &table)
{
    // Open only within this function: the connection is closed on return, before the caller
    // overwrites the page in the file.
    const std::unique_ptr<Database> database = Database::open(
        ConnectionSettings { QStringLiteral("sqlite"), file, {}, {}, {} }, InitialData::None);
    QSqlQuery query(database->connection());
    query.prepare(
        QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    if (!query.exec() || !query.next())
        return { -1, -1 };
    // Read before the next exec(), which reuses the query and drops its first result.
    const int page = query.value(0).toInt();
    if (!query.exec(QStringLiteral("PRAGMA page_size")) || !query.next())
        return { -1, -1 };
    return { page, query.value(0).toInt() };
}

// The typed values of the rule being inserted or edited, in field order.
QVariantList typedValues(DataSet &rules)
{
    // The values are copied into the list, so one taken before a post can be compared with one
    // taken after it.
    QVariantList values;
    for (Field *field : rules.fields())
        values << field->value();
    return values;
}

} // namespace

// Lets the enum travel in a QVariant, which the test data column and QFETCH need. It has to stand
// outside every namespace.
Q_DECLARE_METATYPE(Unwritable)

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void aStoppedServerRefusesThePostAndTheSamePostSucceedsWhenBack_data();
    void aStoppedServerRefusesThePostAndTheSamePostSucceedsWhenBack();
    void aStoppedServerFailsAReadAndTheSameReadSucceedsWhenBack();
    void aMovedSqliteFileRefusesThePostAndTheSamePostSucceedsWhenBack_data();
    void aMovedSqliteFileRefusesThePostAndTheSamePostSucceedsWhenBack();
    void aRemovedSqliteFolderRefusesThePost();
    void aFailedApplyWritesNothing_data() { VardelTest::addBackendRows(); }
    void aFailedApplyWritesNothing();
    void aFileThatIsNoDatabaseOfTheModuleIsRefusedAtLoadAndLeftUntouched_data();
    void aFileThatIsNoDatabaseOfTheModuleIsRefusedAtLoadAndLeftUntouched();
    void aFolderThatCannotBeWrittenIsReportedAsReadOnly_data();
    void aFolderThatCannotBeWrittenIsReportedAsReadOnly();
    void aDamagedMasterPageIsReportedOnceAtOpening();
};

void TestFaults::aStoppedServerRefusesThePostAndTheSamePostSucceedsWhenBack_data()
{
    QTest::addColumn<bool>("postedBefore");
    QTest::newRow("the session's first post") << false;
    QTest::newRow("a post after another one went through") << true;
}

void TestFaults::aStoppedServerRefusesThePostAndTheSamePostSucceedsWhenBack()
{
    QFETCH(bool, postedBefore);
    // Declared before the sessions and so destroyed after them: their connections close before the
    // server's folder goes.
    PrivateCluster cluster;
    QString error;
    if (!cluster.start(&error))
        VARDEL_SKIP_WITHOUT_POSTGRES(QStringLiteral("no private PostgreSQL server: %1").arg(error));
    // Trust authentication takes any password: this one must appear in no message.
    ConnectionSettings settings = cluster.settings();
    settings.password = QStringLiteral("Clave-Que-No-Se-Muestra-7351");
    RuleSession session(settings);
    session.rules().open();
    if (postedBefore) {
        // The key 1, 8, 1, C differs from the 1, 7, 1, C typed next, so the second post cannot
        // fail as a duplicate of the first.
        session.typeNewRule(
            typedRule(1, 8, 1, QStringLiteral("C"), QStringLiteral("ANTES DE LA CAÍDA")));
        session.rules().postAndApply();
    }
    session.typeNewRule(
        typedRule(1, 7, 1, QStringLiteral("C"), QStringLiteral("TECLEADO ANTES DE LA CAÍDA")));
    // Taken while the rule is still being typed, to compare after the refusal.
    const QVariantList typed = typedValues(session.rules());

    QVERIFY2(cluster.stop(&error), qPrintable(error));
    const QString refusal = errorOf([&] { session.rules().postAndApply(); });

    QVERIFY2(refusal.contains(QStringLiteral("Se perdió la conexión")), qPrintable(refusal));
    QVERIFY2(refusal.contains(settings.server), qPrintable(refusal));
    // A lost connection must not be told as a database that does not exist.
    QVERIFY2(!refusal.contains(QStringLiteral("no existe")), qPrintable(refusal));
    QVERIFY2(!refusal.contains(settings.password), qPrintable(refusal));
    QCOMPARE(session.rules().state(), DataSet::State::Insert);
    QCOMPARE(typedValues(session.rules()), typed);

    QVERIFY2(cluster.resume(&error), qPrintable(error));
    // Nothing is typed again: the rule is still in insert mode with its values. The old connection
    // died with the server, so this post succeeds only over a new one.
    const QString second = errorOf([&] { session.rules().postAndApply(); });
    QCOMPARE(second, QString());
    QCOMPARE(session.rules().state(), DataSet::State::Browse);
    // A second session reads what the server holds, not what the first one keeps in memory. With
    // the earlier post there must be 2 rules, without it 1; one more would mean that the refused
    // post had been written as well.
    RuleSession other(cluster.settings());
    QCOMPARE(other.rulesOf(1).size(), postedBefore ? 2 : 1);
}

void TestFaults::aStoppedServerFailsAReadAndTheSameReadSucceedsWhenBack()
{
    PrivateCluster cluster;
    QString error;
    if (!cluster.start(&error))
        VARDEL_SKIP_WITHOUT_POSTGRES(QStringLiteral("no private PostgreSQL server: %1").arg(error));
    RuleSession session(cluster.settings());
    // Read once first, so the statement is prepared on the session the server then loses.
    QCOMPARE(session.rulesOf(1).size(), 0);

    QVERIFY2(cluster.stop(&error), qPrintable(error));
    const QString refusal = errorOf([&] { session.rulesOf(1); });
    QVERIFY2(refusal.contains(QStringLiteral("Se perdió la conexión")), qPrintable(refusal));
    QVERIFY2(refusal.contains(cluster.settings().server), qPrintable(refusal));

    QVERIFY2(cluster.resume(&error), qPrintable(error));
    // The outer comparison checks that the read raised no error, the inner one that it again finds
    // no rules. An inner failure is recorded but leaves only the lambda.
    QCOMPARE(errorOf([&] { QCOMPARE(session.rulesOf(1).size(), 0); }), QString());
}

void TestFaults::aMovedSqliteFileRefusesThePostAndTheSamePostSucceedsWhenBack_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("a new rule") << false;
    QTest::newRow("an edited rule") << true;
}

void TestFaults::aMovedSqliteFileRefusesThePostAndTheSamePostSucceedsWhenBack()
{
    QFETCH(bool, editing);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Both names lie in the same temporary folder, so moving is a plain rename within one file
    // system, and the folder is cleaned up under either name.
    const QString folder = root.filePath(QStringLiteral("datos"));
    const QString away = root.filePath(QStringLiteral("datos-movidos"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/vardel.sqlite");
    const ConnectionSettings settings { QStringLiteral("sqlite"), file, {}, {}, {} };
    RuleSession session(settings);
    const QList<QVariantList> before = session.allRules();
    DataSet &rules = session.rules();
    rules.open();
    if (editing) {
        // The edit needs a rule that a newly made database already holds; the insert further down
        // uses a key that is still free.
        QVERIFY(session.locateRule(1, 1, 10, QStringLiteral("C")));
        rules.edit();
        rules.fieldByName(QStringLiteral("obs_erva"))
            ->setAsString(QStringLiteral("CAMBIO MIENTRAS NO ESTÁ"));
    } else {
        session.typeNewRule(
            typedRule(1, 7, 1, QStringLiteral("C"), QStringLiteral("NUEVA MIENTRAS NO ESTÁ")));
    }
    const QVariantList typed = typedValues(rules);

    // On Linux the open file stays usable after its folder is renamed, so SQLite alone could go on
    // writing to it. The refusal has to come from the file no longer being at its path.
    QVERIFY(QDir().rename(folder, away));
    const QString refusal = errorOf([&] { rules.postAndApply(); });
    // Moved back before the checks, because the reader below opens the file at its usual path.
    QVERIFY(QDir().rename(away, folder));

    QVERIFY2(refusal.contains(QStringLiteral("vardel.sqlite")), qPrintable(refusal));
    QCOMPARE(rules.state(), editing ? DataSet::State::Edit : DataSet::State::Insert);
    QCOMPARE(typedValues(rules), typed);
    {
        // In a block of its own, so that this second connection is closed before the post is
        // repeated.
        RuleSession reader(settings);
        QCOMPARE(reader.allRules(), before);
    }

    rules.postAndApply();
    QCOMPARE(rules.state(), DataSet::State::Browse);
    RuleSession reader(settings);
    // An insert adds one rule and an edit none, so the expected count is one more than before or
    // the same.
    QCOMPARE(reader.allRules().size(), before.size() + (editing ? 0 : 1));
}

void TestFaults::aRemovedSqliteFolderRefusesThePost()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("datos"));
    QVERIFY(QDir().mkpath(folder));
    const ConnectionSettings settings { QStringLiteral("sqlite"),
        folder + QStringLiteral("/vardel.sqlite"), {}, {}, {} };
    RuleSession session(settings);
    session.rules().open();
    session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C"), QStringLiteral("SE PERDERÍA")));
    const QVariantList typed = typedValues(session.rules());

    // The session still holds the deleted file open. A write to it could succeed and vanish when
    // the file is closed, so the post must be refused.
    QVERIFY(QDir(folder).removeRecursively());
    const QString refusal = errorOf([&] { session.rules().postAndApply(); });

    QVERIFY2(refusal.contains(QStringLiteral("vardel.sqlite")), qPrintable(refusal));
    QCOMPARE(session.rules().state(), DataSet::State::Insert);
    QCOMPARE(typedValues(session.rules()), typed);
}

void TestFaults::aFailedApplyWritesNothing()
{
    VARDEL_TEST_DATABASE(database, VardelTest::Content::Demo);
    RuleSession session(database.settings());
    const QList<QVariantList> before = session.allRules();
    DataSet &rules = session.rules();
    rules.open();
    // Two changes in one log; the second is refused by the database (a duplicate key), so the
    // first must not stay written either.
    session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C"), QStringLiteral("PRIMERA")));
    rules.post();
    // The demo content already has a rule with this key. post() only adds to the change log, so
    // the duplicate goes unnoticed until applyUpdates() sends both changes.
    session.typeNewRule(typedRule(1, 1, 10, QStringLiteral("C"), QStringLiteral("DUPLICADA")));
    rules.post();
    QCOMPARE(rules.changeCount(), 2);

    const QString refusal = errorOf([&] { rules.applyUpdates(); });

    QVERIFY2(refusal.contains(QStringLiteral("Ya existe")), qPrintable(refusal));
    // Both changes stay in the log, also the first, which had nothing wrong: after a refusal none
    // counts as applied.
    QCOMPARE(rules.changeCount(), 2);
    QCOMPARE(session.allRules(), before);
}

void TestFaults::aFileThatIsNoDatabaseOfTheModuleIsRefusedAtLoadAndLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // The SQLite header begins with 16 bytes, these 15 characters and a zero, which is appended
    // apart because the conversion from a literal stops at a zero. The 4096 bytes after it make a
    // file of 4112 that starts like a database but has no valid page.
    QByteArray damaged = "SQLite format 3";
    damaged.append('\0');
    damaged.append(QByteArray(4096, '\xA5'));
    QTest::newRow("a text file") << QByteArray("nombre;valor\nA;1\n")
                                 << QStringLiteral("no es una base de datos SQLite");
    QTest::newRow("a damaged database")
        << damaged << QStringLiteral("no es una base de datos SQLite");
    // Empty content is the mark for a file that the test makes with sqlite3 instead of writing
    // bytes.
    QTest::newRow("a database of another application")
        << QByteArray() << QStringLiteral("otra aplicación");
}

void TestFaults::aFileThatIsNoDatabaseOfTheModuleIsRefusedAtLoadAndLeftUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString shell = qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel");
    if (!QFile::exists(shell))
        QSKIP("the shell is not built");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("ajeno.sqlite"));
    if (content.isEmpty()) {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
            { file,
                QStringLiteral("CREATE TABLE clientes (id INTEGER, nombre TEXT); "
                               "INSERT INTO clientes VALUES (1, 'Ana');") });
        if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
            QSKIP("sqlite3 is not available to make another application's database");
    } else {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    const QByteArray before = digestOf(file);
    const QFileInfo info(file);
    // Kept besides the digest, because rewriting the file with the same bytes would change only
    // its time.
    const QDateTime modified = info.lastModified();

    QProcess vardel;
    startScreenshot(vardel, shell, file, folder.path());
    QVERIFY(vardel.waitForFinished(60000));
    const QString errorText = QString::fromLocal8Bit(vardel.readAllStandardError());

    QVERIFY2(vardel.exitCode() != 0, qPrintable(errorText));
    QVERIFY2(errorText.contains(expected), qPrintable(errorText));
    QVERIFY2(errorText.contains(QStringLiteral("ajeno.sqlite")), qPrintable(errorText));
    QCOMPARE(digestOf(file), before);
    QCOMPARE(QFileInfo(file).lastModified(), modified);
    // A log or journal beside the file would show that SQLite had begun to write to it.
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
}

void TestFaults::aFolderThatCannotBeWrittenIsReportedAsReadOnly_data()
{
    QTest::addColumn<Unwritable>("how");
    QTest::addColumn<bool>("existing");
    QTest::newRow("an existing database in a folder without write permission")
        << Unwritable::ByItsMode << true;
    QTest::newRow("a new database in a folder without write permission")
        << Unwritable::ByItsMode << false;
    QTest::newRow("an existing database on a read-only mount")
        << Unwritable::ByAReadOnlyMount << true;
    QTest::newRow("a new database on a read-only mount") << Unwritable::ByAReadOnlyMount << false;
}

void TestFaults::aFolderThatCannotBeWrittenIsReportedAsReadOnly()
{
    QFETCH(Unwritable, how);
    QFETCH(bool, existing);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("solo-lectura"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/vardel.sqlite");
    const ConnectionSettings settings { QStringLiteral("sqlite"), file, {}, {}, {} };
    // Makes the database and closes it at once, while the folder can still be written.
    if (existing)
        Database::open(settings).reset();
    // For a new database the list and the digest are both empty, so the same comparisons at the
    // end show that no file was created.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    const QByteArray digest = digestOf(file);

    QString refusal;
    {
        // In a block of its own, so that the folder is writable again before the checks and can be
        // removed even if one of them fails.
        UnwritableFolder unwritable(folder, how);
        // Without the superuser's rights a refused mount skips the case; as root the error goes on
        // to the next check and fails the test.
        if (unwritable.mountRefused() && !isRoot())
            QSKIP(qPrintable(QStringLiteral("a read-only mount needs the superuser: %1")
                                 .arg(unwritable.errorString())));
        QVERIFY2(unwritable.errorString().isEmpty(), qPrintable(unwritable.errorString()));
        refusal = errorOf([&] { Database::open(settings); });
    }

    QVERIFY2(refusal.contains(QStringLiteral("la carpeta \"%1\" es de solo lectura").arg(folder)),
        qPrintable(refusal));
    QVERIFY2(refusal.contains(QStringLiteral("vardel.sqlite")), qPrintable(refusal));
    QVERIFY2(!refusal.contains(QStringLiteral("dañado")), qPrintable(refusal));
    QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    QCOMPARE(digestOf(file), digest);
}

// Every control bound to the rules, and every row, reads the damaged master again during the
// opening; the user is told once.
void TestFaults::aDamagedMasterPageIsReportedOnceAtOpening()
{
    const QString shell = qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel");
    QVERIFY2(QFile::exists(shell), "the shell is built with the tests");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("dañada.sqlite"));
    Database::open(ConnectionSettings { QStringLiteral("sqlite"), file, {}, {}, {} }).reset();
    const auto [page, pageSize] = rootPageOf(file, QStringLiteral("NM_GACON"));
    // Page 1 holds the file header and the list of tables, so overwriting it would ruin the whole
    // database and not one table. The -1 of a failed lookup is stopped here too.
    QVERIFY(page > 1);
    {
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        // Pages count from 1: with 4096 bytes each, page 5 starts at 4 * 4096 = 16384. The block
        // closes the file, and so flushes it, before the shell opens it.
        QVERIFY(damaged.seek(qint64(page - 1) * pageSize));
        // No valid page starts with the byte FF, so SQLite reports damage when it reads this
        // table, while the rest of the file stays as it was.
        QCOMPARE(damaged.write(QByteArray(pageSize, '\xFF')), qint64(pageSize));
    }

    QProcess vardel;
    startScreenshot(vardel, shell, file, folder.path());
    QVERIFY(vardel.waitForFinished(60000));
    const QString errorText = QString::fromLocal8Bit(vardel.readAllStandardError());

    // The text is SQLite's own, so each report of the damage that reaches the error output adds
    // one to the count.
    QCOMPARE(errorText.count(QStringLiteral("database disk image is malformed")), 1);
    QVERIFY2(errorText.contains(QStringLiteral("NM_GACON")), qPrintable(errorText));
    QVERIFY2(errorText.contains(QStringLiteral("dañada.sqlite")), qPrintable(errorText));
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
