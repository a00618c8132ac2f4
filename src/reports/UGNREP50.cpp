/*
 * Provides the base form for banded listings: a company query, printer and export settings, and a
 * page with header, column titles, detail, summary and footer. Construction sets up the page,
 * variables and data sources but draws nothing. The first call of QCKReporte() builds the bands
 * and then lets a subclass finish them through completeLayout(); exporting goes through that call
 * too. Title and printer setup use the report directly, so they can run before the layout exists.
 */
#include "UGNREP50.h"

#include "DataSetReportSource.h"
#include "PrinterSettings.h"
#include "ReportFonts.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"

namespace {

// A pen of three screen pixels, as designed at 96 dots per inch.
constexpr qreal ThickPenMm = 3 * 25.4 / 96;

ReportFont reportFont(const char *family, qreal sizePt, bool bold = false, bool italic = false)
{
    ReportFont result;
    result.family = QString::fromLatin1(family);
    result.sizePt = sizePt;
    result.bold = bold;
    result.italic = italic;
    return result;
}

// A memo one line high for `font`; width 0 sizes it to its text, as a label does.
MemoObject &label(TextMeasurer &measurer, ReportBand &band, const char *name, qreal left, qreal top,
    const QString &text, const ReportFont &font, qreal width = 0)
{
    const auto &metrics = measurer.metrics(font);
    // A throwaway memo, made to read the default padding before the real one exists.
    MemoObject probe(QString(), {}, text);
    const qreal horizontalPadding = probe.padding.left() + probe.padding.right();
    const qreal height = metrics.lineSpacingMm + probe.padding.top() + probe.padding.bottom();
    // The measured width is that of the text as given, so a label that shows a field needs an
    // explicit width: here the expression would be measured, not its value.
    if (width <= 0)
        width = measurer.widthMm(metrics, text) + horizontalPadding;
    MemoObject &memo
        = band.addMemo(QString::fromLatin1(name), QRectF(left, top, width, height), text);
    memo.font = font;
    memo.wordWrap = false;
    return memo;
}

} // namespace

TPrinterSetupDialog::TPrinterSetupDialog(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("PrinterSetupDialog1"));
}

bool TPrinterSetupDialog::Execute(QWidget *parent)
{
    return PrinterSettings::instance().execSetupDialog(parent);
}

// For creating this class itself. A virtual call in a constructor runs this class's FormCreate and
// not an override, so a subclass takes the deferring constructor and calls FormCreate in its own.
TFrmFormaReporte50::TFrmFormaReporte50(QObject *owner)
    : TFrmFormaReporte50(owner, DeferCreate {})
{
    FormCreate(this);
}

TFrmFormaReporte50::TFrmFormaReporte50(QObject *owner, DeferCreate)
    : QWidget(qobject_cast<QWidget *>(owner))
{
    // A widget owner has become the parent above; the application object takes the form over by
    // this call instead.
    if (auto *application = qobject_cast<HostApplication *>(owner))
        application->own(this);
    setObjectName(QStringLiteral("FrmFormaReporte50"));
    setWindowTitle(QStringLiteral("FrmFormaReporte50"));
    resize(917, 527);
    QFont formFont(QStringLiteral("MS Sans Serif"));
    formFont.setPointSizeF(8);
    setFont(formFont);

    QryEmpresa = new SClientDataSet(this);
    QryEmpresa->setObjectName(QStringLiteral("QryEmpresa"));
    const QString statement
        = QStringLiteral(" SELECT * FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR ");
    QryEmpresa->setSql({ statement });
    QryEmpresa->setCommandText(statement);
    // Creates the parameter that byName looks up on the next line; the name must match :P_COD_EMPR
    // in the statement.
    QryEmpresa->params().assignNames({ QStringLiteral("P_COD_EMPR") });
    QryEmpresa->params().byName(QStringLiteral("P_COD_EMPR")).setDataType(FieldType::SmallInt);
    QryTemp = new SClientDataSet(this);
    QryTemp->setObjectName(QStringLiteral("QryTemp"));
    PrinterSetupDialog1 = new TPrinterSetupDialog(this);

    QRTextFilter1.name = QStringLiteral("QRTextFilter1");
    QRTextFilter1.format = ExportFormat::PlainText;
    QRHTMLFilter1.name = QStringLiteral("QRHTMLFilter1");
    QRHTMLFilter1.format = ExportFormat::Html;
    QRHTMLFilter1.options.encoding = QStringConverter::Latin1;
    QRHTMLFilter1.singlePage = true;
    QRHTMLFilter1.linkFont = reportFont("Arial", 12);
    QRCSVFilter1.name = QStringLiteral("QRCSVFilter1");
    QRCSVFilter1.format = ExportFormat::Csv;
    QRCSVFilter1.options.separator = u',';

    setUpPage();
}

TFrmFormaReporte50::~TFrmFormaReporte50() = default;

Report &TFrmFormaReporte50::QCKReporte()
{
    if (!m_laidOut) {
        // Set before building: completeLayout overrides call QCKReporte() themselves, and with the
        // flag still false they would start the layout again without end.
        m_laidOut = true;
        buildLayout();
        completeLayout();
    }
    return m_report;
}

// Runs in the constructor, ahead of the layout, which derives widths from the paper and margins
// set here: Letter is 215.9 mm wide, and less 2 x 10 that leaves 195.9 mm.
void TFrmFormaReporte50::setUpPage()
{
    Report &report = m_report;
    report.name = QStringLiteral("QCKReporte");
    report.setPaperSize(QPageSize::Letter);
    report.setOrientation(QPageLayout::Portrait);
    report.setMargins(QMarginsF(10, 10, 10, 10));
    ReportVariables &functions = report.variables();
    functions.addVariable(QStringLiteral("PAGENUMBER"), 0);
    functions.addVariable(QStringLiteral("COLUMNNUMBER"), 0);
    functions.addVariable(QStringLiteral("REPORTTITLE"), QString());

    // Owned by the form, as the report receives a bare pointer; ownership of the empty row source
    // below is handed over instead.
    m_companyLink = std::make_unique<DataSetReportSource>(QryEmpresa);
    report.setDataSource(QStringLiteral("QryEmpresa"), m_companyLink.get());
    // Without a dataset of its own the detail walks no rows.
    report.setDataSource(
        QStringLiteral("DataSet"), std::make_unique<MemoryReportSource>(QStringList {}));
}

void TFrmFormaReporte50::buildLayout()
{
    Report &report = m_report;
    TextMeasurer measurer;
    const ReportFont times11Bold = reportFont("Times New Roman", 11, true);
    const ReportFont times9Bold = reportFont("Times New Roman", 9, true);
    const ReportFont times8Bold = reportFont("Times New Roman", 8, true);
    const ReportFont arial7 = reportFont("Arial", 7);
    const ReportFont sansSerif8 = reportFont("MS Sans Serif", 8);
    const ReportFont arial10 = reportFont("Arial", 10);
    const ReportFont courier8 = reportFont("Courier New", 8);

    ReportBand &header
        = report.addBand(BandKind::PageHeader, QStringLiteral("PageHeaderBand1"), 24.6);
    header.addPicture(QStringLiteral("QRDBImgBMP_REPO"), { 0.5, 0.3, 19.8, 22.8 },
        QStringLiteral("QryEmpresa"), QStringLiteral("BMP_REPO"));
    // 116.7 - 21.2 = 95.5 mm: the name runs up to where the NIT caption starts.
    label(measurer, header, "QRDBTxtNOM_EMPR", 21.2, 4.0,
        QStringLiteral("[QryEmpresa.\"NOM_EMPR\"]"), times11Bold, 116.7 - 21.2);
    label(measurer, header, "QRLblNIT", 116.7, 4.8, QStringLiteral("NIT:"), times8Bold);
    label(measurer, header, "QRDBTxtNIT_EMPR", 124.4, 4.8,
        QStringLiteral("[QryEmpresa.\"NIT_EMPR\"]"), times8Bold, 174.9 - 124.4);
    label(measurer, header, "QRSysDatReportTitle", 21.2, 9.3, QStringLiteral("[REPORTTITLE]"),
        times9Bold, 174.9 - 21.2);
    label(measurer, header, "QRLblDescripcion", 22.0, 13.8,
        QStringLiteral("Descripcion Informe    "), times8Bold);
    const struct {
        const char *labelName;
        const char *text;
        const char *valueName;
        const char *value;
        qreal top;
    } system[] = {
        { "QRLblPagina", "Página:", "QRSysDatPagina", "[PAGE#]", 1.3 },
        { "QRLblFecha", "Fecha:", "QRSysDatFecha", "[DATE]", 5.3 },
        { "QRLblHora", "Hora:", "QRSysDatHora", "[TIME]", 9.3 },
    };
    for (const auto &entry : system) {
        // Captions are decoded as UTF-8 for the accent in Página. Values take what is left of the
        // line: 195.9 - 183.9 = 12 mm.
        label(measurer, header, entry.labelName, 174.9, entry.top, QString::fromUtf8(entry.text),
            arial7);
        label(measurer, header, entry.valueName, 183.9, entry.top, QString::fromLatin1(entry.value),
            arial7, report.contentRectMm().width() - 183.9);
    }

    ReportBand &columns
        = report.addBand(BandKind::ColumnHeader, QStringLiteral("ColumnHeaderBand1"), 13.2);
    columns.addLine(QStringLiteral("QRShpLineaSuperior"), { 0, 0.3, 198.4, 0 }).penWidthMm
        = ThickPenMm;
    columns.addLine(QStringLiteral("QRShpLineaInferior"), { 0, 9.5, 198.4, 0 }).penWidthMm
        = ThickPenMm;
    label(measurer, columns, "QRLblACT_USUA", 136.5, 3.7, QStringLiteral("Usuario"), sansSerif8);
    label(measurer, columns, "QRLblACT_HORA", 156.4, 3.7, QStringLiteral("Hora"), sansSerif8);
    label(measurer, columns, "QRLblACT_ESTA", 190.2, 3.7, QStringLiteral("Op."), sansSerif8);

    // Bound to the source without rows, so it prints nothing until a subclass names another
    // dataset.
    ReportBand &detail
        = report.addMasterData(QStringLiteral("DetailBand1"), 6.1, QStringLiteral("DataSet"));
    // Empty cells for a subclass to fill; a measured width would be the padding alone, so widths
    // are given. They sit side by side: 155.8 + 34.4 = 190.2, where the last begins.
    label(measurer, detail, "QRDBTxtACT_USUA", 136.0, 0, QString(), arial10, 19.6);
    label(measurer, detail, "QRDBTxtACT_HORA", 155.8, 0, QString(), arial10, 34.4);
    label(measurer, detail, "QRDBTxtACT_ESTA", 190.2, 0, QString(), arial10, 5.0);

    ReportBand &summary
        = report.addBand(BandKind::ReportSummary, QStringLiteral("SummaryBand1"), 7.7);
    label(measurer, summary, "QRLblRegistros", 113.8, 0,
        QStringLiteral("Número de Registros de Detalle:"), arial10);
    // Counts by band name, so it follows the detail whatever dataset that band is given.
    label(measurer, summary, "QRSysDatRegistros", 166.2, 0, QStringLiteral("[COUNT(DetailBand1)]"),
        arial10, report.contentRectMm().width() - 166.2);

    ReportBand &footer
        = report.addBand(BandKind::PageFooter, QStringLiteral("PageFooterBand1"), 10.8);
    label(measurer, footer, "QRLblVardel", 3.2, 1.9, QStringLiteral("Vardel:"), courier8);
    label(measurer, footer, "QRLblNomProg", 17.5, 1.9, QStringLiteral("Programa "), courier8);
    label(measurer, footer, "QRLblUsuario", 40.5, 1.9, QStringLiteral("Usuario:"), courier8);
    label(measurer, footer, "QRLblNomUsua", 56.6, 1.9, QStringLiteral("Nombre Usuario"), courier8);
    label(measurer, footer, "QRLblFFecha", 95.2, 1.9, QStringLiteral("Formato Fecha:"), courier8);
    label(measurer, footer, "QRLblForFecha", 123.0, 1.9, QStringLiteral("Formato Fecha"), courier8);
    label(measurer, footer, "QRTelmora", 163.2, 1.9, QStringLiteral("Telmora"),
        reportFont("Courier New", 8, false, true));
}

void TFrmFormaReporte50::setReportTitle(const QString &title)
{
    // The title is kept twice: on the report and in the variable that the header's [REPORTTITLE]
    // cell prints.
    m_report.title = title;
    m_report.variables().setValue(QStringLiteral("REPORTTITLE"), title);
}

bool TFrmFormaReporte50::exportReport(const ReportExportFilter &filter, const QString &fileName)
{
    // QCKReporte() lays the page out if nothing has done so yet; the leading colons pick the free
    // function over this method of the same name.
    return ::exportReport(QCKReporte(), fileName, filter.format, filter.options);
}

// Leaves printReport as the caller set it, so this version does not hold back a run.
void TFrmFormaReporte50::QCKReporteBeforePrint(Report &report, bool &printReport)
{
    Q_UNUSED(report);
    Q_UNUSED(printReport);
}

void TFrmFormaReporte50::FormCreate(QObject *sender)
{
    Q_UNUSED(sender);
    PrinterSettings &printer = PrinterSettings::instance();
    // The printer settings are shared by the process, so creating a listing form replaces
    // orientation and copies for later print jobs too.
    printer.setOrientation(m_report.orientation());
    printer.setCopies(QCKReportePrinterSettings.copies);
}
