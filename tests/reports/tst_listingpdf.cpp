// The printed listing end to end: the shell loads the module headless over a demo database and
// writes the listing as it would print; its text is read back with pdftotext.

#include "PdfText.h"
#include "ShellCommand.h"
#include "TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace VardelTest;

namespace {

// The codes are kept as text because they are searched for in the text of the PDF. Either account
// may be empty, and then nothing is looked for.
struct Rule {
    QString item;
    QString expense;
    QString account;
    QString counterAccount;
};

// The rules of one company and item type, as the demo database holds them.
QList<Rule> rulesOf(const QString &sqliteFile, int company, const QString &itemType)
{
    QList<Rule> rules;
    // A named connection leaves Qt's default connection alone and lets exactly this one be removed
    // at the end.
    const QString connection = QStringLiteral("listing-check");
    {
        // The inner block ends the life of the query and the database handle before
        // removeDatabase, since Qt warns and breaks queries when a connection is removed while
        // still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(sqliteFile);
        // A file that does not open gives an empty list, which listingOfATab turns into a failure.
        if (database.open()) {
            QSqlQuery query(database);
            query.prepare(
                QStringLiteral("SELECT COD_CONC, COD_GAST, COD_CUEN, COD_CTRP FROM NM_ICIMP"
                               " WHERE COD_EMPR = ? AND TIP_CONC = ?"));
            query.addBindValue(company);
            query.addBindValue(itemType);
            query.exec();
            while (query.next()) {
                // Only the accounts are trimmed: blanks that pad a stored code would otherwise be
                // searched for as part of it.
                rules.append({ query.value(0).toString(), query.value(1).toString(),
                    query.value(2).toString().trimmed(), query.value(3).toString().trimmed() });
            }
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rules;
}

} // namespace

// Qt runs each test slot once for every row that the slot of the same name ending in _data has
// added.
class TestListingPdf : public QObject {
    Q_OBJECT

private slots:
    void listingOfATab_data();
    void listingOfATab();
    void failuresExitNonZeroWithAMessage_data();
    void failuresExitNonZeroWithAMessage();
};

void TestListingPdf::listingOfATab_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nit");
    // The letter serves twice: as the shell's --tab argument and as the TIP_CONC value that picks
    // the expected rules from the database.
    QTest::newRow("payroll concepts of the first company")
        << "C" << 1 << "INDUSTRIAS ANDINAS DEL VALLE S.A.S."
        << "900123456";
    QTest::newRow("parafiscal contributions of the second company")
        << "A" << 2 << "COMERCIALIZADORA LOS CEDROS LTDA."
        << "800456789";
    QTest::newRow("other items") << "O" << 1 << "INDUSTRIAS ANDINAS DEL VALLE S.A.S."
                                 << "900123456";
}

void TestListingPdf::listingOfATab()
{
    QFETCH(QString, tab);
    QFETCH(int, company);
    QFETCH(QString, name);
    QFETCH(QString, nit);

    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("listado.pdf"));
    const ShellRun run
        = runShell({ "--db", databaseArgument(database), "--user", "JPEREZ", "--company",
                       QString::number(company), "--print-pdf", file, "--tab", tab },
            folder.path());
    // The shell's error output is the failure message, so a run that fails says why.
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const QString text = pdfText(file);
    QVERIFY(!text.isEmpty());
    const QList<Rule> rules = rulesOf(database.sqliteFile(), company, tab);
    // With no rules the loop below would check nothing and the test would pass on an empty
    // listing.
    QVERIFY(!rules.isEmpty());
    // The count ties the printed total to the rows read straight from the database: 12 rules look
    // for "Cantidad de registros: 12".
    for (const QString &piece :
        { name, "NIT: " + nit, QStringLiteral("NOMINA - Imputación Contable"),
            QStringLiteral("Definición de Imputación Contable"), QStringLiteral("Concepto"),
            QStringLiteral("Contrapartida"), QStringLiteral("Usuario: JPEREZ"),
            QStringLiteral("Vardel: VNmIcimp"), QStringLiteral("Vardel - Nómina"),
            QStringLiteral("Página: 1"),
            QStringLiteral("Cantidad de registros: %1").arg(rules.size()) })
        QVERIFY2(text.contains(piece), qPrintable(piece + u'\n' + text));
    for (const Rule &rule : rules) {
        for (const QString &code : { rule.account, rule.counterAccount }) {
            // An empty code is contained in any text, so looking for it would prove nothing.
            if (!code.isEmpty())
                QVERIFY2(text.contains(code), qPrintable(code + u'\n' + text));
        }
        // Concept and expense codes stand alone in their cells: as words of the text.
        const QRegularExpression item(QStringLiteral("(^|\\s)%1\\s").arg(rule.item));
        QVERIFY2(text.contains(item), qPrintable(rule.item));
        // For expense 10 the pattern needs white space or the start of the text before it and
        // white space after it, so the 10 inside 5105 does not count.
        const QRegularExpression expense(QStringLiteral("(^|\\s)%1\\s").arg(rule.expense));
        QVERIFY2(text.contains(expense), qPrintable(rule.expense));
    }
}

void TestListingPdf::failuresExitNonZeroWithAMessage_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("writableFolder");
    QTest::addColumn<QString>("message");
    // The folder is writable here, so the company is the only obstacle.
    QTest::newRow("a company that does not exist") << "99" << true << "La empresa 99 no existe.";
    // Company 1 exists, but the file's parent folder is not created, so the obstacle is the path.
    QTest::newRow("a file that cannot be written") << "1" << false << "no existe";
}

void TestListingPdf::failuresExitNonZeroWithAMessage()
{
    QFETCH(QString, company);
    QFETCH(bool, writableFolder);
    QFETCH(QString, message);

    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    QTemporaryDir folder;
    const QString file = writableFolder
        ? folder.filePath(QStringLiteral("listado.pdf"))
        : folder.filePath(QStringLiteral("no-such-folder/listado.pdf"));
    const ShellRun run = runShell({ "--db", databaseArgument(database), "--user", "JPEREZ",
                                      "--company", company, "--print-pdf", file, "--tab", "C" },
        folder.path());
    // A negative exit code does not pass either.
    QVERIFY(run.exitCode > 0);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused company must leave no file behind even though the folder could take one.
    QVERIFY(!QFile::exists(file));
}

QTEST_GUILESS_MAIN(TestListingPdf)
#include "tst_listingpdf.moc"
