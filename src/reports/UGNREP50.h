#pragma once

#include "Report.h"
#include "ReportExport.h"

#include <QObject>
#include <QPageLayout>
#include <QWidget>

#include <memory>

class DataSetReportSource;
class SClientDataSet;

// Printer settings of a listing as designed; only the orientation and copies reach the
// process-wide printer (at creation).
struct ReportPrinterSettings {
    int copies = 1;
    int outputBin = 0; // the first bin
    bool duplex = false;
    int firstPage = 0; // 0 and 0: all pages
    int lastPage = 0;
    bool useStandardPrinter = false;
    int customBinCode = 0; // 0: none
    int customPaperCode = 0; // 0: none
    bool printMetafile = false;
    // Quality, collation and colour: the printer's defaults.
};

struct ReportPreviewSettings {
    bool maximized = false; // normal window state
    QRect geometry { 0, 0, 500, 500 };
    bool zoomToFit = true;
};

struct ReportOptions {
    bool firstPageHeader = true;
    bool lastPageFooter = true;
    bool printIfEmpty = false;
    int zoom = 100; // per cent
    bool snapToGrid = true;
    ReportFont font; // Arial 10 pt
};

// One of the formats a listing can be saved in, through the report engine's text exports.
struct ReportExportFilter {
    QString name;
    ExportFormat format = ExportFormat::PlainText;
    ExportOptions options;
    // HTML only, as designed; the engine writes one document with every page.
    bool singlePage = false;
    bool pageLinks = false;
    bool firstLastLinks = false;
    int finalPage = 0;
    int concatenateCount = 1;
    ReportFont linkFont;
};

// The printer set-up dialog over the process-wide printer (PrinterSettings).
class TPrinterSetupDialog : public QObject {
    Q_OBJECT
public:
    explicit TPrinterSetupDialog(QObject *parent = nullptr);

    // Runs the dialog modally; true when the user accepted and the settings were stored.
    bool Execute(QWidget *parent = nullptr);
};

// The suite's base listing form: a hidden form holding a banded listing QCKReporte (page
// header, column header, detail, summary, page footer), its company dataset QryEmpresa (which
// nothing opens here), a printer set-up dialog and three export filters. Lengths are
// millimetres.
//
// Creation sets up the page and then runs FormCreate, which turns the process-wide printer to
// the listing's orientation and copies. A derived form overrides FormCreate, calls the base's,
// and runs it from its own constructor.
class TFrmFormaReporte50 : public QWidget {
    Q_OBJECT
public:
    // `owner` frees the form: the host's application object (which then owns it), a widget
    // (which becomes its parent), or none.
    explicit TFrmFormaReporte50(QObject *owner = nullptr);
    ~TFrmFormaReporte50() override;

    // The listing. Its bands are laid out at the first call, not at creation: measuring their
    // fonts is a tenth of the module's start, and most sessions never print this listing.
    Report &QCKReporte();
    ReportOptions QCKReporteOptions;
    ReportPrinterSettings QCKReportePrinterSettings;
    ReportPreviewSettings QCKReportePreviewSettings;
    SClientDataSet *QryEmpresa = nullptr;
    SClientDataSet *QryTemp = nullptr;
    TPrinterSetupDialog *PrinterSetupDialog1 = nullptr;
    ReportExportFilter QRTextFilter1;
    ReportExportFilter QRHTMLFilter1;
    ReportExportFilter QRCSVFilter1;

    // The report title, printed by QRSysDatReportTitle.
    QString reportTitle() const { return m_report.title; }
    void setReportTitle(const QString &title);

    // Saves the listing in `filter`'s format; false when cancelled.
    bool exportReport(const ReportExportFilter &filter, const QString &fileName);

    // Before printing: printing goes ahead, nothing is changed.
    void QCKReporteBeforePrint(Report &report, bool &printReport);

protected:
    struct DeferCreate { };
    // For derived forms: builds the layout and leaves FormCreate to the caller.
    TFrmFormaReporte50(QObject *owner, DeferCreate);

    virtual void FormCreate(QObject *sender);
    // For derived forms: adds to the bands once they are laid out (at the first QCKReporte()).
    virtual void completeLayout() { }
    // The listing without laying its bands out: its page, variables and data sources.
    Report &unlaidReport() { return m_report; }

private:
    void setUpPage();
    void buildLayout();

    Report m_report;
    bool m_laidOut = false;

    std::unique_ptr<DataSetReportSource> m_companyLink;
};
