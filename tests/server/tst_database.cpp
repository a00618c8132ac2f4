/*
 * Opens databases in good and bad conditions and checks what is left behind: a new file with demo
 * data, the seeded tables on each backend, or an error message and an untouched disk. Most
 * failures are provoked by constructing the server object, whose constructor opens the connection
 * and throws; errorOf turns that into text to compare. File tests work in a temporary folder of
 * their own, so its full listing can show stray files. The last test needs no connection and
 * checks the schema tables for consistency.
 */
#include "Database.h"
#include "Exceptions.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "VNmIcimpDmr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return {};
}

// Gives -1 when the query fails, so a missing table is told apart from an empty one, which gives
// 0. The table name is pasted into the text because SQL cannot bind an identifier; pass only names
// from the code.
int count(Database &database, const QString &table)
{
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// For SQLite the file's path goes in the server field; database, user and password stay empty.
ConnectionSettings sqliteFile(const QString &path)
{
    return { QStringLiteral("sqlite"), path, {}, {}, {} };
}

} // namespace

// Lets whole settings travel as a test column, as the rows about cut input do.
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
};

void TestDatabaseOpening::aMissingFileIsCreatedWithTheDemo()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nuevo.sqlite"));
    {
        // The inner block destroys the query and the server before the file's permissions are
        // read, so the second server below opens a file that was closed in between.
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
    // Four is the number of companies in the demo; the next test expects the same count from a
    // fresh seeding.
    QCOMPARE(count(again.database(), QStringLiteral("GN_EMPRE")), 4);
}

void TestDatabaseOpening::theDemoIsSeededOnEveryBackend()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Database &connection = database.database();
    QCOMPARE(count(connection, QStringLiteral("GN_EMPRE")), 4);
    // The table's name is also the failure message, since the loop would otherwise not show which
    // table was empty.
    for (const char *table :
        { "NM_ICIMP", "NM_CONCE", "NM_BEPRO", "NM_GACON", "NM_CTACO", "GN_PROGR" })
        QVERIFY2(count(connection, QString::fromLatin1(table)) > 0, table);
    // Every item type has rules, and every company a logo.
    QSqlQuery query(connection.connection());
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
    // The comparison with 0 proves two things: the table exists, because count() would give -1
    // otherwise, and nothing was seeded into it.
    for (const SchemaTable &table : Schema::tables())
        QCOMPARE(count(database.database(), table.name), 0);
}

void TestDatabaseOpening::aFileThatIsNotOursIsLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a file of another kind")
        << QByteArray("%PDF-1.4 esto no es una base de datos\n").repeated(200)
        << QStringLiteral("no es una base de datos SQLite válida");
    // The length of 16 keeps the terminating zero byte, which is part of SQLite's signature. With
    // 4080 bytes of 0xff the file is 4096 bytes long: the signature is right and everything after
    // it is not.
    QTest::newRow("a damaged database header") << QByteArray("SQLite format 3\0", 16)
            + QByteArray(4080, '\xff') << QStringLiteral("no es una base de datos SQLite válida");
    // Empty content is a signal to the test to build a real SQLite database with a foreign table,
    // not a request for an empty file.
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
            // The handle lives in its own block because removeDatabase() requires that no
            // QSqlDatabase object for the connection is still in use. The query is a temporary and
            // is gone even before close().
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
    // Taken after the file is complete and before the server sees it. Later a new QFileInfo is
    // built, so the time is read from the disk again and not from a cached value.
    const QDateTime modified = QFileInfo(path).lastModified();

    const QString message = errorOf([&] { VNmIcimpDmr server(sqliteFile(path)); });
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    // Nothing else may appear in the folder either, such as a journal that SQLite would place
    // beside a database it writes to.
    QCOMPARE(
        QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("ajeno.db") });
}

void TestDatabaseOpening::aNameThatIsNoValidTextOpensNoFile_data()
{
    QTest::addColumn<QString>("name");
    // What a host hands over when it decoded bytes with an escape, or cut a pair in two.
    QTest::newRow("a lone low surrogate standing for a byte")
        << QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".sqlite");
    QTest::newRow("a lone high surrogate inside the name")
        << QStringLiteral("datos") + QChar(0xD83D) + QStringLiteral("x.sqlite");
    QTest::newRow("a high surrogate at the end of the name")
        << QStringLiteral("datos.sqlite") + QChar(0xD800);
    // Both halves are present, but a valid UTF-16 pair has the high one (D800 to DBFF) first, so
    // each of these stands alone.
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
    // Encoding a lone surrogate replaces it, so a file could appear under a name other than the
    // one asked for. The test therefore lists the whole folder, hidden and system entries
    // included, instead of looking for that name.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

void TestDatabaseOpening::aFileInAMissingFolderIsNamed()
{
    QTemporaryDir folder;
    // Two levels are missing, no and existe. Neither may be created on the way, and the message
    // must give the full path.
    const QString path = folder.filePath(QStringLiteral("no/existe/datos.sqlite"));
    const QString message = errorOf([&] { VNmIcimpDmr server(sqliteFile(path)); });
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY(!QFileInfo::exists(path));
}

void TestDatabaseOpening::anUnreachableServerIsNamedWithoutThePassword()
{
    QTemporaryDir folder;
    // The server is a path in the new folder where nothing exists. The PostgreSQL client library
    // takes a host that begins with a slash as a socket directory, so the attempt fails without
    // any network.
    const ConnectionSettings settings { QStringLiteral("postgresql"),
        folder.filePath(QStringLiteral("sin-servidor")), QStringLiteral("nomina"),
        QStringLiteral("contador"), QStringLiteral("clave-secreta") };
    const QString message = errorOf([&] { VNmIcimpDmr server(settings); });
    QVERIFY2(message.contains(QLatin1String("\"nomina\"")), qPrintable(message));
    QVERIFY2(message.contains(settings.server), qPrintable(message));
    // The message quotes the database and the server, so the password is the one setting checked
    // for absence.
    QVERIFY2(!message.contains(settings.password), qPrintable(message));
}

void TestDatabaseOpening::anUnknownProtocolIsRefused()
{
    const QString message = errorOf([] {
        VNmIcimpDmr server({ QStringLiteral("oracle"), {}, {}, {}, {} });
    });
    QVERIFY2(message.contains(QLatin1String("oracle")), qPrintable(message));
}

void TestDatabaseOpening::outsideInputIsQuotedCutToAReadableLength_data()
{
    QTest::addColumn<ConnectionSettings>("settings");
    QTest::addColumn<QString>("quoted");
    // The megabyte is counted in characters, 1,048,576 of them. Protocol and server are cut to 60
    // characters, a file path to 200.
    const QString megabyte(1024 * 1024, u'x');
    const QString longFolder = QStringLiteral("/no-existe/") + QString(300, u'c');
    QTest::newRow("a megabyte protocol")
        << ConnectionSettings { megabyte, {}, {}, {}, {} } << QString(60, u'x') + u'…';
    QTest::newRow("a megabyte server without a database")
        << ConnectionSettings { QStringLiteral("postgresql"), megabyte, {}, {}, {} }
        << QString(60, u'x') + u'…';
    // The path begins with 11 characters of /no-existe/ and 300 letters, so the first 200 are that
    // start and 189 letters, followed by the ellipsis.
    QTest::newRow("a file in a folder of a long name that does not exist") << ConnectionSettings {
        QStringLiteral("sqlite"), longFolder + QStringLiteral("/vardel.sqlite"), {}, {}, {}
    } << longFolder.left(200) + u'…';
    // The closing quote right after the name shows that no ellipsis is added to a text under the
    // limit.
    QTest::newRow("a short protocol stays whole") << ConnectionSettings { QStringLiteral("oracle"),
        {}, {}, {}, {} } << QStringLiteral("\"oracle\"");
}

void TestDatabaseOpening::outsideInputIsQuotedCutToAReadableLength()
{
    QFETCH(ConnectionSettings, settings);
    QFETCH(QString, quoted);
    const QString message = errorOf([&] { Database::open(settings); });
    // The failure output is itself cut to 400 characters, so a message that did carry the megabyte
    // would not flood the log.
    QVERIFY2(message.contains(quoted), qPrintable(message.left(400)));
    // Finding the cut text does not exclude a second, uncut copy elsewhere in the message; the
    // bound on the total length does.
    QVERIFY2(message.size() < 600, qPrintable(QString::number(message.size())));
}

void TestDatabaseOpening::aColumnNameMeansOneTypeInEveryTable()
{
    for (const SchemaTable &table : Schema::tables()) {
        for (const SchemaColumn &column : table.columns) {
            // The lookup takes a column name without a table, so one declaration has to stand for
            // every table that uses the name. Giving a column a different type or size in one
            // table fails here.
            const SchemaColumn *first = Schema::column(column.name);
            QCOMPARE(first->type, column.type);
            QCOMPARE(first->size, column.size);
        }
    }
}

QTEST_GUILESS_MAIN(TestDatabaseOpening)
#include "tst_database.moc"
