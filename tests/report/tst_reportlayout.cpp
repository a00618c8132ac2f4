/*
 * Lays reports out into pages and checks, in millimetres, where bands, memos, pictures and lines
 * of text land. A test fills a Report by hand or takes a SampleListing with a chosen number of
 * rows, passes it to layoutAll, and looks bands and items up by name in the resulting pages. Two
 * tests drive ReportLayouter directly, one for its refusal of a missing dataset and one for
 * reading page by page. Data sources are handed over by pointer, so they have to live until the
 * layout is done. The expected numbers come from a 215.9 x 279.4 page with margins of 10.
 */
#include "Exceptions.h"
#include "ReportLayout.h"
#include "SampleListing.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Fixes the clock and unwraps the result of layoutReport, which is empty when a layout is
// cancelled. No progress callback is passed, so nothing can cancel it and an empty result stops
// the whole test run.
QList<LayoutPage> layoutAll(const Report &report)
{
    LayoutOptions options;
    options.now = QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9));
    auto pages = layoutReport(report, options);
    if (!pages)
        qFatal("layout cancelled without a progress callback");
    return *pages;
}

// Names in the order the page holds its bands, so a comparison checks order as well as presence.
QStringList bandNames(const LayoutPage &page)
{
    QStringList names;
    for (const auto &band : page.bands)
        names.append(band.band->name);
    return names;
}

// A plain 60 x 30 image as the bytes of a file in the given format. picture() relies on the 2:1
// shape for the rectangle it expects.
QByteArray encoded(const char *format)
{
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data fills the
// table for the slot it is named after, which then runs once per row. Every test builds its own
// report, so they can be reordered or run singly.
class TestReportLayout : public QObject {
    Q_OBJECT

private slots:
    void bandsPrintInOrderWithTheirHeights();
    void pagination_data();
    void pagination();
    void everyPageHasHeaderAndFooter();
    void memosLandAtTheirPlaceOnEveryPage();
    void emptyDatasetPrintsHeaderFooterAndZeroCount();
    void picture_data();
    void picture();
    void valueHandlerIsAskedExactlyByName();
    void variablesWithAValueAreNotAsked();
    void pageDateAndTimeExpressions();
    void stretchedMemoGrowsAndShiftsTheOverlappedOne();
    void alignmentPlacesTheLines();
    void longTextWrapsAndFixedMemoKeepsWhatFits();
    void bandTallerThanAPageIsPlacedAndTheReportEnds();
    void masterBandWithoutItsDatasetIsRefused();
    void rowsGoingOnToAPageAreHeadedAgain();
    void aRowOfCellsTakesTheHeightOfItsTallest();
    void aHeadingIsNotLeftWithoutItsFirstRow_data();
    void aHeadingIsNotLeftWithoutItsFirstRow();
    void layouterStreamsPageByPage();
};

// One row fits with everything else on a single page, so the tops can be added up by hand: 10 + 25
// = 35, + 5 = 40, + 25 = 65, + 5 = 70. The page footer does not follow on from the summary but
// sits at the bottom: 279.4 - 10 - 4 = 265.4.
void TestReportLayout::bandsPrintInOrderWithTheirHeights()
{
    SampleListing sample(1);
    const auto pages = layoutAll(sample.report);
    QCOMPARE(pages.size(), 1);
    const LayoutPage &page = pages.front();
    QCOMPARE(bandNames(page),
        (QStringList {
            "PageHeader1", "Header1", "MasterData1", "Footer1", "ReportSummary1", "PageFooter1" }));
    const QList<QRectF> expected { { 10, 10, 195.9, 25 }, { 10, 35, 195.9, 5 },
        { 10, 40, 195.9, 25 }, { 10, 65, 195.9, 5 }, { 10, 70, 195.9, 6 },
        { 10, 265.4, 195.9, 4 } };
    // Compared in whole hundredths of a millimetre, because the positions are sums of floating
    // point heights. The names were compared first, so the page is known to hold a band for each
    // index.
    for (int i = 0; i < expected.size(); ++i) {
        const QRectF rect = page.bands.at(i).rect;
        QCOMPARE(qRound(rect.top() * 100), qRound(expected.at(i).top() * 100));
        QCOMPARE(qRound(rect.height() * 100), qRound(expected.at(i).height() * 100));
        QCOMPARE(qRound(rect.width() * 100), qRound(expected.at(i).width() * 100));
    }
    QCOMPARE(page.sizeMm, QSizeF(215.9, 279.4));
}

void TestReportLayout::pagination_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("mastersPerPage");
    QTest::addColumn<int>("summaryPage");

    // Without rows a page is still expected, so the list holds a single 0 rather than being empty.
    QTest::newRow("no rows: one page with the summary") << 0 << QList<int> { 0 } << 1;
    QTest::newRow("one row") << 1 << QList<int> { 1 } << 1;
    // Rows start at 40 and take 25 each, so eight end at 240; the footer (5) and the summary (6)
    // then end at 251, above the page footer at 265.4.
    QTest::newRow("eight rows leave room for footer and summary") << 8 << QList<int> { 8 } << 1;
    // Nine rows end at 40 + 9 * 25 = 265. The 0.4 left above the page footer cannot take the
    // summary, which gets a page without rows.
    QTest::newRow("nine rows fill the page, the summary moves on") << 9 << QList<int> { 9, 0 } << 2;
    QTest::newRow("twenty rows over three pages") << 20 << QList<int> { 9, 9, 2 } << 3;
}

void TestReportLayout::pagination()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, mastersPerPage);
    QFETCH(int, summaryPage);

    SampleListing sample(rows);
    const auto pages = layoutAll(sample.report);
    QCOMPARE(pages.size(), mastersPerPage.size());
    // Counts on across the pages, so a row skipped or printed twice at a page break shows up as a
    // wrong number.
    int row = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const auto masters = pages.at(p).bandsOf("MasterData1");
        QCOMPARE(masters.size(), mastersPerPage.at(p));
        for (const LayoutBand *master : masters) {
            QCOMPARE(master->row, row++);
            // 265.4 is the top of the page footer, which rows must not run into; the small
            // tolerance absorbs rounding in the summed heights.
            QVERIFY(master->rect.bottom() <= 265.4 + 1e-6);
        }
        // The summary belongs on one page alone, so the other pages are checked for having none.
        QCOMPARE(pages.at(p).bandsOf("ReportSummary1").size(), p + 1 == summaryPage ? 1 : 0);
    }
    // The count covers the whole report and not just its page: with twenty rows the last page
    // holds two, yet the text says 20.
    const LayoutItem *count = pages.at(summaryPage - 1).findItem("Memo19");
    QVERIFY(count);
    QCOMPARE(count->text(), QStringLiteral("Cantidad de registros: %1").arg(rows));
}

void TestReportLayout::everyPageHasHeaderAndFooter()
{
    // Thirty rows give pages of 9, 9, 9 and 3, so first, middle and last pages are all covered.
    SampleListing sample(30);
    const auto pages = layoutAll(sample.report);
    QCOMPARE(pages.size(), 4);
    for (const auto &page : pages) {
        QCOMPARE(bandNames(page).first(), QStringLiteral("PageHeader1"));
        QCOMPARE(bandNames(page).at(1), QStringLiteral("Header1"));
        QCOMPARE(bandNames(page).last(), QStringLiteral("PageFooter1"));
        // 265.4 + 4, which is the page height less the bottom margin, also on the last page where
        // the rows end much higher.
        QCOMPARE(page.bands.last().rect.bottom(), 269.4);
        QCOMPARE(page.findItem("SysMemo1")->text(), QStringLiteral("Página: %1").arg(page.number));
        QCOMPARE(
            page.findItem("QryGnEmpreNOM_EMPR")->text(), QStringLiteral("Industrias Andinas S.A."));
        QCOMPARE(page.findItem("Memo3")->text(), QStringLiteral("Vardel: VNmIcimp"));
        QCOMPARE(page.findItem("Memo4")->text(), QStringLiteral("Usuario: ADMIN"));
    }
}

void TestReportLayout::memosLandAtTheirPlaceOnEveryPage()
{
    SampleListing sample(12);
    const auto pages = layoutAll(sample.report);
    QCOMPARE(pages.size(), 2);
    // Row 11 is the third block of page 2: band top 40 + 2 * 25, Memo18 at 120, 15 within it.
    const auto memos = pages.at(1).findItems("Memo18");
    // Page 1 takes nine of the twelve rows, which leaves three blocks here.
    QCOMPARE(memos.size(), 3);
    const LayoutItem *memo = memos.at(2);
    QCOMPARE(memo->text(), QStringLiteral("Contrapartida 12"));
    QCOMPARE(memo->rect, QRectF(10 + 120, 40 + 50 + 15, 76, 5));
    QCOMPARE(pages.at(0).findItems("Memo9").first()->text(), QStringLiteral("C001"));
    QCOMPARE(pages.at(0).findItems("Memo9").first()->rect, QRectF(10, 45, 19, 5));
    QCOMPARE(pages.at(1).findItems("Memo9").first()->text(), QStringLiteral("C010"));
    QCOMPARE(pages.at(0).findItem("Memo7")->text(), QStringLiteral("Concepto"));
    QCOMPARE(pages.at(0).findItem("QryGnEmpreNIT_EMPR")->text(), QStringLiteral("NIT: 900123456"));
    QCOMPARE(pages.at(0).findItem("QryGnEmpreNIT_EMPR")->rect, QRectF(120, 18, 50, 4));
    // A line of text sits inside its memo, left-aligned after the padding.
    const LayoutLine &line = pages.at(0).findItems("Memo10").first()->lines.first();
    // Page margin 10, the memo's own left 19 within the band, and 0.5 of padding.
    QCOMPARE(line.origin.x(), 10 + 19 + 0.5);
    QVERIFY(line.origin.y() > 45 && line.origin.y() < 50);
}

void TestReportLayout::emptyDatasetPrintsHeaderFooterAndZeroCount()
{
    SampleListing sample(0);
    const auto pages = layoutAll(sample.report);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(bandNames(pages.front()),
        (QStringList { "PageHeader1", "Header1", "Footer1", "ReportSummary1", "PageFooter1" }));
    QCOMPARE(pages.front().findItem("Memo19")->text(), QStringLiteral("Cantidad de registros: 0"));
    // With no rows the footer follows directly on Header1, from 40 to 45, and the summary starts
    // there.
    QCOMPARE(pages.front().bandsOf("ReportSummary1").first()->rect.top(), 45.0);
}

void TestReportLayout::picture_data()
{
    QTest::addColumn<QVariant>("logo");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("a null logo draws nothing") << QVariant() << false;
    QTest::newRow("an empty logo draws nothing") << QVariant(QByteArray()) << false;
    QTest::newRow("unreadable bytes draw nothing")
        << QVariant(QByteArray("not an image at all")) << false;
    // The first 40 bytes hold the PNG signature (8) and the whole header chunk (25) but no
    // complete pixel data, so the format and size can be recognised while decoding fails.
    QTest::newRow("a truncated PNG draws nothing") << QVariant(encoded("PNG").left(40)) << false;
    // A string is not image data, even when it looks like the name of a picture file.
    QTest::newRow("a text value draws nothing") << QVariant(QStringLiteral("logo.png")) << false;
    QTest::newRow("a PNG is drawn") << QVariant(encoded("PNG")) << true;
    QTest::newRow("a BMP is drawn") << QVariant(encoded("BMP")) << true;
    QTest::newRow("a JPEG is drawn") << QVariant(encoded("JPEG")) << true;
}

void TestReportLayout::picture()
{
    QFETCH(QVariant, logo);
    QFETCH(bool, drawn);

    SampleListing sample(1, logo);
    const auto pages = layoutAll(sample.report);
    const LayoutItem *picture = pages.front().findItem("Picture1");
    // A logo that cannot be drawn leaves no item on the page at all, rather than an item with an
    // empty image.
    QCOMPARE(picture != nullptr, drawn);
    // The header is printed the same with or without the logo.
    QCOMPARE(pages.front().findItem("QryGnEmpreNOM_EMPR")->text(),
        QStringLiteral("Industrias Andinas S.A."));
    // The scale is the smaller of 40 / 60 and 25 / 30, and the height left over is split: (25 -
    // 20) / 2 = 2.5 below the top at 10.
    if (drawn) {
        // 60 x 30 fitted into 40 x 25 keeping its shape: 40 x 20, centred vertically.
        QCOMPARE(picture->rect, QRectF(10, 12.5, 40, 20));
        QVERIFY(!picture->image.isNull());
    }
}

// Follows the names passed to the value handler. They keep the case they are written in, and an
// expression in brackets is replaced within the text around it.
void TestReportLayout::valueHandlerIsAskedExactlyByName()
{
    Report report;
    report.variables().addCategory(" Globales");
    // Declared without a value, which is what sends the layout to the handler for it.
    report.variables().addVariable("gStCodUsua");
    QStringList asked;
    // The handler answers by setting value; for another name it leaves it alone, which counts as
    // no answer.
    report.setValueHandler([&asked](const QString &name, QVariant &value) {
        asked.append(name);
        if (name == QLatin1String("gStCodUsua"))
            value = QStringLiteral("ADMIN");
    });
    ReportBand &band = report.addBand(BandKind::PageHeader, "PageHeader1", 20);
    band.addMemo("Exact", { 0, 0, 80, 5 }, "[gStCodUsua]");
    band.addMemo("Lower", { 0, 5, 80, 5 }, "[gstcodusua]");
    band.addMemo("Declared", { 0, 10, 80, 5 }, "<[gStCodUsua]>");

    const auto pages = layoutAll(report);
    // One question per memo, in band order. The third memo asks again for a name already answered,
    // so an answer is not kept from one memo to the next.
    QCOMPARE(asked, (QStringList { "gStCodUsua", "gstcodusua", "gStCodUsua" }));
    QCOMPARE(pages.front().findItem("Exact")->text(), QStringLiteral("ADMIN"));
    // Not declared and not answered: shown as written.
    QCOMPARE(pages.front().findItem("Lower")->text(), QStringLiteral("[gstcodusua]"));
    QCOMPARE(pages.front().findItem("Declared")->text(), QStringLiteral("<ADMIN>"));

    // Without a handler the same report is laid out a second time, to tell a declared name from an
    // unknown one: the declared one becomes empty text, while the unknown one kept its brackets
    // above.
    report.setValueHandler({});
    const auto unanswered = layoutAll(report);
    // Declared but without a value: prints nothing in its place.
    QCOMPARE(unanswered.front().findItem("Declared")->text(), QStringLiteral("<>"));
}

void TestReportLayout::variablesWithAValueAreNotAsked()
{
    Report report;
    report.variables().addCategory(" Reporte");
    report.variables().addVariable("gSmCodEmpr", 3);
    // A variable falls into the category added before it, whose leading space is part of the name.
    QCOMPARE(report.variables().categoryOf("gSmCodEmpr"), QStringLiteral(" Reporte"));
    int asked = 0;
    report.setValueHandler([&asked](const QString &, QVariant &) { ++asked; });
    report.addBand(BandKind::PageHeader, "PageHeader1", 10)
        .addMemo("Company", { 0, 0, 50, 5 }, "Empresa [gSmCodEmpr]");
    QCOMPARE(layoutAll(report).front().findItem("Company")->text(), QStringLiteral("Empresa 3"));
    // The handler is set, so a count of zero shows that the stored 3 was used without consulting
    // it.
    QCOMPARE(asked, 0);
}

void TestReportLayout::pageDateAndTimeExpressions()
{
    // Ten rows put one on a second page, where a page number stuck at 1 would be noticed.
    SampleListing sample(10);
    const auto pages = layoutAll(sample.report);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.at(1).findItem("SysMemo1")->text(), QStringLiteral("Página: 2"));
    QCOMPARE(pages.at(1).findItem("SysMemo2")->text(), QStringLiteral("Fecha: 07/03/2024"));
    QCOMPARE(pages.at(1).findItem("SysMemo3")->text(), QStringLiteral("Hora: 14:05:09"));
}

void TestReportLayout::stretchedMemoGrowsAndShiftsTheOverlappedOne()
{
    SampleListing longName(1);
    const QString name
        = QStringLiteral("Compañía Nacional de Servicios Generales, Transportes y Logística "
                         "del Occidente Colombiano Limitada");
    // Replace the company row with one whose name takes two lines.
    MemoryReportSource company(
        { "NIT_EMPR", "NOM_EMPR", "BMP_REPO" }, { { 900123456.0, name, QVariant() } });
    // Takes the place of the sample's own source of that name. The column names have to match
    // those the header's memos ask for.
    longName.report.setDataSource("QryGnEmpre", &company);

    const auto pages = layoutAll(longName.report);
    const LayoutItem *nameMemo = pages.front().findItem("QryGnEmpreNOM_EMPR");
    QVERIFY(nameMemo->lines.size() >= 2);
    // text() joins the wrapped lines with line breaks; simplified() turns these back into single
    // spaces, so the whole name must have survived the wrapping.
    QCOMPARE(nameMemo->text().simplified(), name);
    // Stretched to the bottom of its band (maximum height).
    QCOMPARE(nameMemo->rect.bottom(), 35.0);
    // NIT shares the name's columns and moves below it; Memo1 (40 to 110) stays: it does not shift.
    const LayoutItem *nit = pages.front().findItem("QryGnEmpreNIT_EMPR");
    // 18 is where the memo is printed when the name takes its usual room, as
    // memosLandAtTheirPlaceOnEveryPage checks.
    QVERIFY(nit->rect.top() > 18);
    QCOMPARE(pages.front().findItem("Memo1")->rect.top(), 18.0);
}

void TestReportLayout::alignmentPlacesTheLines()
{
    Report report;
    ReportBand &band = report.addBand(BandKind::PageHeader, "PageHeader1", 20);
    auto add = [&band](const char *name, HorizontalAlignment h, VerticalAlignment v) {
        // With the margin of 10 the memo spans 30 to 90 across and 10 to 20 down. Inside a padding
        // of 0.5 a left line starts at 30.5, a right one ends at 89.5 and a centred one has its
        // middle at 60.
        MemoObject &memo = band.addMemo(name, { 20, 0, 60, 10 }, "Texto");
        memo.horizontalAlignment = h;
        memo.verticalAlignment = v;
    };
    add("LeftTop", HorizontalAlignment::Left, VerticalAlignment::Top);
    add("CenterCenter", HorizontalAlignment::Center, VerticalAlignment::Center);
    add("RightBottom", HorizontalAlignment::Right, VerticalAlignment::Bottom);
    const auto page = layoutAll(report).front();
    const LayoutLine left = page.findItem("LeftTop")->lines.first();
    const LayoutLine centre = page.findItem("CenterCenter")->lines.first();
    const LayoutLine right = page.findItem("RightBottom")->lines.first();
    // Guards the checks below: a line measured with no width would make the centre and right
    // comparisons meaningless.
    QVERIFY(left.widthMm > 5);
    QCOMPARE(left.origin.x(), 30.5);
    QCOMPARE(qRound((centre.origin.x() + centre.widthMm / 2) * 1000), qRound(60.0 * 1000));
    QCOMPARE(qRound((right.origin.x() + right.widthMm) * 1000), qRound(89.5 * 1000));
    QVERIFY(left.origin.y() < centre.origin.y());
    QVERIFY(centre.origin.y() < right.origin.y());
    QVERIFY(right.origin.y() < 19.8);
}

void TestReportLayout::longTextWrapsAndFixedMemoKeepsWhatFits()
{
    Report report;
    ReportBand &band = report.addBand(BandKind::PageHeader, "PageHeader1", 40);
    const QString text
        = QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez once doce");
    // Without a stretch mode the memo stays 5 high and drops the lines that do not fit; one
    // remains.
    band.addMemo("Fixed", { 0, 0, 30, 5 }, text);
    band.addMemo("Grown", { 40, 0, 30, 5 }, text).stretch = StretchMode::ActualHeight;
    // Both kinds of line break, \n and \r\n, have to start a new line without leaving a stray
    // character in the text.
    band.addMemo("Paragraphs", { 80, 0, 60, 30 }, "primera\nsegunda\r\ntercera");
    // The text is far wider than 10 mm, yet it stays whole on one line when wrapping is off.
    band.addMemo("Unwrapped", { 150, 0, 10, 30 }, text).wordWrap = false;
    const auto page = layoutAll(report).front();
    QCOMPARE(page.findItem("Fixed")->lines.size(), 1);
    QCOMPARE(page.findItem("Fixed")->rect.height(), 5.0);
    const LayoutItem *grown = page.findItem("Grown");
    QVERIFY(grown->lines.size() > 2);
    QVERIFY(grown->rect.height() > 10);
    // Lines break at spaces, and the space at a break belongs to neither line, so joining them
    // with one gives back the source text.
    QCOMPARE(grown->text().split(u'\n').join(u' '), text);
    QCOMPARE(page.findItem("Paragraphs")->text(), QStringLiteral("primera\nsegunda\ntercera"));
    QCOMPARE(page.findItem("Unwrapped")->text(), text);
    QCOMPARE(page.bands.front().rect.height(), 40.0);
}

void TestReportLayout::bandTallerThanAPageIsPlacedAndTheReportEnds()
{
    Report report;
    MemoryReportSource rows({ "n" }, { { 1 }, { 2 } });
    report.setDataSource("Rows", &rows);
    // 300 is more than the 259.4 between the margins, so moving the band to a new page would not
    // help. It has to be placed regardless, or the layout would go on to new pages for ever.
    report.addMasterData("Huge", 300, "Rows").addMemo("N", { 0, 0, 20, 5 }, "[Rows.n]");
    const auto pages = layoutAll(report);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.at(0).findItem("N")->text(), QStringLiteral("1"));
    QCOMPARE(pages.at(1).findItem("N")->text(), QStringLiteral("2"));
}

void TestReportLayout::aRowOfCellsTakesTheHeightOfItsTallest()
{
    Report report;
    MemoryReportSource once({ "x" }, { { 0 } });
    report.setDataSource("Once", &once);
    ReportBand &band = report.addMasterData("Row", 20, "Once");
    // The references to the memos are still used after more memos have been added, so this test
    // depends on addMemo leaving earlier ones in place.
    MemoObject &code = band.addMemo("Code", { 0, 10, 20, 5 }, "510506");
    MemoObject &name = band.addMemo("Name", { 20, 10, 30, 5 },
        "UN NOMBRE DE CUENTA MUY LARGO QUE NO CABE EN UNA SOLA LINEA DE LA CELDA");
    MemoObject &other = band.addMemo("Other", { 60, 0, 30, 5 }, "OTRA FILA");
    // Code and Name share the top 10 and form one row; Other, at top 0, forms a row of its own.
    for (MemoObject *memo : { &code, &name, &other })
        memo->stretch = StretchMode::RowHeight;
    const LayoutPage page = layoutAll(report).at(0);
    const LayoutItem *grown = page.findItem("Name");
    QVERIFY(grown->lines.size() > 1);
    QVERIFY(grown->rect.height() > 5);
    QCOMPARE(page.findItem("Code")->rect.height(), grown->rect.height());
    // Another row keeps its height; the band grows past its design to hold the row, keeping the
    // room its design leaves below its lowest object.
    QCOMPARE(page.findItem("Other")->rect.height(), 5.0);
    // 10 above the row, the grown row, and the 5 the design leaves below it (20 - 15). A name
    // needing 12 would give a band of 27.
    QCOMPARE(page.bandsOf("Row").at(0)->rect.height(), 10 + grown->rect.height() + 5);
}

void TestReportLayout::rowsGoingOnToAPageAreHeadedAgain()
{
    Report report;
    // A single row makes a master band print once, which serves here for a heading.
    MemoryReportSource once({ "x" }, { { 0 } });
    QList<QVariantList> values;
    for (int n = 1; n <= 60; ++n)
        values.append(QVariantList { n });
    MemoryReportSource rows({ "n" }, values);
    report.setDataSource("Once", &once);
    report.setDataSource("Rows", &rows);
    report.addMasterData("Heading", 20, "Once").addMemo("Title", { 0, 0, 50, 5 }, "Números");
    report.addMasterData("Row", 10, "Rows").addMemo("N", { 0, 0, 20, 5 }, "[Rows.n]");
    report.findBand("Row")->repeatedHeading = QStringLiteral("Heading");
    const auto pages = layoutAll(report);
    // 259.4 mm a page: the heading and 23 rows on each.
    QCOMPARE(pages.size(), 3);
    QStringList numbers;
    for (const LayoutPage &page : pages) {
        QCOMPARE(bandNames(page).constFirst(), QStringLiteral("Heading"));
        // On the first page the heading prints as a band in its own right, so repeating it there
        // as well would give two.
        QCOMPARE(page.bandsOf("Heading").size(), 1);
        QCOMPARE(page.bandsOf("Heading").constFirst()->rect.top(), 10.0);
        for (const LayoutItem *item : page.findItems("N"))
            numbers << item->text();
    }
    // 20 + 23 * 10 = 250; one more row would end at 260, past the 259.4 available. The 60 rows
    // split into 23, 23 and 14.
    QCOMPARE(pages.at(0).bandsOf("Row").size(), 23);
    QCOMPARE(pages.at(1).bandsOf("Row").size(), 23);
    QCOMPARE(pages.at(2).bandsOf("Row").size(), 14);
    QCOMPARE(numbers.size(), 60);
    QCOMPARE(numbers.constLast(), QStringLiteral("60"));
}

void TestReportLayout::aHeadingIsNotLeftWithoutItsFirstRow_data()
{
    QTest::addColumn<qreal>("filler");
    QTest::addColumn<QStringList>("firstPage");
    // 230 + 10 + 10 = 250 fits, and the second row would reach 260, so it goes on to page 2 under
    // a repeated heading.
    QTest::newRow("room for the heading and a row keeps them together")
        << qreal(230) << QStringList { "Filler", "Heading", "Row" };
    // 245 + 10 = 255 would fit, but the row after it would end at 265, so the heading waits for
    // the next page.
    QTest::newRow("room for the heading alone moves it with its row")
        << qreal(245) << QStringList { "Filler" };
}

void TestReportLayout::aHeadingIsNotLeftWithoutItsFirstRow()
{
    QFETCH(qreal, filler);
    QFETCH(QStringList, firstPage);
    Report report;
    MemoryReportSource once({ "x" }, { { 0 } });
    MemoryReportSource rows({ "n" }, { { 1 }, { 2 } });
    report.setDataSource("Once", &once);
    report.setDataSource("Rows", &rows);
    // Filler and Heading read the same one-row source, so it has to be read from its start again
    // for the second band.
    report.addMasterData("Filler", filler, "Once");
    report.addMasterData("Heading", 10, "Once");
    report.addMasterData("Row", 10, "Rows").addMemo("N", { 0, 0, 20, 5 }, "[Rows.n]");
    report.findBand("Row")->repeatedHeading = QStringLiteral("Heading");
    const auto pages = layoutAll(report);
    QCOMPARE(pages.size(), 2);
    QCOMPARE(bandNames(pages.at(0)), firstPage);
    QCOMPARE(bandNames(pages.at(1)).constFirst(), QStringLiteral("Heading"));
    // A heading moved on to the page must not be printed there a second time as a repeated one.
    QCOMPARE(pages.at(1).bandsOf("Heading").size(), 1);
}

void TestReportLayout::masterBandWithoutItsDatasetIsRefused()
{
    Report report;
    report.addMasterData("MasterData1", 10, "QryNmIcimp");
    try {
        // The refusal comes from the constructor, before a page is asked for. The message has to
        // name both the dataset and the band, so that the faulty layout can be found.
        ReportLayouter layouter(report);
        QFAIL("a master band over a missing dataset was accepted");
    } catch (const Exception &error) {
        QVERIFY2(error.message().contains("QryNmIcimp"), qPrintable(error.message()));
        QVERIFY(error.message().contains("MasterData1"));
    }
}

// Twenty rows make pages of 9, 9 and 2, taken one at a time. The same LayoutPage is handed in for
// each call.
void TestReportLayout::layouterStreamsPageByPage()
{
    SampleListing sample(20);
    ReportLayouter layouter(sample.report);
    LayoutPage page;
    QVERIFY(layouter.nextPage(page));
    // Only the first page's rows have been read.
    QCOMPARE(sample.rules->currentRow(), 9);
    // The running count matches the rows printed so far, not the twenty of the source.
    QCOMPARE(layouter.count(sample.report.findBand("MasterData1")), 9);
    QVERIFY(!layouter.atEnd());
    QVERIFY(layouter.nextPage(page));
    QVERIFY(layouter.nextPage(page));
    QVERIFY(layouter.atEnd());
    // Asking again after the end returns false, so a loop on nextPage ends by itself.
    QVERIFY(!layouter.nextPage(page));
}

// The class with Q_OBJECT is defined in this source, so its moc code has to be included after it.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
