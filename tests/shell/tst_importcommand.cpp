// `vardel import` and `vardel copy` as a script runs them: the preview as a table or as JSON,
// nothing written on a dry run or a refused line, and an exit status that says which.

#include "ImportTerms.h"
#include "RuleMessages.h"
#include "RuleSetFixture.h"
#include "ShellCommand.h"
#include "SpanishSpreadsheet.h"
#include "SqlProvider.h"
#include "TabularMessages.h"
#include "TestDatabase.h"
#include "WriteLockWait.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;
using RuleSetTest::ruleInsert;
using RuleSetTest::run;
using RuleSetTest::seedCleanSet;

namespace {

// A file of rules as a spreadsheet program saves it: a byte-order mark, CR LF.
const QByteArray goodFile = "\xEF\xBB\xBFtipo,concepto,gasto,cuenta,contrapartida,observaciones\r\n"
                            "C,3,10,510506,250505,\"Bonos, ventas\"\r\n"
                            "C,2,10,51,250505,\r\n";
const QByteArray refusedFile = "tipo,concepto,gasto,cuenta,contrapartida\r\n"
                               "C,3,10,510506,250505\r\n"
                               "C,3,99,510506,250505\r\n";

// Gives one string per rule, its eight fields joined by bars, such as
// "C|2|10|51|250505|-|IMPORTA|M". Sorting by type, concept and expense makes two lists comparable
// position by position. ACT_HORA is not selected, so expected strings need no time in them.
QStringList rulesOf(Database &database, int company)
{
    SqlProvider provider(database, QStringLiteral("DtsPGeneral"), {}, {});
    const DataPacket packet = provider.execute(
        QStringLiteral("SELECT TIP_CONC, COD_CONC, COD_GAST, COD_CUEN, COD_CTRP, OBS_ERVA, "
                       "ACT_USUA, ACT_ESTA FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR ORDER BY "
                       "TIP_CONC, COD_CONC, COD_GAST"),
        { { QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, company } });
    QStringList rules;
    for (qsizetype r = 0; r < packet.rowCount(); ++r) {
        QStringList fields;
        // A null shows as "-", while an empty string would leave nothing between its bars, so the
        // two can be told apart. Trimming drops the padding a fixed-width column may return.
        for (const QVariant &value : packet.row(r))
            fields << (value.isNull() ? QStringLiteral("-") : value.toString().trimmed());
        rules << fields.join(u'|');
    }
    return rules;
}

// Adds concept 3 to company 1, which goodFile's first line needs to be accepted as a new rule. The
// file's second line meets a rule already in the clean set, with account 510506, and changes it to
// 51.
void seed(Database &database)
{
    seedCleanSet(database);
    run(database, QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')"));
}

} // namespace

class TestImportCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void theExitStatusSaysWhatWasWritten_data();
    void theExitStatusSaysWhatWasWritten();
    void jsonHoldsEveryLineTyped_data() { addBackendRows(); }
    void jsonHoldsEveryLineTyped();
    void textIsATableWithItsCounts();
    void aSpanishSpreadsheetsFileImportsUnlessItIsNotUtf8_data();
    void aSpanishSpreadsheetsFileImportsUnlessItIsNotUtf8();
    void aLineBreakInACellShowsOnItsRulesLine();
    void anotherWriterIsNamedAfterTheWait();
    void anExportImportsIntoAnotherCompany_data() { addBackendRows(); }
    void anExportImportsIntoAnotherCompany();
    void aCopyPreviewsAndWritesTheSourcesRules_data() { addBackendRows(); }
    void aCopyPreviewsAndWritesTheSourcesRules();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();
    void helpDocumentsTheCommands();

private:
    QString write(const char *name, const QByteArray &content);

    // Holds the rule files and exports and is handed to runShell as well. Tests share it, so a
    // file written by one stays there for the next unless it is overwritten.
    QTemporaryDir m_folder;
};

void TestImportCommand::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

// Returns the full path for the command line. Truncating lets several tests reuse "reglas.csv"
// without leftovers of a longer file. The file is closed, and so flushed, on return, before the
// command opens it. A failure ends the whole program through qFatal, because QVERIFY returns
// without a value and can't serve in a function that has a result.
QString TestImportCommand::write(const char *name, const QByteArray &content)
{
    const QString path = m_folder.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestImportCommand::theExitStatusSaysWhatWasWritten_data()
{
    addBackendColumn();
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    // Counts the rules expected to carry the importing user afterwards, new and changed alike:
    // goodFile has one of each, hence 2.
    QTest::addColumn<int>("written");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a clean file is written and exits 0", backend).constData())
            << backend << goodFile << QStringList() << 0 << 2;
        QTest::newRow(
            rowName("a dry run of a clean file writes nothing and exits 0", backend).constData())
            << backend << goodFile << QStringList { QStringLiteral("--dry-run") } << 0 << 0;
        QTest::newRow(rowName("a refused line writes nothing and exits 1", backend).constData())
            << backend << refusedFile << QStringList() << 1 << 0;
        // A dry run answers with the status of the refusal, so a script can check a file without
        // writing it.
        QTest::newRow(rowName("a dry run with a refused line exits 1", backend).constData())
            << backend << refusedFile << QStringList { QStringLiteral("--dry-run") } << 1 << 0;
        // The null is appended as a single character because a QByteArray built from a literal
        // stops at the first null byte and would lose the rest of the line.
        QTest::newRow(
            rowName("a null character in a remark writes nothing and exits 1", backend).constData())
            << backend
            << QByteArray("tipo,concepto,gasto,cuenta,contrapartida,observaciones\r\n"
                          "C,3,10,510506,250505,ANTES")
                + '\0' + QByteArray("DESPUÉS\r\n")
            << QStringList() << 1 << 0;
        // What is wrong inside a file exits 1, like a refused line; status 2 is kept for wrong
        // arguments.
        QTest::newRow(rowName("a file with a wrong header exits 1", backend).constData())
            << backend << QByteArray("tipo,concepto\r\nC,3\r\n") << QStringList() << 1 << 0;
    }
}

void TestImportCommand::theExitStatusSaysWhatWasWritten()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(int, written);
    seed(database.database());
    // Has to be read after the seeding and before the command, since it is what the cases that
    // write nothing are compared with.
    const QStringList before = rulesOf(database.database(), 1);
    const QString file = write("reglas.csv", content);

    const ShellRun result
        = runShell(QStringList { QStringLiteral("import"), QStringLiteral("--db"),
                       databaseArgument(database), QStringLiteral("--company"), QStringLiteral("1"),
                       QStringLiteral("--user"), QStringLiteral("IMPORTA"), file }
                + options,
            m_folder.path(), &database);

    QCOMPARE(result.exitCode, exitCode);
    const QStringList after = rulesOf(database.database(), 1);
    // The bars on both sides make the user match as a whole field, so a remark that merely
    // contains the name is not counted.
    int stamped = 0;
    for (const QString &rule : after)
        stamped += rule.contains(QStringLiteral("|IMPORTA|")) ? 1 : 0;
    QCOMPARE(stamped, written);
    // The count alone would miss a rule that was removed or altered without the user's stamp;
    // comparing the full lists catches it.
    if (written == 0)
        QCOMPARE(after, before);
    // Each written rule's history names the importing user.
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    // A rule leaves several history rows, one for each field. DISTINCT over its three key columns
    // folds them into one, so the row count can be compared with the number of rules written: 2
    // for goodFile.
    const DataPacket history = provider.execute(
        QStringLiteral("SELECT DISTINCT TIP_CONC, COD_CONC, COD_GAST FROM NM_ICIMP_HIST WHERE "
                       "USU_HIST = 'IMPORTA'"),
        {});
    QCOMPARE(int(history.rowCount()), written);
}

void TestImportCommand::jsonHoldsEveryLineTyped()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seed(database.database());
    const QString file = write("rechazo.csv", refusedFile);

    const ShellRun result
        = runShell({ QStringLiteral("import"), QStringLiteral("--db"), databaseArgument(database),
                       QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--format"),
                       QStringLiteral("json"), file },
            m_folder.path(), &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 1);
    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(result.out, &error).object();
    // A default QJsonParseError stands for "no error". Comparing the texts makes a failure print
    // the parser's own message.
    QCOMPARE(error.errorString(), QJsonParseError().errorString());
    QCOMPARE(document.value(QStringLiteral("company")).toInt(), 1);
    QCOMPARE(document.value(QStringLiteral("separator")), QJsonValue(QStringLiteral(",")));
    // The whole object is compared, so a key added to or dropped from the summary fails here; the
    // order of the keys doesn't matter.
    QCOMPARE(document.value(QStringLiteral("summary")).toObject(),
        (QJsonObject { { QStringLiteral("new"), 1 }, { QStringLiteral("changed"), 0 },
            { QStringLiteral("same"), 0 }, { QStringLiteral("refused"), 1 },
            { QStringLiteral("warnings"), 0 }, { QStringLiteral("replaced"), 0 } }));
    // The summary still counts one new rule, because it describes the preview; this field tells
    // whether anything reached the database.
    QCOMPARE(document.value(QStringLiteral("applied")), QJsonValue(false));
    QCOMPARE(document.value(QStringLiteral("result")).toString(), ImportTerms::nothingWritten);
    const QJsonArray lines = document.value(QStringLiteral("lines")).toArray();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1).toObject(),
        (QJsonObject { { QStringLiteral("line"), 3 },
            { QStringLiteral("outcome"), QStringLiteral("refused") },
            { QStringLiteral("item_type"), QStringLiteral("C") },
            { QStringLiteral("item"), QStringLiteral("3") },
            { QStringLiteral("expense"), QStringLiteral("99") },
            { QStringLiteral("account"), QStringLiteral("510506") },
            { QStringLiteral("counter_account"), QStringLiteral("250505") },
            { QStringLiteral("message"), RuleMessages::expenseMissing.toString() },
            { QStringLiteral("details"), QJsonValue() },
            { QStringLiteral("changes"), QJsonArray() },
            { QStringLiteral("warnings"), QJsonArray() } }));
    QCOMPARE(lines.at(0)[QStringLiteral("outcome")], QJsonValue(QStringLiteral("new")));
}

void TestImportCommand::textIsATableWithItsCounts()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seed(database.database());
    const QString file = write("reglas.csv", goodFile);

    const ShellRun result = runShell(
        { QStringLiteral("import"), QStringLiteral("--db"), databaseArgument(database),
            QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--dry-run"), file },
        m_folder.path(), &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QStringList lines = QString::fromUtf8(result.out).split(u'\n');
    // The output ends with a line break, so the split leaves an empty last piece. Taking it off
    // checks that final break and leaves the title, two rules and the counts.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), 4);
    const QString header = lines.at(0);
    QVERIFY2(header.startsWith(ImportTerms::lineTitle), qPrintable(header));
    // Every column starts where its title does.
    const qsizetype outcome = header.indexOf(ImportTerms::outcomeTitle);
    // The positions are taken from the title line instead of being fixed, so the test survives a
    // change in column widths.
    const qsizetype detail = header.indexOf(ImportTerms::detailTitle);
    QCOMPARE(lines.at(1).mid(outcome, ImportTerms::newLabel.size()), ImportTerms::newLabel);
    QCOMPARE(lines.at(2).mid(outcome, ImportTerms::changedLabel.size()), ImportTerms::changedLabel);
    // The detail is compared up to the end of the line: it is the last column, and nothing,
    // padding included, may follow it.
    QCOMPARE(lines.at(2).mid(detail),
        ImportTerms::change(u"cuenta", QStringLiteral("510506"), QStringLiteral("51")));
    // One new and one changed; the remaining counts are zero.
    QCOMPARE(lines.at(3), ImportTerms::summary(1, 1, 0, 0, 0));
}

void TestImportCommand::aSpanishSpreadsheetsFileImportsUnlessItIsNotUtf8_data()
{
    using SpanishSpreadsheet::Encoding;
    // The encoding travels as an int and is cast back to the enum in the test.
    QTest::addColumn<int>("encoding");
    QTest::newRow("saved as UTF-8 with a byte-order mark") << int(Encoding::Utf8WithMark);
    QTest::newRow("saved as UTF-8 without one") << int(Encoding::Utf8);
    QTest::newRow("saved in Windows-1252") << int(Encoding::Windows1252);
}

// Semicolons between the fields, a remark with a comma and a semicolon in it, CR LF: the rules
// import as from a comma-separated file, and the preview says which separator it read.
void TestImportCommand::aSpanishSpreadsheetsFileImportsUnlessItIsNotUtf8()
{
    QFETCH(int, encoding);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seed(database.database());
    const QStringList before = rulesOf(database.database(), 1);
    // The remark holds both possible separators, so it survives only if the quoting is respected,
    // and an ñ, whose bytes differ between UTF-8 and Windows-1252. The last rule's remark is
    // empty.
    const QString file = write("reglas-hoja.csv",
        SpanishSpreadsheet::saved(
            { { "tipo", "concepto", "gasto", "cuenta", "contrapartida", "observaciones" },
                { "C", "3", "10", "510506", "250505", "Bonos, ventas; año" },
                { "C", "2", "10", "51", "250505", "" } },
            static_cast<SpanishSpreadsheet::Encoding>(encoding)));

    const ShellRun result
        = runShell({ QStringLiteral("import"), QStringLiteral("--db"), databaseArgument(database),
                       QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--user"),
                       QStringLiteral("IMPORTA"), file },
            m_folder.path(), &database);

    if (encoding == int(SpanishSpreadsheet::Encoding::Windows1252)) {
        // The ñ of "año", the remark being the sixth column.
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(
            result.err, QStringLiteral("vardel: %1\n").arg(TabularMessages::notUtf8(2, 6, 0xF1)));
        QCOMPARE(result.out, QByteArray());
        QCOMPARE(rulesOf(database.database(), 1), before);
        return;
    }
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QString out = QString::fromUtf8(result.out);
    // The line breaks around both texts require them to be whole lines, with the counts directly
    // below the separator note.
    QVERIFY2(out.contains(u'\n' + TabularMessages::separatorNote(';') + u'\n'
                 + ImportTerms::summary(1, 1, 0, 0, 0) + u'\n'),
        qPrintable(out));
    // The check above builds its expected text with the same function the messages come from, so
    // this literal is what pins the wording.
    QCOMPARE(TabularMessages::separatorNote(';'), QStringLiteral("Separador: punto y coma"));
    const QStringList after = rulesOf(database.database(), 1);
    // The status at the end tells a rule that was added, A, from one that was changed, M, as in
    // the next check.
    QVERIFY2(after.contains(QStringLiteral("C|3|10|510506|250505|Bonos, ventas; año|IMPORTA|A")),
        qPrintable(after.join(u'\n')));
    // The empty remark cell is stored as null, which rulesOf shows as "-".
    QVERIFY2(after.contains(QStringLiteral("C|2|10|51|250505|-|IMPORTA|M")),
        qPrintable(after.join(u'\n')));
}

// A line break inside a cell would start a line of its own in the table: it shows as "⏎".
void TestImportCommand::aLineBreakInACellShowsOnItsRulesLine()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seed(database.database());
    const QString file = write("reglas.csv",
        "tipo,concepto,gasto,cuenta,contrapartida,observaciones\r\n"
        "C,2,10,\"5105\r\n06\",250505,\r\n"
        "C,2,20,510506,250505,\"PRIMERA\nSEGUNDA\rTERCERA\"\r\n");

    const ShellRun result = runShell(
        { QStringLiteral("import"), QStringLiteral("--db"), databaseArgument(database),
            QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--dry-run"), file },
        m_folder.path(), &database);

    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 1);
    QStringList lines = QString::fromUtf8(result.out).split(u'\n');
    QCOMPARE(lines.takeLast(), QString());
    // The title, the two rules, the counts and the refusal.
    QCOMPARE(lines.size(), 5);
    const qsizetype account = lines.at(0).indexOf(ImportTerms::accountTitle);
    // Rules are numbered by the file line they start on, hence 2 here and 4 for the next, not 2
    // and 3.
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("2 ")), qPrintable(lines.at(1)));
    // CR LF counts as one break and gives one mark, so the cell is seven characters long: four
    // digits, the mark and two digits.
    QCOMPARE(lines.at(1).mid(account, 7), QStringLiteral("5105⏎06"));
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("4 ")), qPrintable(lines.at(2)));
    // A lone LF and a lone CR each give a mark of their own.
    QVERIFY2(lines.at(2).endsWith(ImportTerms::change(
                 u"observaciones", QString(), QStringLiteral("PRIMERA⏎SEGUNDA⏎TERCERA"))),
        qPrintable(lines.at(2)));
}

// Another program writing the file the whole time: the import waits the engine's few seconds,
// then says so in Spanish, naming the file, and writes nothing.
void TestImportCommand::anotherWriterIsNamedAfterTheWait()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    seed(database.database());
    const QStringList before = rulesOf(database.database(), 1);
    const QString file = write("reglas.csv", goodFile);
    // A second connection to the same database, held by the test while the command runs. It is
    // declared after the database and therefore destroyed before it.
    const std::unique_ptr<Database> other = database.openAnother();
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without having to write anything, and
    // keeps it until the rollback below.
    other->run(QStringLiteral("BEGIN IMMEDIATE"));

    const ShellRun result
        = runShell({ QStringLiteral("import"), QStringLiteral("--db"), databaseArgument(database),
                       QStringLiteral("--company"), QStringLiteral("1"), file },
            m_folder.path(), &database);
    // The lock is let go only after the command has returned; an earlier rollback would let the
    // import through within its wait.
    other->run(QStringLiteral("ROLLBACK"));

    QCOMPARE(result.exitCode, 1);
    // The apply's answer, beside the preview.
    const QString said = result.err + QString::fromUtf8(result.out);
    // The wait is kept in milliseconds, while the message speaks of seconds.
    QVERIFY2(said.contains(WriteLockTerms::gaveUp(
                 database.database().description(), SqlDialect::writeLockWaitMilliseconds / 1000)),
        qPrintable(said));
    // "locked" is the word in SQLite's own English message, which must not reach the user.
    QVERIFY2(!said.contains(QLatin1String("locked")), qPrintable(said));
    QCOMPARE(rulesOf(database.database(), 1), before);
}

void TestImportCommand::anExportImportsIntoAnotherCompany()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    const QString db = databaseArgument(database);
    // Both helpers work on the same database: this one writes company 2's rules to a workbook, and
    // the next reads a workbook into company 3.
    const auto exportTo = [&](const QString &file, const QStringList &options) {
        return runShell(
            QStringList { QStringLiteral("export"), QStringLiteral("--db"), db,
                QStringLiteral("--company"), QStringLiteral("2"), QStringLiteral("--format"),
                QStringLiteral("xlsx"), QStringLiteral("--out"), file }
                + options,
            m_folder.path(), &database);
    };
    const auto importFrom = [&](const QString &file) {
        return runShell(
            { QStringLiteral("import"), QStringLiteral("--db"), db, QStringLiteral("--company"),
                QStringLiteral("3"), QStringLiteral("--user"), QStringLiteral("IMPORTA"),
                QStringLiteral("--format"), QStringLiteral("json"), file },
            m_folder.path(), &database);
    };

    // The demo keeps a concept rule without counter-account, which the screen would not post.
    const QString whole = m_folder.filePath(QStringLiteral("empresa-2.xlsx"));
    // The first round takes all of company 2's rules and is meant to fail: a single refused rule
    // must keep the others out too.
    QCOMPARE(exportTo(whole, {}).exitCode, 0);
    const ShellRun refused = importFrom(whole);
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(QJsonDocument::fromJson(refused.out)
                 .object()[QStringLiteral("summary")][QStringLiteral("refused")],
        QJsonValue(1));
    // This also shows that company 3 has no rules of its own, which the comparisons at the end
    // depend on.
    QCOMPARE(rulesOf(database.database(), 3), QStringList());

    const QString parafiscal = m_folder.filePath(QStringLiteral("parafiscales-2.xlsx"));
    // The second round exports type A alone, which leaves the refused concept rule out of the
    // workbook.
    QCOMPARE(exportTo(parafiscal, { QStringLiteral("--tab"), QStringLiteral("A") }).exitCode, 0);
    const ShellRun imported = importFrom(parafiscal);
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
    const QJsonObject document = QJsonDocument::fromJson(imported.out).object();
    QCOMPARE(document[QStringLiteral("applied")], QJsonValue(true));
    // A workbook has no separator.
    QCOMPARE(document[QStringLiteral("separator")], QJsonValue());
    QCOMPARE(document[QStringLiteral("summary")][QStringLiteral("warnings")], QJsonValue(0));
    // Keeps the rules of type A and their first six fields, up to the remark. The user and the
    // status after them are cut because the import stamps its own: "A|1|10|5105|2505|-|IMPORTA|A"
    // becomes "A|1|10|5105|2505|-".
    const auto parafiscalRules = [](QStringList rules) {
        rules.removeIf([](const QString &rule) { return !rule.startsWith(u'A'); });
        for (QString &rule : rules)
            rule = rule.section(u'|', 0, 5);
        return rules;
    };
    // Without this check, two empty lists would compare as equal and the test would pass with
    // nothing imported.
    QVERIFY(!parafiscalRules(rulesOf(database.database(), 2)).isEmpty());
    // Company 3's side is deliberately unfiltered here. A rule of another type that slipped in
    // would raise its size, while the comparison below filters both sides and would not see it.
    QCOMPARE(rulesOf(database.database(), 3).size(),
        parafiscalRules(rulesOf(database.database(), 2)).size());
    QCOMPARE(parafiscalRules(rulesOf(database.database(), 3)),
        parafiscalRules(rulesOf(database.database(), 2)));
}

void TestImportCommand::aCopyPreviewsAndWritesTheSourcesRules()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    // Gives company 2 the concepts and expenses that the copied rules use, but accounts under
    // shorter codes: 5105 and 2505 where company 1 has 510506 and 250505. Only the accounts
    // therefore stand in the way of the copy.
    for (const char *statement : { "INSERT INTO NM_CONCE VALUES (2, 1, 'SUELDO BÁSICO', 'D')",
             "INSERT INTO NM_CONCE VALUES (2, 2, 'HORAS EXTRA', 'D')",
             "INSERT INTO NM_GACON VALUES (2, 1, 'ADMINISTRACIÓN', 'G')",
             "INSERT INTO NM_GACON VALUES (2, 20, 'PRODUCCIÓN', 'P')",
             "INSERT INTO NM_CTACO VALUES (2, '5105', 'SUELDOS')",
             "INSERT INTO NM_CTACO VALUES (2, '2505', 'SALARIOS POR PAGAR')" })
        run(database.database(), QString::fromUtf8(statement));
    // The target's own rule, concept 5 with expense 10. No source rule has that key, so it can
    // only go away through --replace.
    run(database.database(), ruleInsert(2, 5, 10, "C", "5105", "2505"));
    // Each line gives a master, the code in the source company and the code that takes its place
    // in the target.
    const QString map = write("mapa.csv",
        "maestro,codigo_origen,codigo_destino\r\ncuenta,510506,5105\r\ncuenta,250505,2505\r\n");
    // Shared by both runs, the second adding its options at the end. There is no --dry-run, so the
    // first run is a real attempt that must stop by itself.
    const QStringList copy { QStringLiteral("copy"), QStringLiteral("--db"),
        databaseArgument(database), QStringLiteral("--from"), QStringLiteral("1"),
        QStringLiteral("--to"), QStringLiteral("2"), QStringLiteral("--tab"), QStringLiteral("C"),
        QStringLiteral("--user"), QStringLiteral("COPIA"), QStringLiteral("--format"),
        QStringLiteral("json") };

    // Without the map the accounts are missing, and the same names are suggested.
    const ShellRun unmapped = runShell(copy, m_folder.path(), &database);
    QCOMPARE(unmapped.exitCode, 1);
    const QJsonObject refused = QJsonDocument::fromJson(unmapped.out).object();
    // The three source rules are all refused, as each of them uses accounts the target lacks.
    QCOMPARE(refused[QStringLiteral("summary")][QStringLiteral("refused")], QJsonValue(3));
    QCOMPARE(refused[QStringLiteral("lines")][0][QStringLiteral("message")],
        QJsonValue(ImportTerms::missingInTarget(u"cuenta", QStringLiteral("510506"), 2)));
    // Two suggestions for three refused rules: a missing account is suggested once, however many
    // rules use it.
    QCOMPARE(refused[QStringLiteral("suggestions")].toArray().size(), 2);
    QCOMPARE(refused[QStringLiteral("suggestions")][0].toObject(),
        (QJsonObject { { QStringLiteral("master"), QStringLiteral("cuenta") },
            { QStringLiteral("code"), QStringLiteral("510506") },
            { QStringLiteral("suggested"), QStringLiteral("5105") },
            { QStringLiteral("name"), QStringLiteral("SUELDOS") } }));

    // With it, and replacing the target's one rule of the type.
    const ShellRun mapped
        = runShell(copy + QStringList { QStringLiteral("--map"), map, QStringLiteral("--replace") },
            m_folder.path(), &database);
    QCOMPARE(mapped.err, QString());
    QCOMPARE(mapped.exitCode, 0);
    const QJsonObject applied = QJsonDocument::fromJson(mapped.out).object();
    QCOMPARE(applied[QStringLiteral("summary")][QStringLiteral("replaced")], QJsonValue(1));
    QCOMPARE(applied[QStringLiteral("applied")], QJsonValue(true));
    // Three rules written and one replaced. Had the unmapped run left anything behind, these
    // counts would differ.
    QCOMPARE(applied[QStringLiteral("result")], QJsonValue(ImportTerms::applied(3, 0, 1)));
    // The full list shows both effects: 510506 and 250505 arrive as 5105 and 2505, and the
    // target's earlier rule C|5|10 is gone.
    QCOMPARE(rulesOf(database.database(), 2),
        (QStringList { QStringLiteral("C|1|1|5105|2505|-|COPIA|A"),
            QStringLiteral("C|2|10|5105|2505|-|COPIA|A"),
            QStringLiteral("C|2|20|5105|2505|-|COPIA|A") }));
}

void TestImportCommand::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // A placeholder, since the rows are built before the test opens its database;
    // usageErrorsExitTwo puts the real file in its place.
    const QString db = QStringLiteral("sqlite:%1/vardel.sqlite");
    QTest::newRow("an import without a file") << QStringList { QStringLiteral("import"),
        QStringLiteral("--db"), QStringLiteral("sqlite:x"), QStringLiteral("--company"),
        QStringLiteral("1") } << QStringLiteral("import necesita --db, --company y un ARCHIVO");
    // No test writes "f.csv". The complaint has to be about the company, so the arguments must be
    // judged before the file is missed.
    QTest::newRow("an import of a company that is no code")
        << QStringList { QStringLiteral("import"), QStringLiteral("--db"), db,
               QStringLiteral("--company"), QStringLiteral("uno"), QStringLiteral("f.csv") }
        << QStringLiteral("--company: 'uno' no es un código de empresa");
    QTest::newRow("an import in another format") << QStringList { QStringLiteral("import"),
        QStringLiteral("--db"), db, QStringLiteral("--company"), QStringLiteral("1"),
        QStringLiteral("--format"), QStringLiteral("csv"),
        QStringLiteral("f.csv") } << QStringLiteral("--format: 'csv' no es text ni json");
    QTest::newRow("a copy without its target") << QStringList { QStringLiteral("copy"),
        QStringLiteral("--db"), db, QStringLiteral("--from"),
        QStringLiteral("1") } << QStringLiteral("copy necesita --db, --from y --to");
    QTest::newRow("a copy into its own company") << QStringList { QStringLiteral("copy"),
        QStringLiteral("--db"), db, QStringLiteral("--from"), QStringLiteral("1"),
        QStringLiteral("--to"),
        QStringLiteral("1") } << QStringLiteral("--from y --to nombran la misma empresa");
    // C is a valid type, and the message must name only the X, which shows that the list is
    // checked item by item.
    QTest::newRow("a copy of an item type that is none") << QStringList { QStringLiteral("copy"),
        QStringLiteral("--db"), db, QStringLiteral("--from"), QStringLiteral("1"),
        QStringLiteral("--to"), QStringLiteral("2"), QStringLiteral("--tab"),
        QStringLiteral("C,X") } << QStringLiteral("--tab: 'X' no es C, A, P ni O");
}

void TestImportCommand::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    // Replaces the marker within the argument and keeps the "sqlite:" before it. Arguments without
    // the marker, "sqlite:x" among them, pass unchanged.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%1/vardel.sqlite"), database.sqliteFile());
    const ShellRun result = runShell(arguments, m_folder.path());
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(error), qPrintable(result.err));
    // Complaints go to the error output alone, so a script that reads standard output gets nothing
    // it could take for a preview.
    QCOMPARE(result.out, QByteArray());
}

void TestImportCommand::helpDocumentsTheCommands()
{
    for (const char *command : { "import", "copy" }) {
        const ShellRun help
            = runShell({ QString::fromLatin1(command), QStringLiteral("--help") }, m_folder.path());
        QCOMPARE(help.exitCode, 0);
        // The help is decoded with the locale's encoding, unlike the reports above, which are read
        // as UTF-8. The words searched for are plain ASCII, so they match under either.
        const QString text = QString::fromLocal8Bit(help.out);
        for (const char *needed : { "--db", "--dry-run", "--format", "--user", "summary",
                 "Estado de salida", "VARDEL_PASSWORD" })
            QVERIFY2(text.contains(QString::fromUtf8(needed)), needed);
    }
    // The general help must lead to both commands, not only each command's own help.
    const ShellRun shell = runShell({ QStringLiteral("--help") }, m_folder.path());
    QVERIFY(QString::fromLocal8Bit(shell.out).contains(QStringLiteral("vardel import")));
    QVERIFY(QString::fromLocal8Bit(shell.out).contains(QStringLiteral("vardel copy")));
}

// Runs on a QCoreApplication, without a display, as a command-line test needs no more.
QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
