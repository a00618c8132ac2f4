// Every command that works on a company refuses one the companies' master lacks, instead of
// answering as if it had no rules, no findings and nothing to post, and writes nothing.

#include "ShellCommand.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

// Runs each command against a demo database with company 99 and expects the same refusal from them
// all: one message, status 1, no output, no file and an unchanged number of rules.
class TestUnknownCompany : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel")));
        QVERIFY(m_home.isValid());
        // Both input files are well formed, so that the company is the only thing left to refuse.
        writeFile(QStringLiteral("reglas.csv"),
            "tipo,concepto,gasto,cuenta,contrapartida\r\nC,1,10,510506,250505\r\n");
        writeFile(QStringLiteral("importes.csv"), "tipo,concepto,gasto,valor\r\nC,1,10,100.00\r\n");
    }

    void theCommandIsRefused_data()
    {
        addBackendColumn();
        QTest::addColumn<QStringList>("arguments");
        // The file the command would have created, or empty for a command that is given no --out.
        QTest::addColumn<QString>("written");
        const QString rules = m_home.filePath(QStringLiteral("reglas.csv"));
        const QString amounts = m_home.filePath(QStringLiteral("importes.csv"));
        // The export and PDF rows share this path. A file left by one of them would make a later
        // row fail too.
        const QString out = m_home.filePath(QStringLiteral("salida"));
        for (const Backend backend : availableBackends()) {
            QTest::newRow(rowName("check", backend))
                << backend << QStringList { "check", "--company", "99" } << QString();
            QTest::newRow(rowName("export", backend))
                << backend
                << QStringList { "export", "--company", "99", "--format", "csv", "--out", out }
                << out;
            QTest::newRow(rowName("import", backend))
                << backend << QStringList { "import", "--company", "99", rules } << QString();
            // The copy is tried in both directions, because source and target are separate
            // arguments and either may be the missing company.
            QTest::newRow(rowName("copy from it", backend))
                << backend << QStringList { "copy", "--from", "99", "--to", "3" } << QString();
            QTest::newRow(rowName("copy into it", backend))
                << backend << QStringList { "copy", "--from", "1", "--to", "99" } << QString();
            QTest::newRow(rowName("simulate", backend))
                << backend << QStringList { "simulate", "--company", "99", "--amounts", amounts }
                << QString();
            QTest::newRow(rowName("simulate to a PDF", backend))
                << backend
                << QStringList { "simulate", "--company", "99", "--amounts", amounts, "--format",
                       "pdf", "--out", out }
                << out;
        }
    }

    void theCommandIsRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        VARDEL_TEST_DATABASE(database, Content::Demo);
        // The rows begin with the command's name, so --db goes in at index 1 and its value at 2:
        // "check --company 99" becomes "check --db <database> --company 99". It is added here
        // because the database exists only once the test runs.
        arguments.insert(1, QStringLiteral("--db"));
        arguments.insert(2, databaseArgument(database));
        // Counted before the command runs, to be compared with the count after it.
        const qsizetype rulesBefore = ruleCount(database);
        const ShellRun result = runShell(arguments, m_home.path(), &database);
        // The whole error text is compared, apart from the space around it, so a second message or
        // a warning would fail the test as well.
        QCOMPARE(result.err.trimmed(),
            QStringLiteral("vardel: La empresa 99 no existe en el maestro de empresas."));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QByteArray());
        if (!written.isEmpty())
            QVERIFY(!QFile::exists(written));
        // Matters most for import and copy, which would add rules without leaving a file to look
        // for.
        QCOMPARE(ruleCount(database), rulesBefore);
    }

private:
    // A failed check returns only from this helper, not from its caller, but QtTest still records
    // the failure.
    void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(m_home.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    // Counts the rules of all companies, not just those of 99, so rules written under another
    // company, such as the copy's target 3, are noticed too.
    static qsizetype ruleCount(TestDatabase &database)
    {
        SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
        return provider.execute(QStringLiteral("SELECT COD_EMPR FROM NM_ICIMP"), {}).rowCount();
    }

    // Holds the input files and the path for the output, and is also the folder handed to
    // runShell().
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestUnknownCompany)
#include "tst_unknowncompany.moc"
