/*
 * Shows a report in a window with navigation, zoom, printing and PDF export. The constructor lays
 * out the whole report into m_pages, and ReportPageView holds a bare pointer to one of those
 * pages, so the list must stay unchanged while the window lives. Page changes go through
 * setCurrentPage, which updates the view and then the controls. Printing reuses the pages in
 * m_pages, while exporting hands the report to writeReportPdf, which lays it out again.
 */
#include "ReportPreview.h"

#include "Exceptions.h"
#include "ModalDialogs.h"
#include "PrinterSettings.h"
#include "ReportOutput.h"
#include "ReportProgressDialog.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int PageGap = 12; // pixels of background around the page

// The styles have no printer and no PDF among their pictures, and their nearest ones (a disk,
// a floppy drive) look alike: both are drawn here, 16 x 16, for a desktop without icon theme.
QIcon drawnIcon(void (*draw)(QPainter &))
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return QIcon(pixmap);
}

void drawPrinter(QPainter &painter)
{
    const QColor ink(40, 40, 40);
    // A one-pixel pen centred on half coordinates covers whole pixels: a line at 4.5 fills from 4
    // to 5 and stays sharp under antialiasing.
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4.5, 1.5, 7, 5));
    // Order matters: the body goes over the foot of the upper sheet, and the lower sheet goes over
    // the body.
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4.5, 10.5, 7, 4));
}

void drawPdf(QPainter &painter)
{
    // A page with its corner folded and a red band across it.
    const QPolygonF page { QPointF(3.5, 0.5), QPointF(10, 0.5), QPointF(13.5, 4),
        QPointF(13.5, 15.5), QPointF(3.5, 15.5) };
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(page);
    painter.drawPolyline(QPolygonF { QPointF(10, 0.5), QPointF(10, 4), QPointF(13.5, 4) });
    // The band is filled without an outline; the pen comes back in white for the strokes on it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawRect(QRectF(1, 7, 14, 6));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(QPointF(3, 8.5), QPointF(3, 11.5));
    painter.drawLine(QPointF(7, 8.5), QPointF(7, 11.5));
    painter.drawLine(QPointF(11, 8.5), QPointF(11, 11.5));
    painter.drawLine(QPointF(11, 8.5), QPointF(13.5, 8.5));
}
// Limits of the zoom factor, 10 % to 800 %. The lower one also catches the zero or negative
// factors that fitting gives in a tiny viewport.
constexpr qreal MinimumZoom = 0.1;
constexpr qreal MaximumZoom = 8;
} // namespace

ReportPageView::ReportPageView(QWidget *parent)
    : QWidget(parent)
{
    // The filled background shows as the dark gap around the paper.
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

// Shows `page`, or an empty view when null. The page is not owned and must outlive its display.
void ReportPageView::setPage(const LayoutPage *page)
{
    m_page = page;
    updateGeometry();
    // The scroll area does not resize its widget by default, so the view takes its new size
    // itself.
    resize(sizeHint());
    update();
}

void ReportPageView::setZoom(qreal zoom)
{
    m_zoom = std::clamp(zoom, MinimumZoom, MaximumZoom);
    updateGeometry();
    resize(sizeHint());
    update();
}

// Screen pixels per millimetre at the current zoom: at 96 dpi and zoom 1, 96 / 25.4 is about 3.78.
qreal ReportPageView::unitsPerMm() const
{
    return m_zoom * logicalDpiX() / 25.4;
}

QSize ReportPageView::sizeHint() const
{
    if (!m_page)
        return { 2 * PageGap, 2 * PageGap };
    // Rounded up so that no part of the paper is cut off. A4 at 96 dpi and zoom 1 is 793.7 x
    // 1122.5 pixels, which gives 818 x 1147 with a gap of 12 on each side.
    const QSizeF size = m_page->sizeMm * unitsPerMm();
    return QSize(qCeil(size.width()) + 2 * PageGap, qCeil(size.height()) + 2 * PageGap);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    // Qt does not support exceptions leaving an event handler, so the painting runs inside guard.
    guard([&] {
        if (!m_page)
            return;
        QPainter painter(this);
        const QSizeF size = m_page->sizeMm * unitsPerMm();
        const QRectF paper(PageGap, PageGap, size.width(), size.height());
        // The shadow is shifted by 3 pixels, which fits inside PageGap.
        painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(paper, Qt::white);
        // ReportPainter draws from the paper's top-left corner, so the origin moves past the gap.
        painter.translate(paper.topLeft());
        m_painter.paint(painter, *m_page, unitsPerMm());
    });
}

ReportPreview::ReportPreview(const Report &report, QWidget *parent, const LayoutOptions &options)
    : QDialog(parent)
    , m_report(report)
{
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("Vista previa") : report.title);
    resize(900, 700);

    auto *toolBar = new QToolBar(this);
    auto addAction = [this, toolBar](QStyle::StandardPixmap icon, const QString &text,
                         const QKeySequence &key) {
        QAction *action = toolBar->addAction(style()->standardIcon(icon), text);
        action->setShortcut(key);
        return action;
    };
    m_print
        = addAction(QStyle::SP_DialogSaveButton, QStringLiteral("Imprimir"), QKeySequence::Print);
    // The theme's icon replaces the standard one given above; the drawn icon is used when the
    // theme has none.
    m_print->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), drawnIcon(drawPrinter)));
    m_exportPdf
        = addAction(QStyle::SP_DriveFDIcon, QStringLiteral("Exportar a PDF"), QKeySequence::Save);
    m_exportPdf->setIcon(QIcon::fromTheme(QStringLiteral("application-pdf"), drawnIcon(drawPdf)));
    toolBar->addSeparator();
    m_first
        = addAction(QStyle::SP_MediaSkipBackward, QStringLiteral("Primera página"), Qt::Key_Home);
    m_previous = addAction(
        QStyle::SP_MediaSeekBackward, QStringLiteral("Página anterior"), Qt::Key_PageUp);
    m_pageBox = new QSpinBox(toolBar);
    m_pageBox->setAccessibleName(QStringLiteral("Página"));
    toolBar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(toolBar);
    toolBar->addWidget(m_pageTotal);
    m_next = addAction(
        QStyle::SP_MediaSeekForward, QStringLiteral("Página siguiente"), Qt::Key_PageDown);
    m_last = addAction(QStyle::SP_MediaSkipForward, QStringLiteral("Última página"), Qt::Key_End);
    toolBar->addSeparator();
    m_zoomBox = new QComboBox(toolBar);
    // Negative data marks the two fitting modes. It cannot be mistaken for a zoom factor, since
    // the others are positive.
    m_zoomBox->addItem(QStringLiteral("Ancho de página"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Página completa"), -2.0);
    for (int percent : { 50, 75, 100, 125, 150, 200, 300 })
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    toolBar->addWidget(m_zoomBox);
    QAction *close = toolBar->addAction(QStringLiteral("Cerrar"));

    m_view = new ReportPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The scroll area takes ownership of the view, which was created without a parent.
    m_scroll->setWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QAction::triggered, this, [this] { setCurrentPage(1); });
    connect(m_previous, &QAction::triggered, this, [this] { setCurrentPage(currentPage() - 1); });
    connect(m_next, &QAction::triggered, this, [this] { setCurrentPage(currentPage() + 1); });
    connect(m_last, &QAction::triggered, this, [this] { setCurrentPage(pageCount()); });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value); });
    // activated comes only from the user's choice, so setZoom can change the selected entry
    // without coming back here.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        const qreal value = m_zoomBox->itemData(index).toReal();
        if (value == -1.0)
            fitWidth();
        else if (value == -2.0)
            fitPage();
        else
            setZoom(value);
    });
    connect(m_print, &QAction::triggered, this, &ReportPreview::printPages);
    connect(m_exportPdf, &QAction::triggered, this, &ReportPreview::exportPdf);
    connect(close, &QAction::triggered, this, &QDialog::accept);

    // Runs while this window is still hidden, so the progress dialog hangs from `parent`.
    // m_prepared is set after the pages are stored; a cancel or an exception leaves it false and
    // the list empty.
    guard([&] {
        ReportProgressDialog progress(parent);
        if (auto pages = layoutReport(report, options, progress.callback())) {
            m_pages = std::move(*pages);
            m_prepared = true;
        }
    });
    // The view points into m_pages from here on, so the list must already be complete.
    m_view->setPage(m_pages.isEmpty() ? nullptr : &m_pages.front());
    setZoom(1);
    updateControls();
}

bool ReportPreview::showReport(const Report &report, QWidget *parent)
{
    ReportPreview preview(report, parent);
    // Checked before showing, so a cancelled preparation never opens an empty window.
    if (!preview.isPrepared())
        return false;
    ModalDialogs::exec(preview);
    return true;
}

void ReportPreview::setCurrentPage(int number)
{
    if (m_pages.isEmpty())
        return;
    // Numbers start at 1 and indexes at 0: with 10 pages, 0 gives index 0 and 99 gives index 9.
    const int index = std::clamp(number, 1, pageCount()) - 1;
    // Choosing the same page again does nothing, which keeps the scroll position, unless the
    // view's size no longer matches its page.
    if (index == m_current && m_view->sizeHint() == m_view->size())
        return;
    m_current = index;
    m_view->setPage(&m_pages.at(m_current));
    m_scroll->verticalScrollBar()->setValue(0);
    updateControls();
}

qreal ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoom(qreal zoom)
{
    m_view->setZoom(zoom);
    // Looks up the factor after clamping: 1.5 selects "150 %", while 1.1 matches no entry and
    // leaves the box as it was.
    const int index = m_zoomBox->findData(m_view->zoom());
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
}

// Divides the viewport width, less both gaps, by the page width at zoom 1: 900 pixels leave 876,
// and 876 / 793.7 for A4 at 96 dpi gives about 1.10. It goes straight to the view, so the zoom box
// keeps its entry. Resizing the window later does not fit the page again.
void ReportPreview::fitWidth()
{
    const QSizeF page = m_report.pageSizeMm() * (m_view->logicalDpiX() / 25.4);
    const int available = m_scroll->viewport()->width() - 2 * PageGap;
    m_view->setZoom(available / page.width());
}

void ReportPreview::fitPage()
{
    const QSizeF page = m_report.pageSizeMm() * (m_view->logicalDpiX() / 25.4);
    const QSize available = m_scroll->viewport()->size() - QSize(2 * PageGap, 2 * PageGap);
    // The smaller ratio makes both sides fit: a 900 x 650 viewport gives A4 at 96 dpi 1.10 by
    // width and 0.56 by height, so 0.56 is used.
    m_view->setZoom(std::min(available.width() / page.width(), available.height() / page.height()));
}

void ReportPreview::printPages()
{
    guard([&] {
        QPrinter printer(QPrinter::HighResolution);
        // Applied before the dialog is built, so that it starts from the process-wide settings;
        // readFrom takes the choices back only once the user accepts.
        PrinterSettings::instance().applyTo(printer);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        PrinterSettings::instance().readFrom(printer);
        ReportProgressDialog progress(this, QStringLiteral("Imprimiendo…"));
        ::printPages(m_report, m_pages, printer, progress.callback());
    });
}

void ReportPreview::exportPdf()
{
    guard([&] {
        QString suggested = m_report.title.isEmpty() ? m_report.name : m_report.title;
        // Replaces characters that file names cannot hold on Windows: "Ventas 01/02" becomes
        // "Ventas 01_02".
        suggested.replace(
            QRegularExpression(QStringLiteral(R"([\\/:*?"<>|])")), QStringLiteral("_"));
        const QString fileName
            = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar a PDF"),
                suggested + QStringLiteral(".pdf"), QStringLiteral("Documentos PDF (*.pdf)"));
        if (!fileName.isEmpty())
            exportPdfTo(fileName);
    });
}

// Returns false when the user cancels. It has no guard of its own, so a direct caller receives the
// exceptions of writeReportPdf.
bool ReportPreview::exportPdfTo(const QString &fileName)
{
    ReportProgressDialog progress(this, QStringLiteral("Exportando a PDF…"));
    return writeReportPdf(m_report, fileName, progress.callback());
}

void ReportPreview::updateControls()
{
    // Changing the range or the value would otherwise emit valueChanged and call setCurrentPage
    // again from inside the update.
    const QSignalBlocker blocker(m_pageBox);
    // Without pages the range is 0 to 0, and the box clamps the 1 from currentPage() to 0.
    m_pageBox->setRange(m_pages.isEmpty() ? 0 : 1, pageCount());
    m_pageBox->setValue(currentPage());
    m_pageTotal->setText(QStringLiteral(" de %1 ").arg(pageCount()));
    m_first->setEnabled(m_current > 0);
    m_previous->setEnabled(m_current > 0);
    // With 3 pages the last index is 2, and 2 + 1 < 3 is false, so both actions go off. They are
    // off without pages too.
    m_next->setEnabled(m_current + 1 < pageCount());
    m_last->setEnabled(m_current + 1 < pageCount());
    m_print->setEnabled(!m_pages.isEmpty());
    m_exportPdf->setEnabled(!m_pages.isEmpty());
}
