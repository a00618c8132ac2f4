// `vardel export` as a script runs it, without a display: a company's rules written to the file
// it names, in the format it names, and an exit status that tells a written file from one that
// cannot be made and from a usage error.

#include "ShellCommand.h"
#include "TableReader.h"
#include "TestDatabase.h"
#include "WholeTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

class TestExportCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // An unset VARDEL_BIN_DIR leaves the path "/vardel". A failure here makes Qt Test skip the
        // other tests, so a missing build shows once instead of as a failure in every run.
        QVERIFY(QFile::exists(qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel")));
        QVERIFY(m_home.isValid());
    }

    void theFileHoldsTheRulesAsked_data()
    {
        addBackendColumn();
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("tab");
        QTest::addColumn<int>("rules");
        // Crosses both cases with the backends found: two backends would make four rows.
        for (const Backend backend : availableBackends()) {
            QTest::newRow(rowName("every type as CSV", backend))
                << backend << QStringLiteral("csv") << QStringList() << 18;
            // The pair is appended to the command line as it stands. The empty list of the row
            // above adds no --tab at all, which asks for every type.
            QTest::newRow(rowName("the provisions' tab as XLSX", backend))
                << backend << QStringLiteral("xlsx")
                << QStringList { QStringLiteral("--tab"), QStringLiteral("P") } << 4;
        }
    }

    void theFileHoldsTheRulesAsked()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, tab);
        QFETCH(int, rules);
        VARDEL_TEST_DATABASE(database, Content::Demo);
        // m_home outlives the rows, so with several backends a later row exports over the file an
        // earlier one left under the same name.
        const QString out = m_home.filePath(QStringLiteral("reglas.") + format);
        const ShellRun result = runShell(
            QStringList { QStringLiteral("export"), QStringLiteral("--db"),
                databaseArgument(database), QStringLiteral("--company"), QStringLiteral("1"),
                QStringLiteral("--format"), format, QStringLiteral("--out"), out }
                + tab,
            m_home.path(), &database);
        // Compared before the exit status, so that a failed run shows the command's own message
        // and not just a number.
        QCOMPARE(result.err, QString());
        QCOMPARE(result.exitCode, 0);
        // The path is filled in last, so a percent sign in it cannot be taken for a place marker
        // of the count.
        QCOMPARE(QString::fromLocal8Bit(result.out),
            QStringLiteral("Se escribieron %1 reglas en «%2».\n")
                .arg(rules)
                .arg(QDir::toNativeSeparators(out)));
        const WholeTable file = readWholeTable(out);
        QCOMPARE(file.error.message, QString());
        // This is the format the reader reports for the file, which shows that --format chose the
        // content and not only the extension, which the test itself put in the name.
        QCOMPARE(file.format, format == u"csv" ? TableFormat::Csv : TableFormat::Xlsx);
        QCOMPARE(file.rows.size(), rules);
        // The first column holds the item type, and tab.last() is the letter after --tab, here
        // "P". Without a tab the types are mixed and there is nothing to compare.
        if (!tab.isEmpty())
            for (const TableRow &row : file.rows)
                QCOMPARE(row.cells.first(), tab.last());
    }

    void aFileThatCannotBeMadeExitsOne()
    {
        VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
        // --out names the temporary folder itself, which exists, so the command line is well
        // formed and only the writing can fail. That is what separates status 1 from status 2.
        const ShellRun result = runShell(
            { QStringLiteral("export"), QStringLiteral("--db"), databaseArgument(database),
                QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--format"),
                QStringLiteral("csv"), QStringLiteral("--out"), m_home.path() },
            m_home.path(), &database);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err.trimmed(),
            QStringLiteral("vardel: No se puede escribir «%1»: es una carpeta.")
                .arg(QDir::toNativeSeparators(m_home.path())));
        QCOMPARE(result.out, QByteArray());
    }

    void usageErrorsExitTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        const QStringList database { QStringLiteral("--db"), QStringLiteral("sqlite:%1") };
        const QStringList company { QStringLiteral("--company"), QStringLiteral("1") };
        const QStringList out { QStringLiteral("--out"), QStringLiteral("%2") };
        const QStringList csv { QStringLiteral("--format"), QStringLiteral("csv") };
        QTest::newRow("no file named") << database + company + csv
                                       << QStringLiteral("export necesita --db, --company, "
                                                         "--format y --out");
        QTest::newRow("no format named") << database + company + out
                                         << QStringLiteral("export necesita --db, --company, "
                                                           "--format y --out");
        QTest::newRow("a format nobody writes")
            << database + company + out
                + QStringList { QStringLiteral("--format"), QStringLiteral("ods") }
            << QStringLiteral("--format: 'ods' no es csv ni xlsx");
        QTest::newRow("a tab of no item type") << database + company + out + csv
                + QStringList { QStringLiteral("--tab"), QStringLiteral("X") }
                                               << QStringLiteral("--tab: 'X' no es C, A, P ni O");
        QTest::newRow("a company that is no number") << database
                + QStringList { QStringLiteral("--company"), QStringLiteral("uno") } + out
                + csv << QStringLiteral("--company: 'uno' no es un código de empresa");
        QTest::newRow("a database file that does not exist")
            << QStringList { QStringLiteral("--db"), QStringLiteral("sqlite:no-existe.sqlite") }
                + company + out + csv
            << QStringLiteral("--db: no existe el archivo de base de datos");
    }

    void usageErrorsExitTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
        // A new folder for each row: m_home may already hold a reglas.csv from a good export,
        // which would make the last check fail.
        QTemporaryDir folder;
        const QString out = folder.filePath(QStringLiteral("reglas.csv"));
        arguments.replaceInStrings(QStringLiteral("%1"), database.sqliteFile());
        arguments.replaceInStrings(QStringLiteral("%2"), out);
        // The database is already named within the arguments, so it is not handed to runShell.
        const ShellRun result
            = runShell(QStringList { QStringLiteral("export") } + arguments, m_home.path());
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(complaint), qPrintable(result.err));
        // A usage error has to be found before the output file is opened, or an empty one would be
        // left behind.
        QVERIFY(!QFile::exists(out));
    }

    void helpDocumentsTheCommand()
    {
        const ShellRun own
            = runShell({ QStringLiteral("export"), QStringLiteral("--help") }, m_home.path());
        QCOMPARE(own.exitCode, 0);
        for (const char *option : { "--db", "--company", "--tab", "--format", "--out",
                 "nombre_contrapartida", "Estado de salida: 0" })
            QVERIFY2(own.out.contains(option), option);
        const ShellRun shell = runShell({ QStringLiteral("--help") }, m_home.path());
        // The shell's help wraps its lines.
        QVERIFY(QString::fromUtf8(shell.out).simplified().contains(
            QStringLiteral("vardel export --db BASE --company N")));
    }

private:
    QTemporaryDir m_home;
};

// The guiless main creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestExportCommand)
#include "tst_exportcommand.moc"
