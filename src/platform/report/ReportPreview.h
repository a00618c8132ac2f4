#pragma once

#include "ReportLayout.h"
#include "ReportPainter.h"

#include <QDialog>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

// One laid-out page drawn at a zoom factor (1: actual size on screen).
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setPage(const LayoutPage *page);
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal unitsPerMm() const;

    const LayoutPage *m_page = nullptr;
    qreal m_zoom = 1;
    ReportPainter m_painter;
};

// The preview window: the report's pages with navigation, zoom, print and PDF export. The
// report is laid out when the window is built (with a cancellable progress dialog); only the
// page on screen is ever painted. The report must outlive the window.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(
        const Report &report, QWidget *parent = nullptr, const LayoutOptions &options = {});

    // Lays the report out and shows it modally; false when the user cancelled the preparation.
    static bool showReport(const Report &report, QWidget *parent = nullptr);

    bool isPrepared() const { return m_prepared; }
    int pageCount() const { return int(m_pages.size()); }
    int currentPage() const { return m_current + 1; } // from 1
    void setCurrentPage(int number); // clamped to the pages there are
    qreal zoom() const;
    void setZoom(qreal zoom); // 1: actual size
    void fitWidth();
    void fitPage();

    QAction *firstAction() const { return m_first; }
    QAction *previousAction() const { return m_previous; }
    QAction *nextAction() const { return m_next; }
    QAction *lastAction() const { return m_last; }
    QAction *printAction() const { return m_print; }
    QAction *exportPdfAction() const { return m_exportPdf; }

public slots:
    void printPages(); // asks with the print dialog, then prints the pages shown
    void exportPdf(); // asks for a file name
    bool exportPdfTo(const QString &fileName);

private:
    void updateControls();

    const Report &m_report;
    QList<LayoutPage> m_pages;
    bool m_prepared = false;
    int m_current = 0;
    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageTotal = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QAction *m_first = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
    QAction *m_print = nullptr;
    QAction *m_exportPdf = nullptr;
};
