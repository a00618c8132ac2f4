// `vardel load` as whoever starts a real company runs it: the example masters of a new company
// loaded one after the other into a new database, a preview a script reads back, and nothing
// written when a line is refused.

#include "Database.h"
#include "ShellCommand.h"
#include "SpanishSpreadsheet.h"
#include "TableWriter.h"
#include "TestDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// Each name is both a value of --master and the name of an example file. The order counts: the
// company has to be stored before the masters that belong to it.
const char *const masterFiles[] = { "empresas", "cuentas", "gastos", "conceptos", "beneficiarios" };

QString example(const char *master)
{
    return QStringLiteral(VARDEL_EXAMPLES_DIR "/%1.csv").arg(QLatin1String(master));
}

// The body lines of an example file.
qint64 linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // trimmed drops the final line break, so the breaks that remain are as many as the lines under
    // the heading: a heading and three lines give 3. A quoted name with a line break inside would
    // be counted twice.
    return file.readAll().trimmed().count('\n');
}

// The text goes in after FROM as it is, so it can carry a condition, as in "GN_EMPRE WHERE
// COD_EMPR = 10".
qint64 rowCount(Database &database, const QString &from)
{
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(from)) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// One number for the five tables that load writes, taken before and after a run that must add
// nothing.
qint64 allRows(Database &database)
{
    qint64 rows = 0;
    for (const char *table : { "GN_EMPRE", "NM_CTACO", "NM_GACON", "NM_CONCE", "NM_BEPRO" })
        rows += rowCount(database, QString::fromLatin1(table));
    return rows;
}

// The statuses of the lines of a JSON preview.
QStringList statusesOf(const QByteArray &json)
{
    QStringList statuses;
    // Text that is not JSON ends up as an empty list, because each step gives an empty value
    // instead of failing. A comparison with the expected statuses then fails in the ordinary way.
    for (const QJsonValue line : QJsonDocument::fromJson(json).object().value(u"lines").toArray())
        statuses << line.toObject().value(u"status").toString();
    return statuses;
}

} // namespace

// The tests go from a full start of a company to single cases. Those that depend on the database
// run on every backend; those about reading files or arguments use SQLite alone.
class TestLoadCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theExamplesStartANewCompany_data() { addBackendRows(); }
    void theExamplesStartANewCompany();
    void aRefusedLineExitsOneAndWritesNothing_data() { addBackendRows(); }
    void aRefusedLineExitsOneAndWritesNothing();
    void aDryRunListsTheLinesAndWritesNothing();
    void aLineBreakInANameShowsOnItsLine();
    void aWorkbookLoadsAsACsvFileDoes();
    void aSpanishSpreadsheetsFileLoadsAndSaysItsSeparator();
    void aFileThatCannotBeReadExitsOne();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void helpDocumentsTheColumns();

private:
    // Puts in --db when a database is given; without one, the arguments carry it themselves or go
    // without.
    ShellRun load(const QStringList &arguments, const TestDatabase *database = nullptr);
    // Returns the path of a new file with this content, or an empty text if it could not be
    // written.
    QString writeFile(const QByteArray &content);

    QTemporaryDir m_home;
};

void TestLoadCommand::initTestCase()
{
    QVERIFY(m_home.isValid());
    // A missing example stops the run here with its name, before a load fails for a less obvious
    // reason.
    for (const char *master : masterFiles)
        QVERIFY2(QFile::exists(example(master)), master);
}

ShellRun TestLoadCommand::load(const QStringList &arguments, const TestDatabase *database)
{
    QStringList commandLine { QStringLiteral("load") };
    if (database)
        commandLine << QStringLiteral("--db") << databaseArgument(*database);
    return runShell(commandLine + arguments, m_home.path(), database);
}

QString TestLoadCommand::writeFile(const QByteArray &content)
{
    // The counter lives across calls, so the files are carga-1.csv, carga-2.csv and so on, and one
    // test never overwrites the file of another.
    static int files = 0;
    const QString path = m_home.filePath(QStringLiteral("carga-%1.csv").arg(++files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// Loads the five masters in their order, counts the rows against the lines of the files, and loads
// one file a second time to see it recognised as unchanged.
void TestLoadCommand::theExamplesStartANewCompany()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    const ShellRun init
        = runShell({ QStringLiteral("init"), QStringLiteral("--db"), databaseArgument(database) },
            m_home.path(), &database);
    QCOMPARE(init.exitCode, 0);

    for (const char *master : masterFiles) {
        QStringList arguments { QStringLiteral("--master"), QString::fromLatin1(master),
            QStringLiteral("--format"), QStringLiteral("json"), example(master) };
        // The companies are the one master that refuses --company; the other four require it. 10
        // is the code of the company in the example file.
        if (qstrcmp(master, "empresas") != 0)
            arguments << QStringLiteral("--company") << QStringLiteral("10");
        const ShellRun result = load(arguments, &database);
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        const QStringList statuses = statusesOf(result.out);
        // Builds a list of as many "new" as the file has lines, so both a missing line and a line
        // with another status fail.
        QCOMPARE(statuses, QStringList(linesOf(example(master)), QStringLiteral("new")));
        // The statuses would read the same in a dry run; this field tells that the rows were
        // stored.
        QVERIFY(QJsonDocument::fromJson(result.out).object().value(u"written").toBool());
    }
    Database &connection = database.database();
    QCOMPARE(rowCount(connection, QStringLiteral("GN_EMPRE WHERE COD_EMPR = 10")), 1);
    // As the database started empty, the rows of company 10 must be exactly as many as the lines
    // of the file.
    QCOMPARE(rowCount(connection, QStringLiteral("NM_CTACO WHERE COD_EMPR = 10")),
        linesOf(example("cuentas")));
    QCOMPARE(rowCount(connection, QStringLiteral("NM_GACON WHERE COD_EMPR = 10")),
        linesOf(example("gastos")));
    QCOMPARE(rowCount(connection, QStringLiteral("NM_CONCE WHERE COD_EMPR = 10")),
        linesOf(example("conceptos")));
    QCOMPARE(rowCount(connection, QStringLiteral("NM_BEPRO WHERE COD_EMPR = 10")),
        linesOf(example("beneficiarios")));
    // Reading back a name with an accent shows that the encoding survives the whole way from the
    // file to the table.
    QCOMPARE(rowCount(connection,
                 QStringLiteral("NM_CTACO WHERE COD_CUEN = '236505' AND NOM_CUEN = "
                                "'RETENCIÓN POR SALARIOS'")),
        1);

    // The same file again finds every row as it left it.
    const ShellRun again
        = load({ QStringLiteral("--master"), QStringLiteral("gastos"), QStringLiteral("--company"),
                   QStringLiteral("10"), example("gastos") },
            &database);
    QCOMPARE(again.exitCode, 0);
    // The example has three expenses and all of them count as equal, so nothing is written twice.
    QVERIFY2(again.out.contains("0 nuevas, 0 cambiadas, 3 iguales, 0 rechazadas"), again.out);
}

void TestLoadCommand::aRefusedLineExitsOneAndWritesNothing()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    const qint64 before = allRows(database.database());
    const QString file = writeFile("gasto,nombre,tipo\r\n"
                                   "40,GASTOS DE DISTRIBUCIÓN,P\r\n"
                                   "20,GASTOS DE VENTAS Y MERCADEO,P\r\n"
                                   "50,OTROS,X\r\n");

    const ShellRun result = load({ QStringLiteral("--master"), QStringLiteral("gastos"),
                                     QStringLiteral("--company"), QStringLiteral("1"), file },
        &database);

    // A refused line is part of the listing, so it goes to the normal output and the error output
    // stays empty.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 1);
    const QString listing = QString::fromUtf8(result.out);
    const QStringList lines = listing.split(u'\n', Qt::SkipEmptyParts);
    // A heading, the three lines of the file and the summary.
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("2      nueva")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains(
                 QStringLiteral("nombre: GASTOS DE VENTAS -> GASTOS DE VENTAS Y MERCADEO; ")),
        qPrintable(lines.at(2)));
    QVERIFY2(lines.at(3).contains(
                 QStringLiteral("«X» no vale en «tipo»: debe ser G (general) o P (particular)")),
        qPrintable(lines.at(3)));
    // Each count takes its own singular or plural: "1 nueva" but "0 iguales".
    QCOMPARE(lines.at(4),
        QStringLiteral("1 nueva, 1 cambiada, 0 iguales, 1 rechazada. Hay líneas rechazadas: no se "
                       "escribió nada."));
    // The new line was valid by itself, yet it must not be stored: one refused line holds back the
    // whole file.
    QCOMPARE(allRows(database.database()), before);
}

void TestLoadCommand::aDryRunListsTheLinesAndWritesNothing()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    const qint64 before = allRows(database.database());

    // The example's company is new to the demo, so a real load would raise the count compared
    // below.
    const ShellRun result = load({ QStringLiteral("--master"), QStringLiteral("empresas"),
                                     QStringLiteral("--dry-run"), example("empresas") },
        &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.contains("Prueba: no se escribió nada."), result.out);
    QCOMPARE(allRows(database.database()), before);
}

// A line break inside a name would start a line of its own in the listing: it shows as "⏎".
void TestLoadCommand::aLineBreakInANameShowsOnItsLine()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    // The quotes make the line break part of the name. The name stored for 20 has a space in that
    // place, so the line counts as a change and the listing shows both names.
    const QString file = writeFile("gasto,nombre,tipo\r\n"
                                   "20,\"GASTOS\r\nDE VENTAS\",P\r\n");

    const ShellRun result
        = load({ QStringLiteral("--master"), QStringLiteral("gastos"), QStringLiteral("--company"),
                   QStringLiteral("1"), QStringLiteral("--dry-run"), file },
            &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
    // A heading, the one line and the summary; printed as it is, the break would make four.
    QCOMPARE(lines.size(), 3);
    // The carriage return and line feed together show as a single mark.
    QVERIFY2(lines.at(1).contains(QStringLiteral("nombre: GASTOS DE VENTAS -> GASTOS⏎DE VENTAS; ")),
        qPrintable(lines.at(1)));
}

void TestLoadCommand::aWorkbookLoadsAsACsvFileDoes()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    // Named .csv: the content tells the format. Codes as numbers, as spreadsheets keep them.
    const QString path = m_home.filePath(QStringLiteral("gastos-libro.csv"));
    QString error;
    // create returns null on failure and leaves the reason in error, which the check below prints.
    const std::unique_ptr<TableWriter> writer = TableWriter::create(TableFormat::Xlsx, path, error);
    QVERIFY2(writer, qPrintable(error));
    QVERIFY(writer->writeHeader(
        { QStringLiteral("gasto"), QStringLiteral("nombre"), QStringLiteral("tipo") }, error));
    // This repeats a row the demo already has, with its code as a number. It must come out as
    // "same", which it would not if the number were read as a different code.
    QVERIFY(writer->writeRow(
        { 1, QStringLiteral("GASTOS GENERALES DE PERSONAL"), QStringLiteral("G") }, error));
    QVERIFY(writer->writeRow(
        { 40, QStringLiteral("GASTOS DE DISTRIBUCIÓN"), QStringLiteral("P") }, error));
    // The workbook has to be finished before it is loaded, since until then the file is not
    // complete.
    QVERIFY2(writer->finish(error), qPrintable(error));

    const ShellRun result
        = load({ QStringLiteral("--master"), QStringLiteral("gastos"), QStringLiteral("--company"),
                   QStringLiteral("1"), QStringLiteral("--format"), QStringLiteral("json"), path },
            &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(
        statusesOf(result.out), QStringList({ QStringLiteral("same"), QStringLiteral("new") }));
    QCOMPARE(rowCount(database.database(),
                 QStringLiteral("NM_GACON WHERE COD_EMPR = 1 AND COD_GAST = 40 AND NOM_GAST = "
                                "'GASTOS DE DISTRIBUCIÓN'")),
        1);
}

void TestLoadCommand::aSpanishSpreadsheetsFileLoadsAndSaysItsSeparator()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    // The last name holds both a semicolon and a comma, so the separator has to be found without
    // being misled by characters inside a quoted field.
    const QString path = writeFile(SpanishSpreadsheet::saved(
        { { "gasto", "nombre", "tipo" }, { "1", "GASTOS GENERALES DE PERSONAL", "G" },
            { "40", "DISTRIBUCIÓN; VENTAS, ZONA", "P" } },
        SpanishSpreadsheet::Encoding::Utf8WithMark));
    const QStringList arguments { QStringLiteral("--master"), QStringLiteral("gastos"),
        QStringLiteral("--company"), QStringLiteral("1") };

    // The dry run comes first on purpose: it writes nothing, so the load that follows still finds
    // 40 as new.
    const ShellRun json = load(arguments
            + QStringList { QStringLiteral("--dry-run"), QStringLiteral("--format"),
                QStringLiteral("json"), path },
        &database);
    QCOMPARE(json.err, QString());
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(statusesOf(json.out), QStringList({ QStringLiteral("same"), QStringLiteral("new") }));
    // The JSON gives the character itself, while the text listing further down gives its name in
    // words.
    QCOMPARE(QJsonDocument::fromJson(json.out).object().value(u"separator"), QJsonValue(";"));

    const ShellRun text = load(arguments + QStringList { path }, &database);
    QCOMPARE(text.err, QString());
    QCOMPARE(text.exitCode, 0);
    const QString out = QString::fromUtf8(text.out);
    QVERIFY2(out.contains(QStringLiteral(
                 "\nSeparador: punto y coma\n1 nueva, 0 cambiadas, 1 igual, 0 rechazadas.")),
        qPrintable(out));
    // The name is stored whole, with its semicolon and comma, and not cut at either of them.
    QCOMPARE(rowCount(database.database(),
                 QStringLiteral("NM_GACON WHERE COD_EMPR = 1 AND COD_GAST = 40 AND NOM_GAST = "
                                "'DISTRIBUCIÓN; VENTAS, ZONA'")),
        1);
}

void TestLoadCommand::aFileThatCannotBeReadExitsOne()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);

    const ShellRun result = load({ QStringLiteral("--master"), QStringLiteral("empresas"),
                                     m_home.filePath(QStringLiteral("no-existe.csv")) },
        &database);

    // The arguments are right and only the file is missing, so the code is 1 and not 2.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("no-existe.csv")), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
}

void TestLoadCommand::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    // %1 becomes the path of the test's database and %2 that of the home folder; neither database
    // nor path is at hand while the rows are built.
    const QString db = QStringLiteral("sqlite:%1");
    // The file is not created. Each case has to end with a usage error before the command tries to
    // read it, which would give 1.
    const QString file = QStringLiteral("gastos.csv");
    QTest::newRow("without --master")
        << QStringList { QStringLiteral("--db"), db, file } << QStringLiteral("--master");
    QTest::newRow("without a file") << QStringList { QStringLiteral("--db"), db,
        QStringLiteral("--master"), QStringLiteral("empresas") }
                                    << QStringLiteral("ARCHIVO");
    QTest::newRow("two files") << QStringList { QStringLiteral("--db"), db,
        QStringLiteral("--master"), QStringLiteral("empresas"), file, file }
                               << QStringLiteral("un solo archivo");
    QTest::newRow("an unknown master") << QStringList { QStringLiteral("--db"), db,
        QStringLiteral("--master"), QStringLiteral("nomina"), file }
                                       << QStringLiteral("--master");
    // This row and the next are the two halves of one rule: --company is required by the masters
    // of a company and rejected by the master of the companies.
    QTest::newRow("a master under a company without --company") << QStringList {
        QStringLiteral("--db"), db, QStringLiteral("--master"), QStringLiteral("gastos"), file
    } << QStringLiteral("necesita --company");
    QTest::newRow("the companies with --company") << QStringList { QStringLiteral("--db"), db,
        QStringLiteral("--master"), QStringLiteral("empresas"), QStringLiteral("--company"),
        QStringLiteral("1"), file } << QStringLiteral("no va con --master empresas");
    QTest::newRow("a company that is no number") << QStringList { QStringLiteral("--db"), db,
        QStringLiteral("--master"), QStringLiteral("gastos"), QStringLiteral("--company"),
        QStringLiteral("uno"), file } << QStringLiteral("--company");
    QTest::newRow("an unknown format") << QStringList { QStringLiteral("--db"), db,
        QStringLiteral("--master"), QStringLiteral("empresas"), QStringLiteral("--format"),
        QStringLiteral("csv"), file } << QStringLiteral("--format");
    // Unlike init, load does not create a missing database; it refuses and names the command that
    // does.
    QTest::newRow("a database file that does not exist") << QStringList { QStringLiteral("--db"),
        QStringLiteral("sqlite:%2/ninguna.sqlite"), QStringLiteral("--master"),
        QStringLiteral("empresas"), file } << QStringLiteral("vardel init");
    QTest::newRow("a password in the URI") << QStringList { QStringLiteral("--db"),
        QStringLiteral("postgresql://ana:secreto@db/vardel"), QStringLiteral("--master"),
        QStringLiteral("empresas"), file } << QStringLiteral("VARDEL_PASSWORD");
}

void TestLoadCommand::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    // Both replacements run on every argument; one without a placeholder stays as it is.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%1"), database.sqliteFile())
            .replace(QStringLiteral("%2"), m_home.path());

    // The database is not passed, as every row has its own --db and load() would add a second one.
    const ShellRun result = load(arguments);

    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(complaint), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
    // Opening a SQLite file can create it, so this checks that the missing database was refused
    // without being opened that way.
    QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("ninguna.sqlite"))));
}

void TestLoadCommand::helpDocumentsTheColumns()
{
    const ShellRun commandHelp = load({ QStringLiteral("--help") });
    QCOMPARE(commandHelp.exitCode, 0);
    // A column and what it holds stay together however the lines wrap.
    const QString help = QString::fromUtf8(commandHelp.out).replace(QChar::Nbsp, u' ');
    // Two forms of the help are kept: this one with all line breaks turned into spaces, for texts
    // that may wrap, and the one above with its breaks, for the check on where each master starts.
    const QString words = help.simplified();
    // The texts contain accents, so each is decoded as UTF-8 before the search.
    for (const char *text : { "--db", "--master", "--company", "--dry-run", "--format",
             "empresas (GN_EMPRE) empresa* (código), nombre* (texto de 80), nit* (número)",
             "cuentas (NM_CTACO) cuenta* (dígitos, hasta 16)", "tipo* (G|P)", "indicador* (A|P|O)",
             "nit (número)" })
        QVERIFY2(words.contains(QString::fromUtf8(text)), text);
    // Each master heads a line of its own, as an item of a list.
    for (const char *master : { "empresas", "cuentas", "gastos", "conceptos", "beneficiarios" })
        QVERIFY2(help.contains(QStringLiteral("\n  %1 (").arg(QLatin1String(master))), master);

    // Goes through runShell directly, because load() would ask for the help of the command again.
    const ShellRun shellHelp = runShell({ QStringLiteral("--help") }, m_home.path());
    QCOMPARE(shellHelp.exitCode, 0);
    QVERIFY(shellHelp.out.contains("vardel load"));
}

// Provides main without a graphical application; the moc code included below completes the class
// declared in this file.
QTEST_GUILESS_MAIN(TestLoadCommand)
#include "tst_loadcommand.moc"
