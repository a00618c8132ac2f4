// The levels as an administrator sets them up and a clerk uses them, through the shell: `vardel
// init` makes the levels' roles, `vardel grant` gives a login role one, and every command of the
// level works for it while the database refuses the writes outside it. A SQLite file has no
// roles, and the commands say so.

#include "Database.h"
#include "ShellCommand.h"
#include "TestDatabase.h"
#include "TestRole.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace VardelTest;

namespace {

// A rule the demo's first company does not have, with codes from its masters.
const QByteArray newRule = "tipo,concepto,gasto,cuenta,contrapartida,observaciones\r\n"
                           "C,3,10,510506,250505,nueva\r\n";
// An account the demo does not have, so that loading it means an insert, which is what the server
// has to refuse.
const QByteArray newAccount = "cuenta,nombre\r\n99999901,CUENTA NUEVA\r\n";

// The --db of `database` as `role`.
QString asRole(const TestDatabase &database, const QString &role)
{
    QString uri = databaseArgument(database);
    // Cuts the owner's user and whatever follows it, so the user has to be the last parameter. An
    // address ending in "&user=owner" comes out ending in "&user=clerk".
    const qsizetype user = uri.indexOf(QStringLiteral("&user="));
    if (user >= 0)
        uri.truncate(user);
    // Encoding keeps a character such as & or a space in the role's name from ending the
    // parameter. The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
    return uri + QStringLiteral("&user=") + QString::fromLatin1(QUrl::toPercentEncoding(role));
}

// Every row of `table`, as the owner reads them.
QString rowsOf(Database &database, const QString &table)
{
    QSqlQuery query(database.connection());
    // A fingerprint of the table: each row cast to text, sorted, joined and hashed, so the
    // physical order of the rows does not matter. string_agg gives NULL over no rows, and COALESCE
    // turns that into an empty text so that an empty table has a fingerprint too. These functions
    // are PostgreSQL's, and so are the tests that call this.
    if (!query.exec(QStringLiteral("SELECT md5(COALESCE(string_agg(CAST(t AS TEXT), '|' ORDER BY "
                                   "CAST(t AS TEXT)), '')) FROM %1 t")
                        .arg(table))
        || !query.next())
        return query.lastError().text();
    return query.value(0).toString();
}

} // namespace

// The tests on a server share one course: the owner runs init, a temporary role receives a level
// through grant(), and the shell then runs as that role. The owner's connection stays open beside
// it to read what really changed.
class TestLevelCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initOnAServerMakesTheLevelsAndSaysHowToGiveThem();
    void grantGivesOneLevelAtATime();
    void eachCommandOfTheLevelWorksForItsRole_data();
    void eachCommandOfTheLevelWorksForItsRole();
    void theDatabaseRefusesTheWritesOutsideTheLevel_data();
    void theDatabaseRefusesTheWritesOutsideTheLevel();
    void aSqliteFileHasNoRolesToGive();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void helpDocumentsTheCommand();

private:
    // Returns the path of the file, or an empty text when it could not be written in full.
    QString write(const char *name, const QByteArray &content);
    // Runs `vardel grant` with the owner's own address; the role named is the one that receives
    // the level.
    ShellRun grant(const TestDatabase &database, const QString &role, const QString &level);

    // Working folder of every run, and the place of the files the commands read and write.
    QTemporaryDir m_folder;
};

void TestLevelCommands::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

QString TestLevelCommands::write(const char *name, const QByteArray &content)
{
    const QString path = m_folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    // Opening with WriteOnly empties an existing file, so a test that runs for several rows can
    // use the same name again. The size is compared because write returns -1 on an error and may
    // also write less than it was given.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    // The file is closed, and its buffer written out, when it goes out of scope here, before a
    // command is given the path.
    return path;
}

ShellRun TestLevelCommands::grant(
    const TestDatabase &database, const QString &role, const QString &level)
{
    return runShell({ QStringLiteral("grant"), QStringLiteral("--db"), databaseArgument(database),
                        QStringLiteral("--role"), role, QStringLiteral("--level"), level },
        m_folder.path(), &database);
}

void TestLevelCommands::initOnAServerMakesTheLevelsAndSaysHowToGiveThem()
{
    // Asked for first, since the database below is made on that server.
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::EmptySchema);
    // The second run meets roles and rights that are already there, and has to succeed with the
    // same text. Roles in PostgreSQL belong to the whole server, so another database's init may
    // have made them even before the first run.
    for (int run = 0; run < 2; ++run) {
        const ShellRun init = runShell(
            { QStringLiteral("init"), QStringLiteral("--db"), databaseArgument(database) },
            m_folder.path(), &database);
        QCOMPARE(init.exitCode, 0);
        const QString out = QString::fromUtf8(init.out);
        QVERIFY2(out.contains(QStringLiteral("Los roles vardel_lectura y vardel_edicion tienen sus "
                                             "derechos sobre las tablas de esta base de datos")),
            qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("vardel grant")), qPrintable(out));
    }
    QSqlQuery query(database.database().connection());
    // The owner asks the server what each role may do, which needs no login as either of them.
    QVERIFY(query.exec(
        QStringLiteral("SELECT has_table_privilege('vardel_lectura', 'nm_icimp', 'SELECT'), "
                       "has_table_privilege('vardel_lectura', 'nm_icimp', 'INSERT'), "
                       "has_table_privilege('vardel_edicion', 'nm_icimp', 'INSERT'), "
                       "has_table_privilege('vardel_edicion', 'nm_ctaco', 'INSERT')")));
    QVERIFY(query.next());
    // The reading level reads the rules and cannot add one. The editing level adds rules but no
    // accounts, which are a master.
    QCOMPARE(query.value(0).toBool(), true);
    QCOMPARE(query.value(1).toBool(), false);
    QCOMPARE(query.value(2).toBool(), true);
    QCOMPARE(query.value(3).toBool(), false);
}

void TestLevelCommands::grantGivesOneLevelAtATime()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    // The level roles must exist before one is given. Without --demo, init accepts a database that
    // already has rows.
    QCOMPARE(
        runShell({ QStringLiteral("init"), QStringLiteral("--db"), databaseArgument(database) },
            m_folder.path(), &database)
            .exitCode,
        0);
    // The role starts without rights of its own, so what it can do later comes from the level.
    TestRole clerk(database, QStringLiteral("nivel"), RoleRights::None, QStringLiteral("x"));
    ShellRun given = grant(database, clerk.name(), QStringLiteral("lectura"));
    QCOMPARE(given.exitCode, 0);
    // The whole output is compared, down to its final line break, so an extra line would fail too.
    QCOMPARE(given.out,
        QStringLiteral("Listo: el rol %1 tiene el nivel lectura (miembro de vardel_lectura).\n")
            .arg(clerk.name())
            .toUtf8());
    // Giving the second level has to take the first one away, and the message must name both
    // roles.
    given = grant(database, clerk.name(), QStringLiteral("edicion"));
    QCOMPARE(given.exitCode, 0);
    QCOMPARE(given.out,
        QStringLiteral("Listo: el rol %1 tiene el nivel edicion (miembro de vardel_edicion) y "
                       "dejó de ser miembro de vardel_lectura.\n")
            .arg(clerk.name())
            .toUtf8());

    // A suffix on the name of the role just made gives one the server does not have.
    const ShellRun missing
        = grant(database, clerk.name() + QStringLiteral("_otro"), QStringLiteral("lectura"));
    // The command line is well formed and only the server can tell that the role is missing, hence
    // 1 and not the 2 of a usage error.
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("El servidor no tiene el rol")),
        qPrintable(missing.err));
}

void TestLevelCommands::eachCommandOfTheLevelWorksForItsRole_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("command"); // after --db; FILE stands for a file of the test
    QTest::addColumn<int>("status"); // -1: as the owner's run of the same command ends
    // The commands are kept without --db, because the test runs some of them twice: with the
    // owner's address and with the role's.
    const QStringList check
        = { QStringLiteral("check"), QStringLiteral("--company"), QStringLiteral("1") };
    const QStringList exportCsv = { QStringLiteral("export"), QStringLiteral("--company"),
        QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("csv"),
        QStringLiteral("--out"), QStringLiteral("OUT") };
    const QStringList history
        = { QStringLiteral("history"), QStringLiteral("--company"), QStringLiteral("1") };
    const QStringList simulate = { QStringLiteral("simulate"), QStringLiteral("--company"),
        QStringLiteral("1"), QStringLiteral("--amounts"),
        QStringLiteral(VARDEL_EXAMPLES_DIR "/simulacion-empresa-1.csv") };
    // The rules as of the end of today: the history's rows read, its chain verified and, for the
    // check, the rules put in a table of the session's own.
    const QStringList asOfToday
        = { QStringLiteral("--as-of"), QDate::currentDate().toString(Qt::ISODate) };
    const QStringList compare = { QStringLiteral("compare"), QStringLiteral("--company"),
        QStringLiteral("1"), QStringLiteral("--amounts"),
        QStringLiteral(VARDEL_EXAMPLES_DIR "/simulacion-empresa-1.csv"), QStringLiteral("--now") };
    // Both levels read alike, so the six reading commands are repeated for each: twelve rows, to
    // which the two writes of edicion are added below. The rows with -1 are those of check and
    // simulate, whose exit code depends on what they find in the demo.
    for (const char *level : { "lectura", "edicion" }) {
        const QString name = QString::fromLatin1(level);
        QTest::addRow("%s checks the rules", level) << name << check << -1;
        QTest::addRow("%s checks the rules as of an instant", level)
            << name << check + asOfToday << -1;
        // Needs both ends of the comparison: --as-of from the list above and the --now already in
        // the command.
        QTest::addRow("%s compares a run as of an instant with now", level)
            << name << compare + asOfToday << 0;
        QTest::addRow("%s exports the rules", level) << name << exportCsv << 0;
        QTest::addRow("%s lists the history", level) << name << history << 0;
        QTest::addRow("%s simulates a payroll run", level) << name << simulate << -1;
    }
    // The writing commands are listed for edicion alone; what happens to them under lectura is the
    // subject of the refusal test.
    QTest::newRow("edicion imports a new rule")
        << QStringLiteral("edicion")
        << QStringList { QStringLiteral("import"), QStringLiteral("--company"), QStringLiteral("1"),
               QStringLiteral("FILE") }
        << 0;
    QTest::newRow("edicion copies rules to another company")
        << QStringLiteral("edicion")
        << QStringList { QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("1"),
               QStringLiteral("--to"), QStringLiteral("3"), QStringLiteral("--tab"),
               QStringLiteral("A") }
        << 0;
}

void TestLevelCommands::eachCommandOfTheLevelWorksForItsRole()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(QString, level);
    QFETCH(QStringList, command);
    QFETCH(int, status);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    // Run as the owner on the demo, so that the level roles have their rights before one of them
    // is given.
    QCOMPARE(
        runShell({ QStringLiteral("init"), QStringLiteral("--db"), databaseArgument(database) },
            m_folder.path(), &database)
            .exitCode,
        0);
    TestRole clerk(database, QStringLiteral("usuario"), RoleRights::None, QStringLiteral("x"));
    QCOMPARE(grant(database, clerk.name(), level).exitCode, 0);
    const QString file = write("regla-nueva.csv", newRule);
    // replaceInStrings also matches inside longer arguments, so a placeholder has to be a word
    // that no other argument contains.
    command.replaceInStrings(QStringLiteral("FILE"), file);
    const QString out = m_folder.filePath(QStringLiteral("reglas.csv"));
    command.replaceInStrings(QStringLiteral("OUT"), out);
    // Works on a copy, so that the command can be used again with another address. Both inserts go
    // to position 1, the address first: "check --company 1" becomes "check --db", the address,
    // "--company 1".
    const auto withDatabase = [&](const QString &uri) {
        QStringList line = command;
        line.insert(1, uri);
        line.insert(1, QStringLiteral("--db"));
        return line;
    };
    // The owner's run sets the expected code. It has to be 0 or 1: a 2 would mean a mistyped
    // command, and the role's run would then agree with it without proving anything.
    if (status < 0) {
        status = runShell(withDatabase(databaseArgument(database)), m_folder.path(), &database)
                     .exitCode;
        QVERIFY(status == 0 || status == 1);
    }
    // Taken after the setup and right before the role's run, so a difference can only come from
    // that run.
    const QString rulesBefore = rowsOf(database.database(), QStringLiteral("NM_ICIMP"));
    const ShellRun run = runShell(withDatabase(asRole(database, clerk.name())), m_folder.path());
    QVERIFY2(run.exitCode == status, qPrintable(run.err));
    // An exit code of 1 may be the expected one, so a denial could hide behind it; the error text
    // is searched apart.
    QVERIFY2(!run.err.contains(QStringLiteral("permission denied")), qPrintable(run.err));
    const bool writes = command.first() == u"import" || command.first() == u"copy";
    // Works both ways: a reading command that changes the rules fails, and so does an import or
    // copy that ends with 0 but stores nothing.
    QCOMPARE(rowsOf(database.database(), QStringLiteral("NM_ICIMP")) != rulesBefore, writes);
}

void TestLevelCommands::theDatabaseRefusesTheWritesOutsideTheLevel_data()
{
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("table"); // whose rows stay as they were
    QTest::newRow("lectura cannot import a rule")
        << QStringLiteral("lectura")
        << QStringList { QStringLiteral("import"), QStringLiteral("--company"), QStringLiteral("1"),
               QStringLiteral("RULES") }
        << QStringLiteral("NM_ICIMP");
    QTest::newRow("lectura cannot copy rules")
        << QStringLiteral("lectura")
        << QStringList { QStringLiteral("copy"), QStringLiteral("--from"), QStringLiteral("1"),
               QStringLiteral("--to"), QStringLiteral("3"), QStringLiteral("--tab"),
               QStringLiteral("A") }
        << QStringLiteral("NM_ICIMP");
    // Masters are outside both levels, so even the role that edits rules is refused here.
    QTest::newRow("edicion cannot load a master")
        << QStringLiteral("edicion")
        << QStringList { QStringLiteral("load"), QStringLiteral("--master"),
               QStringLiteral("cuentas"), QStringLiteral("--company"), QStringLiteral("1"),
               QStringLiteral("ACCOUNTS") }
        << QStringLiteral("NM_CTACO");
}

void TestLevelCommands::theDatabaseRefusesTheWritesOutsideTheLevel()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(QString, level);
    QFETCH(QStringList, command);
    QFETCH(QString, table);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    QCOMPARE(
        runShell({ QStringLiteral("init"), QStringLiteral("--db"), databaseArgument(database) },
            m_folder.path(), &database)
            .exitCode,
        0);
    TestRole clerk(database, QStringLiteral("fuera"), RoleRights::None, QStringLiteral("x"));
    QCOMPARE(grant(database, clerk.name(), level).exitCode, 0);
    // Both files are written for every row, though a row uses one at most; a replacement whose
    // placeholder is absent changes nothing.
    command.replaceInStrings(QStringLiteral("RULES"), write("regla-nueva.csv", newRule));
    command.replaceInStrings(QStringLiteral("ACCOUNTS"), write("cuenta-nueva.csv", newAccount));
    // The address goes in before its option, as each insert at position 1 pushes the earlier one
    // back.
    command.insert(1, asRole(database, clerk.name()));
    command.insert(1, QStringLiteral("--db"));
    const QString before = rowsOf(database.database(), table);
    const ShellRun run = runShell(command, m_folder.path());
    QCOMPARE(run.exitCode, 1);
    // The server's own refusal, named with the table (the import's listing says it).
    const QString said = QString::fromUtf8(run.out) + run.err;
    // 42501 is PostgreSQL's code for insufficient privilege. It shows that the database refused
    // the write and not the shell alone.
    QVERIFY2(said.contains(QStringLiteral("42501")), qPrintable(said));
    // The server reports the table by its stored name, which is lower case because the name was
    // not quoted when created.
    QVERIFY2(said.contains(table.toLower()), qPrintable(said));
    // An unchanged fingerprint also excludes a write that went through in part before the refusal.
    QCOMPARE(rowsOf(database.database(), table), before);
}

void TestLevelCommands::aSqliteFileHasNoRolesToGive()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    const ShellRun given = grant(database, QStringLiteral("ana"), QStringLiteral("lectura"));
    // Asking for a role in a file is a usage error, 2, and not a failure of the database, 1.
    QCOMPARE(given.exitCode, 2);
    QVERIFY2(given.err.contains(QStringLiteral("un archivo SQLite no tiene roles")),
        qPrintable(given.err));
    QCOMPARE(given.out, QByteArray());
    // init itself stays valid for a file: it ends with 0 and only says that there are no roles to
    // make.
    const ShellRun init
        = runShell({ QStringLiteral("init"), QStringLiteral("--db"), databaseArgument(database) },
            m_folder.path(), &database);
    QCOMPARE(init.exitCode, 0);
    QVERIFY2(init.out.contains("Un archivo SQLite no tiene roles"), init.out);
}

void TestLevelCommands::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    // The server need not exist. Each case has to be refused from its arguments, with 2, before a
    // connection is tried.
    const QString server = QStringLiteral("postgresql://ana@db1/nomina");
    QTest::newRow("without the role") << QStringList { QStringLiteral("--db"), server,
        QStringLiteral("--level"), QStringLiteral("lectura") }
                                      << QStringLiteral("grant necesita --db, --role y --level");
    QTest::newRow("without the level") << QStringList { QStringLiteral("--db"), server,
        QStringLiteral("--role"), QStringLiteral("luis") }
                                       << QStringLiteral("grant necesita --db, --role y --level");
    QTest::newRow("a level the module does not have") << QStringList { QStringLiteral("--db"),
        server, QStringLiteral("--role"), QStringLiteral("luis"), QStringLiteral("--level"),
        QStringLiteral("admin") } << QStringLiteral("--level: 'admin' no es lectura ni edicion");
    // The option is present with an empty value, which needs a message other than the one for a
    // missing option.
    QTest::newRow("an empty role") << QStringList { QStringLiteral("--db"), server,
        QStringLiteral("--role"), QString(), QStringLiteral("--level"), QStringLiteral("lectura") }
                                   << QStringLiteral("--role: el nombre del rol está vacío");
    QTest::newRow("a password in the address") << QStringList { QStringLiteral("--db"),
        QStringLiteral("postgresql://ana:x@db1/nomina"), QStringLiteral("--role"),
        QStringLiteral("luis"), QStringLiteral("--level"), QStringLiteral("lectura") }
                                               << QStringLiteral("la contraseña no va en el URI");
}

void TestLevelCommands::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    const ShellRun run
        = runShell(QStringList { QStringLiteral("grant") } + arguments, m_folder.path());
    // Nothing may go to the normal output, so a script that reads it never takes a complaint for a
    // result.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QCOMPARE(run.out, QByteArray());
}

void TestLevelCommands::helpDocumentsTheCommand()
{
    const ShellRun help
        = runShell({ QStringLiteral("grant"), QStringLiteral("--help") }, m_folder.path());
    QCOMPARE(help.exitCode, 0);
    // Besides the options, the help has to name the two roles of the server. The word sought is
    // the failure message as well, so a failing run tells which one is missing.
    for (const char *option : { "--db", "--role", "--level", "vardel_lectura", "vardel_edicion" })
        QVERIFY2(help.out.contains(option), option);
    const ShellRun shellHelp = runShell({ QStringLiteral("--help") }, m_folder.path());
    // The shell's help wraps its lines.
    QVERIFY(QString::fromUtf8(shellHelp.out)
                .simplified()
                .contains(QStringLiteral("vardel grant --help")));
}

// QCoreApplication is enough here, as the tests only start the shell and read its output.
QTEST_GUILESS_MAIN(TestLevelCommands)
#include "tst_levelcommands.moc"
