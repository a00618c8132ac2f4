/*
 * Sends a report to a PDF file or a printer, one page at a time. A source of pages (a
 * ReportLayouter, or a list laid out earlier) fills one reused LayoutPage, ReportPainter draws it
 * in device units, and the progress callback then decides whether to go on. The print functions
 * meet in printOnto, where a SheetPrinter starts new sheets and turns pages, while writeReportPdf
 * runs a loop of its own. PDF data goes through a ReplacingFile, so painting must end before the
 * target is replaced.
 */
#include "ReportOutput.h"

#include "Exceptions.h"
#include "ModalDialogs.h"
#include "PrinterSettings.h"
#include "ReplacingFile.h"
#include "ReportPainter.h"
#include "TextFunctions.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Dots per inch of exported PDFs: 1200 / 25.4 gives about 47.24 units per millimetre.
constexpr int PdfResolution = 1200;

// Raises an Exception unless the folder of `fileName` exists and the name itself is not a folder.
// A relative name is resolved against the current directory. Callers run it before building the
// layouter, so a wrong path fails before any page is laid out.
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

// Prints pages from any source onto a sheet (a printer's or a PDF file's) that may be turned
// against the report.
class SheetPrinter {
public:
    SheetPrinter(
        const Report &report, QPagedPaintDevice &sheet, int resolution, const QString &name)
        : m_sheet(sheet)
        , m_resolution(resolution)
    {
        // Painting starts here, so the page layout and resolution of `sheet` must be set before a
        // SheetPrinter is built.
        if (!m_painter.begin(&m_sheet))
            throw Exception(QStringLiteral("No se pudo empezar a imprimir en «%1».")
                                .arg(cutPathForMessage(name)));
        m_unitsPerMm = m_resolution / 25.4;
        // Decided once for the whole print, so the sheet's orientation must not change between
        // pages.
        m_turned = m_sheet.pageLayout().orientation() != report.orientation();
    }

    void print(const LayoutPage &page)
    {
        // The device already has its first page open after begin(). Counting here instead of using
        // page.number works for lists that do not start at page 1.
        if (m_pages++ > 0)
            m_sheet.newPage();
        // Saving and restoring keeps the turn of one page from adding to that of the next.
        m_painter.save();
        if (m_turned) {
            // Moves the origin to the sheet's top-right corner; after the turn the report's x runs
            // down the sheet and its y runs left. A portrait A4 report on a landscape sheet thus
            // has its 297 mm height along the 297 mm width.
            m_painter.translate(m_sheet.pageLayout().fullRectPixels(m_resolution).width(), 0);
            m_painter.rotate(90);
        }
        m_reportPainter.paint(m_painter, page, m_unitsPerMm);
        m_painter.restore();
    }

    void finish() { m_painter.end(); }

private:
    QPagedPaintDevice &m_sheet;
    int m_resolution = 0;
    QPainter m_painter;
    ReportPainter m_reportPainter;
    qreal m_unitsPerMm = 0;
    bool m_turned = false;
    int m_pages = 0;
};

void preparePrinter(const Report &report, QPrinter &printer)
{
    // Puts the painter's origin at the corner of the paper, as ReportPainter expects. It comes
    // before the margins because the standard mode refuses margins below the printer's minimum.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(report.paperSize()));
    printer.setPageMargins(QMarginsF(), QPageLayout::Millimeter);
    // A document name set earlier by the caller is kept.
    if (printer.docName().isEmpty())
        printer.setDocName(report.title.isEmpty() ? report.name : report.title);
}

// Prints every page `nextPage` gives onto `printer`, set up for the report. A printer that prints
// into a PDF file would write it past every check of its writes, so such a print is written through
// a ReplacingFile, on the printer's sheet, as an exported PDF is.
template <typename NextPage>
bool printOnto(
    const Report &report, QPrinter &printer, NextPage nextPage, const ReportProgress &progress)
{
    LayoutPage page;
    // Real printers take this branch, and so does the PDF format when no file name is set.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        SheetPrinter sheets(report, printer, printer.resolution(), printer.printerName());
        while (nextPage(page)) {
            sheets.print(page);
            // An empty callback means no progress and no cancelling. The question comes after
            // painting, so a cancel at page 3 has already painted three pages.
            if (progress && !progress(page.number)) {
                printer.abort();
                return false;
            }
        }
        sheets.finish();
        return true;
    }
    // Declared before the writer and the painter that write into it, so it is destroyed after
    // them, also when an exception passes through.
    ReplacingFile file(printer.outputFileName());
    file.openForWriting();
    QPdfWriter writer(&file);
    writer.setPageLayout(printer.pageLayout());
    writer.setResolution(printer.resolution());
    writer.setTitle(printer.docName());
    writer.setCreator(QStringLiteral("Vardel"));
    SheetPrinter sheets(report, writer, writer.resolution(), file.fileName());
    while (nextPage(page)) {
        sheets.print(page);
        if (progress && !progress(page.number)) {
            sheets.finish();
            file.cancelWriting();
            return false;
        }
    }
    // Ending the painter writes the closing part of the PDF; replacing the target first would
    // leave it incomplete.
    sheets.finish();
    file.replaceTarget();
    return true;
}

} // namespace

bool writeReportPdf(const Report &report, const QString &fileName, const ReportProgress &progress,
    const LayoutOptions &options)
{
    checkFolder(fileName);
    ReportLayouter layouter(report, options);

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
        // The writer opens with a blank first page, so a new one is needed from page 2 on.
        if (page.number > 1)
            writer.newPage();
        reportPainter.paint(painter, page, unitsPerMm);
        if (progress && !progress(page.number)) {
            painter.end();
            file.cancelWriting();
            return false;
        }
    }
    painter.end();
    file.replaceTarget();
    return true;
}

bool printReport(const Report &report, const ReportProgress &progress, const LayoutOptions &options)
{
    const PrinterSettings &settings = PrinterSettings::instance();
    // Any one of the three is enough to print: an output file, a chosen printer or a system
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
    // Applied after the report's own setup, so the sheet may end up in the other orientation;
    // SheetPrinter then turns the pages.
    settings.applyTo(printer);
    return printOnto(
        report, printer, [&layouter](LayoutPage &page) { return layouter.nextPage(page); },
        progress);
}

bool printReportChoosingPrinter(const Report &report, QWidget *parent,
    const ReportProgress &progress, const LayoutOptions &options)
{
    PrinterSettings &settings = PrinterSettings::instance();
    // With a destination known, no dialog appears and `parent` is not used.
    if (!settings.outputFileName().isEmpty() || !settings.printerName().isEmpty()
        || !QPrinterInfo::defaultPrinterName().isEmpty())
        return printReport(report, progress, options);
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(report, printer);
    settings.applyTo(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialogImpresora"));
    dialog.setWindowTitle(QStringLiteral("Elegir impresora"));
    if (ModalDialogs::exec(dialog) != QDialog::Accepted)
        return false;
    // The printer is the user's choice; the sheet's orientation and the copies are the
    // process-wide settings.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        settings.setPrinterName(printer.printerName());
    // Set after the dialog, so these override any orientation or copy count picked there.
    printer.setPageOrientation(settings.orientation());
    printer.setCopyCount(settings.copies());
    ReportLayouter layouter(report, options);
    return printOnto(
        report, printer, [&layouter](LayoutPage &page) { return layouter.nextPage(page); },
        progress);
}

bool printPages(const Report &report, const QList<LayoutPage> &pages, QPrinter &printer,
    const ReportProgress &progress)
{
    preparePrinter(report, printer);
    // Index of the next page to hand over, kept outside the lambda so that it advances from call
    // to call.
    qsizetype next = 0;
    return printOnto(
        report, printer,
        [&pages, &next](LayoutPage &page) {
            if (next >= pages.size())
                return false;
            page = pages.at(next++);
            return true;
        },
        progress);
}
