/*
 * Sends a report to a PDF file or to a printer. writeReportPdf and printReport pull pages one at a
 * time from a ReportLayouter into a single reused LayoutPage, while printPages walks a list laid
 * out earlier. Both printer routes go through SheetPrinter, which has to be built after the
 * printer is set up. Progress is asked after each page, so a refusal after the last one still
 * counts as a cancel.
 */
#include "ReportOutput.h"

#include "Exceptions.h"
#include "PrinterSettings.h"
#include "ReplacingFile.h"
#include "ReportPainter.h"
#include "TextFunctions.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Device units per inch: 1200 / 25.4 is about 47.24 units per millimetre, so 210 mm of A4 width
// span about 9921 units.
constexpr int PdfResolution = 1200;

// Called before any output starts. A relative name is resolved against the current directory, and
// existence is tested first so that a missing folder and a plain file in its place get different
// messages.
void checkFolder(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        throw Exception(
            QStringLiteral("No se puede escribir «%1»: la carpeta «%2» no existe.")
                .arg(cutPathForMessage(fileName), cutPathForMessage(folder.filePath())));
    if (!folder.isDir())
        throw Exception(
            QStringLiteral("No se puede escribir «%1»: «%2» no es una carpeta.")
                .arg(cutPathForMessage(fileName), cutPathForMessage(folder.filePath())));
    if (info.isDir())
        throw Exception(QStringLiteral("No se puede escribir «%1»: es una carpeta.")
                            .arg(cutPathForMessage(fileName)));
}

// Prints pages from any source onto a printer whose sheet may be turned against the report.
class SheetPrinter {
public:
    // Resolution and orientation are read once here, so the printer must already have its final
    // settings. It must also outlive this object, which keeps a reference.
    SheetPrinter(const Report &report, QPrinter &printer)
        : m_printer(printer)
    {
        if (!m_painter.begin(&m_printer)) {
            throw Exception(QStringLiteral("No se pudo empezar a imprimir en «%1».")
                                .arg(cutPathForMessage(m_printer.outputFileName().isEmpty()
                                        ? m_printer.printerName()
                                        : m_printer.outputFileName())));
        }
        m_unitsPerMm = m_printer.resolution() / 25.4;
        m_turned = m_printer.pageLayout().orientation() != report.orientation();
    }

    void print(const LayoutPage &page)
    {
        // begin() has already opened the first sheet, so a new one is due only from the second
        // call on.
        if (m_pages++ > 0)
            m_printer.newPage();
        m_painter.save();
        if (m_turned) {
            // Maps a report point (x, y) to (W - y, x), W being the sheet's width in device units.
            // A landscape page of 297 × 210 mm on a portrait sheet 210 mm wide gets its top-left
            // corner at the sheet's top right and its bottom-left corner at the sheet's top left.
            m_painter.translate(
                m_printer.pageLayout().fullRectPixels(m_printer.resolution()).width(), 0);
            m_painter.rotate(90);
        }
        m_reportPainter.paint(m_painter, page, m_unitsPerMm);
        m_painter.restore();
    }

    void finish() { m_painter.end(); }

private:
    QPrinter &m_printer;
    QPainter m_painter;
    ReportPainter m_reportPainter;
    qreal m_unitsPerMm = 0;
    bool m_turned = false;
    int m_pages = 0;
};

void preparePrinter(const Report &report, QPrinter &printer)
{
    // Puts the origin at the paper's corner instead of the printable area's, because layout
    // coordinates are measured from there.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(report.paperSize()));
    printer.setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    if (printer.docName().isEmpty())
        printer.setDocName(report.title.isEmpty() ? report.name : report.title);
}

} // namespace

bool writeReportPdf(const Report &report, const QString &fileName, const ReportProgress &progress,
    const LayoutOptions &options)
{
    checkFolder(fileName);
    ReportLayouter layouter(report, options);

    // Declared before the writer and the painter so that it is destroyed after them.
    ReplacingFile file(fileName);
    file.openForWriting();
    QPdfWriter writer(&file);
    writer.setPageLayout(report.pageLayout());
    writer.setResolution(PdfResolution);
    writer.setTitle(report.title.isEmpty() ? report.name : report.title);
    writer.setCreator(QStringLiteral("Vardel"));

    QPainter painter;
    if (!painter.begin(&writer))
        throw Exception(QStringLiteral("No se pudo crear el documento PDF «%1».")
                            .arg(cutPathForMessage(fileName)));
    ReportPainter reportPainter;
    const qreal unitsPerMm = PdfResolution / 25.4;
    LayoutPage page;
    while (layouter.nextPage(page)) {
        if (page.number > 1)
            writer.newPage();
        reportPainter.paint(painter, page, unitsPerMm);
        if (progress && !progress(page.number)) {
            painter.end();
            file.cancelWriting();
            return false;
        }
    }
    // Ending the painter completes the PDF data, so it has to come before the target is replaced.
    painter.end();
    file.replaceTarget();
    return true;
}

bool printReport(const Report &report, const ReportProgress &progress, const LayoutOptions &options)
{
    const PrinterSettings &settings = PrinterSettings::instance();
    // Any one of the three is enough to go on: an output file, a chosen printer or a system
    // default.
    if (settings.outputFileName().isEmpty() && settings.printerName().isEmpty()
        && QPrinterInfo::defaultPrinterName().isEmpty()) {
        throw Exception(QStringLiteral(
            "No hay ninguna impresora predeterminada; elija una impresora antes de imprimir."));
    }
    if (!settings.outputFileName().isEmpty())
        checkFolder(settings.outputFileName());
    ReportLayouter layouter(report, options);

    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(report, printer);
    // Comes before SheetPrinter is built, because that compares the resulting orientation with the
    // report's.
    settings.applyTo(printer);
    SheetPrinter sheets(report, printer);
    LayoutPage page;
    while (layouter.nextPage(page)) {
        sheets.print(page);
        if (progress && !progress(page.number)) {
            printer.abort();
            return false;
        }
    }
    sheets.finish();
    return true;
}

bool printPages(const Report &report, const QList<LayoutPage> &pages, QPrinter &printer,
    const ReportProgress &progress)
{
    preparePrinter(report, printer);
    SheetPrinter sheets(report, printer);
    for (const auto &page : pages) {
        sheets.print(page);
        if (progress && !progress(page.number)) {
            printer.abort();
            return false;
        }
    }
    sheets.finish();
    return true;
}
