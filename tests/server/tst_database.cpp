/*
 * Opens databases in the ways a login can and checks the outcome: a new SQLite file filled with
 * the demo, foreign or damaged files refused and left as they were, messages that name what was
 * asked for but not the password, and older schemas brought up to date by their owner. The checks
 * read through plain queries in count() and lines(), apart from the statement layer under test.
 * The upgrade test takes a schemaOf() picture, ages the database by hand, reopens it and expects
 * the same picture again. The last two tests look at PostgreSQL's side of prepared statements, in
 * its catalogue and in the test cluster's log.
 */
#include "Database.h"
#include "Exceptions.h"
#include "PreparedStatement.h"
#include "RaisedError.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "TestRole.h"
#include "VNmIcimpDmr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// A failed query gives -1, which is neither 0 nor above it, so a missing table fails both the
// tests that expect an empty table and those that expect rows.
int count(Database &database, const QString &table)
{
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// For SQLite the second field, which holds the server in a PostgreSQL login, holds the file's
// path.
ConnectionSettings sqliteFile(const QString &path)
{
    return { QStringLiteral("sqlite"), path, {}, {}, {} };
}

// Gives each row as one string, its values joined by blanks, so a whole result compares with a
// QStringList. A failed query gives the driver's error as the only row: the comparison then fails
// showing the reason, where an empty list would hide it.
QStringList lines(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        return { query.lastError().text() };
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(u' ');
    }
    return rows;
}

// What the schema holds besides the rows: the history's columns, the triggers (on SQLite with
// their text), the indexes, and on PostgreSQL the functions with the rights they run with, their
// settings and whether everyone may call them.
QStringList schemaOf(TestDatabase &database)
{
    // Each list is ordered by name, so two pictures of the same schema are equal whatever order
    // its objects were made in. An upgrade that recreates a trigger or a function must still end
    // in an equal picture.
    Database &connection = database.database();
    if (database.backend() == Backend::SQLite)
        return lines(connection,
                   QStringLiteral("SELECT name FROM pragma_table_info('NM_ICIMP_HIST') ORDER BY "
                                  "name"))
            + lines(connection,
                QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' "
                               "ORDER BY name"))
            + lines(connection,
                QStringLiteral(
                    "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"));
    return lines(connection,
               QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = "
                              "'nm_icimp_hist'::regclass AND attnum > 0 AND NOT attisdropped "
                              "ORDER BY attname"))
        + lines(connection,
            QStringLiteral("SELECT T.tgname, C.relname FROM pg_trigger T JOIN pg_class C ON C.oid "
                           "= T.tgrelid WHERE NOT T.tgisinternal ORDER BY T.tgname"))
        + lines(connection,
            QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = 'public' ORDER "
                           "BY indexname"))
        + lines(connection,
            QStringLiteral("SELECT proname, prosecdef, array_to_string(proconfig, ';'), "
                           "has_function_privilege('public', oid, 'EXECUTE') FROM pg_proc WHERE "
                           "pronamespace = 'public'::regnamespace ORDER BY proname"));
}

// Runs `text` with `company` bound, its rows read to the end.
void runForCompany(Database &database, const QString &text, int company)
{
    // Asks prepare() for the statement at each call and keeps none itself, so a second call with
    // the same text shows whether the Database reuses what it has prepared.
    const std::shared_ptr<PreparedStatement> statement = database.prepare(text);
    database.execute(*statement, { { QStringLiteral("EMPRESA"), FieldType::Integer, company } });
    while (statement->next()) { }
    statement->finish();
}

// The statements the test cluster's log shows for the server process `pid` (logged when the
// session says so), or none when the cluster's folder is not known.
QStringList loggedStatements(const QString &pid)
{
    QFile log(qEnvironmentVariable("VARDEL_TEST_PG_DIR") + QStringLiteral("/server.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // The mark relies on the cluster writing the process number in brackets right before the
    // level, and on the two blanks PostgreSQL puts after "LOG:".
    const QString mark = QStringLiteral("[%1] LOG:  statement: ").arg(pid);
    QStringList statements;
    // Keeps the first word after the mark: a line ending in "[4242] LOG:  statement: DEALLOCATE x"
    // gives "DEALLOCATE". Further lines of a statement written over several carry no mark and are
    // passed over, so each statement counts once.
    for (const QString &line : QString::fromUtf8(log.readAll()).split(u'\n'))
        if (const qsizetype at = line.indexOf(mark); at >= 0)
            statements << line.mid(at + mark.size()).section(u' ', 0, 0);
    return statements;
}

} // namespace

// Needed for the "settings" column of outsideInputIsQuotedCutToAReadableLength, which carries
// whole logins.
Q_DECLARE_METATYPE(ConnectionSettings)

class TestDatabaseOpening : public QObject {
    Q_OBJECT
private slots:
    void aMissingFileIsCreatedWithTheDemo();
    void theDemoIsSeededOnEveryBackend_data() { addBackendRows(); }
    void theDemoIsSeededOnEveryBackend();
    void anEmptySchemaHasEveryTable_data() { addBackendRows(); }
    void anEmptySchemaHasEveryTable();
    void aFileThatIsNotOursIsLeftUntouched_data();
    void aFileThatIsNotOursIsLeftUntouched();
    void aFileInAMissingFolderIsNamed();
    void aNameThatIsNoValidTextOpensNoFile_data();
    void aNameThatIsNoValidTextOpensNoFile();
    void anUnreachableServerIsNamedWithoutThePassword();
    void anUnknownProtocolIsRefused();
    void outsideInputIsQuotedCutToAReadableLength_data();
    void outsideInputIsQuotedCutToAReadableLength();
    void aColumnNameMeansOneTypeInEveryTable();
    void anUpToDateDatabaseIsCheckedWithOneStatement_data() { addBackendRows(); }
    void anUpToDateDatabaseIsCheckedWithOneStatement();
    void aDatabaseOfAnEarlierVersionIsBroughtUpToDateByItsOwner_data();
    void aDatabaseOfAnEarlierVersionIsBroughtUpToDateByItsOwner();
    void aStatementRunAgainIsPreparedOnceOnTheServer();
    void aClosedDatabaseFreesItsStatementsWithItsSession();
};

void TestDatabaseOpening::aMissingFileIsCreatedWithTheDemo()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nuevo.sqlite"));
    {
        // The block closes the server before the file's permissions are read and before the second
        // opening, which must find a finished file instead of sharing a live one.
        VNmIcimpDmr server(sqliteFile(path));
        QSqlQuery query(server.database().connection());
        QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
        QCOMPARE(query.value(0).toString().toLower(), QStringLiteral("wal"));
    }
    // Readable and writable by its owner only (the user's bits repeat the owner's for its owner).
    QCOMPARE(QFile::permissions(path),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser);
    // Opening it again keeps what is there.
    VNmIcimpDmr again(sqliteFile(path));
    // A second seeding would either fail on the keys or change the number, so 4 shows the demo was
    // written once.
    QCOMPARE(count(again.database(), QStringLiteral("GN_EMPRE")), 4);
}

void TestDatabaseOpening::theDemoIsSeededOnEveryBackend()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Database &connection = database.database();
    QCOMPARE(count(connection, QStringLiteral("GN_EMPRE")), 4);
    for (const char *table :
        { "NM_ICIMP", "NM_CONCE", "NM_BEPRO", "NM_GACON", "NM_CTACO", "GN_PROGR" })
        QVERIFY2(count(connection, QString::fromLatin1(table)) > 0, table);
    // Every item type has rules, and every company a logo.
    QSqlQuery query(connection.connection());
    // Counts the distinct letters among the rules: a letter of the four with no rule at all would
    // leave 3.
    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(DISTINCT TIP_CONC) FROM NM_ICIMP"))
        && query.next());
    QCOMPARE(query.value(0).toInt(), 4);
    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE BMP_REPO IS NULL"))
        && query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    QVERIFY(
        query.exec(QStringLiteral("SELECT COUNT(*) FROM NM_GACON WHERE TIP_GAST NOT IN ('G', 'P')"))
        && query.next());
    QCOMPARE(query.value(0).toInt(), 0);
}

void TestDatabaseOpening::anEmptySchemaHasEveryTable()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    // Walks the schema's own list, so a table added there is covered without a change here. A
    // table the opening did not create counts as -1 and fails against 0.
    for (const SchemaTable &table : Schema::tables())
        QCOMPARE(count(database.database(), table.name), 0);
}

void TestDatabaseOpening::aFileThatIsNotOursIsLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    // The line is 38 bytes long, so 200 copies give 7600 bytes: far more than SQLite's 100-byte
    // header, which rules out a refusal merely for a file too short.
    QTest::newRow("a file of another kind")
        << QByteArray("%PDF-1.4 esto no es una base de datos\n").repeated(200)
        << QStringLiteral("no es una base de datos SQLite válida");
    // The length of 16 is given because the signature ends in a zero byte that a plain C string
    // would lose. With the 4080 bytes after it the file has 4096, a usual page size: the signature
    // is right and the rest of the header is nonsense.
    QTest::newRow("a damaged database header") << QByteArray("SQLite format 3\0", 16)
            + QByteArray(4080, '\xff') << QStringLiteral("no es una base de datos SQLite válida");
    // Empty content is the sign for the test to make a real SQLite database with a table of its
    // own, which no fixed bytes could stand for as plainly.
    QTest::newRow("another application's database")
        << QByteArray() << QStringLiteral("otra aplicación");
}

void TestDatabaseOpening::aFileThatIsNotOursIsLeftUntouched()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ajeno.db"));
    if (content.isEmpty()) {
        {
            // The handle lives in a block of its own because removeDatabase() wants no
            // QSqlDatabase or query of that connection left; otherwise Qt warns that it is still
            // in use.
            QSqlDatabase foreign
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ajena"));
            foreign.setDatabaseName(path);
            QVERIFY(foreign.open());
            QSqlQuery(foreign).exec(
                QStringLiteral("CREATE TABLE CLIENTES (ID INTEGER PRIMARY KEY, NOMBRE TEXT)"));
            foreign.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("ajena"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    // Bytes and time are both kept, since a rewrite with the same bytes would show only in the
    // time.
    const QDateTime modified = QFileInfo(path).lastModified();

    // The opening must throw; errorOf() hands back the message, which has to give the reason and
    // the file's path.
    const QString message = errorOf([&] { VNmIcimpDmr server(sqliteFile(path)); });
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    // The folder must hold the one file still: a journal or a write-ahead log left beside it would
    // mean that the opening had begun to write.
    QCOMPARE(
        QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("ajeno.db") });
}

void TestDatabaseOpening::aNameThatIsNoValidTextOpensNoFile_data()
{
    // In UTF-16 a high surrogate (D800 to DBFF) counts only right before a low one (DC00 to DFFF).
    // Each name here breaks that pairing in another way, so it has no valid form in UTF-8.
    QTest::addColumn<QString>("name");
    // What a host hands over when it decoded bytes with an escape, or cut a pair in two.
    QTest::newRow("a lone low surrogate standing for a byte")
        << QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".sqlite");
    QTest::newRow("a lone high surrogate inside the name")
        << QStringLiteral("datos") + QChar(0xD83D) + QStringLiteral("x.sqlite");
    QTest::newRow("a high surrogate at the end of the name")
        << QStringLiteral("datos.sqlite") + QChar(0xD800);
    // The same two units in the other order would make one valid character; this way round each of
    // them stands alone.
    QTest::newRow("a pair in the wrong order")
        << QStringLiteral("datos") + QChar(0xDE00) + QChar(0xD83D) + QStringLiteral(".sqlite");
}

void TestDatabaseOpening::aNameThatIsNoValidTextOpensNoFile()
{
    QFETCH(QString, name);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    const QString message = errorOf([&] { VNmIcimpDmr server(sqliteFile(path)); });
    QVERIFY2(message.contains(QStringLiteral("no forman texto válido")), qPrintable(message));
    // The filter also takes in hidden and system entries and folders, so a file made under a
    // replaced or shortened name would be noticed as well.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

void TestDatabaseOpening::aFileInAMissingFolderIsNamed()
{
    QTemporaryDir folder;
    // Neither folder of the path exists, and the opening must not make them: it reports the path
    // and leaves nothing behind.
    const QString path = folder.filePath(QStringLiteral("no/existe/datos.sqlite"));
    const QString message = errorOf([&] { VNmIcimpDmr server(sqliteFile(path)); });
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY(!QFileInfo::exists(path));
}

void TestDatabaseOpening::anUnreachableServerIsNamedWithoutThePassword()
{
    QTemporaryDir folder;
    // On Unix, PostgreSQL's client library takes a host that begins with a slash for the folder of
    // a local socket. Nothing listens in this new folder, so the connection fails at once, with no
    // network or name lookup involved.
    const ConnectionSettings settings { QStringLiteral("postgresql"),
        folder.filePath(QStringLiteral("sin-servidor")), QStringLiteral("nomina"),
        QStringLiteral("contador"), QStringLiteral("clave-secreta") };
    const QString message = errorOf([&] { VNmIcimpDmr server(settings); });
    QVERIFY2(message.contains(QLatin1String("\"nomina\"")), qPrintable(message));
    QVERIFY2(message.contains(settings.server), qPrintable(message));
    QVERIFY2(!message.contains(settings.password), qPrintable(message));
}

void TestDatabaseOpening::anUnknownProtocolIsRefused()
{
    // Goes through the server's constructor, so the refusal of the settings is shown to reach
    // whoever opens a server.
    const QString message = errorOf([] {
        VNmIcimpDmr server({ QStringLiteral("oracle"), {}, {}, {}, {} });
    });
    QVERIFY2(message.contains(QLatin1String("oracle")), qPrintable(message));
}

void TestDatabaseOpening::outsideInputIsQuotedCutToAReadableLength_data()
{
    QTest::addColumn<ConnectionSettings>("settings");
    QTest::addColumn<QString>("quoted");
    const QString megabyte(1024 * 1024, u'x');
    // The folder's name has 11 characters before the c's, so its first 200 are those 11 and 189
    // c's. A path is cut at 200, where a protocol or a server's name is cut at 60.
    const QString longFolder = QStringLiteral("/no-existe/") + QString(300, u'c');
    QTest::newRow("a megabyte protocol")
        << ConnectionSettings { megabyte, {}, {}, {}, {} } << QString(60, u'x') + u'…';
    QTest::newRow("a megabyte server without a database")
        << ConnectionSettings { QStringLiteral("postgresql"), megabyte, {}, {}, {} }
        << QString(60, u'x') + u'…';
    QTest::newRow("a file in a folder of a long name that does not exist") << ConnectionSettings {
        QStringLiteral("sqlite"), longFolder + QStringLiteral("/vardel.sqlite"), {}, {}, {}
    } << longFolder.left(200) + u'…';
    QTest::newRow("a short protocol stays whole") << ConnectionSettings { QStringLiteral("oracle"),
        {}, {}, {}, {} } << QStringLiteral("\"oracle\"");
}

void TestDatabaseOpening::outsideInputIsQuotedCutToAReadableLength()
{
    QFETCH(ConnectionSettings, settings);
    QFETCH(QString, quoted);
    const QString message = errorOf([&] { Database::open(settings); });
    // Prints 400 characters at most, so that a cut that fails does not spill a megabyte into the
    // test's output.
    QVERIFY2(message.contains(quoted), qPrintable(message.left(400)));
    // The whole message is bounded as well: the long text could be quoted short in one place and
    // still come in whole through another, such as the driver's own error.
    QVERIFY2(message.size() < 600, qPrintable(QString::number(message.size())));
}

void TestDatabaseOpening::aColumnNameMeansOneTypeInEveryTable()
{
    for (const SchemaTable &table : Schema::tables()) {
        for (const SchemaColumn &column : table.columns) {
            // Looks the column up by its name alone and compares the answer with the column of the
            // table in hand. If two tables gave one name different types or sizes, the single
            // answer could not match both.
            const SchemaColumn *first = Schema::column(column.name);
            QCOMPARE(first->type, column.type);
            QCOMPARE(first->size, column.size);
        }
    }
}

// Its tables, columns, guards, indexes, change signals and history asked at once: over a network
// each statement is a trip the user waits for.
void TestDatabaseOpening::anUpToDateDatabaseIsCheckedWithOneStatement()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    const std::unique_ptr<Database> again = Database::open(database.settings(), InitialData::None);
    const SqlDialect &dialect = again->dialect();
    // Counts the dialect's session statements, its schema statement when it has one, and one more
    // for the whole check. With two session statements and a schema statement that makes 4; a
    // check that asked for one object at a time would go over it.
    QCOMPARE(again->statementsRun(),
        quint64(dialect.sessionStatements().size() + (dialect.schemaStatement().isEmpty() ? 0 : 1)
            + 1));
}

void TestDatabaseOpening::aDatabaseOfAnEarlierVersionIsBroughtUpToDateByItsOwner_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("earlier"); // what makes today's database an earlier one
    // The refusal joins these with ", " and is compared whole, so their order in each row has to
    // be the order in which the message lists them.
    QTest::addColumn<QStringList>("objects"); // what a role without the owner's rights is told
    const QStringList history = { QStringLiteral("NM_ICIMP_HIST_A"),
        QStringLiteral("NM_ICIMP_HIST_M"), QStringLiteral("NM_ICIMP_HIST_E") };
    for (Backend backend : availableBackends()) {
        // Adds the backend to the row's name and as its first value, which each row needs since
        // the cases differ between the engines.
        const auto add = [backend](const char *name, const QStringList &earlier,
                             const QStringList &objects) {
            QTest::newRow(rowName(name, backend).constData()) << backend << earlier << objects;
        };
        add("a history made before roles were recorded",
            { QStringLiteral("ALTER TABLE NM_ICIMP_HIST DROP COLUMN ROL_HIST") },
            { QStringLiteral("NM_ICIMP_HIST.ROL_HIST") });
        add("rules made before the index of their expenses",
            { QStringLiteral("DROP INDEX NM_ICIMP_GASTO") }, { QStringLiteral("NM_ICIMP_GASTO") });
        if (backend == Backend::SQLite) {
            // The trigger keeps its name and loses its text, so a check by name alone would take
            // this database for a current one.
            add("a guard of an earlier text",
                { QStringLiteral("DROP TRIGGER NM_ICIMP_GASTOS"),
                    QStringLiteral("CREATE TRIGGER NM_ICIMP_GASTOS BEFORE INSERT ON NM_ICIMP FOR "
                                   "EACH ROW BEGIN SELECT 1; END") },
                { QStringLiteral("NM_ICIMP_GASTOS") });
            add("expenses made before their kinds were guarded",
                { QStringLiteral("DROP TRIGGER NM_GACON_TIPO") },
                { QStringLiteral("NM_GACON_TIPO") });
            // The cases below change functions, their settings and their rights, which SQLite does
            // not have.
            continue;
        }
        // The trigger goes first: PostgreSQL refuses to drop a function that a trigger still uses.
        add("expenses made before their kinds were guarded",
            { QStringLiteral("DROP TRIGGER NM_GACON_TIPO ON NM_GACON"),
                QStringLiteral("DROP FUNCTION nm_gacon_tipo_fn()") },
            { QStringLiteral("NM_GACON_TIPO") });
        // RESET takes the setting off the function, which then runs with whatever its caller's
        // session has. Its text is unchanged, so only the stored settings tell the two versions
        // apart.
        add("a guard that plans with sequential scans",
            { QStringLiteral("ALTER FUNCTION nm_icimp_gastos_fn() RESET enable_seqscan") },
            { QStringLiteral("NM_ICIMP_GASTOS") });
        // One function serves the history's three triggers, so the message names all three
        // although a single object was altered.
        add("a history function that plans with sequential scans",
            { QStringLiteral("ALTER FUNCTION nm_icimp_hist_fn() RESET enable_seqscan") }, history);
        // PostgreSQL looks for tables in the session's temporary schema first unless the search
        // path names that schema elsewhere. A path without it lets a writer's temporary table take
        // the place of the real one inside the function.
        add("a history function that resolves a writer's temporary tables first",
            { QStringLiteral(
                "ALTER FUNCTION nm_icimp_hist_fn() SET search_path = \"$user\", public") },
            history);
        add("a history function everyone may call",
            { QStringLiteral("GRANT EXECUTE ON FUNCTION nm_icimp_hist_fn() TO PUBLIC") }, history);
        // The function would then need the writer to have rights on the history's table, which a
        // role with rights on the rules alone does not have.
        add("a history function that writes with the writer's rights",
            { QStringLiteral("ALTER FUNCTION nm_icimp_hist_fn() SECURITY INVOKER") }, history);
        add("a sealing at the commit everyone may call",
            { QStringLiteral("GRANT EXECUTE ON FUNCTION nm_icimp_hist_sello_fn() TO PUBLIC") },
            history);
        // Here the database has something too many instead of something missing: the upgrade must
        // remove the extra trigger and its function, since schemaOf() lists both. The message
        // still names the history's three triggers and not the extra one.
        add("a history that takes its lock at every writer's first write",
            { QStringLiteral("CREATE FUNCTION NM_ICIMP_BLOQUEO_HIST_FN() RETURNS trigger LANGUAGE "
                             "plpgsql AS $$ BEGIN PERFORM pg_advisory_xact_lock(7265111); RETURN "
                             "NEW; END $$"),
                QStringLiteral("CREATE TRIGGER NM_ICIMP_BLOQUEO_HIST BEFORE INSERT OR UPDATE OR "
                               "DELETE ON NM_ICIMP FOR EACH ROW EXECUTE FUNCTION "
                               "NM_ICIMP_BLOQUEO_HIST_FN()") },
            history);
        add("a guard that resolves a writer's temporary tables first",
            { QStringLiteral("ALTER FUNCTION nm_icimp_gastos_fn() RESET search_path") },
            { QStringLiteral("NM_ICIMP_GASTOS") });
        add("a guard everyone may call",
            { QStringLiteral("GRANT EXECUTE ON FUNCTION nm_icimp_gastos_cambio_fn() TO PUBLIC") },
            { QStringLiteral("NM_ICIMP_GASTOS_CAMBIO") });
        add("an expense kinds' guard everyone may call",
            { QStringLiteral("GRANT EXECUTE ON FUNCTION nm_gacon_tipo_fn() TO PUBLIC") },
            { QStringLiteral("NM_GACON_TIPO") });
        // Each watched table has a signal trigger named after it, and they share
        // vardel_master_changed(); altering that one function makes every signal outdated.
        QStringList changeSignals;
        for (const QString &table : Schema::watchedMasters())
            changeSignals << table + QStringLiteral("_CHANGED");
        add("a change signal that resolves a writer's temporary tables first",
            { QStringLiteral("ALTER FUNCTION vardel_master_changed() RESET search_path") },
            changeSignals);
        // As the version before this one left a database: every function run with the search
        // path of the session that made it, with sequential scans and open to everyone, the lock
        // taken at the first write, no rows kept for the commit, no role, the expenses' kinds
        // unguarded.
        QStringList before = {
            QStringLiteral("DROP TRIGGER NM_GACON_TIPO ON NM_GACON"),
            QStringLiteral("DROP FUNCTION nm_gacon_tipo_fn()"),
            QStringLiteral("DROP INDEX NM_ICIMP_GASTO"),
            QStringLiteral("DROP TRIGGER NM_ICIMP_HIST_SELLO ON NM_ICIMP_HIST_TRAN"),
            QStringLiteral("DROP FUNCTION nm_icimp_hist_sello_fn()"),
            QStringLiteral("DROP TABLE NM_ICIMP_HIST_PEND, NM_ICIMP_HIST_TRAN"),
            QStringLiteral("ALTER TABLE NM_ICIMP_HIST DROP COLUMN ROL_HIST"),
            QStringLiteral("CREATE FUNCTION NM_ICIMP_BLOQUEO_HIST_FN() RETURNS trigger LANGUAGE "
                           "plpgsql AS $$ BEGIN PERFORM pg_advisory_xact_lock(7265111); RETURN "
                           "NEW; END $$"),
            QStringLiteral("CREATE TRIGGER NM_ICIMP_BLOQUEO_HIST BEFORE INSERT OR UPDATE OR DELETE "
                           "ON NM_ICIMP FOR EACH ROW EXECUTE FUNCTION NM_ICIMP_BLOQUEO_HIST_FN()"),
        };
        // Gives each of the four functions the same three changes, 12 statements on top of the
        // nine above. All of them run in the order listed, so triggers are gone before their
        // functions are dropped.
        for (const char *function : { "nm_icimp_hist_fn", "nm_icimp_gastos_fn",
                 "nm_icimp_gastos_cambio_fn", "vardel_master_changed" })
            before << QStringLiteral("ALTER FUNCTION %1() SET search_path = \"$user\", public")
                          .arg(QLatin1String(function))
                   << QStringLiteral("ALTER FUNCTION %1() RESET enable_seqscan")
                          .arg(QLatin1String(function))
                   << QStringLiteral("GRANT EXECUTE ON FUNCTION %1() TO PUBLIC")
                          .arg(QLatin1String(function));
        add("a database of the version before", before,
            QStringList { QStringLiteral("NM_ICIMP_HIST.ROL_HIST"),
                QStringLiteral("NM_ICIMP_GASTOS"), QStringLiteral("NM_ICIMP_GASTOS_CAMBIO"),
                QStringLiteral("NM_GACON_TIPO"), QStringLiteral("NM_ICIMP_GASTO") }
                + changeSignals + history);
    }
}

void TestDatabaseOpening::aDatabaseOfAnEarlierVersionIsBroughtUpToDateByItsOwner()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, objects);
    // Taken from a database just made, this is what the upgrade has to arrive at; no list of
    // expected objects is kept here.
    const QStringList current = schemaOf(database);
    QSqlQuery query(database.database().connection());
    for (const QString &statement : earlier)
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    // Makes sure the statements changed something schemaOf() can see; otherwise the comparison
    // after the upgrade would hold without any upgrade.
    QVERIFY(schemaOf(database) != current);

    // The order matters: the clerk is refused while the database is old, the owner's opening
    // brings it up to date, and then the same clerk gets in. Had the owner opened first, the
    // refusal could not be seen.
    if (database.backend() == Backend::PostgreSQL) {
        TestRole clerk(database, QStringLiteral("vardel_auxiliar"), RoleRights::Clerk,
            QStringLiteral("Auxiliar-3"));
        const ConnectionSettings settings = database.settings();
        QCOMPARE(errorOf([&] { Database::open(clerk.settings(), InitialData::None); }),
            QStringLiteral("No se puede abrir la base de datos \"%1\" del servidor \"%2\" con el "
                           "rol \"%3\": le faltan objetos de esta versión (%4) y solo su "
                           "propietario puede crearlos, abriéndola una vez con vardel y el rol "
                           "propietario (--db postgresql://PROPIETARIO@SERVIDOR/BASE), lo que la "
                           "pone al día para todos.")
                .arg(settings.database, settings.server, clerk.name(),
                    objects.join(QStringLiteral(", "))));
        // An empty message means that nothing was thrown. The Database returned is dropped at
        // once, as the opening itself does the upgrade.
        QCOMPARE(errorOf([&] { Database::open(settings, InitialData::None); }), QString());
        QCOMPARE(errorOf([&] { Database::open(clerk.settings(), InitialData::None); }), QString());
    } else {
        QCOMPARE(
            errorOf([&] { Database::open(database.settings(), InitialData::None); }), QString());
    }
    QCOMPARE(schemaOf(database), current);
    // And writes go on into the history. (Its chain is not asked: taking the role away from
    // rows sealed with one breaks it, as it would any change of a sealed row.)
    QVERIFY2(query.exec(QStringLiteral("UPDATE NM_ICIMP SET OBS_ERVA = 'AL DIA' WHERE COD_EMPR = 1 "
                                       "AND TIP_CONC = 'C' AND COD_CONC = 2 AND COD_GAST = 10")),
        qPrintable(query.lastError().text()));
    // The newest row alone is read: the update changes a single recorded field, so its row has the
    // highest number.
    QVERIFY(
        query.exec(QStringLiteral("SELECT VAL_NUEV FROM NM_ICIMP_HIST ORDER BY SEC_HIST DESC")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("AL DIA"));
}

// Preparing is a trip to the server of its own: a statement the connection has prepared is run
// again as it is, not prepared anew.
void TestDatabaseOpening::aStatementRunAgainIsPreparedOnceOnTheServer()
{
    if (!postgresAvailable())
        VARDEL_SKIP_WITHOUT_POSTGRES(QStringLiteral("the server's prepared statements"));
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &connection = database.database();
    const QString text = QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMPRESA");
    // The second run binds another value and the third returns to the first, so reuse must depend
    // on the text and not on the value.
    for (int company : { 1, 2, 1 })
        runForCompany(connection, text, company);
    // The view shows the prepared statements of the session that asks, so the question goes
    // through the same connection. The "$1" in the pattern is the form in which :EMPRESA reaches
    // the server.
    QCOMPARE(lines(connection,
                 QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement "
                                "LIKE '%GN_EMPRE WHERE COD_EMPR = $1%'")),
        QStringList { QStringLiteral("1") });
}

// A statement prepared on the server lives as long as the session: closing ends both at once,
// without a trip to the server to free each statement.
void TestDatabaseOpening::aClosedDatabaseFreesItsStatementsWithItsSession()
{
    if (!postgresAvailable())
        VARDEL_SKIP_WITHOUT_POSTGRES(QStringLiteral("the server's log"));
    if (qEnvironmentVariableIsEmpty("VARDEL_TEST_PG_DIR"))
        QSKIP("the test cluster's folder (VARDEL_TEST_PG_DIR), where its log is, is not known");
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    // A connection of its own, beside the test database's, so that it can be closed while the
    // database goes on.
    std::unique_ptr<Database> connection = Database::open(database.settings(), InitialData::None);
    // Applies to this session only, and PostgreSQL lets a superuser, or a role granted the right,
    // change it. It comes before the first prepare, which would otherwise be absent from the log.
    connection->run(QStringLiteral("SET log_statement = 'all'"));
    // Asked while the session is alive, because the log is searched for this process after it has
    // ended.
    const QStringList pid = lines(*connection, QStringLiteral("SELECT pg_backend_pid()"));
    QCOMPARE(pid.size(), 1);
    runForCompany(
        *connection, QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :EMPRESA"), 1);
    runForCompany(
        *connection, QStringLiteral("SELECT COUNT(*) FROM NM_CONCE WHERE COD_EMPR = :EMPRESA"), 1);
    connection.reset();
    const QStringList statements = loggedStatements(pid.first());
    // Two different texts give two PREPAREs. This count also guards the next one: an unreadable
    // log gives an empty list, which would show no DEALLOCATE either.
    QCOMPARE(statements.count(QStringLiteral("PREPARE")), 2);
    QCOMPARE(statements.count(QStringLiteral("DEALLOCATE")), 0);
}

QTEST_GUILESS_MAIN(TestDatabaseOpening)
#include "tst_database.moc"
