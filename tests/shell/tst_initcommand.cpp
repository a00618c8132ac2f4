// `vardel init` as whoever sets up a new database runs it: the schema alone, or the demo data the
// screen opens on, and never the demo over rows someone has already stored.

#include "Database.h"
#include "Schema.h"
#include "ShellCommand.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// Every row of `table` as text, in the order of its primary key.
QList<QStringList> rowsOf(Database &database, const SchemaTable &table)
{
    QSqlQuery query(database.connection());
    // Table and column names cannot be bound as values, so they are put into the text. The order
    // makes two databases comparable position by position; a failed query gives a single row
    // holding the driver's message, which a failing comparison then prints.
    if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                        .arg(table.name, table.primaryKey.join(QStringLiteral(", ")))))
        return { { QStringLiteral("error"), query.lastError().text() } };
    QList<QStringList> rows;
    while (query.next()) {
        QStringList cells;
        for (int column = 0; column < query.record().count(); ++column) {
            // A history row's time, and so its seal, are the moment's of the write.
            const QString name = query.record().fieldName(column).toUpper();
            // PostgreSQL folds unquoted names to lower case, so fec_hist has to match here as
            // FEC_HIST does.
            if (name == u"FEC_HIST" || name == u"HAS_HIST")
                continue;
            // A NULL converted with toString would read as an empty text; the marker keeps the two
            // apart in a comparison.
            cells << (query.isNull(column) ? QStringLiteral("<null>")
                                           : query.value(column).toString());
        }
        rows << cells;
    }
    return rows;
}

// Gives -1 when the query fails, which a table's real count cannot be. An empty table gives 0,
// since COUNT(*) returns a row even then.
qint64 rowCount(Database &database, const QString &table)
{
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// The rules of `company` per item type, as the screen's tabs count them.
QStringList rulesPerTab(Database &database, int company)
{
    QSqlQuery query(database.connection());
    // An item type without rules has no group, so it is absent from the result instead of showing
    // as zero. Nine rules of type C, for example, come out as "C=9".
    query.prepare(QStringLiteral("SELECT TIP_CONC, COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = ? "
                                 "GROUP BY TIP_CONC ORDER BY TIP_CONC"));
    query.addBindValue(company);
    QStringList counts;
    if (!query.exec())
        return { query.lastError().text() };
    while (query.next())
        counts << query.value(0).toString() + u'=' + query.value(1).toString();
    return counts;
}

} // namespace

// Each test runs the command through runShell and judges it by its exit code and its two outputs;
// where rows matter, it reads them back over a connection of its own.
class TestInitCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls the function with the _data suffix first and then runs the test once for each
    // row it added.
    void theDemoGoesIntoAnEmptyDatabaseAsTheScreenSeesIt_data() { addBackendRows(); }
    void theDemoGoesIntoAnEmptyDatabaseAsTheScreenSeesIt();
    void theWriteGuardsStandAfterTheDemo_data() { addBackendRows(); }
    void theWriteGuardsStandAfterTheDemo();
    void aDatabaseHoldingRowsIsRefusedAndLeftAsItWas_data();
    void aDatabaseHoldingRowsIsRefusedAndLeftAsItWas();
    void aMissingFileIsCreated_data();
    void aMissingFileIsCreated();
    void aDatabaseThatCannotBeOpenedExitsOne();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void helpDocumentsTheCommand();

private:
    // With a database, --db is put in ahead of the arguments; with null, the arguments must bring
    // their own --db, or leave it out on purpose.
    ShellRun init(const QStringList &arguments, const TestDatabase *database = nullptr);

    // Shared by all the tests of the class and removed with it. Two of them count on what it
    // lacks: a folder sin-carpeta and a file nueva.sqlite.
    QTemporaryDir m_home;
};

void TestInitCommand::initTestCase()
{
    // When this check fails, Qt Test runs none of the other tests, so they can take the folder for
    // granted.
    QVERIFY(m_home.isValid());
}

ShellRun TestInitCommand::init(const QStringList &arguments, const TestDatabase *database)
{
    QStringList commandLine { QStringLiteral("init") };
    if (database)
        commandLine << QStringLiteral("--db") << databaseArgument(*database);
    return runShell(commandLine + arguments, m_home.path(), database);
}

void TestInitCommand::theDemoGoesIntoAnEmptyDatabaseAsTheScreenSeesIt()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);

    const ShellRun result = init({ QStringLiteral("--demo") }, &database);

    // The error output is compared ahead of the exit code, so that a failing run prints its
    // message and not just a number.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains("Se cargaron los datos de demostración"), result.out);
    // The same rows, field by field, as a new database that the server seeds itself.
    VARDEL_TEST_DATABASE_ON(demo, backend, Content::Demo);
    // The tables come from the schema itself, so one added there is compared without a change
    // here.
    for (const SchemaTable &table : Schema::tables())
        QCOMPARE(rowsOf(database.database(), table), rowsOf(demo.database(), table));
    // The first company's tabs show what the screen's tests expect of the demo.
    QCOMPARE(rulesPerTab(database.database(), 1),
        QStringList({ QStringLiteral("A=3"), QStringLiteral("C=9"), QStringLiteral("O=2"),
            QStringLiteral("P=4") }));
}

// Checks the guards twice over: that each one is in the database after the load, and that one of
// them really refuses a row.
void TestInitCommand::theWriteGuardsStandAfterTheDemo()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QCOMPARE(init({ QStringLiteral("--demo") }, &database).exitCode, 0);

    Database &connection = database.database();
    for (const WriteGuard &guard : Schema::writeGuards()) {
        QSqlQuery query(connection.connection());
        QVERIFY(query.exec(connection.dialect().triggerExistsStatement(guard.name, guard.table)));
        // A statement that runs without error may still find nothing; it is the returned row that
        // proves the trigger exists.
        QVERIFY2(query.next(), qPrintable(guard.name));
    }
    // A general expense beside the first company's stored rules for its basic salary.
    QSqlQuery insert(connection.connection());
    // The code of the expense is looked up in the demo instead of written here; the order makes it
    // the lowest general one each time.
    QVERIFY(insert.exec(QStringLiteral("SELECT COD_GAST FROM NM_GACON WHERE COD_EMPR = 1 AND "
                                       "TIP_GAST = 'G' ORDER BY COD_GAST")));
    QVERIFY(insert.next());
    // The value is copied out now because the next exec on the same query discards this result.
    const int general = insert.value(0).toInt();
    // This write has to fail. The error stays in the same query object, where the comparison below
    // reads it.
    QVERIFY(!insert.exec(QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, "
                                        "COD_GAST, TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES "
                                        "(1, 1, '510506', %1, 'C', 'ADMIN', "
                                        "'2024-01-15 08:30:00', 'A')")
                             .arg(general)));
    // Comparing the refusal, and not only the failure, keeps an insert rejected for another
    // reason, such as a missing key, from passing as the guard's work.
    QCOMPARE(Schema::guardRefusal(connection.dialect().guardCodeOf(insert.lastError())),
        Schema::generalExpenseRefusal());
}

void TestInitCommand::aDatabaseHoldingRowsIsRefusedAndLeftAsItWas_data()
{
    // Every case is crossed with every backend, so the backend is a column here and the rows are
    // built in the loop: three for each backend, six with two of them. The values must be streamed
    // in the order of the columns.
    addBackendColumn();
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("named");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a company of its own", backend))
            << backend
            << QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) "
                              "VALUES (7, 'PROPIA S.A.S.', 900000001, 'PROPIA')")
            << QStringLiteral("GN_EMPRE tiene 1 fila");
        // No company is stored in this case: one row in any of these tables is enough for the demo
        // to be refused.
        QTest::newRow(rowName("only the path of a program", backend))
            << backend << QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('NMCONCEP')")
            << QStringLiteral("GN_PROGR tiene 1 fila");
        // This INSERT names no columns, so its six values follow the order of the table's columns
        // and have to change with them.
        QTest::newRow(rowName("only a user's note", backend))
            << backend
            << QStringLiteral("INSERT INTO GN_NOTAS VALUES ('F', 'C', 'L', 'ANA', "
                              "'2024-01-15 08:30:00', 'texto')")
            << QStringLiteral("GN_NOTAS tiene 1 fila");
    }
}

void TestInitCommand::aDatabaseHoldingRowsIsRefusedAndLeftAsItWas()
{
    QFETCH(QString, statement);
    QFETCH(QString, named);
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QSqlQuery query(database.database().connection());
    // Each statement must add exactly one row, because the message looked for says "1 fila" and
    // the count at the end expects 1.
    QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));

    const ShellRun result = init({ QStringLiteral("--demo") }, &database);

    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(named), qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("no se escribió nada")), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
    // The rows of all tables are added up: the only one left must be the test's own. Demo rows
    // written before the refusal, in whatever table, would raise the sum.
    qint64 rows = 0;
    for (const SchemaTable &table : Schema::tables())
        rows += rowCount(database.database(), table.name);
    QCOMPARE(rows, 1);
}

void TestInitCommand::aMissingFileIsCreated_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<qint64>("companies");
    QTest::addColumn<QString>("said");
    // The explicit qint64 is needed because Qt Test checks each value against the type its column
    // was declared with, and a plain 4 is an int.
    QTest::newRow("with the demo")
        << true << qint64(4) << QStringLiteral("Se cargaron los datos de demostración");
    QTest::newRow("with the schema only")
        << false << qint64(0) << QStringLiteral("no se cargaron datos");
}

void TestInitCommand::aMissingFileIsCreated()
{
    QFETCH(bool, demo);
    QFETCH(qint64, companies);
    QFETCH(QString, said);
    // A folder for this row alone, so that the file is missing at the start of both. It is
    // declared before the database, which is therefore destroyed, and its file closed, before the
    // folder is removed.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("nueva.sqlite"));
    QStringList arguments { QStringLiteral("--db"), QStringLiteral("sqlite:") + file };
    if (demo)
        arguments << QStringLiteral("--demo");

    const ShellRun result = init(arguments);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(QString::fromLocal8Bit(result.out).contains(said), result.out);
    // Opened with no initial data, so that the counts below are of what the command wrote and not
    // of what this call added.
    const std::unique_ptr<Database> database
        = Database::open({ QStringLiteral("sqlite"), file, {}, {}, {} }, InitialData::None);
    QCOMPARE(rowCount(*database, QStringLiteral("GN_EMPRE")), companies);
    // Ties the two together in both directions: rules with --demo, none without it.
    QCOMPARE(rowCount(*database, QStringLiteral("NM_ICIMP")) > 0, demo);
}

void TestInitCommand::aDatabaseThatCannotBeOpenedExitsOne()
{
    // SQLite creates a missing file but not a missing folder, so this path cannot be opened even
    // by a command that creates databases.
    const QString file = m_home.filePath(QStringLiteral("sin-carpeta/nueva.sqlite"));

    const ShellRun result = init(
        { QStringLiteral("--db"), QStringLiteral("sqlite:") + file, QStringLiteral("--demo") });

    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("sin-carpeta")), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
}

void TestInitCommand::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    // The %1 is left for the test, which replaces it with the path of the home folder.
    const QString file = QStringLiteral("sqlite:%1/nueva.sqlite");
    QTest::newRow("without --db") << QStringList { QStringLiteral("--demo") }
                                  << QStringLiteral("--db");
    QTest::newRow("an argument besides the options") << QStringList { QStringLiteral("--db"), file,
        QStringLiteral("demo") } << QStringLiteral("'demo'");
    QTest::newRow("an option of another command") << QStringList { QStringLiteral("--db"), file,
        QStringLiteral("--company"), QStringLiteral("1") }
                                                  << QStringLiteral("company");
    // Exit code 2, not the 1 of a database that cannot be opened, shows that the address itself is
    // rejected. The message has to name the variable to use for the password.
    QTest::newRow("a password in the URI") << QStringList { QStringLiteral("--db"),
        QStringLiteral("postgresql://ana:secreto@db/vardel") }
                                           << QStringLiteral("VARDEL_PASSWORD");
}

void TestInitCommand::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%1"), m_home.path());

    const ShellRun result = init(arguments);

    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(complaint), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
    // A usage error must stop the command before it opens the database, since opening would leave
    // a new file behind.
    QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("nueva.sqlite"))));
}

void TestInitCommand::helpDocumentsTheCommand()
{
    const ShellRun commandHelp = init({ QStringLiteral("--help") });
    QCOMPARE(commandHelp.exitCode, 0);
    for (const char *option : { "--db", "--demo" })
        QVERIFY2(commandHelp.out.contains(option), option);

    // Run without init(), which would put the command's name first and ask for that command's help
    // instead of the shell's.
    const ShellRun shellHelp = runShell({ QStringLiteral("--help") }, m_home.path());
    QCOMPARE(shellHelp.exitCode, 0);
    QVERIFY(shellHelp.out.contains("vardel init"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestInitCommand)
#include "tst_initcommand.moc"
