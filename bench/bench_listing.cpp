// The printed listing of the imputation rules to PDF, beside the floor of drawing the same
// strings, frames, fills and logo at the same places with QPdfWriter directly.
//
//   bench_listing [benchmark options]
//
// Prints pages per second for both, their ratio, and the peak memory after each listing length
// (peak memory only grows: equal figures for 1,000 and 10,000 rules mean the listing holds
// no more than the pages being painted).

#include "DReporte.h"
#include "DemoData.h"
#include "ReportFonts.h"
#include "ReportLayout.h"
#include "ReportOutput.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <map>

namespace {

// The floor's coordinates, its frame width and its writer all take this one value; the writer must
// keep it, or the precomputed positions would no longer fit the page.
constexpr int PdfResolution = 1200;

long peakMemoryKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is in kilobytes, and it is the high-water mark of the whole process, not of
    // the last benchmark.
    return usage.ru_maxrss;
}

// The listing module over rules held in memory, with the footer's user and program given.
struct Listing {
    TDtmReporte module;
    MemoryReportSource company { { "NIT_EMPR", "NOM_EMPR", "BMP_REPO" } };
    MemoryReportSource rules { { "cod_conc", "DtfNmConcepto", "cod_gast", "DtfNmbGasto", "cod_cuen",
        "DtfNmbCuenta", "cod_ctrp", "DtfNmbContrapa" } };

    explicit Listing(int count)
    {
        company.appendRow({ 900123456.0, QStringLiteral("INDUSTRIAS ANDINAS DEL VALLE S.A.S."),
            DemoData::logo(1) });
        for (int i = 1; i <= count; ++i) {
            // Codes repeat while the item name keeps `i`, so every row has its own text: rule 1000
            // gets item 101, expense 20 and account 51050600.
            rules.appendRow({ i % 900 + 1, QStringLiteral("SUELDO BÁSICO %1").arg(i), i % 90 + 10,
                QStringLiteral("GASTOS DE PERSONAL ADMINISTRATIVO"),
                QStringLiteral("510506%1").arg(i % 100, 2, 10, QChar(u'0')),
                QStringLiteral("SUELDOS Y SALARIOS"),
                QStringLiteral("250505%1").arg(i % 100, 2, 10, QChar(u'0')),
                QStringLiteral("SALARIOS POR PAGAR") });
        }
        Report &report = module.frxRptNmIcimp;
        report.setDataSource(QStringLiteral("QryGnEmpre"), &company);
        report.setDataSource(QStringLiteral("QryNmIcimp"), &rules);
        report.variables().setValue(QStringLiteral("gStCodUsua"), QStringLiteral("ADMIN"));
        report.variables().setValue(QStringLiteral("gStNomProg"), QStringLiteral("VNmIcimp"));
    }
};

// What the floor draws: every page's texts, boxes and images, in device units, taken from the
// listing's own layout before the clock starts.
struct FloorText {
    // Index into Floor::fonts, which all pages share.
    int font;
    QPointF origin;
    QString text;
};
struct FloorBox {
    QRectF rect;
    QColor fill; // invalid: none
    bool frame;
};
struct FloorPage {
    std::vector<FloorText> texts;
    std::vector<FloorBox> boxes;
    std::vector<std::pair<QRectF, QImage>> images;
};

struct Floor {
    std::vector<QFont> fonts;
    std::vector<FloorPage> pages;
};

// Runs the layouter over the whole report and copies out what is to be drawn. Only pictures and
// memos are kept; other kinds of object are skipped.
Floor floorOf(const Report &report)
{
    Floor floor;
    std::map<std::tuple<QString, qreal, bool, bool>, int> fontIndex;
    // Millimetres to device units: 1200 / 25.4 is about 47.24, so an item 10 mm from the edge
    // lands at about 472.4.
    const qreal scale = PdfResolution / 25.4;
    ReportLayouter layouter(report);
    LayoutPage page;
    // The same `page` is refilled on each turn, so whatever the floor needs has to be copied into
    // `drawn` before the next call.
    while (layouter.nextPage(page)) {
        FloorPage drawn;
        for (const auto &band : page.bands) {
            for (const auto &item : band.items) {
                const QRectF rect(item.rect.x() * scale, item.rect.y() * scale,
                    item.rect.width() * scale, item.rect.height() * scale);
                if (item.object->kind() == ObjectKind::Picture) {
                    drawn.images.emplace_back(rect, item.image);
                    continue;
                }
                if (item.object->kind() != ObjectKind::Memo)
                    continue;
                const auto &memo = static_cast<const MemoObject &>(*item.object);
                // A memo with neither fill nor frame adds no box, only its texts. The frame's
                // sides are reduced to one flag: with any side set, the floor draws the full
                // rectangle.
                if (memo.fill.isValid() || memo.frame.sides)
                    drawn.boxes.push_back({ rect, memo.fill, bool(memo.frame.sides) });
                const auto key = std::make_tuple(
                    memo.font.family, memo.font.sizePt, memo.font.bold, memo.font.italic);
                auto found = fontIndex.find(key);
                if (found == fontIndex.end()) {
                    // Points follow the writer's resolution, as the engine's painter does.
                    floor.fonts.push_back(toQFont(memo.font, memo.font.sizePt));
                    found = fontIndex.emplace(key, int(floor.fonts.size() - 1)).first;
                }
                // The lines come already broken and placed, so the floor's loop does no text
                // measuring or wrapping.
                for (const auto &line : item.lines)
                    drawn.texts.push_back({ found->second, line.origin * scale, line.text });
            }
        }
        floor.pages.push_back(std::move(drawn));
    }
    return floor;
}

// Filled while the benchmarks run and read by main afterwards. A rate still at 0 means that the
// benchmark was not measured.
struct Figures {
    double listingPagesPerSecond = 0;
    double floorPagesPerSecond = 0;
    std::map<int, long> peakKbAfter;
};
Figures figures;

void BM_ListingToPdf(benchmark::State &state)
{
    const int count = int(state.range(0));
    // Built before the loop, so filling the rows is not timed, whereas everything writeReportPdf
    // does is.
    Listing listing(count);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("listado.pdf"));
    int pages = 0;
    for (auto _ : state) {
        int done = 0;
        writeReportPdf(listing.module.frxRptNmIcimp, file, [&done](int page) {
            done = page;
            return true;
        });
        pages = done;
    }
    state.counters["pages"] = pages;
    // A rate counter is divided by the elapsed time: 200 pages in one iteration of 0.5 s give 400.
    // As neither registration asks for real time, the library takes CPU seconds here.
    state.counters["pages_per_s"] = benchmark::Counter(
        double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    figures.peakKbAfter[count] = peakMemoryKb();
    state.counters["peak_MB"] = double(figures.peakKbAfter[count]) / 1024;
}

void BM_FloorQPdfWriter(benchmark::State &state)
{
    Listing listing(int(state.range(0)));
    // Layout happens here, outside the timed loop, which leaves the floor with drawing and PDF
    // writing alone.
    const Floor floor = floorOf(listing.module.frxRptNmIcimp);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("floor.pdf"));
    const QPageLayout layout = listing.module.frxRptNmIcimp.pageLayout();
    // 0.26 mm in device units, about 12.3 at this resolution.
    const qreal frameWidth = 0.26 * PdfResolution / 25.4;
    for (auto _ : state) {
        QPdfWriter writer(file);
        // Page layout and resolution have to be in place before the painter starts on the writer,
        // since the first page is opened with them.
        writer.setPageLayout(layout);
        writer.setResolution(PdfResolution);
        QPainter painter(&writer);
        const QPen framePen(Qt::black, frameWidth);
        for (size_t p = 0; p < floor.pages.size(); ++p) {
            // The writer already starts on its first page; asking for one at p == 0 would put a
            // blank page in front.
            if (p > 0)
                writer.newPage();
            const FloorPage &page = floor.pages[p];
            for (const auto &[rect, image] : page.images)
                painter.drawImage(rect, image);
            painter.setPen(framePen);
            // Without a brush drawRect only outlines, so a frame does not paint over the fill just
            // laid under it. Texts come after all boxes for the same reason: a later fill would
            // hide them.
            painter.setBrush(Qt::NoBrush);
            for (const FloorBox &box : page.boxes) {
                if (box.fill.isValid())
                    painter.fillRect(box.rect, box.fill);
                if (box.frame)
                    painter.drawRect(box.rect);
            }
            painter.setPen(Qt::black);
            // Matches no index, so the first text of each page sets its font; after that setFont
            // is called only when the font changes.
            int current = -1;
            for (const FloorText &text : page.texts) {
                if (text.font != current) {
                    painter.setFont(floor.fonts[size_t(text.font)]);
                    current = text.font;
                }
                painter.drawText(text.origin, text.text);
            }
        }
        // Finishing the document is part of the timed iteration.
        painter.end();
    }
    const double pages = double(floor.pages.size());
    state.counters["pages"] = pages;
    state.counters["pages_per_s"]
        = benchmark::Counter(pages * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Prints the usual console report, then keeps the page rates of the 10,000-rule runs for main's
// closing ratio. The counters arrive here already divided by time.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto rate = run.counters.find("pages_per_s");
            if (rate == run.counters.end()
                || run.benchmark_name().find("/10000") == std::string::npos)
                continue;
            if (run.benchmark_name().starts_with("BM_ListingToPdf"))
                figures.listingPagesPerSecond = rate->second.value;
            else if (run.benchmark_name().starts_with("BM_FloorQPdfWriter"))
                figures.floorPagesPerSecond = rate->second.value;
        }
    }
};

} // namespace

// Benchmarks run in the order registered. The small listing must precede the large one, and both
// the floor, which holds every page in memory: an earlier, bigger run would raise the peak
// recorded for a later one.
BENCHMARK(BM_ListingToPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FloorQPdfWriter)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first. A
    // platform or display that is already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A benchmark filter on the command line can leave either rate at 0; the ratio is then not
    // printed, which also avoids dividing by zero.
    if (figures.listingPagesPerSecond > 0 && figures.floorPagesPerSecond > 0) {
        std::printf("listing of 10,000 rules: %.0f pages/s; QPdfWriter floor: %.0f pages/s; "
                    "time ratio %.2f (target: at most 2)\n",
            figures.listingPagesPerSecond, figures.floorPagesPerSecond,
            figures.floorPagesPerSecond / figures.listingPagesPerSecond);
    }
    // The map is ordered by rule count, so the smaller listing prints first; it is empty when no
    // listing benchmark ran.
    for (const auto &[count, kb] : figures.peakKbAfter)
        std::printf("peak memory after the listing of %d rules: %.1f MB\n", count, kb / 1024.0);
    return 0;
}
