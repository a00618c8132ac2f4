// `vardel history` as a script runs it, without a display: the history of a company's rules, or
// of one rule, through its options, in three formats that other programs read back, and an exit
// status that tells a listing from a failure and from a usage error.

#include "HistoryFixture.h"
#include "HistoryListing.h"
#include "MemoryLimit.h"
#include "RuleHistory.h"
#include "Sanitizers.h"
#include "ShellCommand.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// Runs `vardel history` as a separate process against seeded databases and checks its exit status,
// its error text and the listing it prints. Most tests go through history(), which builds the
// command line, while the long listing runs under a memory limit with its output in a file. Known
// writes numbered 1001 to 1009 let the expected rows be named by sequence, and sequencesOf reads
// those numbers back from the JSON. Failures are told apart by status: 1 for a database that
// cannot be read, 2 for wrong usage.
QList<qint64> sequencesOf(const QByteArray &json)
{
    QList<qint64> sequences;
    // Text that is not a JSON array gives an empty list here rather than an error, so a broken
    // listing shows up as missing sequences in the comparison.
    const QJsonArray array = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &entry : array)
        sequences << entry.toObject().value(QStringLiteral("sequence")).toInteger();
    return sequences;
}

// Prepares what the short listings expect: the masters that codes refer to, then the nine history
// rows. The sequences, dates and names written out in the tests below depend on both, so a change
// to either fixture changes the expected values.
void seedHistory(TestDatabase &database)
{
    RuleSetTest::seedCleanMasters(database.database());
    HistoryTest::seedKnownWrites(database.database());
}

} // namespace

// The slots share only the path of the program and a temporary home; those that need a database
// create their own, so no slot depends on rows left by another. The home outlives all of them, and
// files written there stay until the object is destroyed.
class TestHistoryCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theOptionsChooseTheRows_data();
    void theOptionsChooseTheRows();
    void eachFormatHoldsTheWholeHistory_data() { addBackendRows(); }
    void eachFormatHoldsTheWholeHistory();
    void aLongHistoryStaysWithinItsMemory_data();
    void aLongHistoryStaysWithinItsMemory();
    void aDatabaseThatCannotBeReadExitsOne();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void helpDocumentsTheCommand();

private:
    // Runs the subcommand with the given arguments. With a database, its --db option is added;
    // without one, the caller must supply --db itself or mean to leave it out.
    ShellRun history(const QStringList &arguments, const TestDatabase *database = nullptr);

    QString m_shell;
    QTemporaryDir m_home;
};

void TestHistoryCommand::initTestCase()
{
    // With the variable unset the path becomes "/vardel", so the check below stops the run here,
    // naming the path, instead of letting every slot fail on its own.
    m_shell = qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel");
    QVERIFY2(QFile::exists(m_shell), qPrintable(m_shell));
    QVERIFY(m_home.isValid());
}

ShellRun TestHistoryCommand::history(const QStringList &arguments, const TestDatabase *database)
{
    // The subcommand has to come first, since it selects which command reads the options after it.
    QStringList commandLine { QStringLiteral("history") };
    if (database)
        commandLine << QStringLiteral("--db") << databaseArgument(*database);
    return runShell(commandLine + arguments, m_home.path(), database);
}

void TestHistoryCommand::theOptionsChooseTheRows_data()
{
    // The backend column must be added first, because the rows below stream the backend before
    // their arguments and sequences, and QTest matches values to columns by order.
    addBackendColumn();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<qint64>>("sequences");
    struct Case {
        const char *name;
        QStringList arguments;
        QList<qint64> sequences;
    };
    // Row 1005, of 2024-03-10, moves a rule from expense 10 to expense 20. Asking for C:2:20 must
    // therefore also bring the rows 1001, 1002 and 1004 from before the move. Adding --since
    // 2024-03-05 drops 1001 and 1002, and with no --until the end stays open.
    const QList<Case> cases = {
        { "the company alone lists every row of it", {},
            { 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009 } },
        { "since and until list the days between, both whole",
            { QStringLiteral("--since"), QStringLiteral("2024-03-05"), QStringLiteral("--until"),
                QStringLiteral("2024-03-12") },
            { 1004, 1005, 1006 } },
        { "a rule lists its life through the change of its key",
            { QStringLiteral("--rule"), QStringLiteral("C:2:20") },
            { 1001, 1002, 1004, 1005, 1006 } },
        { "a deleted rule lists its life up to its deletion",
            { QStringLiteral("--rule"), QStringLiteral("A:7:1") }, { 1003, 1007, 1008 } },
        { "a rule with dates lists its rows of those days",
            { QStringLiteral("--rule"), QStringLiteral("C:2:20"), QStringLiteral("--since"),
                QStringLiteral("2024-03-05") },
            { 1004, 1005, 1006 } },
    };
    // Every case runs on each available backend, and the backend goes into the row's name to keep
    // the names distinct.
    for (Backend backend : availableBackends())
        for (const Case &c : cases)
            QTest::newRow(rowName(c.name, backend)) << backend << c.arguments << c.sequences;
}

void TestHistoryCommand::theOptionsChooseTheRows()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<qint64>, sequences);
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedHistory(database);

    // JSON is asked for in every case because sequencesOf reads only that format; the company is
    // fixed, and the case adds its filters after it.
    const ShellRun result = history(QStringList { QStringLiteral("--company"), QStringLiteral("1"),
                                        QStringLiteral("--format"), QStringLiteral("json") }
            + arguments,
        &database);

    // The error text is compared first, so a failing run reports the command's own message and not
    // just a status.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(sequencesOf(result.out), sequences);
}

void TestHistoryCommand::eachFormatHoldsTheWholeHistory()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedHistory(database);
    // The expected entries are read in this process from the same database, which gives both the
    // JSON to compare with and the number of rows for the other formats.
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    const QList<HistoryEntry> entries = RuleHistory(&provider).ofCompany(1);
    const QStringList company { QStringLiteral("--company"), QStringLiteral("1") };

    const ShellRun json = history(
        company + QStringList { QStringLiteral("--format"), QStringLiteral("json") }, &database);
    QCOMPARE(json.exitCode, 0);
    QCOMPARE(json.out, HistoryListing::json(entries));
    // The byte comparison above shows only that command and library agree. Index 4 is row 1005,
    // and its fixed values would catch a mistake that both share.
    const QJsonObject moved = QJsonDocument::fromJson(json.out).array().at(4).toObject();
    QCOMPARE(moved.value(QStringLiteral("field")).toString(), QStringLiteral("COD_GAST"));
    QCOMPARE(moved.value(QStringLiteral("role")).toString(), QStringLiteral("nomina_ana"));
    QCOMPARE(moved.value(QStringLiteral("old_name")).toString(), QStringLiteral("VENTAS"));
    QCOMPARE(moved.value(QStringLiteral("new_name")).toString(), QStringLiteral("PRODUCCIÓN"));

    const ShellRun csv = history(
        company + QStringList { QStringLiteral("--format"), QStringLiteral("csv") }, &database);
    QCOMPARE(csv.exitCode, 0);
    const QStringList records = QString::fromUtf8(csv.out).split(QStringLiteral("\r\n"));
    // The two extra pieces are the title record and the empty string after the final line break:
    // nine entries give eleven pieces.
    QCOMPARE(records.size(), entries.size() + 2);
    QCOMPARE(records.first(), HistoryListing::columnTitles().join(u','));
    // The titles hold index 0, so index 5 is the fifth entry, row 1005.
    QCOMPARE(records.at(5),
        QStringLiteral("1005,2024-03-10 09:00:00,ANA,nomina_ana,,Modificación,C,2,20,Gasto,10 - "
                       "VENTAS,20 - PRODUCCIÓN"));

    // No --format is given, so this also pins text as the default format.
    const ShellRun text = history(company, &database);
    QCOMPARE(text.exitCode, 0);
    const QStringList lines = QString::fromUtf8(text.out).split(u'\n', Qt::SkipEmptyParts);
    // Empty parts were dropped when splitting, so only the title line is added to the entries
    // here, unlike in the CSV count.
    QCOMPARE(lines.size(), entries.size() + 1);
    // simplified() squeezes the alignment blanks into single spaces, which keeps the check
    // independent of column widths. An empty cell vanishes with them: the deletion has an old
    // value and no new one.
    QCOMPARE(lines.at(7).simplified(),
        QStringLiteral(
            "1007 2024-03-15 09:00:00 ANA nomina_ana Eliminación A 7 1 Cuenta 510506 - SUELDOS"));
}

// `row` must be a fragment found exactly once in each listed row, since the test counts its
// occurrences; `last` shows that the listing was closed properly and not cut short.
void TestHistoryCommand::aLongHistoryStaysWithinItsMemory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("row"); // each row's text, as the format writes it
    QTest::addColumn<QByteArray>("last"); // how the listing ends
    const QString edit = QStringLiteral("Modificación");
    QTest::newRow("text lists every row, aligned")
        << QStringList {}
        << QByteArray("2024-03-01 10:00:00  ANA                   ") + edit.toUtf8()
        << QByteArray("Cuenta  510506 - SUELDOS  51 - GASTOS OPERACIONALES\n");
    QTest::newRow("csv lists every row")
        << QStringList { QStringLiteral("--format"), QStringLiteral("csv") }
        << QByteArray(",2024-03-01 10:00:00,ANA,,,") + edit.toUtf8()
        << QByteArray(",C,2,10,Cuenta,510506 - SUELDOS,51 - GASTOS OPERACIONALES\r\n");
    QTest::newRow("json lists every row")
        << QStringList { QStringLiteral("--format"), QStringLiteral("json") }
        << QByteArray("\"new_name\": \"GASTOS OPERACIONALES\"") << QByteArray("    }\n]\n");
    // All inserted rows carry the key C:2:10, so following the rule must list as many rows as the
    // whole company does.
    QTest::newRow("a rule's history lists every row of its life")
        << QStringList { QStringLiteral("--format"), QStringLiteral("json"),
               QStringLiteral("--rule"), QStringLiteral("C:2:10") }
        << QByteArray("\"new_name\": \"GASTOS OPERACIONALES\"") << QByteArray("    }\n]\n");
}

// A history of hundreds of thousands of rows, under a limit of memory that a listing holding
// them all exceeds: each format streams every row.
void TestHistoryCommand::aLongHistoryStaysWithinItsMemory()
{
    if (VARDEL_UNDER_ASAN)
        QSKIP("AddressSanitizer reserves more address space than any limit leaves.");
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, last);
    // The backend is fixed because the rows come from one SQLite statement that counts with a
    // recursive query.
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    // The inserted rows store only codes such as 510506, so the names expected beside them, such
    // as SUELDOS, have to come from these masters. The known writes are left out because they
    // would add rows of their own.
    RuleSetTest::seedCleanMasters(database.database());
    constexpr int rows = 250'000;
    // As another program could add them: the listing does not verify the seals.
    RuleSetTest::run(database.database(),
        QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < "
                       "%1) INSERT INTO NM_ICIMP_HIST (SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, "
                       "COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, CAM_HIST, VAL_ANTE, VAL_NUEV) "
                       "SELECT 1000 + I, '2024-03-01 10:00:00.000', 'ANA', 'M', 1, 'C', 2, 10, "
                       "'COD_CUEN', '510506', '51' FROM N")
            .arg(rows));
    const QString listed = m_home.filePath(QStringLiteral("historial"));

    // The listing goes to a file instead of through history(), which has neither the memory limit
    // nor an output file. The file name is the same for every data row, so the exact count below
    // also requires that a run replaces the earlier listing.
    const ShellRun run = runShellWithin(shellMemoryLimit,
        QStringList { QStringLiteral("history"), QStringLiteral("--db"), databaseArgument(database),
            QStringLiteral("--company"), QStringLiteral("1") }
            + arguments,
        m_home.path(), &database, listed);

    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QFile file(listed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    QCOMPARE(output.count(row), rows);
    QVERIFY2(output.endsWith(last), output.right(300).constData());
}

void TestHistoryCommand::aDatabaseThatCannotBeReadExitsOne()
{
    const QString file = m_home.filePath(QStringLiteral("no-es-base.sqlite"));
    {
        // The inner block closes the file, and so flushes it, before the command opens it.
        QFile notADatabase(file);
        QVERIFY(notADatabase.open(QIODevice::WriteOnly));
        // The file exists but lacks the header of a SQLite database. That takes it past the check
        // for a missing file, which is a usage error with status 2, to a failure on reading, with
        // status 1.
        notADatabase.write(QByteArray(4096, 'x'));
    }
    const ShellRun result = history({ QStringLiteral("--db"), QStringLiteral("sqlite:") + file,
        QStringLiteral("--company"), QStringLiteral("1") });
    QCOMPARE(result.exitCode, 1);
    QVERIFY(!result.err.isEmpty());
    QCOMPARE(result.out, QByteArray());
}

void TestHistoryCommand::usageErrorsExitTwo_data()
{
    // The rows are built before the test creates its database, so they carry the marker %1 where a
    // path will go: "sqlite:%1" becomes the database file, and the longer form a file in the
    // temporary home.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    auto withDatabase = [](const QStringList &more) {
        return QStringList { QStringLiteral("--db"), QStringLiteral("sqlite:%1"),
            QStringLiteral("--company"), QStringLiteral("1") }
        + more;
    };
    // The layout is right but February has no 30th, so matching the pattern of digits is not
    // enough.
    QTest::newRow("a date that is no date")
        << withDatabase({ QStringLiteral("--since"), QStringLiteral("2024-02-30") })
        << QStringLiteral("--since: '2024-02-30' no es una fecha");
    QTest::newRow("a date in another layout")
        << withDatabase({ QStringLiteral("--until"), QStringLiteral("05/03/2024") })
        << QStringLiteral("--until: '05/03/2024' no es una fecha");
    // Each date is valid alone; only comparing the two reveals the mistake, and the complaint
    // names both.
    QTest::newRow("until before since")
        << withDatabase({ QStringLiteral("--since"), QStringLiteral("2024-03-10"),
               QStringLiteral("--until"), QStringLiteral("2024-03-01") })
        << QStringLiteral("--until: 2024-03-01 es anterior a --since 2024-03-10");
    QTest::newRow("a rule of an unknown item type")
        << withDatabase({ QStringLiteral("--rule"), QStringLiteral("X:2:10") })
        << QStringLiteral("--rule: 'X:2:10' no es TIPO:CONCEPTO:GASTO");
    QTest::newRow("a rule without its expense")
        << withDatabase({ QStringLiteral("--rule"), QStringLiteral("C:2") })
        << QStringLiteral("--rule: 'C:2' no es TIPO:CONCEPTO:GASTO");
    QTest::newRow("a rule whose item is no number")
        << withDatabase({ QStringLiteral("--rule"), QStringLiteral("C:dos:10") })
        << QStringLiteral("--rule: 'C:dos:10' no es TIPO:CONCEPTO:GASTO");
    QTest::newRow("a format nobody reads")
        << withDatabase({ QStringLiteral("--format"), QStringLiteral("xml") })
        << QStringLiteral("--format: 'xml' no es text, csv ni json");
    QTest::newRow("no company") << QStringList { QStringLiteral("--db"),
        QStringLiteral("sqlite:%1") }
                                << QStringLiteral("history necesita --db y --company");
    QTest::newRow("a database file that is not there") << QStringList { QStringLiteral("--db"),
        QStringLiteral("sqlite:%1/ninguna.sqlite"), QStringLiteral("--company"),
        QStringLiteral("1") } << QStringLiteral("--db: no existe el archivo de base de datos");
}

void TestHistoryCommand::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    // A real database with the schema stands behind "sqlite:%1", so the complaint can only come
    // from the option under test.
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    for (QString &argument : arguments)
        if (argument.contains(QStringLiteral("%1")))
            argument = argument.arg(
                argument == QStringLiteral("sqlite:%1") ? database.sqliteFile() : m_home.path());

    // No database is passed, because the arguments already hold the --db they need and history()
    // would add a second one.
    const ShellRun result = history(arguments);

    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(complaint), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
    // SQLite by default creates a missing file when it opens one, so a command that opened the
    // database before checking the path would leave this file behind.
    QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("ninguna.sqlite"))));
}

void TestHistoryCommand::helpDocumentsTheCommand()
{
    const ShellRun commandHelp = history({ QStringLiteral("--help") });
    QCOMPARE(commandHelp.exitCode, 0);
    // The last two are not options: new_name is a field of the JSON listing, so the help has to
    // describe the output as well.
    for (const char *option : { "--db", "--company", "--since", "--until", "--rule", "--format",
             "old_value", "new_name" })
        QVERIFY2(commandHelp.out.contains(option), option);

    // The general help is asked for without a subcommand, which history() cannot do since it puts
    // its own name first.
    QProcess shell;
    shell.start(m_shell, { QStringLiteral("--help") });
    QVERIFY(shell.waitForFinished(120'000));
    QCOMPARE(shell.exitCode(), 0);
    QVERIFY(shell.readAllStandardOutput().contains("vardel history"));
}

// A QCoreApplication is enough here, since the shell runs in its own process and the test opens no
// window.
QTEST_GUILESS_MAIN(TestHistoryCommand)
#include "tst_historycommand.moc"
