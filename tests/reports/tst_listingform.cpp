/*
 * Checks two listing report forms, a base one and one that prints accounting rules, from
 * construction through page layout to exported files. Some cases inspect only the freshly built
 * form, comparing sizes, datasets, bands and memo positions with literal design values. Others
 * feed the form numbered rows from memory, then either lay the report out and read the resulting
 * pages, or export it and search the file's text. The printer settings are a process-wide
 * singleton that constructing a form alters, so the cases that read them set their own starting
 * values first.
 */
#include "PrinterSettings.h"
#include "RNmIcimp.h"
#include "ReportLayout.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Lays out with a fixed clock, so whatever the layout takes from the current date and time is the
// same on every run.
QList<LayoutPage> layoutOf(const Report &report)
{
    LayoutOptions options;
    options.now = QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9));
    return *layoutReport(report, options);
}

// The listing form over rules held in memory.
struct RulesInMemory {
    // The column order here is the order of the values in each appendRow() call below, so the two
    // must change together. The form gets a pointer to this source, which is why it is declared
    // before the form: members are destroyed in reverse order, and the source outlives the form.
    MemoryReportSource rules { { "cod_conc", "DtfNmConcepto", "cod_gast", "DtfNmbGasto", "cod_cuen",
        "DtfNmbCuenta", "cod_ctrp", "DtfNmbContrapa" } };
    TRptNmIcimp form;

    // Row i carries its number in every value. Rule 2 is 2, "CONCEPTO 2", 12, "GASTO 2", "510502",
    // "CUENTA 2", "250502", "CONTRA 2", and the tests below search for these texts. A count of 0
    // leaves the columns defined but adds no rows.
    explicit RulesInMemory(int count)
    {
        for (int i = 1; i <= count; ++i) {
            rules.appendRow({ i, QStringLiteral("CONCEPTO %1").arg(i), 10 + i,
                QStringLiteral("GASTO %1").arg(i), QStringLiteral("51050%1").arg(i),
                QStringLiteral("CUENTA %1").arg(i), QStringLiteral("25050%1").arg(i),
                QStringLiteral("CONTRA %1").arg(i) });
        }
        form.QCKReporte().setDataSource(QStringLiteral("QryNmIcimp"), &rules);
    }
};

// A file that can't be opened gives a null string, so a search for expected text in it fails
// instead of stopping the run here.
QString readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestListingForm : public QObject {
    Q_OBJECT

private slots:
    void creationSetsThePrinterToPortraitAndOneCopy_data();
    void creationSetsThePrinterToPortraitAndOneCopy();
    void titleAndDescriptionAreTheOnesSetAtCreation();
    void formAndDatasetsAsDesigned();
    void bandsAndDetailAsDesigned_data();
    void bandsAndDetailAsDesigned();
    void detailPrintsEveryRuleAndTheSummaryCountsThem();
    void exportFilters_data();
    void exportFilters();
    void printerSetupDialogRunsOverTheProcessPrinter();
};

void TestListingForm::creationSetsThePrinterToPortraitAndOneCopy_data()
{
    QTest::addColumn<bool>("derived");
    QTest::newRow("the base listing form") << false;
    QTest::newRow("the rules listing form") << true;
}

void TestListingForm::creationSetsThePrinterToPortraitAndOneCopy()
{
    QFETCH(bool, derived);
    PrinterSettings &printer = PrinterSettings::instance();
    // Both values start out different from the expected ones, so the checks pass only if the
    // constructor really changes them.
    printer.setOrientation(QPageLayout::Landscape);
    printer.setCopies(3);
    std::unique_ptr<TFrmFormaReporte50> form;
    if (derived)
        form = std::make_unique<TRptNmIcimp>();
    else
        form = std::make_unique<TFrmFormaReporte50>();
    QCOMPARE(printer.orientation(), QPageLayout::Portrait);
    QCOMPARE(printer.copies(), 1);
    // Process-wide: it stays after the form has gone.
    form.reset();
    QCOMPARE(printer.orientation(), QPageLayout::Portrait);
    QCOMPARE(printer.copies(), 1);
}

void TestListingForm::titleAndDescriptionAreTheOnesSetAtCreation()
{
    TFrmFormaReporte50 base;
    // The cast is unchecked, so the name must belong to a memo that exists in the report.
    auto text = [](const Report &report, const char *name) {
        return static_cast<const MemoObject *>(report.findObject(QString::fromLatin1(name)))->text;
    };
    QCOMPARE(base.reportTitle(), QString());
    // The four trailing spaces belong to the designed text and are compared too.
    QCOMPARE(
        text(base.QCKReporte(), "QRLblDescripcion"), QStringLiteral("Descripcion Informe    "));

    // No rules are needed: the title and description are still expected on the first page of an
    // empty listing.
    RulesInMemory listing(0);
    QCOMPARE(listing.form.reportTitle(), QStringLiteral("NOMINA - Imputación Contable"));
    QCOMPARE(text(listing.form.QCKReporte(), "QRLblDescripcion"),
        QStringLiteral("Definición de Imputación Contable"));
    const auto pages = layoutOf(listing.form.QCKReporte());
    QCOMPARE(pages[0].findItem(QStringLiteral("QRSysDatReportTitle"))->text(),
        QStringLiteral("NOMINA - Imputación Contable"));
    QCOMPARE(pages[0].findItem(QStringLiteral("QRLblDescripcion"))->text(),
        QStringLiteral("Definición de Imputación Contable"));
}

void TestListingForm::formAndDatasetsAsDesigned()
{
    TFrmFormaReporte50 base;
    QCOMPARE(base.objectName(), QStringLiteral("FrmFormaReporte50"));
    QCOMPARE(base.windowTitle(), QStringLiteral("FrmFormaReporte50"));
    QCOMPARE(base.size(), QSize(917, 527));
    QVERIFY(!base.isVisible());
    TRptNmIcimp derived;
    QCOMPARE(derived.objectName(), QStringLiteral("RptNmIcimp"));
    QCOMPARE(derived.windowTitle(), QStringLiteral("RptNmIcimp"));
    QCOMPARE(derived.size(), QSize(857, 514));

    SClientDataSet *company = derived.QryEmpresa;
    // The comparison is exact, including the space at each end of the statement.
    const QString statement
        = QStringLiteral(" SELECT * FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR ");
    QCOMPARE(company->commandText(), statement);
    QCOMPARE(company->sql(), QStringList { statement });
    QCOMPARE(company->params().count(), 1);
    QCOMPARE(company->params().at(0).dataType(), FieldType::SmallInt);
    // A newly built form has its query text and parameter ready, but is tied to no provider or
    // server and has not opened the dataset.
    QVERIFY(company->providerName().isEmpty());
    QVERIFY(!company->remoteServer());
    QVERIFY(!company->isActive());
    QCOMPARE(derived.QCKReportePrinterSettings.copies, 1);
    QCOMPARE(derived.QCKReporte().orientation(), QPageLayout::Portrait);
    QCOMPARE(derived.QCKReporte().paperSize(), QPageSize::Letter);
    QCOMPARE(derived.QCKReporte().margins(), QMarginsF(10, 10, 10, 10));
}

void TestListingForm::bandsAndDetailAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("position"); // within the band
    QTest::addColumn<qreal>("width"); // 0: sized to the text
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("size");

    // The object name serves both as the row's label in the test output and as the key for finding
    // the memo.
    auto row = [](const char *name, QPointF position, qreal width, const char *family, qreal size) {
        QTest::newRow(name) << QString::fromLatin1(name) << position << width
                            << QString::fromLatin1(family) << size;
    };
    row("QRDBTxtNOM_EMPR", { 21.2, 4.0 }, 0, "Times New Roman", 11);
    row("QRLblNIT", { 116.7, 4.8 }, 0, "Times New Roman", 8);
    row("QRDBTxtNIT_EMPR", { 124.4, 4.8 }, 0, "Times New Roman", 8);
    row("QRSysDatReportTitle", { 21.2, 9.3 }, 0, "Times New Roman", 9);
    row("QRLblDescripcion", { 21.2, 13.8 }, 0, "Times New Roman", 8);
    row("QRLblPagina", { 174.9, 1.3 }, 0, "Arial", 7);
    row("QRSysDatPagina", { 183.9, 1.3 }, 0, "Arial", 7);
    row("QRLblHora", { 174.9, 9.3 }, 0, "Arial", 7);
    row("QRLblACT_USUA", { 136.5, 3.7 }, 0, "MS Sans Serif", 8);
    row("QRLblcod_conc", { 2.6, 4.0 }, 0, "Arial", 8);
    row("QRLblcod_gast", { 63.5, 4.0 }, 0, "Arial", 8);
    row("QRDBTxtACT_HORA", { 155.8, 0 }, 34.4, "Arial", 10);
    row("QRDBcod_conc", { 2.6, 0.5 }, 13.0, "Arial", 8);
    row("QRDBDtfNmConcepto", { 17.7, 0.5 }, 20.1, "Arial", 8);
    row("QRDBcod_gast", { 63.5, 1.1 }, 12.2, "Arial", 8);
    row("QRDBDtfNmbGasto", { 76.7, 1.1 }, 17.2, "Arial", 8);
    row("QRLblcod_cuen", { 6.1, 6.6 }, 10.8, "Arial", 8);
    row("QRDBcod_cuen", { 26.5, 6.3 }, 13.0, "Arial", 8);
    row("QRDBDtfNmbCuenta", { 47.6, 6.3 }, 18.5, "Arial", 8);
    row("QRLabel7", { 6.1, 11.1 }, 19.1, "Arial", 8);
    row("QRDBText1", { 26.5, 11.1 }, 11.6, "Arial", 8);
    row("QRDBText2", { 47.6, 11.1 }, 21.2, "Arial", 8);
    row("QRLblRegistros", { 113.8, 0 }, 0, "Arial", 10);
    row("QRSysDatRegistros", { 166.2, 0 }, 0, "Arial", 10);
    row("QRLblVardel", { 3.2, 1.9 }, 0, "Courier New", 8);
    row("QRTelmora", { 163.2, 1.9 }, 0, "Courier New", 8);
}

void TestListingForm::bandsAndDetailAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QPointF, position);
    QFETCH(qreal, width);
    QFETCH(QString, family);
    QFETCH(qreal, size);

    TRptNmIcimp form;
    // Comparing the list as a whole checks the order and number of bands as well as their heights.
    // It is repeated for every data row.
    QList<QPair<QString, qreal>> bands;
    for (const auto &band : form.QCKReporte().bands())
        bands.append({ band->name, band->heightMm });
    const QList<QPair<QString, qreal>> expected { { "PageHeaderBand1", 24.6 },
        { "ColumnHeaderBand1", 13.2 }, { "DetailBand1", 16.1 }, { "SummaryBand1", 7.7 },
        { "PageFooterBand1", 10.8 } };
    QCOMPARE(bands, expected);
    // The image is checked apart from the table because the rows below apply only to memos.
    QCOMPARE(form.QCKReporte().findObject(QStringLiteral("QRDBImgBMP_REPO"))->geometry,
        QRectF(0.5, 0.3, 20.4, 23.0));

    // The cast gives null both for a missing object and for one that isn't a memo; QVERIFY then
    // leaves the function before the pointer is used.
    const auto *memo = dynamic_cast<const MemoObject *>(form.QCKReporte().findObject(name));
    QVERIFY(memo);
    QCOMPARE(memo->geometry.topLeft(), position);
    // A width of 0 in the table skips this check, as such a memo has no fixed width to compare.
    if (width > 0)
        QCOMPARE(memo->geometry.width(), width);
    QCOMPARE(memo->font.family, family);
    QCOMPARE(memo->font.sizePt, size);
}

void TestListingForm::detailPrintsEveryRuleAndTheSummaryCountsThem()
{
    RulesInMemory listing(3);
    const auto pages = layoutOf(listing.form.QCKReporte());
    // Three 16.1 mm details starting at 47.8 mm end at 96.1 mm, and the 7.7 mm summary ends at
    // 103.8 mm, well within a Letter page.
    QCOMPARE(pages.size(), 1);
    const auto details = pages[0].bandsOf(QStringLiteral("DetailBand1"));
    QCOMPARE(details.size(), 3);
    // Margin, page header and column header above the first rule.
    QCOMPARE(details[0]->rect.top(), 10 + 24.6 + 13.2);
    // Details are stacked without a gap: the second starts one band height below the first, at
    // 63.9 mm.
    QCOMPARE(details[1]->rect.top(), 10 + 24.6 + 13.2 + 16.1);
    const auto codes = pages[0].findItems(QStringLiteral("QRDBcod_cuen"));
    QCOMPARE(codes.size(), 3);
    QCOMPARE(codes[2]->text(), QStringLiteral("510503"));
    QCOMPARE(pages[0].findItem(QStringLiteral("QRSysDatRegistros"))->text(), QStringLiteral("3"));
    // The footer comes last in the page's band list, after the summary.
    QCOMPARE(pages[0].bands.last().band->name, QStringLiteral("PageFooterBand1"));
}

// The number in each row is an index into the filter array in exportFilters(), so both must keep
// the same order. The pieces come from the second of two rules, so an export that stopped after
// the first would fail.
void TestListingForm::exportFilters_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain text") << 0 << QStringList { "CONCEPTO 2", "Contrapartida :", "510502" };
    QTest::newRow("HTML") << 1 << QStringList { "<html", "CONCEPTO 2", "510502" };
    // These pieces include the commas, so they also check that neighbouring memos become adjacent
    // cells of one line. The final 2 is the record count for the two rules.
    QTest::newRow("comma-separated values")
        << 2
        << QStringList { "510502,CUENTA 2", "Contrapartida :,250502,CONTRA 2",
               "Número de Registros de Detalle:,2" };
}

void TestListingForm::exportFilters()
{
    QFETCH(int, filter);
    QFETCH(QStringList, expected);

    RulesInMemory listing(2);
    const ReportExportFilter *filters[]
        = { &listing.form.QRTextFilter1, &listing.form.QRHTMLFilter1, &listing.form.QRCSVFilter1 };
    // The folder and the exported file are removed when this object goes out of scope.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("listado"));
    QVERIFY(listing.form.exportReport(*filters[filter], file));
    QString text = readAll(file);
    // HTML is read again as Latin-1, which turns each byte into one character. Its expected pieces
    // are plain ASCII, so they are found whatever the encoding; the accented CSV piece relies on
    // the UTF-8 reading above.
    if (filter == 1) {
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        text = QString::fromLatin1(raw.readAll());
    }
    for (const QString &piece : expected)
        QVERIFY2(text.contains(piece), qPrintable(piece + u'\n' + text));
}

void TestListingForm::printerSetupDialogRunsOverTheProcessPrinter()
{
    TRptNmIcimp form;
    PrinterSettings::instance().setCopies(1);
    bool shown = false;
    // The timer has to be set before Execute(), which doesn't return while the dialog is open. It
    // fires once the dialog's event loop runs, notes that a modal window is up and closes it.
    QTimer::singleShot(0, [&shown] {
        QWidget *dialog = QApplication::activeModalWidget();
        shown = dialog != nullptr;
        if (dialog)
            dialog->close();
    });
    // Closing the dialog counts as cancelling, so Execute() returns false.
    QVERIFY(!form.PrinterSetupDialog1->Execute());
    QVERIFY(shown);
    // Cancelling must leave the settings as they were: one copy set above, and portrait from the
    // form's construction.
    QCOMPARE(PrinterSettings::instance().copies(), 1);
    QCOMPARE(PrinterSettings::instance().orientation(), QPageLayout::Portrait);
}

QTEST_MAIN(TestListingForm)
#include "tst_listingform.moc"
