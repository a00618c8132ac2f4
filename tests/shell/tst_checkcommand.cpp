// `vardel check` as a script runs it, without a display: the findings of the rule-set check in
// three formats that other programs read back, and an exit status that says whether the company
// is ready to post.

#include "FindingListing.h"
#include "ItemType.h"
#include "MemoryLimit.h"
#include "RuleSetCheck.h"
#include "RuleSetFixture.h"
#include "Sanitizers.h"
#include "ShellCommand.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;
using RuleSetTest::ruleInsert;
using RuleSetTest::run;
using RuleSetTest::seedCleanSet;

namespace {

// What one call of the shell left behind. The exit code stays -1 when the process did not end
// normally, so it cannot be mistaken for the statuses 0, 1 and 2 that the tests expect.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// The faults the listings are shown with: one of each severity at least, and names that need
// quoting in CSV.
void seedFaults(Database &database)
{
    seedCleanSet(database);
    // The name holds both a quote and a comma, so in CSV it has to be written as "HORAS ""EXTRA"",
    // NOCTURNAS". The CSV test fails if no finding carries an item name with a quote.
    run(database,
        QStringLiteral("UPDATE NM_CONCE SET NOM_CONC = 'HORAS \"EXTRA\", NOCTURNAS' "
                       "WHERE COD_CONC = 2"));
    // This rule is what makes the command exit with 1: the exit status test gets 1 from the same
    // row on a clean set.
    run(database, ruleInsert(1, 2, 99, "C", "510506", "250505"));
    run(database, QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = '51' WHERE TIP_CONC = 'P'"));
    run(database, QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 12, 'ICBF', 'A', 803)"));
}

// Runs the check inside the test process, for company 1. The tests compare the shell's listing
// with this result entry by entry, so they prove that the listing is faithful and in the same
// order, not that the findings themselves are right.
QList<Finding> findingsOf(TestDatabase &database)
{
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    return RuleSetCheck(&provider).run(1);
}

// RFC 4180 records, each a list of fields; `complete` is cleared when a record is not ended by
// CR LF.
QList<QStringList> csvRecords(const QString &text, bool &complete)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    complete = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one: the first is kept and the index steps
            // over the second. This has to be asked before the test for a closing quote, which
            // would otherwise end the field at the first of the pair.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                // Commas and line breaks land here too while the field is quoted, so they belong
                // to the text and end nothing.
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            // CR LF ends the last field along with the record, as no comma follows that field. The
            // extra step passes over the LF, which would otherwise count as a bare one.
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            ++i;
        } else if (c == u'\n') {
            // A bare LF does not end the record: the fields after it join the same record, and the
            // flag reports the fault. A CR without LF falls to the last branch and stays in the
            // field.
            complete = false;
        } else {
            field += c;
        }
    }
    // Whatever is left after the last CR LF is a record without its ending. It is reported through
    // the flag and is not among the records returned.
    if (!field.isEmpty() || !fields.isEmpty())
        complete = false;
    return records;
}

// A null QString becomes JSON null, while an empty but non-null one stays the text "". The two
// must not be mixed up, since null says that the finding has no such value.
QJsonValue jsonText(const QString &text)
{
    return text.isNull() ? QJsonValue() : QJsonValue(text);
}

// The optional is tested, not the number in it, so a code of 0 stays the number 0 and only a
// missing code becomes null.
QJsonValue jsonCode(const std::optional<int> &code)
{
    return code ? QJsonValue(*code) : QJsonValue();
}

} // namespace

// Runs the built shell as a process of its own and judges it by exit status, output and error
// output. Tests that read a seeded or demo database run once for each available backend; the usage
// errors need SQLite alone and the help no database.
class TestCheckCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void jsonHoldsEveryFindingTyped_data() { addBackendRows(); }
    void jsonHoldsEveryFindingTyped();
    void csvReadsBackAsTheFindings_data() { addBackendRows(); }
    void csvReadsBackAsTheFindings();
    void textIsATableWithItsCounts_data() { addBackendRows(); }
    void textIsATableWithItsCounts();
    void theExitStatusSaysWhetherAnErrorWasFound_data();
    void theExitStatusSaysWhetherAnErrorWasFound();
    void aNewDemoDatabaseExitsOneForEachCompanyWithAnError_data();
    void aNewDemoDatabaseExitsOneForEachCompanyWithAnError();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void helpDocumentsTheCommand();
    void manyItemsTimesManyExpensesStayWithinMemory_data();
    void manyItemsTimesManyExpensesStayWithinMemory();

private:
    // Puts `check` in front of the arguments and, when a database is given, its --db as well.
    // Without one the arguments stand as they are, so a test can pass a --db of its own or leave
    // it out.
    Run check(const QStringList &arguments, const TestDatabase *database = nullptr);

    QString m_shell;
    // Serves the shell as HOME, so it does not meet the home folder of whoever runs the tests. The
    // folder also takes the listing of the memory test and goes away with this object.
    QTemporaryDir m_home;
};

void TestCheckCommand::initTestCase()
{
    // With VARDEL_BIN_DIR unset the path becomes "/vardel", and the next line fails showing it. A
    // failure in initTestCase keeps the other tests from running.
    m_shell = qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel");
    QVERIFY2(QFile::exists(m_shell), qPrintable(m_shell));
    QVERIFY(m_home.isValid());
}

// Waits for the command to end and collects both streams. The environment is a copy, so what is
// removed or added here reaches the child process and leaves the test's own environment alone.
Run TestCheckCommand::check(const QStringList &arguments, const TestDatabase *database)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No screen is needed: nothing says where one would be shown.
    for (const char *display : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(display));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    // The password travels in the environment because the command refuses one in the URI, as the
    // last row of usageErrorsExitTwo_data shows.
    if (database && !database->settings().password.isEmpty())
        environment.insert(QStringLiteral("VARDEL_PASSWORD"), database->settings().password);
    QProcess process;
    process.setProcessEnvironment(environment);
    QStringList commandLine { QStringLiteral("check") };
    if (database)
        commandLine << QStringLiteral("--db") << databaseArgument(*database);
    process.start(m_shell, commandLine + arguments);
    Run result;
    // A shell that cannot be started, or that is still running after two minutes, gives the
    // untouched Run with -1 and empty streams. The destructor of QProcess kills a child that is
    // still running.
    if (!process.waitForFinished(120'000))
        return result;
    // After a crash exitCode() means nothing, so -1 stands in for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

void TestCheckCommand::jsonHoldsEveryFindingTyped()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedFaults(database.database());
    const QList<Finding> findings = findingsOf(database);

    const Run result = check({ QStringLiteral("--company"), QStringLiteral("1"),
                                 QStringLiteral("--format"), QStringLiteral("json") },
        &database);

    // A null and an empty QString compare equal, so this asks that nothing was written to the
    // error output.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 1);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
    // Comparing the texts instead of the error codes makes a failure print what the parser
    // complained about; a default QJsonParseError stands for no error.
    QCOMPARE(error.errorString(), QJsonParseError().errorString());
    QVERIFY(document.isArray());
    const QJsonArray array = document.array();
    QCOMPARE(array.size(), findings.size());
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const Finding &finding = findings.at(i);
        // The whole object is compared, so a missing member, an additional one or a number written
        // as text fails as well. The order of the members does not matter.
        const QJsonObject expected {
            { QStringLiteral("severity"), FindingTerms::severityKey(finding.severity) },
            { QStringLiteral("code"), finding.code },
            { QStringLiteral("item_type"), finding.itemType },
            { QStringLiteral("item_code"), jsonCode(finding.itemCode) },
            { QStringLiteral("item_name"), jsonText(finding.itemName) },
            { QStringLiteral("expense_code"), jsonCode(finding.expenseCode) },
            { QStringLiteral("expense_name"), jsonText(finding.expenseName) },
            { QStringLiteral("account"), jsonText(finding.account) },
            { QStringLiteral("counter_account"), jsonText(finding.counterAccount) },
            { QStringLiteral("message"), finding.message },
        };
        QCOMPARE(array.at(i).toObject(), expected);
    }
    // Codes are numbers, and what a finding does not concern is null, not an empty text.
    const auto coverage = std::find_if(array.cbegin(), array.cend(), [](const QJsonValue &value) {
        // Picks a finding about an item without rule: it names an item, but has neither an expense
        // nor an account to give, so it shows numbers and nulls side by side.
        return value[QStringLiteral("code")] == QJsonValue(FindingTerms::noRuleCode.toString());
    });
    // Must come before the lines below, which dereference the iterator; the seeded faults have to
    // yield at least one such finding.
    QVERIFY(coverage != array.cend());
    // QJsonValue knows one type for numbers, so a whole number reports Double as well.
    QCOMPARE((*coverage)[QStringLiteral("item_code")].type(), QJsonValue::Double);
    QCOMPARE((*coverage)[QStringLiteral("expense_code")].type(), QJsonValue::Null);
    QCOMPARE((*coverage)[QStringLiteral("account")].type(), QJsonValue::Null);
}

void TestCheckCommand::csvReadsBackAsTheFindings()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedFaults(database.database());
    const QList<Finding> findings = findingsOf(database);

    const Run result = check({ QStringLiteral("--company"), QStringLiteral("1"),
                                 QStringLiteral("--format"), QStringLiteral("csv") },
        &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 1);
    bool complete = false;
    const QList<QStringList> records = csvRecords(QString::fromUtf8(result.out), complete);
    // Checked before the records are counted, so a wrong line ending shows up with the raw output
    // instead of as a puzzling difference in size.
    QVERIFY2(complete, result.out.constData());
    // The additional record is the title line, which is also why finding i is looked up at i + 1
    // below.
    QCOMPARE(records.size(), findings.size() + 1);
    QCOMPARE(records.first(), FindingListing::columnTitles());
    bool quotedName = false;
    for (qsizetype i = 0; i < findings.size(); ++i) {
        QCOMPARE(records.at(i + 1), FindingListing::columnsOf(findings.at(i)));
        quotedName = quotedName || findings.at(i).itemName.contains(u'"');
    }
    // Guards the seed data: if no item name held a quote, the comparisons above would pass without
    // the doubling of quotes ever being tried.
    QVERIFY(quotedName);
}

void TestCheckCommand::textIsATableWithItsCounts()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedFaults(database.database());
    const QList<Finding> findings = findingsOf(database);

    // No --format is given, so this also settles that the table is the default.
    const Run result = check({ QStringLiteral("--company"), QStringLiteral("1") }, &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 1);
    QStringList lines = QString::fromUtf8(result.out).split(u'\n');
    // Splitting text that ends in a line break leaves an empty last piece. Taking it off proves
    // that the last line is ended and keeps it out of the count below.
    QCOMPARE(lines.takeLast(), QString());
    // What remains is the title line, one line for each finding and the line of counts: 5 findings
    // would make 7 lines. A finding that broke over two lines would fail here.
    QCOMPARE(lines.size(), findings.size() + 2);
    QCOMPARE(lines.takeLast(),
        FindingTerms::summary(RuleSetFindings::count(findings, Severity::Error),
            RuleSetFindings::count(findings, Severity::Warning),
            RuleSetFindings::count(findings, Severity::Coverage)));
    // Every column starts where its title does.
    const QString header = lines.takeFirst();
    const QStringList columnTitles = FindingListing::columnTitles();
    for (qsizetype i = 0; i < findings.size(); ++i) {
        const QStringList columns = FindingListing::columnsOf(findings.at(i));
        for (qsizetype c = 0; c < columns.size(); ++c) {
            // The title's place in the header gives the column's start. indexOf returns the first
            // match, so a title must not occur within the text of an earlier one.
            const qsizetype at = header.indexOf(columnTitles.at(c));
            QVERIFY(at >= 0);
            // Positions count characters of the decoded text, not UTF-8 bytes, so an accented
            // letter such as Ó does not shift the columns after it.
            QCOMPARE(lines.at(i).mid(at, columns.at(c).size()), columns.at(c));
            // The space shows that the column to the left has not run into this one. The first
            // column starts at 0 and has nothing before it.
            if (at > 0)
                QCOMPARE(lines.at(i).at(at - 1), u' ');
        }
    }
}

void TestCheckCommand::theExitStatusSaysWhetherAnErrorWasFound_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    struct Case {
        const char *name;
        QStringList changes;
        QStringList arguments;
        int exitCode;
    };
    // The changes are applied in order on top of the clean set, and the arguments follow
    // `--company 1`. The same faulty rule serves four cases: seen, hidden by --tab, chosen by
    // --tab, and placed in company 2 where the check of company 1 must not see it.
    const QList<Case> cases = {
        { "a clean rule set exits 0", {}, {}, 0 },
        { "warnings and coverage findings alone exit 0",
            { QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = '51' WHERE TIP_CONC = 'P'"),
                QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')") },
            {}, 0 },
        { "an error exits 1", { ruleInsert(1, 2, 99, "C", "510506", "250505") }, {}, 1 },
        { "an error of another item type than --tab's exits 0",
            { ruleInsert(1, 2, 99, "C", "510506", "250505") },
            { QStringLiteral("--tab"), QStringLiteral("A") }, 0 },
        { "an error of --tab's item type exits 1",
            { ruleInsert(1, 2, 99, "C", "510506", "250505") },
            { QStringLiteral("--tab"), QStringLiteral("C"), QStringLiteral("--format"),
                QStringLiteral("json") },
            1 },
        { "an error of another company exits 0", { ruleInsert(2, 2, 99, "C", "510506", "250505") },
            {}, 0 },
    };
    // Crosses the cases with the backends: six cases on two backends give twelve rows. newRow
    // copies the name, so the temporary that rowName returns need only last for the statement.
    for (Backend backend : availableBackends())
        for (const Case &row : cases)
            QTest::newRow(rowName(row.name, backend).constData())
                << backend << row.changes << row.arguments << row.exitCode;
}

void TestCheckCommand::theExitStatusSaysWhetherAnErrorWasFound()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    seedCleanSet(database.database());
    // Comes after the clean set because an UPDATE among the changes needs rows to act on.
    for (const QString &change : changes)
        run(database.database(), change);

    const Run result = check(
        QStringList { QStringLiteral("--company"), QStringLiteral("1") } + arguments, &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, exitCode);
    // Holds for the clean rule set too: the command writes something even when it has nothing to
    // report.
    QVERIFY(!result.out.isEmpty());
}

void TestCheckCommand::aNewDemoDatabaseExitsOneForEachCompanyWithAnError_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("company");
    QTest::addColumn<int>("exitCode");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("the fourth company holds errors and exits 1", backend).constData())
            << backend << QStringLiteral("4") << 1;
        QTest::newRow(rowName("the first company's rule without counter-account exits 1", backend)
                          .constData())
            << backend << QStringLiteral("1") << 1;
        // Having no rules at all is not an error by itself, so the status stays 0.
        QTest::newRow(rowName("the third company, without rules, exits 0", backend).constData())
            << backend << QStringLiteral("3") << 0;
    }
}

void TestCheckCommand::aNewDemoDatabaseExitsOneForEachCompanyWithAnError()
{
    // The demo content is checked just as it was created; no rows are added or changed first.
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QString, company);
    QFETCH(int, exitCode);

    const Run result = check({ QStringLiteral("--company"), company }, &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY(!result.out.isEmpty());
}

void TestCheckCommand::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    // The %1 is filled in by the test function, as the paths are not known while the rows are
    // built. Alone after "sqlite:" it becomes the file of the test database; in the row with
    // ninguna.sqlite it becomes the temporary home folder.
    const QString file = QStringLiteral("sqlite:%1");
    QTest::newRow("without --company")
        << QStringList { QStringLiteral("--db"), file } << QStringLiteral("--company");
    QTest::newRow("without --db") << QStringList { QStringLiteral("--company"),
        QStringLiteral("1") } << QStringLiteral("--db");
    QTest::newRow("a company that is no number") << QStringList { QStringLiteral("--db"), file,
        QStringLiteral("--company"), QStringLiteral("uno") }
                                                 << QStringLiteral("--company");
    // 70000 is a valid int, so only a range check refuses it. Cut down to 16 bits it would be
    // 70000 - 65536 = 4464, and the command would quietly check another company.
    QTest::newRow("a company beyond 16 bits") << QStringList { QStringLiteral("--db"), file,
        QStringLiteral("--company"), QStringLiteral("70000") }
                                              << QStringLiteral("--company");
    QTest::newRow("an unknown item type") << QStringList { QStringLiteral("--db"), file,
        QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--tab"),
        QStringLiteral("X") } << QStringLiteral("--tab");
    QTest::newRow("an unknown format") << QStringList { QStringLiteral("--db"), file,
        QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--format"),
        QStringLiteral("xml") } << QStringLiteral("--format");
    // The option is looked for without its dashes, so the message may name it with or without
    // them.
    QTest::newRow("an option of the screen") << QStringList { QStringLiteral("--db"), file,
        QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--screenshot"),
        QStringLiteral("x.png") } << QStringLiteral("screenshot");
    QTest::newRow("a database file that does not exist") << QStringList { QStringLiteral("--db"),
        QStringLiteral("sqlite:%1/ninguna.sqlite"), QStringLiteral("--company"),
        QStringLiteral("1") } << QStringLiteral("ninguna.sqlite");
    QTest::newRow("a password in the URI") << QStringList { QStringLiteral("--db"),
        QStringLiteral("postgresql://ana:secreto@db/vardel"), QStringLiteral("--company"),
        QStringLiteral("1") } << QStringLiteral("VARDEL_PASSWORD");
}

void TestCheckCommand::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    // QFETCH made a local copy of the list, so filling in the paths leaves the row itself
    // unchanged.
    for (QString &argument : arguments)
        if (argument.contains(QStringLiteral("%1")))
            argument = argument.arg(
                argument == QStringLiteral("sqlite:%1") ? database.sqliteFile() : m_home.path());

    // No database is passed, because check() would then add a --db of its own and hide the rows
    // that leave it out or give a wrong one.
    const Run result = check(arguments);

    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(complaint), qPrintable(result.err));
    // A program reading the standard output gets nothing at all on a usage error; the complaint
    // goes to the error output alone.
    QCOMPARE(result.out, QByteArray());
    // SQLite by default creates a missing file when it is opened, so the refused command must not
    // leave an empty database behind.
    QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral("ninguna.sqlite"))));
}

void TestCheckCommand::helpDocumentsTheCommand()
{
    const Run commandHelp = check({ QStringLiteral("--help") });
    QCOMPARE(commandHelp.exitCode, 0);
    for (const char *option : { "--db", "--company", "--tab", "--format", "json", "csv" })
        QVERIFY2(commandHelp.out.contains(option), option);
    // Where the gaps named one by one end.
    QVERIFY(commandHelp.out.contains(QByteArray::number(RuleSetCheck::namedExpenseGaps)));

    // Started by hand because check() would put `check` before --help and show the command's help
    // again. This process inherits the test's environment unchanged.
    QProcess shell;
    shell.start(m_shell, { QStringLiteral("--help") });
    QVERIFY(shell.waitForFinished(120'000));
    QCOMPARE(shell.exitCode(), 0);
    QVERIFY(shell.readAllStandardOutput().contains("vardel check"));
}

void TestCheckCommand::manyItemsTimesManyExpensesStayWithinMemory_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("format");
    // The limit of memory has to hold for the writer of each format, so the three formats are run
    // on each backend.
    for (Backend backend : availableBackends())
        for (const char *format : { "text", "csv", "json" })
            QTest::newRow(rowName(qPrintable(QStringLiteral("%1 names the first gaps and counts "
                                                            "the others")
                                                 .arg(QLatin1String(format))),
                backend)
                              .constData())
                << backend << QString::fromLatin1(format);
}

// 1,500 concepts with a rule for one particular expense each, in a company of 800 more: over a
// million item and expense pairs without rule, under a limit of memory that a check holding a
// finding per pair exceeds.
void TestCheckCommand::manyItemsTimesManyExpensesStayWithinMemory()
{
    if (VARDEL_UNDER_ASAN)
        QSKIP("AddressSanitizer reserves more address space than any limit leaves.");
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, format);
    seedCleanSet(database.database());
    // Besides these 800, the 1,500 concepts lack expense 20: 1,500 × 801 = 1,201,500 pairs, and
    // the 800 of concept 2 bring the sum to 1,202,300.
    constexpr int expenses = 800;
    constexpr int items = 1500;
    // A recursive query that counts from 1 up to %1, so one statement can insert many rows. arg()
    // returns a new string, which leaves this one ready for the next count.
    const QString numbers = QStringLiteral(
        "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1) ");
    // Gives the expense codes 101 to 900, clear of the expenses 10 and 20 that the counts below
    // rely on.
    run(database.database(),
        numbers.arg(expenses)
            + QStringLiteral("INSERT INTO NM_GACON SELECT 1, 100 + I, 'CENTRO', 'P' FROM N"));
    // Gives the concept codes 1001 to 2500.
    run(database.database(),
        numbers.arg(items)
            + QStringLiteral("INSERT INTO NM_CONCE SELECT 1, 1000 + I, 'CONCEPTO', 'D' FROM N"));
    // Counts through the same numbers as the insert before, so each new concept gets one rule, for
    // expense 10. Without it the concepts would have no rule at all, which is another finding than
    // a gap for single expenses.
    run(database.database(),
        numbers.arg(items)
            + QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, "
                             "COD_GAST, TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) SELECT 1, 1000 + "
                             "I, '510506', '250505', 10, 'C', 'PRUEBA', '2024-03-01 "
                             "10:15:00.000', 'A' FROM N"));
    const QString listed = m_home.filePath(QStringLiteral("hallazgos.") + format);

    // From here on `run` names this result and hides the function that executes SQL, so further
    // seeding has to go above this line.
    const ShellRun run = runShellWithin(shellMemoryLimit,
        { QStringLiteral("check"), QStringLiteral("--db"), databaseArgument(database),
            QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--format"), format },
        m_home.path(), &database, listed);

    QCOMPARE(run.err, QString());
    // Gaps are no errors, however many there are, so the status is 0.
    QCOMPARE(run.exitCode, 0);
    QFile file(listed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    const QStringView ofItem = ItemTypes::find(u"C")->ofItem;
    // Concept 2 lacks the 800 alone, and is named first; each other one lacks expense 20 too.
    const QByteArray named = FindingTerms::expenseWithoutRule(ofItem, QStringLiteral("%1"))
                                 .section(u'%', 0, 0)
                                 .toUtf8();
    // Together the two counts ask for 800 gaps named one by one and 1,500 findings that only carry
    // a number, 2,300 in place of over a million.
    QCOMPARE(output.count(named), qsizetype(expenses));
    // The message is built with 801, the 800 new expenses and expense 20, so a wrong number in it
    // fails the count as well.
    QCOMPARE(output.count(FindingTerms::expensesWithoutRule(ofItem, expenses + 1).toUtf8()),
        qsizetype(items));
}

QTEST_GUILESS_MAIN(TestCheckCommand)
#include "tst_checkcommand.moc"
