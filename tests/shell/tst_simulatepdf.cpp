// `vardel simulate --format pdf` as a script runs it, without a display: the simulation's
// listing written to a PDF file that shows the totals and the balance, and nothing written when
// the run cannot be made.

#include "Money.h"
#include "PdfText.h"
#include "PostingSimulation.h"
#include "ShellCommand.h"
#include "SimulationTerms.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// Lines company 1's demo rules post, a refund, and a line no rule covers.
const QByteArray smallRun = "tipo,concepto,gasto,valor\r\n"
                            "C,1,10,12500000.00\r\n"
                            "C,1,20,-50000.00\r\n"
                            "A,1,10,760000.00\r\n"
                            "C,99,10,15.00\r\n";

// Gives back an empty path when the content could not be written whole. The file lasts as long as
// the folder, so the caller keeps the folder alive until the program has ended.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    return path;
}

// Leaves --out to the caller: aPdfNeedsAnOutputFile() runs these arguments as they are, and the
// other tests append the path.
QStringList simulateArguments(const TestDatabase &database, const QString &amounts)
{
    return { QStringLiteral("simulate"), QStringLiteral("--db"), databaseArgument(database),
        QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--amounts"), amounts,
        QStringLiteral("--format"), QStringLiteral("pdf") };
}

} // namespace

// The program runs as a child process and its PDF is read back as text, which is then searched for
// the expected phrases. What is expected comes from the simulation's own code and terms where
// possible, so these tests check that the listing reaches the page and not how each figure is
// worked out.
class TestSimulatePdf : public QObject {
    Q_OBJECT

private slots:
    void thePdfShowsTheTotalsAndTheBalance_data() { addBackendRows(); }
    void thePdfShowsTheTotalsAndTheBalance();
    void aPdfNeedsAnOutputFile();
    void aRefusedFileWritesNoPdf_data() { addBackendRows(); }
    void aRefusedFileWritesNoPdf();
    void thePdfPrintsTheFirstFindingsAndCountsTheOthers();
};

void TestSimulatePdf::thePdfShowsTheTotalsAndTheBalance()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QTemporaryDir folder;
    const QString amounts = writeFile(folder, "nomina.csv", smallRun);
    const QString pdf = folder.filePath("simulacion.pdf");
    const ShellRun run
        = runShell(simulateArguments(database, amounts) << QStringLiteral("--out") << pdf,
            folder.path(), &database);

    // The same file is simulated in this process on the same database, and the figures that the
    // PDF must show are taken from that result instead of being written here by hand.
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    SimulationError error;
    const std::optional<SimulationResult> expected
        = PostingSimulation::run(&provider, 1, amounts, {}, {}, error);
    // Checked before the result is read through the pointer below; a refused file would leave it
    // empty.
    QVERIFY(expected);
    QVERIFY(!expected->isClean());
    // A line without rule: the run cannot be posted as it is.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    const QString text = pdfText(pdf);
    // An empty text means that there was no PDF to read, and the program's own message then says
    // more than a missing phrase would.
    QVERIFY2(!text.isEmpty(), qPrintable(run.err));
    // Which of the two phrases about the balance is looked for follows from the result itself. The
    // last item, the name of the first account, needs at least one line posted.
    for (const QString &shown : { QStringLiteral("Simulación de contabilización"),
             SimulationTerms::accountsHeading.toString(), Money::spanish(expected->totalDebit),
             Money::spanish(expected->totalCredit), Money::spanish(expected->difference()),
             (expected->balanced() ? SimulationTerms::balanced : SimulationTerms::unbalanced)
                 .toString(),
             expected->accounts.constFirst().name })
        QVERIFY2(text.contains(shown), qPrintable(shown));
}

void TestSimulatePdf::aPdfNeedsAnOutputFile()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    QTemporaryDir folder;
    const QString amounts = writeFile(folder, "nomina.csv", smallRun);
    const ShellRun run = runShell(simulateArguments(database, amounts), folder.path(), &database);
    // 2 is the status of a wrong command line, against the 1 of a refused file. The PDF is not
    // sent to the standard output in place of a file.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(QStringLiteral("--out")), qPrintable(run.err));
    QCOMPARE(run.out, QByteArray());
}

void TestSimulatePdf::aRefusedFileWritesNoPdf()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QTemporaryDir folder;
    const QString amounts = writeFile(
        folder, "nomina.csv", "tipo,concepto,gasto,valor\nC,1,10,100.00\nC,1,10,1.005\n");
    const QString pdf = folder.filePath("simulacion.pdf");
    const ShellRun run
        = runShell(simulateArguments(database, amounts) << QStringLiteral("--out") << pdf,
            folder.path(), &database);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(SimulationTerms::tooManyDecimals(3, QStringLiteral("1.005"))),
        qPrintable(run.err));
    QVERIFY(!QFile::exists(pdf));
}

// A listing for people stops at the first findings a result keeps; the standard error, for
// scripts, still has every one of them.
void TestSimulatePdf::thePdfPrintsTheFirstFindingsAndCountsTheOthers()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    QTemporaryDir folder;
    // Five more than a result keeps: enough to go past the limit whatever its value, and the 5
    // that the closing phrase below must count.
    constexpr int lines = SimulationResult::keptFindings + 5;
    QByteArray content = "tipo,concepto,gasto,valor\n";
    for (int line = 0; line < lines; ++line)
        content += "C,99,10,15.00\n";
    const QString pdf = folder.filePath("simulacion.pdf");
    const ShellRun run
        = runShell(simulateArguments(database, writeFile(folder, "nomina.csv", content))
                << QStringLiteral("--out") << pdf,
            folder.path(), &database);
    QCOMPARE(run.exitCode, 1);
    // One message for each line, those beyond the limit included.
    QCOMPARE(run.err.count(QStringLiteral("(sin-regla)\n")), lines);

    const QString text = pdfText(pdf);
    // The message wraps in its column: its start stands for it.
    QCOMPARE(text.count(QStringLiteral("No hay regla del concepto 99 ")),
        SimulationResult::keptFindings);
    // The summary counts all the lines even though the findings printed stop at the limit, so a
    // reader can tell that the list is not complete.
    for (const QString &shown : { SimulationTerms::summary(lines, 0, lines),
             SimulationTerms::firstFindingsShown(SimulationResult::keptFindings),
             QString::fromUtf8("… y 5 líneas más sin regla") })
        QVERIFY2(text.contains(shown), qPrintable(shown));
}

QTEST_MAIN(TestSimulatePdf)
#include "tst_simulatepdf.moc"
