// The password of a PostgreSQL login never shows: not in the shell's output or messages, not in
// its arguments while it runs, not in the screenshot, the database or any file it writes. Each
// user connects with their own role, and a role without rights on the rules is refused. The
// SQLite file is readable only by its owner.

#include "RuleSession.h"

#include "Schema.h"
#include "TestDatabase.h"
#include "TestRole.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/stat.h>

using namespace Reliability;
using namespace VardelTest;

namespace {

// Unusual enough not to turn up by chance, so a match in a file, a value or an output means that
// it leaked. It is plain ASCII and has the same bytes in UTF-8 and in the local encoding.
const QString password = QStringLiteral("Zq7-Secreto-Vardel-41x");

// Gives the names of the files whose raw bytes contain the needle, so that a failed comparison
// shows where it was found. Empty means none; a file that cannot be opened is passed over.
QString filesHolding(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    // Hidden entries are included because programs often keep their settings in names that start
    // with a dot.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found.join(u' ');
}

QString valuesHolding(RuleSession &session, const QString &needle)
{
    QStringList found;
    // Reads each table of the schema whole. The name is joined into the statement because SQL
    // takes no parameter in its place. A table is listed once for each matching value, so its name
    // can repeat.
    for (const SchemaTable &table : Schema::tables()) {
        const DataPacket packet = session.server()
                                      .provider(QStringLiteral("DtsPTemporal"))
                                      ->execute(QStringLiteral("SELECT * FROM ") + table.name, {});
        for (const QVariantList &row : packet.rowLists())
            for (const QVariant &value : row)
                if (value.toString().contains(needle)
                    || value.toByteArray().contains(needle.toUtf8()))
                    found << table.name;
    }
    return found.join(u' ');
}

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT
private slots:
    void thePasswordOfAPostgresLoginShowsNowhere();
    void eachUserConnectsWithTheirOwnRole();
    void aRoleWithoutRightsOnTheRulesIsRefused();
    void theSqliteFileIsReadableOnlyByItsOwner_data();
    void theSqliteFileIsReadableOnlyByItsOwner();
};

void TestSecrets::thePasswordOfAPostgresLoginShowsNowhere()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    const QString shell = qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel");
    QVERIFY2(QFile::exists(shell), qPrintable(shell));
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    TestRole role(database, QStringLiteral("vardel_usuario"), RoleRights::Data, password);
    QTemporaryDir home;
    QVERIFY(home.isValid());

    const ConnectionSettings settings = database.settings();
    // Without a colon lastIndexOf() gives -1 and the server is used whole; with one, the part
    // before the last colon is the host.
    const qsizetype colon = settings.server.lastIndexOf(u':');
    const QString host = colon > 0 ? settings.server.left(colon) : settings.server;
    // The host is percent-encoded because it may be a socket folder: /tmp/pg becomes %2Ftmp%2Fpg,
    // and its slashes are not taken for the start of the database name. The address carries the
    // role but no password.
    const QString uri = QStringLiteral("postgresql://%1@%2/%3")
                            .arg(role.name(), QString::fromLatin1(QUrl::toPercentEncoding(host)),
                                settings.database);
    const QString screenshot = home.filePath(QStringLiteral("pantalla.png"));
    struct Run {
        QStringList arguments;
        bool succeeds;
    };
    const Run runs[] = {
        { { QStringLiteral("--db"), uri, QStringLiteral("--screenshot"), screenshot }, true },
        // A login that fails says so without the password.
        { { QStringLiteral("--db"),
              QStringLiteral("postgresql://%1@%2/no_existe")
                  .arg(role.name(), QString::fromLatin1(QUrl::toPercentEncoding(host))),
              QStringLiteral("--screenshot"), home.filePath(QStringLiteral("fallo.png")) },
            false },
    };
    for (const Run &run : runs) {
        QProcess vardel;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        // The XDG variables take precedence over HOME, so they too must point into the folder that
        // is searched at the end.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(
            QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(
            QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        // Handed over in the environment, since other users can read a program's arguments.
        environment.insert(QStringLiteral("VARDEL_PASSWORD"), password);
        vardel.setProcessEnvironment(environment);
        vardel.start(shell, run.arguments);
        QVERIFY(vardel.waitForStarted());
        // Its arguments, as anyone on the machine reads them while it runs.
        QByteArray arguments;
        // The shell must have started, or there is no process id, and must not have been waited
        // for yet, because its entry in /proc goes away with it.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(vardel.processId()));
        if (cmdline.open(QIODevice::ReadOnly))
            arguments = cmdline.readAll();
        QVERIFY(vardel.waitForFinished(60000));
        const QByteArray out = vardel.readAllStandardOutput();
        const QByteArray err = vardel.readAllStandardError();
        if ((vardel.exitCode() == 0) != run.succeeds)
            QFAIL(err.constData());
        QVERIFY(!arguments.contains(password.toUtf8()));
        QVERIFY2(!out.contains(password.toUtf8()), out.constData());
        QVERIFY2(!err.contains(password.toUtf8()), err.constData());
    }
    // Proves that the first run did open the screen and save it; otherwise finding no password
    // would say little.
    QVERIFY(QFile::exists(screenshot));
    QCOMPARE(filesHolding(home.path(), password.toUtf8()), QString());
    RuleSession session(database.settings());
    QCOMPARE(valuesHolding(session, password), QString());
}

void TestSecrets::eachUserConnectsWithTheirOwnRole()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    TestRole first(database, QStringLiteral("vardel_ana"), RoleRights::Data, password);
    TestRole second(database, QStringLiteral("vardel_luis"), RoleRights::Data, password);
    for (const TestRole *role : { &first, &second }) {
        RuleSession session(role->settings());
        // Asks the server itself who is connected. The cast turns PostgreSQL's own name type into
        // ordinary text, and 63 is the longest name it keeps by default.
        const DataPacket who
            = session.server()
                  .provider(QStringLiteral("DtsPTemporal"))
                  ->execute(
                      QStringLiteral("SELECT CAST(CURRENT_USER AS VARCHAR(63)) AS QUIEN"), {});
        QCOMPARE(who.rowCount(), 1);
        QCOMPARE(who.row(0).first().toString(), role->name());
    }
}

void TestSecrets::aRoleWithoutRightsOnTheRulesIsRefused()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    TestRole role(database, QStringLiteral("vardel_sin_permisos"), RoleRights::None, password);

    QString refusal;
    // The refusal may come while connecting, on opening the rules or only on the first post.
    // Whichever comes first is kept, and the checks below apply to it alike.
    try {
        RuleSession session(role.settings());
        refusal = errorOf([&] { session.rules().open(); });
        if (refusal.isEmpty())
            refusal = errorOf([&] {
                session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C")));
                session.rules().postAndApply();
            });
    } catch (const Exception &error) {
        refusal = error.message();
    }

    QVERIFY2(!refusal.isEmpty(), "a role without rights reads no rule");
    QVERIFY2(
        refusal.contains(QStringLiteral("nm_icimp"), Qt::CaseInsensitive), qPrintable(refusal));
    QVERIFY2(refusal.contains(QStringLiteral("permission denied"))
            || refusal.contains(QStringLiteral("permiso")),
        qPrintable(refusal));
    QVERIFY(!refusal.contains(password));
    // The owner finds rules in the same database, so the role was refused for its rights and not
    // because there was nothing to read.
    RuleSession owner(database.settings());
    QVERIFY(!owner.rulesOf(1).isEmpty());
}

void TestSecrets::theSqliteFileIsReadableOnlyByItsOwner_data()
{
    QTest::addColumn<int>("umask");
    // A umask takes permissions away from new files: one asked for with 0666 becomes 0644 under
    // 022, readable by everyone, and stays 0666 under 0. Neither is private, so the privacy has to
    // come from the program.
    QTest::newRow("under the usual umask") << 022;
    QTest::newRow("under a umask that lets everyone read and write") << 0;
}

void TestSecrets::theSqliteFileIsReadableOnlyByItsOwner()
{
    QFETCH(int, umask);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("nuevo.sqlite"));
    // The colons are needed because the test value of the same name hides the function. The umask
    // holds for the whole process and must be set before the file is created; the previous one is
    // kept to be put back.
    const mode_t saved = ::umask(mode_t(umask));
    {
        RuleSession session({ QStringLiteral("sqlite"), file, {}, {}, {} });
        session.rules().open();
        session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C")));
        session.rules().postAndApply();
        // Checked while the session is open, because SQLite normally removes the -wal and -shm
        // files when the last connection closes. They hold data or state of the database and need
        // the same privacy.
        for (const QString &suffix :
            { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
            if (!QFile::exists(file + suffix))
                continue;
            struct stat status { };
            QCOMPARE(::stat(QFile::encodeName(file + suffix).constData(), &status), 0);
            // 0077 selects the bits of group and others: mode 0600 gives 0 and passes, 0644 gives
            // 044 and fails. The message shows the mode in octal.
            QVERIFY2((status.st_mode & 0077) == 0,
                qPrintable(QStringLiteral("%1 has mode %2")
                               .arg(file + suffix)
                               .arg(status.st_mode & 0777, 0, 8)));
        }
    }
    ::umask(saved);
}

QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
