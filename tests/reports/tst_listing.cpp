/*
 * Checks the listing of accounting rules from its designed bands through laid-out pages to the
 * text of its PDF and the preview window. The layout tests fill a Listing with rows in memory, lay
 * it out with a fixed clock and compare texts and millimetre positions; others use the report
 * module alone or with a demo database behind it. Tests that set the process-wide pointers
 * DtmNmIcimp, FrmNmIcimp or DtmReporte put them back to null before comparing results, because a
 * failed comparison returns from the function at once and would leave them set for the next test.
 */
#include "DNmIcimp.h"
#include "DReporte.h"
#include "DemoData.h"
#include "PdfText.h"
#include "PrinterSettings.h"
#include "ReportFonts.h"
#include "ReportLayout.h"
#include "ReportOutput.h"
#include "ReportPreview.h"
#include "SDCOMConnection.h"
#include "TestDatabase.h"
#include "UNmIcimp.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QApplication>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace VardelTest;

namespace {

// Positions are in millimetres from the top left corner of a Letter page. BodyTop comes to 10 + 25
// + 5 = 40 and FooterTop to 279.4 - 10 - 4 = 265.4, so the body has 225.4 mm to fill.
constexpr qreal Margin = 10;
constexpr qreal PageHeight = 279.4;
constexpr qreal BodyTop = Margin + 25 + 5; // below the page and column headers
constexpr qreal FooterTop = PageHeight - Margin - 4;

// The order of these names is the order of the values in rule(): rows are appended by position, so
// a field added or moved here must be added or moved there too.
const QStringList ruleFields { "cod_conc", "DtfNmConcepto", "cod_gast", "DtfNmbGasto", "cod_cuen",
    "DtfNmbCuenta", "cod_ctrp", "DtfNmbContrapa" };

// Each value carries the rule's number, so a cell printed in the wrong row or column shows up in
// its text. The account codes pad the number to two digits: rule 1 gives 101, 510501 and 250501,
// rule 12 gives 112, 510512 and 250512.
QVariantList rule(int i)
{
    return { i, QStringLiteral("CONCEPTO %1").arg(i), 100 + i, QStringLiteral("GASTO %1").arg(i),
        QStringLiteral("5105%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("CUENTA %1").arg(i),
        QStringLiteral("2505%1").arg(i, 2, 10, QChar(u'0')),
        QStringLiteral("CONTRAPARTIDA %1").arg(i) };
}

QByteArray png()
{
    return DemoData::logo(1);
}

// The report data module with its datasets replaced by rows in memory.
struct Listing {
    // The module's report is given the addresses of the two sources below, so a Listing has to
    // stay where it was built. Rows appended to a source after construction are seen by the next
    // layout, which the long-name and preview tests rely on.
    TDtmReporte module;
    MemoryReportSource company { { "NIT_EMPR", "NOM_EMPR", "BMP_REPO" } };
    MemoryReportSource rules { ruleFields };

    // A count of zero leaves the rules empty while the company row is still there, which gives the
    // empty listing or a start for hand-made rows. The logo may be a null QVariant or bytes that
    // are no image.
    explicit Listing(int ruleCount, const QVariant &logo = png(),
        const QString &name = QStringLiteral("INDUSTRIAS ANDINAS DEL VALLE S.A.S."))
    {
        company.appendRow({ 900123456.0, name, logo });
        // Numbering starts at 1, so the row at zero-based index k holds rule k + 1.
        for (int i = 1; i <= ruleCount; ++i)
            rules.appendRow(rule(i));
        // The names must be those the report design uses for its datasets;
        // variablesAndDatasetsAsDesigned checks the same two.
        module.frxRptNmIcimp.setDataSource(QStringLiteral("QryGnEmpre"), &company);
        module.frxRptNmIcimp.setDataSource(QStringLiteral("QryNmIcimp"), &rules);
    }

    QList<LayoutPage> pages()
    {
        LayoutOptions options;
        // A fixed moment makes the printed date and time predictable: 07/03/2024 and 14:05:09 in
        // the page header.
        options.now = QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9));
        return *layoutReport(module.frxRptNmIcimp, options);
    }
};

// Keeps the order in which the page holds its bands, so comparing the list catches a band that is
// missing, doubled or out of place.
QStringList bandNames(const LayoutPage &page)
{
    QStringList names;
    for (const auto &band : page.bands)
        names.append(band.band->name);
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name without the ending. There is no init or cleanup slot, so a test that
// changes shared state has to restore it itself.
class TestListing : public QObject {
    Q_OBJECT

private slots:
    void bandsPrintInOrderWithTheirHeights();
    void pagination_data();
    void pagination();
    void memosLandAtTheirPlace_data();
    void memosLandAtTheirPlace();
    void theListingsArialIsDrawnWithLiberationSans();
    void everyRowOfALongListingLandsInItsBlock();
    void aLongAccountNameIsPrintedWhole();
    void emptyDatasetPrintsHeaderFooterAndZeroCount();
    void header_data();
    void header();
    void variablesAndDatasetsAsDesigned();
    void companyDatasetAsDesigned();
    void valueHandler_data();
    void valueHandler();
    void footerShowsUserAndProgram();
    void companyHeaderFromTheServer_data();
    void companyHeaderFromTheServer();
    void headlessPrintRefusals_data();
    void headlessPrintRefusals();
    void printGoesToTheProcessPrinter();
    void previewShowsTheListingLaidOutAnew();
};

void TestListing::bandsPrintInOrderWithTheirHeights()
{
    Listing listing(1);
    QList<QPair<QString, qreal>> designed;
    for (const auto &band : listing.module.frxRptNmIcimp.bands())
        designed.append({ band->name, band->heightMm });
    // Heights as designed, before any row is laid out. They are what the page arithmetic in the
    // other tests is built on: a changed height here also moves BodyTop, FooterTop or the number
    // of blocks per page.
    const QList<QPair<QString, qreal>> expected { { "PageHeader1", 25 }, { "Header1", 5 },
        { "MasterData1", 25 }, { "Footer1", 5 }, { "ReportSummary1", 6 }, { "PageFooter1", 4 } };
    QCOMPARE(designed, expected);

    const auto pages = listing.pages();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(bandNames(pages[0]),
        QStringList({ "PageHeader1", "Header1", "MasterData1", "Footer1", "ReportSummary1",
            "PageFooter1" }));
    // The first five bands follow each other without gaps, so each top is the sum of the heights
    // before it: 10, 35, 40, 65 and 70. The width is the page less both margins, 215.9 - 20 =
    // 195.9.
    qreal top = Margin;
    for (const auto &band : pages[0].bands.mid(0, 5)) {
        QCOMPARE(band.rect.top(), top);
        QCOMPARE(band.rect.left(), Margin);
        QCOMPARE(band.rect.width(), 195.9);
        top += band.rect.height();
    }
    // The page footer does not follow the summary, which ends at 76 mm, but stands at the bottom
    // margin however little the page holds.
    QCOMPARE(pages[0].bands.last().rect.top(), FooterTop);
    QCOMPARE(pages[0].sizeMm, QSizeF(215.9, 279.4));
}

void TestListing::pagination_data()
{
    QTest::addColumn<int>("rules");
    QTest::addColumn<QList<int>>("blocksPerPage");
    QTest::addColumn<int>("summaryPage");

    // 225.4 mm between the headers and the page footer: nine blocks, or eight with the footer
    // and the summary.
    QTest::newRow("one rule fits on one page with its summary") << 1 << QList<int> { 1 } << 1;
    QTest::newRow("eight rules leave room for footer and summary") << 8 << QList<int> { 8 } << 1;
    // Nine blocks take 225 of the 225.4 mm, leaving no room for the 5 mm footer. The second page
    // therefore has no block, which the 0 in the list stands for, yet it still prints both
    // headers.
    QTest::newRow("nine rules fill the page and push the summary over")
        << 9 << QList<int> { 9, 0 } << 2;
    QTest::newRow("twenty rules take three pages") << 20 << QList<int> { 9, 9, 2 } << 3;
}

void TestListing::pagination()
{
    QFETCH(int, rules);
    QFETCH(QList<int>, blocksPerPage);
    QFETCH(int, summaryPage);

    Listing listing(rules);
    const auto pages = listing.pages();
    QCOMPARE(pages.size(), blocksPerPage.size());
    // Both headers and the page footer are expected on each page, whatever its number of blocks.
    // Page numbers start at 1, hence the step back by one when the list is indexed.
    for (const auto &page : pages) {
        const QStringList names = bandNames(page);
        QCOMPARE(names.first(), QStringLiteral("PageHeader1"));
        QCOMPARE(names.at(1), QStringLiteral("Header1"));
        QCOMPARE(names.last(), QStringLiteral("PageFooter1"));
        QCOMPARE(page.bands.last().rect.top(), FooterTop);
        QCOMPARE(
            page.bandsOf(QStringLiteral("MasterData1")).size(), blocksPerPage.at(page.number - 1));
        QCOMPARE(page.findItem(QStringLiteral("SysMemo1"))->text(),
            QStringLiteral("Página: %1").arg(page.number));
        QCOMPARE(page.bandsOf(QStringLiteral("ReportSummary1")).size(),
            page.number == summaryPage ? 1 : 0);
    }
    // The count covers the whole listing and not the page it is printed on: with twenty rules the
    // last page holds two blocks and still says 20.
    const LayoutItem *count = pages.at(summaryPage - 1).findItem(QStringLiteral("Memo19"));
    QVERIFY(count);
    QCOMPARE(count->text(), QStringLiteral("Cantidad de registros: %1").arg(rules));
}

void TestListing::memosLandAtTheirPlace_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("rect"); // on the page, for a listing of one rule
    QTest::addColumn<QString>("text");

    // One offset for each band, so a row below reads as the band's top plus the memo's place
    // inside the band. The summary starts at 40 + 25 + 5 = 70.
    const qreal h = Margin;
    const qreal m = BodyTop;
    const qreal s = BodyTop + 25 + 5; // summary, below the master block and the footer
    const qreal f = FooterTop;
    // The memo's name serves both as the title of the test row and as the name looked up on the
    // page, so it has to be unique in this list.
    auto row = [](const char *name, const QRectF &rect, const QString &text) {
        QTest::newRow(name) << QString::fromLatin1(name) << rect << text;
    };
    // The name's box is 22 mm high and overlaps the memos below it; the NIT sits at 18 mm here
    // because the name takes one line. A longer name moves it, as header() checks.
    row("QryGnEmpreNOM_EMPR", { 50, h + 3, 120, 22 }, "INDUSTRIAS ANDINAS DEL VALLE S.A.S.");
    row("Memo1", { 50, h + 8, 70, 4 }, "NOMINA - Imputación Contable");
    row("QryGnEmpreNIT_EMPR", { 120, h + 8, 50, 4 }, "NIT: 900123456");
    row("Memo2", { 50, h + 12, 70, 4 }, "Definición de Imputación Contable");
    row("SysMemo1", { 180, h + 8, 26, 4 }, "Página: 1");
    row("SysMemo2", { 180, h + 12, 26, 4 }, "Fecha: 07/03/2024");
    row("SysMemo3", { 180, h + 16, 27, 4 }, "Hora: 14:05:09");
    row("Memo7", { 10, m, 98, 5 }, "Concepto");
    row("Memo8", { 108, m, 98, 5 }, "Gasto");
    row("Memo9", { 10, m + 5, 19, 5 }, "1");
    row("Memo10", { 29, m + 5, 79, 5 }, "CONCEPTO 1");
    row("Memo11", { 108, m + 5, 19, 5 }, "101");
    row("Memo12", { 127, m + 5, 79, 5 }, "GASTO 1");
    row("Memo13", { 10, m + 10, 98, 5 }, "Cuenta");
    row("Memo16", { 108, m + 10, 98, 5 }, "Contrapartida");
    // This is the last line of cells in the block and ends 20 mm below its top, leaving 5 mm free
    // before the next block. The long-name test checks that this room is kept when the block
    // grows.
    row("Memo14", { 10, m + 15, 22, 5 }, "510501");
    row("Memo15", { 32, m + 15, 76, 5 }, "CUENTA 1");
    row("Memo17", { 108, m + 15, 22, 5 }, "250501");
    row("Memo18", { 130, m + 15, 76, 5 }, "CONTRAPARTIDA 1");
    row("Memo19", { 130.4, s, 74, 5 }, "Cantidad de registros: 1");
    row("Memo3", { 10, f, 40, 4 }, "Vardel: ");
    row("Memo4", { 70, f, 50, 4 }, "Usuario: ");
    row("Memo5", { 120, f, 50, 4 }, "Vardel - Nómina");
    row("Memo6", { 170, f, 36, 4 }, "Telmora");
}

// Without the maintenance form the value handler has nothing to answer: the footer's user and
// program stay blank here (footerShowsUserAndProgram checks them).
void TestListing::memosLandAtTheirPlace()
{
    QFETCH(QString, name);
    QFETCH(QRectF, rect);
    QFETCH(QString, text);

    Listing listing(1);
    const auto pages = listing.pages();
    const LayoutItem *item = pages.at(0).findItem(name);
    QVERIFY(item);
    QCOMPARE(item->rect, rect);
    QCOMPARE(item->text(), text);
}

// Whatever faces the machine offers for the name Arial (some are wider and push a one-line
// company name onto a second line, moving the NIT), the listing measures and prints in the face
// of Arial's metrics.
void TestListing::theListingsArialIsDrawnWithLiberationSans()
{
    Listing listing(1);
    // Asks the class that measures text for the layout, so the font checked is the one that
    // decides where lines break.
    TextMeasurer measurer;
    QStringList drawn; // "memo: family asked / family found, bold" as the engine resolves it
    QStringList expected;
    for (const auto &band : listing.module.frxRptNmIcimp.bands()) {
        for (const auto &object : band->objects()) {
            if (object->kind() != ObjectKind::Memo)
                continue;
            // The kind was tested just above, which is what makes this static cast valid.
            const auto &memo = static_cast<const MemoObject &>(*object);
            if (memo.font.family != QLatin1String("Arial"))
                continue;
            // The face asked for by name, and the face found installed.
            const QFont &font = measurer.metrics(memo.font).font;
            // QFont keeps the family that was asked for, while QFontInfo tells what the system
            // really found. Comparing both catches a machine where the right name is requested but
            // another face is substituted.
            const QFontInfo resolved(font);
            drawn << QStringLiteral("%1: %2 / %3, %4")
                         .arg(memo.name, font.family(), resolved.family())
                         .arg(resolved.bold());
            expected << QStringLiteral("%1: Liberation Sans / Liberation Sans, %2")
                            .arg(memo.name)
                            .arg(memo.font.bold);
        }
    }
    // Without this the comparison would pass on two empty lists if no memo used Arial any more.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(drawn, expected);
}

void TestListing::everyRowOfALongListingLandsInItsBlock()
{
    Listing listing(30);
    // Runs on across pages and is not reset: thirty rules fall into pages of 9, 9, 9 and 3 blocks,
    // so the third page starts at row 18. The final check proves that no row was lost or printed
    // twice.
    int row = 0;
    for (const auto &page : listing.pages()) {
        const auto blocks = page.bandsOf(QStringLiteral("MasterData1"));
        for (qsizetype k = 0; k < blocks.size(); ++k, ++row) {
            const LayoutBand &block = *blocks.at(k);
            QCOMPARE(block.row, row);
            QCOMPARE(block.rect.top(), BodyTop + 25 * k);
            // The block holds Memo7 to Memo18. Index 2 is the concept code after the two captions,
            // and index 11 is the counterpart's name, the last cell; reordering objects in the
            // band would shift these indexes.
            QCOMPARE(block.items.size(), 12);
            QCOMPARE(block.items.at(2).name(), QStringLiteral("Memo9"));
            QCOMPARE(block.items.at(2).text(), QString::number(row + 1));
            QCOMPARE(block.items.at(2).rect.top(), block.rect.top() + 5);
            QCOMPARE(block.items.at(11).text(), QStringLiteral("CONTRAPARTIDA %1").arg(row + 1));
        }
        QVERIFY(page.findItem(QStringLiteral("Picture1")));
        QCOMPARE(page.findItem(QStringLiteral("Memo6"))->rect.top(), FooterTop);
    }
    QCOMPARE(row, 30);
}

void TestListing::aLongAccountNameIsPrintedWhole()
{
    Listing listing(0);
    QVariantList long_ = rule(1);
    // Indexes 5 and 7 are DtfNmbCuenta and DtfNmbContrapa in ruleFields, printed by Memo15 and
    // Memo18. Only the first is required to wrap; the second has to come out complete and share
    // the first one's height.
    long_[5] = QStringLiteral("HORAS EXTRAS Y RECARGOS - ADMINISTRACIÓN CENTRAL DE LA EMPRESA");
    long_[7] = QStringLiteral("APORTES A ENTIDADES PROMOTORAS DE SALUD");
    listing.rules.appendRow(long_);
    listing.rules.appendRow(rule(2));
    const auto pages = listing.pages();
    const LayoutPage &page = pages.at(0);
    const QList<const LayoutItem *> names = page.findItems(QStringLiteral("Memo15"));
    QCOMPARE(names.size(), 2);
    QVERIFY(names.at(0)->lines.size() > 1);
    // The item joins its lines with a line feed where the text was broken at a blank, so putting
    // the blanks back must give the original name.
    QCOMPARE(names.at(0)->text().replace(u'\n', u' '), long_.at(5).toString());
    const LayoutItem *counterName = page.findItems(QStringLiteral("Memo18")).at(0);
    QCOMPARE(counterName->text().replace(u'\n', u' '), long_.at(7).toString());
    // The row's cells are as tall as the name, the block grown by as much (the room below its
    // row kept, as between blocks that fit), the next block below it.
    const QList<const LayoutBand *> blocks = page.bandsOf(QStringLiteral("MasterData1"));
    QVERIFY(blocks.at(0)->rect.height() > 25);
    // Left and width are taken from the cell itself, so this comparison really tests that top and
    // height match those of the wrapped name.
    for (const char *cell : { "Memo14", "Memo17", "Memo18" })
        QCOMPARE(page.findItems(QString::fromLatin1(cell)).at(0)->rect,
            QRectF(page.findItems(QString::fromLatin1(cell)).at(0)->rect.left(),
                names.at(0)->rect.top(),
                page.findItems(QString::fromLatin1(cell)).at(0)->rect.width(),
                names.at(0)->rect.height()));
    // In a block that fits, the gap is 25 - 20 = 5 mm. Asking for more than 1 mm first keeps the
    // next comparison from passing with no gap in either block.
    QVERIFY(blocks.at(1)->rect.bottom() - names.at(1)->rect.bottom() > 1);
    QCOMPARE(blocks.at(0)->rect.bottom() - names.at(0)->rect.bottom(),
        blocks.at(1)->rect.bottom() - names.at(1)->rect.bottom());
    QCOMPARE(blocks.at(1)->rect.top(), blocks.at(0)->rect.bottom());
    // A name that fits keeps its one line and its block the designed height.
    QCOMPARE(names.at(1)->rect.height(), 5.0);
    QCOMPARE(blocks.at(1)->rect.height(), 25.0);
}

void TestListing::emptyDatasetPrintsHeaderFooterAndZeroCount()
{
    Listing listing(0);
    const auto pages = listing.pages();
    QCOMPARE(pages.size(), 1);
    QCOMPARE(bandNames(pages[0]),
        QStringList({ "PageHeader1", "Header1", "Footer1", "ReportSummary1", "PageFooter1" }));
    QCOMPARE(pages[0].findItem(QStringLiteral("Memo19"))->text(),
        QStringLiteral("Cantidad de registros: 0"));
    // With no block printed, the footer comes right after the column header at 40 mm and the
    // summary 5 mm below it.
    QCOMPARE(pages[0].findItem(QStringLiteral("Memo19"))->rect.top(), BodyTop + 5);
}

void TestListing::header_data()
{
    // The expected top of the NIT is its designed place, 10 + 8 = 18 mm, unless the name reaches
    // further down.
    QTest::addColumn<QVariant>("logo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<qreal>("nitTop");

    const QString shortName = QStringLiteral("COMERCIALIZADORA LOS CEDROS LTDA.");
    QTest::newRow("a company with its logo") << QVariant(png()) << shortName << true << 18.0;
    QTest::newRow("a company without logo prints no picture")
        << QVariant() << shortName << false << 18.0;
    QTest::newRow("an unreadable logo prints no picture")
        << QVariant(QByteArray("not an image")) << shortName << false << 18.0;
    // Ten-point bold lines are about 4.4 mm apart: a name of two lines ends below the NIT's
    // top and pushes it down.
    QTest::newRow("a name of two lines pushes the NIT down")
        << QVariant(png())
        << QStringLiteral("COMPAÑÍA NACIONAL DE SERVICIOS TÉCNICOS INDUSTRIALES Y DE "
                          "MANTENIMIENTO DEL CARIBE")
        << true << 10 + 3 + 2 * 4.4;
}

void TestListing::header()
{
    QFETCH(QVariant, logo);
    QFETCH(QString, name);
    QFETCH(bool, picture);
    QFETCH(qreal, nitTop);

    Listing listing(1, logo, name);
    const auto pages = listing.pages();
    const LayoutItem *image = pages[0].findItem(QStringLiteral("Picture1"));
    QCOMPARE(image != nullptr, picture);
    if (image) {
        // Fitted into 40 x 25 mm at the page's corner, centred.
        const QRectF box(10, 10, 40, 25);
        // The box is widened by a hundredth of a millimetre on each side so that rounding in the
        // scaling does not fail the test.
        QVERIFY(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(image->rect));
        QCOMPARE(qRound(image->rect.center().x() * 100), qRound(box.center().x() * 100));
    }
    QCOMPARE(
        pages[0].findItem(QStringLiteral("QryGnEmpreNOM_EMPR"))->text().replace(u'\n', u' '), name);
    const qreal top = pages[0].findItem(QStringLiteral("QryGnEmpreNIT_EMPR"))->rect.top();
    // The line height is approximate, so 0.3 mm of play is allowed: the wrapped name accepts a top
    // between 21.5 and 22.1 mm, still clearly apart from the unmoved 18 mm.
    QVERIFY2(qAbs(top - nitTop) < 0.3, qPrintable(QString::number(top)));
    QCOMPARE(pages[0].findItem(QStringLiteral("Memo1"))->text(),
        QStringLiteral("NOMINA - Imputación Contable"));
}

void TestListing::variablesAndDatasetsAsDesigned()
{
    TDtmReporte module;
    const Report &report = module.frxRptNmIcimp;
    // The leading blank belongs to the category's name and has to be given in the lookups below as
    // well.
    QCOMPARE(report.variables().categories(), QStringList({ " Globales", " Reporte" }));
    QCOMPARE(report.variables().variables(QStringLiteral(" Globales")),
        QStringList({ "gStCodUsua", "gStDateFormat", "gStNomProg" }));
    QCOMPARE(
        report.variables().variables(QStringLiteral(" Reporte")), QStringList({ "gSmCodEmpr" }));
    // Declared variables carry no value of their own in the design; the user and program come from
    // the value handler when the report runs.
    for (const char *name : { "gStCodUsua", "gStDateFormat", "gStNomProg", "gSmCodEmpr" })
        QVERIFY(report.variables().value(QString::fromLatin1(name)).isNull());
    QCOMPARE(report.dataSourceNames(), QStringList({ "QryGnEmpre", "QryNmIcimp" }));
    QCOMPARE(report.paperSize(), QPageSize::Letter);
    QCOMPARE(report.margins(), QMarginsF(10, 10, 10, 10));
    QCOMPARE(module.frxRptNmIcimpSettings.version, QStringLiteral("5.6.1"));
    QCOMPARE(module.frxPDFExport1.quality, 95);
    QVERIFY(!module.frxPDFExport1.author.isEmpty());
}

void TestListing::companyDatasetAsDesigned()
{
    TDtmReporte module;
    SClientDataSet *company = module.QryGnEmpre;
    QCOMPARE(company->providerName(), QStringLiteral("DtsPRptGnEmpre"));
    QCOMPARE(company->company(), 0);
    QVERIFY(company->sAuditFields());
    QVERIFY(company->commandText().isEmpty());
    QCOMPARE(company->params().count(), 1);
    QCOMPARE(company->params().at(0).name(), QStringLiteral("P_COD_EMPR"));
    QCOMPARE(company->params().at(0).dataType(), FieldType::SmallInt);
    // The parameter starts as zero and not null; loadCompany puts the real company number in its
    // place.
    QCOMPARE(company->params().at(0).value(), QVariant(0));

    struct Expected {
        const char *name;
        FieldType type;
        int size;
        bool required;
    };
    const Expected expected[] = { { "NIT_EMPR", FieldType::Float, 0, true },
        { "NOM_EMPR", FieldType::String, 80, true }, { "BMP_REPO", FieldType::Blob, 0, false } };
    QCOMPARE(company->fieldCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const Field *field = company->fields().at(i);
        QCOMPARE(field->fieldName(), QString::fromLatin1(expected[i].name));
        // A field object is named after its dataset and field, as in QryGnEmpreNIT_EMPR.
        QCOMPARE(field->objectName(), QStringLiteral("QryGnEmpre") + expected[i].name);
        QCOMPARE(field->dataType(), expected[i].type);
        QCOMPARE(field->size(), expected[i].size);
        QCOMPARE(field->isRequired(), expected[i].required);
    }
}

void TestListing::valueHandler_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("the user's code") << "gStCodUsua" << QVariant(QStringLiteral("JPEREZ"));
    QTest::newRow("the program name") << "gStNomProg" << QVariant(QStringLiteral("VNmIcimp"));
    // The expected 7 is the value passed in, so these rows state that the handler left it alone.
    // Names are matched exactly: another case or a trailing blank is enough to go unanswered.
    QTest::newRow("the user's code in lower case is not answered") << "gstcodusua" << QVariant(7);
    QTest::newRow("the program name with another case is not answered")
        << "GSTNOMPROG" << QVariant(7);
    QTest::newRow("a declared variable nobody supplies") << "gStDateFormat" << QVariant(7);
    QTest::newRow("the company variable") << "gSmCodEmpr" << QVariant(7);
    QTest::newRow("the user's code with a blank") << "gStCodUsua " << QVariant(7);
}

void TestListing::valueHandler()
{
    QFETCH(QString, name);
    QFETCH(QVariant, expected);

    gStCodiUsua = QStringLiteral("JPEREZ");
    // The maintenance form reads its company list when it is made.
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    database.applyToLoginGlobals();
    // Data module, report module and form are made in this order and the pointers set on the way,
    // so that the form finds what it needs when it is constructed.
    DtmNmIcimp = new TDtmNmIcimp;
    TDtmReporte module;
    // The form reaches the report module through its reference, as after a load.
    DtmReporte = &module;
    FrmNmIcimp = new TFrmNmIcimp;
    QVariant value = 7; // untouched unless answered
    module.frxRptNmIcimpGetValue(name, value);
    // Taken down before the comparison, the form first. DtmReporte points to a local object and
    // would dangle once this function returns.
    delete FrmNmIcimp;
    FrmNmIcimp = nullptr;
    DtmReporte = nullptr;
    delete DtmNmIcimp;
    DtmNmIcimp = nullptr;
    QCOMPARE(value, expected);
}

void TestListing::footerShowsUserAndProgram()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    database.applyToLoginGlobals();
    DtmNmIcimp = new TDtmNmIcimp;
    Listing listing(2);
    DtmReporte = &listing.module;
    FrmNmIcimp = new TFrmNmIcimp;
    // The user's code as the host holds it when the listing runs, not when the form was made.
    gStCodiUsua = QStringLiteral("MGOMEZ");
    // The layout must run while the form exists, since the handler answers from it. The texts are
    // settled in the pages by then, so they can be read after the form is gone.
    const auto pages = listing.pages();
    delete FrmNmIcimp;
    FrmNmIcimp = nullptr;
    DtmReporte = nullptr;
    delete DtmNmIcimp;
    DtmNmIcimp = nullptr;

    QCOMPARE(
        pages[0].findItem(QStringLiteral("Memo3"))->text(), QStringLiteral("Vardel: VNmIcimp"));
    QCOMPARE(pages[0].findItem(QStringLiteral("Memo4"))->text(), QStringLiteral("Usuario: MGOMEZ"));
    // Right-aligned in its 40 mm.
    const LayoutItem *program = pages[0].findItem(QStringLiteral("Memo3"));
    // Memo3 spans 10 to 50 mm, and its text ends half a millimetre inside the right edge, at 49.5.
    QVERIFY(qAbs(program->lines.at(0).origin.x() + program->lines.at(0).widthMm - 49.5) < 0.01);
}

void TestListing::companyHeaderFromTheServer_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nit");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("the first company", backend))
            << backend << 1 << "INDUSTRIAS ANDINAS DEL VALLE S.A.S."
            << "NIT: 900123456";
        QTest::newRow(rowName("a switch to the second company", backend))
            << backend << 2 << "COMERCIALIZADORA LOS CEDROS LTDA."
            << "NIT: 800456789";
    }
}

void TestListing::companyHeaderFromTheServer()
{
    QFETCH(int, company);
    QFETCH(QString, name);
    QFETCH(QString, nit);

    VARDEL_TEST_DATABASE(database, Content::Demo);
    database.applyToLoginGlobals();
    // The server class is registered before the connection is given its program id, so that the id
    // can be resolved when the first company is loaded.
    VNmIcimpDmr::registerClass();
    SDCOMConnection connection;
    connection.setServerName(VNmIcimpDmr::programId());
    TDtmReporte module;
    module.setRemoteServer(&connection);
    // Another company is loaded first, so the second call has to replace an open dataset's
    // parameter and row, and not just fill an empty one.
    module.loadCompany(3);
    module.loadCompany(company);
    QVERIFY(module.QryGnEmpre->isActive());
    QCOMPARE(module.QryGnEmpre->params().byName("P_COD_EMPR").value().toInt(), company);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("listado.pdf"));
    QVERIFY(module.exportPdf(file));
    // The run leaves the company dataset open.
    QVERIFY(module.QryGnEmpre->isActive());
    const QString text = pdfText(file);
    QVERIFY2(text.contains(name), qPrintable(text));
    QVERIFY2(text.contains(nit), qPrintable(text));
    // No rules are loaded in this test, so the listing is the empty one: company header and a
    // count of zero.
    QVERIFY(text.contains(QStringLiteral("Cantidad de registros: 0")));
}

void TestListing::headlessPrintRefusals_data()
{
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("itemType");
    QTest::addColumn<QString>("message");
    QTest::newRow("an unknown item type") << 1 << "X"
                                          << "Tipo de concepto «X» desconocido";
    // The whole text is compared as an item type, and as it is none of the known ones the print is
    // refused with the same message as for X.
    QTest::newRow("a quote in the item type never reaches the filter") << 1 << "C' or 'x' = 'x"
                                                                       << "desconocido";
    QTest::newRow("a company that does not exist") << 99 << "C"
                                                   << "La empresa 99 no existe.";
}

void TestListing::headlessPrintRefusals()
{
    QFETCH(int, company);
    QFETCH(QString, itemType);
    QFETCH(QString, message);

    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    database.applyToLoginGlobals();
    gStServerGUID = VNmIcimpDmr::classId();
    gStServerName = VNmIcimpDmr::programId();
    // The headless print takes its company from the application's tag, not from an argument, so it
    // has to be set before the call.
    Application()->setTag(company);
    DtmNmIcimp = new TDtmNmIcimp;
    auto module = std::make_unique<TDtmReporte>();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("listado.pdf"));
    // printListingPdf reports a refusal through the text it returns. The test also requires that
    // no file is left behind, so a caller cannot mistake a refused run for a finished listing.
    const QString failure = module->printListingPdf(file, itemType);
    // The report module is destroyed while DtmNmIcimp still exists.
    module.reset();
    delete DtmNmIcimp;
    DtmNmIcimp = nullptr;
    QVERIFY2(failure.contains(message), qPrintable(failure));
    QVERIFY(!QFile::exists(file));
}

void TestListing::printGoesToTheProcessPrinter()
{
    Listing listing(3);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("impreso.pdf"));
    PrinterSettings &printer = PrinterSettings::instance();
    // Naming an output file turns the print job into a PDF that can be read back. The settings
    // object is shared by the whole process, so the name is cleared before the checks, which may
    // leave the function early.
    printer.setOutputFileName(file);
    const bool printed = listing.module.printReport();
    printer.setOutputFileName(QString());
    QVERIFY(printed);
    const QString text = pdfText(file);
    QVERIFY2(text.contains(QStringLiteral("Cantidad de registros: 3")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("CONTRAPARTIDA 3")));
}

void TestListing::previewShowsTheListingLaidOutAnew()
{
    Listing listing(2);
    QList<int> pageCounts;
    // showReport does not return until its window is closed, so the closing is queued beforehand
    // and runs inside the window's own event loop. Each call closes one window, and has to be
    // repeated before the next showReport. A count of -1 records that no preview was the active
    // modal widget.
    auto closeWhenShown = [&pageCounts] {
        QTimer::singleShot(0, [&pageCounts] {
            auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
            pageCounts.append(preview ? preview->pageCount() : -1);
            if (preview)
                preview->close();
        });
    };
    closeWhenShown();
    QVERIFY(listing.module.showReport());
    // The two rules on show become twelve, nine on the first page and three on the second. A
    // preview reusing the earlier layout would still count one page.
    for (int i = 3; i <= 12; ++i)
        listing.rules.appendRow(rule(i));
    closeWhenShown();
    QVERIFY(listing.module.showReport());
    QCOMPARE(pageCounts, QList<int>({ 1, 2 }));
}

// Creates the QApplication that fonts and the preview need before the tests run. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestListing)
#include "tst_listing.moc"
