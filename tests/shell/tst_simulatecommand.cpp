// `vardel simulate` as a script runs it, without a display: the journal of a payroll run's
// totals in three formats other programs read back, written only once the whole run is
// simulated, and an exit status that says whether the run can be posted as it is.

#include "ItemType.h"
#include "MemoryLimit.h"
#include "RuleSetFixture.h"
#include "Sanitizers.h"
#include "SimulationTerms.h"
#include "SpanishSpreadsheet.h"
#include "TabularMessages.h"
#include "TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;
using RuleSetTest::ruleInsert;
using RuleSetTest::run;
using RuleSetTest::seedCleanSet;

namespace {

// What simulate() hands back of one finished process. An exitCode of -1 means that it never
// started, ran out of time or crashed; no test here expects that value, so any of the three fails
// the first comparison of the exit status. The output stays as bytes, because tests parse it as
// JSON or compare it with an empty array, while the errors are decoded to be searched as text.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// A run of every kind of line: posted on both sides, negative, one-sided, without rule.
const QByteArray mixedRun = "tipo,concepto,gasto,valor\n"
                            "C,1,10,1500.00\n"
                            "A,7,1,-20.05\n"
                            "C,3,10,80.00\n"
                            "C,2,30,5.00\n";

} // namespace

// Each test that simulates a run seeds a database of its own, writes the amounts as a file below
// m_home and starts the built program as a child process. It then judges what a script could see:
// the exit status, the two output streams and the file given to --out. The tests share the path of
// the program, the temporary folder and the counter of files, and no data of a run, so their order
// does not matter.
class TestSimulateCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void jsonHoldsTheJournalTotalsAndFindings_data() { addBackendRows(); }
    void jsonHoldsTheJournalTotalsAndFindings();
    void textAndCsvShowTheSameJournal();
    void aSpanishSpreadsheetsAmountsPostAsACommaFilesDo_data();
    void aSpanishSpreadsheetsAmountsPostAsACommaFilesDo();
    void theExitStatusSaysWhetherTheRunCanBePosted_data();
    void theExitStatusSaysWhetherTheRunCanBePosted();
    void aRefusedFileWritesNothing();
    void aLongRunStaysWithinItsMemory_data();
    void aLongRunStaysWithinItsMemory();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void helpDocumentsTheCommand();

private:
    // Without a database the command line gets neither --db nor --company and no password is set,
    // which leaves a test free to give wrong ones or none.
    Run simulate(const QStringList &arguments, const TestDatabase *database = nullptr);
    // Gives back the path of the new file, or a null string when the content could not be written
    // whole.
    QString amountsFile(const QByteArray &content);

    QString m_shell;
    QTemporaryDir m_home;
    // Numbers the amounts files, so that a test that writes two of them, as importes-1.csv and
    // importes-2.csv, does not write the second over the first.
    int m_files = 0;
};

// A failure here makes Qt Test skip every test of the class: one clear message with the path
// looked for, in place of a timeout or a status of -1 in each.
void TestSimulateCommand::initTestCase()
{
    m_shell = qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel");
    QVERIFY2(QFile::exists(m_shell), qPrintable(m_shell));
    QVERIFY(m_home.isValid());
}

// Starts the program, waits for its end and only then reads both streams, which QProcess has kept
// in memory meanwhile. The arguments of the test come last, after the subcommand and the options
// of the database.
Run TestSimulateCommand::simulate(const QStringList &arguments, const TestDatabase *database)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits this process's environment. With a display or a platform plugin left in
    // it, a command that needs a screen could pass here and fail in a script's session.
    for (const char *display : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(display));
    // Whatever the program looks up or leaves below its home or its temporary folder falls in
    // m_home, which is removed with the test, and not among the files of whoever runs it.
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("TMPDIR"), m_home.path());
    // The password travels in the environment because the command refuses one inside the URI, as
    // the last row of usageErrorsExitTwo_data() shows.
    if (database && !database->settings().password.isEmpty())
        environment.insert(QStringLiteral("VARDEL_PASSWORD"), database->settings().password);
    QProcess process;
    process.setProcessEnvironment(environment);
    QStringList commandLine { QStringLiteral("simulate") };
    if (database)
        commandLine << QStringLiteral("--db") << databaseArgument(*database)
                    << QStringLiteral("--company") << QStringLiteral("1");
    process.start(m_shell, commandLine + arguments);
    Run result;
    // False also when the program could not be started. On a timeout the result keeps its -1, and
    // the destructor of QProcess kills the child still running.
    if (!process.waitForFinished(120'000))
        return result;
    // The exit code means nothing after a crash, so a crash is told apart here and cannot pass for
    // the 1 or the 2 that a test expects.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Writes the bytes as they are, with no translation of line ends, so the encoding and the CR LF of
// a test reach the program untouched. The file is closed on return, before any process reads it.
QString TestSimulateCommand::amountsFile(const QByteArray &content)
{
    const QString path = m_home.filePath(QStringLiteral("importes-%1.csv").arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

void TestSimulateCommand::jsonHoldsTheJournalTotalsAndFindings()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    run(database.database(), ruleInsert(1, 3, 10, "C", "510506", nullptr));

    const Run result = simulate({ QStringLiteral("--amounts"), amountsFile(mixedRun),
                                    QStringLiteral("--format"), QStringLiteral("json") },
        &database);
    // The findings are part of the JSON, so nothing is repeated on the standard error even though
    // the status is 1.
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 1);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(result.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject gives its keys sorted, so this checks which members there are and not the order
    // they were written in.
    QCOMPARE(object.keys(),
        QStringList({ "accounts", "balanced", "difference", "findings", "journal", "separator",
            "total_credit", "total_debit" }));
    QCOMPARE(object.value("separator"), QJsonValue(","));

    const QJsonArray journal = object.value("journal").toArray();
    QCOMPARE(journal.size(), 5);
    QCOMPARE(journal.at(0).toObject(),
        QJsonObject(
            { { "line", 2 }, { "item_type", "C" }, { "item_code", 1 }, { "expense_code", 10 },
                { "account", "510506" }, { "debit", "1500.00" }, { "credit", "0.00" } }));
    // The negative amount: the account credited, the counter-account debited.
    QCOMPARE(journal.at(2).toObject().value("credit"), QJsonValue("20.05"));
    QCOMPARE(journal.at(3).toObject().value("debit"), QJsonValue("20.05"));
    QCOMPARE(journal.at(3).toObject().value("account"), QJsonValue("250505"));
    QCOMPARE(journal.at(4).toObject().value("line"), QJsonValue(4));

    QCOMPARE(object.value("accounts").toArray(),
        QJsonArray({ QJsonObject({ { "account", "250505" }, { "name", "SALARIOS POR PAGAR" },
                         { "debit", "20.05" }, { "credit", "1500.00" } }),
            QJsonObject({ { "account", "510506" }, { "name", "SUELDOS" }, { "debit", "1580.00" },
                { "credit", "20.05" } }) }));
    // Debits add 1500.00 + 20.05 + 80.00 and credits 1500.00 + 20.05. The difference is the 80.00
    // of the line without counter-account; the 5.00 without rule enters neither total.
    QCOMPARE(object.value("total_debit"), QJsonValue("1600.05"));
    QCOMPARE(object.value("total_credit"), QJsonValue("1520.05"));
    QCOMPARE(object.value("difference"), QJsonValue("80.00"));
    QCOMPARE(object.value("balanced"), QJsonValue(false));

    QStringList findings;
    // Each finding is folded into code|line|amount, to compare the whole list and its order at
    // once. A line written as a string would read as 0 here and fail. The message need only be
    // there, as its wording is not this test's matter.
    for (const QJsonValue &finding : object.value("findings").toArray()) {
        const QJsonObject fields = finding.toObject();
        QVERIFY(!fields.value("message").toString().isEmpty());
        findings << fields.value("code").toString() + u'|'
                + QString::number(fields.value("line").toInt()) + u'|'
                + fields.value("amount").toString();
    }
    QCOMPARE(findings, QStringList({ "sin-contrapartida|4|80.00", "sin-regla|5|5.00" }));
}

void TestSimulateCommand::textAndCsvShowTheSameJournal()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seedCleanSet(database.database());
    const QString amounts = amountsFile(mixedRun);

    const Run text = simulate({ QStringLiteral("--amounts"), amounts }, &database);
    QCOMPARE(text.exitCode, 1);
    const QString listing = QString::fromUtf8(text.out);
    QVERIFY(listing.startsWith(QStringLiteral("Asiento\n")));
    // The line breaks around each heading make it stand alone on its line; the same words inside a
    // sentence would not do.
    for (const char *heading : { "Totales por cuenta", "Totales por gasto", "Cuadre", "Hallazgos" })
        QVERIFY2(listing.contains(u'\n' + QString::fromUtf8(heading) + u'\n'), heading);
    // Amounts read as money; each journal line ends in its account's name.
    QVERIFY2(listing.contains(QRegularExpression(
                 QStringLiteral("\n2 +C +1 +10 +510506 +1\\.500,00 +0,00  SUELDOS\n"))),
        qPrintable(listing));
    QVERIFY(listing.contains(QString::fromUtf8("Total débito   1.520,05")));
    QVERIFY(listing.contains(QStringLiteral("El asiento cuadra.")));
    QVERIFY(listing.contains(QStringLiteral("Líneas: 4, contabilizadas: 2, hallazgos: 2")));

    const QString out = m_home.filePath(QStringLiteral("asiento.csv"));
    const Run csv = simulate({ QStringLiteral("--amounts"), amounts, QStringLiteral("--format"),
                                 QStringLiteral("csv"), QStringLiteral("--out"), out },
        &database);
    QCOMPARE(csv.exitCode, 1);
    // With --out the journal goes to the file and none of it to the standard output.
    QCOMPARE(csv.out, QByteArray());
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // No field here needs its quotes: the records read the same without them.
    QString written = QString::fromUtf8(file.readAll()).remove(u'"');
    // A byte-order mark that is still there after decoding would stand before the first heading
    // and break the comparison, so the file may come with or without one.
    if (written.startsWith(QChar(0xFEFF)))
        written.remove(0, 1);
    QCOMPARE(written,
        QString::fromUtf8("Línea,Tipo,Concepto,Gasto,Cuenta,Débito,Crédito\r\n"
                          "2,C,1,10,510506,1500.00,0.00\r\n2,C,1,10,250505,0.00,1500.00\r\n"
                          "3,A,7,1,510506,0.00,20.05\r\n3,A,7,1,250505,20.05,0.00\r\n"));
    // What the journal alone does not say goes to the standard error.
    QCOMPARE(csv.err.count(QStringLiteral("(sin-regla)\n")), 2);
    QVERIFY2(csv.err.contains(QStringLiteral("El asiento cuadra.")), qPrintable(csv.err));
}

void TestSimulateCommand::aSpanishSpreadsheetsAmountsPostAsACommaFilesDo_data()
{
    using SpanishSpreadsheet::Encoding;
    // The encoding travels as an int and the test casts it back to the enum. An empty refusal
    // marks a row whose file must be accepted.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("lastAmount");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("saved as UTF-8 with a byte-order mark")
        << int(Encoding::Utf8WithMark) << "5,00" << QString();
    // A last amount of "5" must post as "5,00" does: the decimals may be left out.
    QTest::newRow("saved as UTF-8 without one") << int(Encoding::Utf8) << "5" << QString();
    // The ó of "Nómina", in the fifth column.
    QTest::newRow("saved in Windows-1252")
        << int(Encoding::Windows1252) << "5,00" << TabularMessages::notUtf8(2, 5, 0xF3);
    // "5.000" can be read as five thousand or as five with three decimals, so it is refused. In
    // "1.500,00" the comma settles what the point is.
    QTest::newRow("with a lone point before three digits")
        << int(Encoding::Utf8) << "5.000"
        << SimulationTerms::ambiguousAmount(
               5, 4, QStringLiteral("5.000"), u"punto", SimulationTerms::semicolonAmounts);
}

// The mixed run as a spreadsheet set to Spanish saves it: semicolons, decimal commas, thousands
// grouped by a point, CR LF. Its listing is the comma file's, and says which separator it read.
void TestSimulateCommand::aSpanishSpreadsheetsAmountsPostAsACommaFilesDo()
{
    QFETCH(int, encoding);
    QFETCH(QString, lastAmount);
    QFETCH(QString, refusal);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seedCleanSet(database.database());
    // The note of the first amount holds a semicolon of its own, so the row keeps its five columns
    // only if the quoted field is read whole. The comma file has no such column, and the listings
    // must agree all the same.
    const QString amounts = amountsFile(SpanishSpreadsheet::saved(
        { { "tipo", "concepto", "gasto", "valor", "nota" },
            { "C", "1", "10", "1.500,00", "Nómina; marzo" }, { "A", "7", "1", "-20,05", "" },
            { "C", "3", "10", "80", "" }, { "C", "2", "30", lastAmount, "" } },
        static_cast<SpanishSpreadsheet::Encoding>(encoding)));

    const Run text = simulate({ QStringLiteral("--amounts"), amounts }, &database);
    // A refused file leaves one message, compared whole, and no listing; there is nothing left to
    // compare with the comma file.
    if (!refusal.isEmpty()) {
        QCOMPARE(text.exitCode, 1);
        QCOMPARE(text.err, QStringLiteral("vardel: %1\n").arg(refusal));
        QCOMPARE(text.out, QByteArray());
        return;
    }
    // The comma file runs on the same database, so the two results can differ only by the file
    // read.
    const Run commas = simulate({ QStringLiteral("--amounts"), amountsFile(mixedRun) }, &database);
    QCOMPARE(text.exitCode, commas.exitCode);
    QCOMPARE(text.err, QString());
    QCOMPARE(QString::fromUtf8(text.out),
        QString::fromUtf8(commas.out) + QStringLiteral("Separador: punto y coma\n"));

    const Run json = simulate({ QStringLiteral("--amounts"), amounts, QStringLiteral("--format"),
                                  QStringLiteral("json") },
        &database);
    QJsonObject fromSemicolons = QJsonDocument::fromJson(json.out).object();
    // Taking the separator out checks it and leaves the other members, which must equal those of
    // the comma file once its own is removed.
    QCOMPARE(fromSemicolons.take("separator"), QJsonValue(";"));
    QJsonObject fromCommas
        = QJsonDocument::fromJson(simulate({ QStringLiteral("--amounts"), amountsFile(mixedRun),
                                               QStringLiteral("--format"), QStringLiteral("json") },
                                      &database)
                                      .out)
              .object();
    fromCommas.remove("separator");
    QCOMPARE(fromSemicolons, fromCommas);
}

void TestSimulateCommand::theExitStatusSaysWhetherTheRunCanBePosted_data()
{
    addBackendColumn();
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("complaint");
    const QByteArray header = "tipo,concepto,gasto,valor\n";
    for (Backend backend : availableBackends()) {
        // P,8,1 with a negative amount is there so that a refund too, when its rule has both
        // accounts, counts as posted and balanced.
        QTest::newRow(rowName("every line posted and balanced exits 0", backend).constData())
            << backend << header + "C,1,10,1.00\nP,8,1,-2.00\n"
            << 0 << QString();
        // This row and the next both exit 1. An empty complaint here means that the run was
        // simulated and its JSON written; a refused file gives a complaint and no output.
        QTest::newRow(rowName("a line without rule exits 1", backend).constData())
            << backend << header + "C,1,10,1.00\nC,2,1,2.00\n"
            << 1 << QString();
        QTest::newRow(rowName("a refused amount exits 1 with its line", backend).constData())
            << backend << header + "C,1,10,1.005\n"
            << 1 << QStringLiteral("Línea 2:");
    }
}

void TestSimulateCommand::theExitStatusSaysWhetherTheRunCanBePosted()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QString, complaint);
    seedCleanSet(database.database());

    const Run result = simulate({ QStringLiteral("--amounts"), amountsFile(content),
                                    QStringLiteral("--format"), QStringLiteral("json") },
        &database);
    QCOMPARE(result.exitCode, exitCode);
    if (complaint.isEmpty()) {
        QCOMPARE(result.err, QString());
        QVERIFY(QJsonDocument::fromJson(result.out).isObject());
    } else {
        QVERIFY2(result.err.contains(complaint), qPrintable(result.err));
        QCOMPARE(result.out, QByteArray());
    }
}

void TestSimulateCommand::aRefusedFileWritesNothing()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seedCleanSet(database.database());
    // The file exists beforehand with other content, which shows that a refusal neither replaces
    // it nor truncates it.
    const QString out = m_home.filePath(QStringLiteral("anterior.json"));
    QFile before(out);
    QVERIFY(before.open(QIODevice::WriteOnly));
    before.write("anterior");
    before.close();

    QByteArray content = "tipo,concepto,gasto,valor\n";
    // The good lines are 2 to 5001 and the bad one is 5002. With so many before it, a program that
    // wrote while it read would already have put out part of the journal.
    for (int line = 0; line < 5000; ++line)
        content += "C,1,10,1.00\n";
    content += "C,1,10,uno\n";
    const Run result
        = simulate({ QStringLiteral("--amounts"), amountsFile(content), QStringLiteral("--format"),
                       QStringLiteral("json"), QStringLiteral("--out"), out },
            &database);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Línea 5002:")), qPrintable(result.err));
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), QByteArray("anterior"));
    // Nor did it print a part of the journal.
    const Run printed = simulate({ QStringLiteral("--amounts"), amountsFile(content) }, &database);
    QCOMPARE(printed.exitCode, 1);
    QCOMPARE(printed.out, QByteArray());
}

void TestSimulateCommand::aLongRunStaysWithinItsMemory_data()
{
    // The column toFile says who writes the file that the test reads: the program through --out,
    // or the runner that keeps its standard output.
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("toFile");
    QTest::newRow("text printed lists every finding after the totals")
        << QStringLiteral("text") << false;
    QTest::newRow("json written to a file lists every finding") << QStringLiteral("json") << true;
    QTest::newRow("csv leaves every finding on the standard error")
        << QStringLiteral("csv") << false;
}

// Hundreds of thousands of lines without rule, each a finding, under a limit of memory that a
// run holding its findings exceeds: each format lists them all and counts them.
void TestSimulateCommand::aLongRunStaysWithinItsMemory()
{
    if (VARDEL_UNDER_ASAN)
        QSKIP("AddressSanitizer reserves more address space than any limit leaves.");
    QFETCH(QString, format);
    QFETCH(bool, toFile);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seedCleanSet(database.database());
    constexpr int lines = 400'000;
    QByteArray content = "tipo,concepto,gasto,valor\n";
    for (int line = 0; line < lines; ++line)
        content += "C,99,10,1.00\n";
    // The same path serves both ways, so the checks below read one file whatever the row.
    const QString written = m_home.filePath(QStringLiteral("resultados.") + format);
    // The command line is written out in full because this test goes through runShellWithin(),
    // which sets the limit, and not through simulate().
    QStringList arguments { QStringLiteral("simulate"), QStringLiteral("--db"),
        databaseArgument(database), QStringLiteral("--company"), QStringLiteral("1"),
        QStringLiteral("--amounts"), amountsFile(content), QStringLiteral("--format"), format };
    if (toFile)
        arguments << QStringLiteral("--out") << written;

    const ShellRun run = runShellWithin(
        shellMemoryLimit, arguments, m_home.path(), &database, toFile ? QString() : written);

    QCOMPARE(run.exitCode, 1);
    QFile file(written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray output = file.readAll();
    // Every line has the same item and amount, so one message repeated 400,000 times is the whole
    // list. The 1.00 of the file is shown as 1,00.
    const QString message
        = SimulationTerms::noRule(ItemTypes::find(u"C")->ofItem, 99, 10, QStringLiteral("1,00"));
    // 400,000 lines, none posted, 400,000 findings.
    const QByteArray summary = SimulationTerms::summary(lines, 0, lines).toUtf8() + '\n';
    if (format == u"text") {
        QCOMPARE(run.err, QString());
        QCOMPARE(output.count(message.toUtf8() + '\n'), lines);
        // On failure only the last 200 bytes are shown, not a listing of hundreds of thousands of
        // lines.
        QVERIFY2(output.endsWith(summary), output.right(200).constData());
    } else if (format == u"json") {
        QCOMPARE(run.err, QString());
        // The JSON is searched as bytes and not parsed. Its ending, checked next, shows that the
        // list of findings was closed and the document not cut short.
        QCOMPARE(output.count("\"message\":\"" + message.toUtf8() + '"'), lines);
        QVERIFY2(output.endsWith("}]\n}\n"), output.right(200).constData());
    } else {
        // The journal alone, which has no line.
        QCOMPARE(output.count('\n'), 1);
        QCOMPARE(run.err.count(message + QStringLiteral(" (sin-regla)\n")), lines);
    }
}

// The rows are made before the test has its database, so %1 holds the place of the SQLite file.
// The complaint is the option or variable that the message must name.
void TestSimulateCommand::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("without --amounts") << QStringList { QStringLiteral("--db"),
        QStringLiteral("sqlite:%1"), QStringLiteral("--company"), QStringLiteral("1") }
                                       << QStringLiteral("--amounts");
    QTest::newRow("a company that is no number") << QStringList { QStringLiteral("--db"),
        QStringLiteral("sqlite:%1"), QStringLiteral("--company"), QStringLiteral("uno"),
        QStringLiteral("--amounts"), QStringLiteral("x.csv") }
                                                 << QStringLiteral("--company");
    QTest::newRow("an unknown format") << QStringList { QStringLiteral("--db"),
        QStringLiteral("sqlite:%1"), QStringLiteral("--company"), QStringLiteral("1"),
        QStringLiteral("--amounts"), QStringLiteral("x.csv"), QStringLiteral("--format"),
        QStringLiteral("xml") } << QStringLiteral("--format");
    QTest::newRow("a password in the URI") << QStringList { QStringLiteral("--db"),
        QStringLiteral("postgresql://ana:secreto@db/v"), QStringLiteral("--company"),
        QStringLiteral("1"), QStringLiteral("--amounts"), QStringLiteral("x.csv") }
                                           << QStringLiteral("VARDEL_PASSWORD");
}

void TestSimulateCommand::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%1"), database.sqliteFile());

    // No database is passed, or simulate() would add a second --db and --company before those of
    // the row.
    const Run result = simulate(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(complaint), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
}

void TestSimulateCommand::helpDocumentsTheCommand()
{
    const Run help = simulate({ QStringLiteral("--help") });
    QCOMPARE(help.exitCode, 0);
    const QString text = QString::fromLocal8Bit(help.out);
    // Besides the options, the help must name a code of finding, the exit status and the variable
    // of the password, which a script's author needs as much.
    for (const char *option : { "--db", "--company", "--amounts", "--format", "--out",
             "sin-contrapartida", "Estado de salida", "VARDEL_PASSWORD" })
        QVERIFY2(text.contains(QLatin1String(option)), option);
}

// The guiless main creates no GUI application, so the test itself also runs without a display.
QTEST_GUILESS_MAIN(TestSimulateCommand)
#include "tst_simulatecommand.moc"
