/*
 * Tests reports that read their rows through data sets instead of a list in memory. The fixture
 * chains provider, data set, report source and report; a test opens the data sets, may filter the
 * rules, lays the report out and checks the items of its first page. The data sets have to be
 * opened before the layout, which does not do it by itself: left closed, they count as having no
 * rows.
 */
#include "DataSet.h"
#include "DataSetReportSource.h"
#include "MemoryProvider.h"
#include "ReportLayout.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

QByteArray png()
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The members stand in order of dependence: the sources hold the addresses of the data sets, and
// the report is given the addresses of the sources. Destruction runs backwards, so the report goes
// before anything it points to. Keep this order when adding members.
struct Fixture {
    MemoryProvider rulesProvider;
    MemoryProvider companyProvider;
    DataSet rules;
    DataSet company;
    DataSetReportSource rulesSource { &rules };
    DataSetReportSource companySource { &company };
    Report report;

    Fixture()
    {
        // The packets are filled here, but both data sets stay closed, so that a test can decide
        // whether to open them.
        rulesProvider.packet.columns = { { "cod_conc", FieldType::String, 10, true },
            { "tip_conc", FieldType::String, 1, true } };
        for (const QVariantList &row :
            QList<QVariantList> { { "C01", "C" }, { "A01", "A" }, { "A02", "A" }, { "P01", "P" } })
            rulesProvider.packet.appendRow(row);
        rules.setProvider(&rulesProvider);
        companyProvider.packet.columns = { { "NIT_EMPR", FieldType::Float, 0, true },
            { "NOM_EMPR", FieldType::String, 80, true },
            { "BMP_REPO", FieldType::Blob, 0, false } };
        companyProvider.packet.appendRow({ 900123456.0, "Industrias Andinas S.A.", png() });
        company.setProvider(&companyProvider);

        report.setDataSource("QryNmIcimp", &rulesSource);
        report.setDataSource("QryGnEmpre", &companySource);
        ReportBand &header = report.addBand(BandKind::PageHeader, "PageHeader1", 25);
        header.addPicture("Picture1", { 0, 0, 40, 25 }, "QryGnEmpre", "BMP_REPO");
        header.addMemo(
            "Name", { 40, 3, 120, 5 }, "[QryGnEmpre.\"NOM_EMPR\"] NIT: [QryGnEmpre.\"NIT_EMPR\"]");
        // A blob has no text to print; the angle brackets around it make the empty result visible.
        header.addMemo("Logo", { 40, 8, 120, 5 }, "<[QryGnEmpre.\"BMP_REPO\"]>");
        // The field is written in capitals although the column is cod_conc, so this memo also
        // checks that field names match in any case.
        report.addMasterData("MasterData1", 10, "QryNmIcimp")
            .addMemo("Code", { 0, 0, 30, 5 }, "[QryNmIcimp.\"COD_CONC\"]");
        report.addBand(BandKind::ReportSummary, "ReportSummary1", 6)
            .addMemo("Count", { 0, 0, 60, 5 }, "Cantidad de registros: [COUNT(MasterData1)]");
    }

    // Returns a copy, because the list of pages is a temporary that ends with this statement. It
    // relies on there being at least one page, which holds even without rows.
    LayoutPage firstPage() { return layoutReport(report)->front(); }

    // Gives the codes in the order they were printed, or an empty list when the page has no block.
    static QStringList codes(const LayoutPage &page)
    {
        QStringList result;
        for (const LayoutItem *item : page.findItems("Code"))
            result.append(item->text());
        return result;
    }
};

} // namespace

class TestReportDataSet : public QObject {
    Q_OBJECT

private slots:
    void listsTheRowsTheFilterLets_data();
    void listsTheRowsTheFilterLets();
    void headerReadsTheCompanyRow();
    void closedDataSetListsNothing();
};

void TestReportDataSet::listsTheRowsTheFilterLets_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("no filter lists every rule")
        << QString() << QStringList { "C01", "A01", "A02", "P01" };
    QTest::newRow("the parafiscal tab") << "tip_conc = 'A'" << QStringList { "A01", "A02" };
    // No row has this type, so the filter is valid but lets nothing through.
    QTest::newRow("a tab without rules") << "tip_conc = 'O'" << QStringList {};
}

void TestReportDataSet::listsTheRowsTheFilterLets()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, codes);

    Fixture fixture;
    fixture.rules.open();
    fixture.company.open();
    // Without a filter text, filtering is left off altogether, so the first case tests the plain
    // data set and not an empty filter.
    if (!filter.isEmpty()) {
        fixture.rules.setFilter(filter);
        fixture.rules.setFiltered(true);
    }
    const LayoutPage page = fixture.firstPage();
    QCOMPARE(Fixture::codes(page), codes);
    // The count follows the rows that pass the filter, not the four in the packet: 2 for type A
    // and 0 for type O.
    QCOMPARE(page.findItem("Count")->text(),
        QStringLiteral("Cantidad de registros: %1").arg(codes.size()));
    // The layout walks through the data set but must leave it open.
    QVERIFY(fixture.rules.isActive());
}

void TestReportDataSet::headerReadsTheCompanyRow()
{
    Fixture fixture;
    fixture.rules.open();
    fixture.company.open();
    const LayoutPage page = fixture.firstPage();
    // The number is stored as a floating-point value and has to print without decimals or an
    // exponent.
    QCOMPARE(
        page.findItem("Name")->text(), QStringLiteral("Industrias Andinas S.A. NIT: 900123456"));
    QCOMPARE(page.findItem("Logo")->text(), QStringLiteral("<>"));
    QVERIFY(page.findItem("Picture1"));
    // The item keeps the image at its own 20 x 20 pixels; fitting it into the 40 x 25 mm frame is
    // a matter of the rectangle.
    QCOMPARE(page.findItem("Picture1")->image.size(), QSize(20, 20));
}

void TestReportDataSet::closedDataSetListsNothing()
{
    Fixture fixture;
    const LayoutPage page = fixture.firstPage();
    QCOMPARE(Fixture::codes(page), QStringList());
    QCOMPARE(page.findItem("Count")->text(), QStringLiteral("Cantidad de registros: 0"));
    QVERIFY(!page.findItem("Picture1"));
    // Its fields come from the packet: before opening there are none, so the memo shows what it
    // asks for, as for any unknown field.
    QCOMPARE(page.findItem("Name")->text(),
        QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"] NIT: [QryGnEmpre.\"NIT_EMPR\"]"));
}

QTEST_MAIN(TestReportDataSet)
#include "tst_reportdataset.moc"
