#pragma once

#include "Report.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class DataSet;
class DataSetReportSource;
class MaintenanceScreenLink;
class SClientDataSet;
class SDCOMConnection;
class QWidget;

// Settings of the listing report that the report engine does not act on; kept so that what the
// listing was designed with stays on record beside it.
struct ListingReportSettings {
    QString version = QStringLiteral("5.6.1");
    bool dotMatrix = false;
    // Preview
    bool previewEditable = false;
    qreal previewZoom = 1.0; // 1: 100 %
    QStringList previewButtons { QStringLiteral("print"), QStringLiteral("load"),
        QStringLiteral("save"), QStringLiteral("export"), QStringLiteral("zoom"),
        QStringLiteral("find"), QStringLiteral("outline"), QStringLiteral("pageSetup"),
        QStringLiteral("tools"), QStringLiteral("navigator"), QStringLiteral("quickExport") };
    // Printer
    QString printerName = QStringLiteral("Por defecto");
    bool printOnSheet = false;
    QString script; // empty: the report runs no script
};

// The PDF export's settings. The export writes through the report engine, which uses the
// document's title and creator; the other settings are held as designed.
struct PdfExportSettings {
    bool useFileCache = true;
    bool showProgress = true;
    bool overwritePrompt = false;
    bool dataOnly = false; // false: the full report
    bool printOptimized = false;
    bool outline = false;
    bool background = false;
    bool htmlTags = true;
    int quality = 95; // image quality, per cent
    bool transparency = false;
    QString author = QStringLiteral("Vardel");
    QString subject = QStringLiteral("Listado de imputación contable de nómina");
    enum class Protection { Print = 0x1, Modify = 0x2, Copy = 0x4, Annotate = 0x8 };
    int protectionFlags = 0xf; // every Protection flag
    bool hideToolbar = false;
    bool hideMenubar = false;
    bool hideWindowUI = false;
    bool fitWindow = false;
    bool centerWindow = false;
    bool printScaling = false;
    bool pdfA = false;
};

// The report data module: the printed listing of the imputation rules under the company
// header (logo, name, tax number), and the company dataset that feeds the header.
//
// frxRptNmIcimp reads two datasets by user name: "QryGnEmpre" (QryGnEmpre below) and
// "QryNmIcimp" (the record-rules data module's main dataset, linked at creation when that
// module exists). Both are read as they stand and left open after a run; the rules come back
// to the row they were on.
//
// QryGnEmpre reaches the application server through the maintenance form's connection once
// that form exists: call setRemoteServer() with it (the form does so when it is created).
class TDtmReporte : public QObject {
    Q_OBJECT
public:
    explicit TDtmReporte(QObject *owner = nullptr);
    ~TDtmReporte() override;

    Report frxRptNmIcimp;
    ListingReportSettings frxRptNmIcimpSettings;
    PdfExportSettings frxPDFExport1;
    // Provider "DtsPRptGnEmpre"; parameter P_COD_EMPR (small integer, 0 until a company is
    // chosen); fields NIT_EMPR, NOM_EMPR and BMP_REPO.
    SClientDataSet *QryGnEmpre = nullptr;

    void setRemoteServer(SDCOMConnection *connection);
    // The maintenance form, which implements MaintenanceScreen; it hands itself over when it is
    // created and is forgotten when it goes. Null: no form.
    void setMaintenanceScreen(QObject *form);
    // Links "QryNmIcimp" to `rules` (null: the listing has no rows).
    void setRulesDataSet(DataSet *rules);

    // The company row of the header: closes QryGnEmpre, sets P_COD_EMPR and opens it again.
    void loadCompany(int companyCode);

    // Shows the listing in a preview window, laid out anew: nothing of an earlier run is kept.
    // False when the user cancelled the preparation.
    bool showReport(QWidget *parent = nullptr);
    // Prints on the process-wide printer without asking; where none was chosen and the system has
    // none by default, the user chooses one first (printReportChoosingPrinter). False when
    // cancelled.
    bool printReport();
    // Writes the listing to a PDF file, atomically. False when cancelled.
    bool exportPdf(const QString &fileName);

    // The report's value handler: answers "gStCodUsua" (the user's code) and "gStNomProg" (the
    // program name) from the maintenance form handed over, exactly by name; leaves any other
    // name alone.
    void frxRptNmIcimpGetValue(const QString &VarName, QVariant &Value);

    // Hook for hosts that print without showing the screen (found by object name "DtmReporte"
    // among the application object's objects, called by name). Selects the item type `itemType`
    // (C, A, P or O) as the maintenance form's tabs do (main dataset filter
    // "tip_conc = 'X'" and gStTipoConc), loads the current company's header and writes the
    // listing to `fileName`. Datasets not open yet are opened through the connection of the main
    // dataset, or one of the module's own when there is none. Returns an empty text on success,
    // otherwise the message saying what failed.
    Q_INVOKABLE QString printListingPdf(const QString &fileName, const QString &itemType);

private:
    void buildPage();
    SDCOMConnection *connectionForHeadlessRun();

    std::unique_ptr<DataSetReportSource> frxDBDtsGnEmpre;
    std::unique_ptr<DataSetReportSource> frxDBDtsNmIcimp;
    std::unique_ptr<SDCOMConnection> m_ownConnection;
    std::unique_ptr<MaintenanceScreenLink> m_screen;
};

// Set while the data module exists (see the module's load and unload entry points).
extern TDtmReporte *DtmReporte;
