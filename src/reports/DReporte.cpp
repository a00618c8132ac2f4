/*
 * Builds the imputation listing once, at construction, and then runs it to a preview, a printer or
 * a PDF file. Rows and company header reach the report through two links over datasets, the user
 * code and program name through a value handler that asks the maintenance screen. The three runs
 * share one pattern: the rules' row is kept, the report walks the dataset, and the row is put
 * back. printListingPdf() serves outside callers: it settles the connection, the item type and the
 * company, in that order, before it exports, and turns failures into a returned message.
 */
#include "DReporte.h"

#include "DNmIcimp.h"
#include "DataSetReportSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "ItemType.h"
#include "ListingFrame.h"
#include "MaintenanceScreen.h"
#include "ReportOutput.h"
#include "ReportPreview.h"
#include "ReportProgressDialog.h"
#include "SDCOMConnection.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QApplication>
#include <QPointer>

TDtmReporte *DtmReporte = nullptr;

namespace {

const QColor SkyBlue(166, 202, 240);
const QColor LightGrey(192, 192, 192);

// Needs the dataset's object name set first, as the field's own is built from it: QryGnEmpre and
// NIT_EMPR give QryGnEmpreNIT_EMPR. Text fields are marked as fixed width.
Field *addField(DataSet *dataSet, const char *name, FieldType type, int size, bool required)
{
    FieldDefinition definition;
    definition.name = QString::fromLatin1(name);
    definition.type = type;
    definition.size = size;
    definition.required = required;
    definition.fixedChar = type == FieldType::String;
    Field *field = dataSet->addField(definition);
    field->setObjectName(dataSet->objectName() + definition.name);
    return field;
}

// A run walks the rules' own cursor to the last row: the user gets back the row they had, and
// the screen is not repainted for every row printed.
class RowKept {
public:
    explicit RowKept(DataSet *dataSet)
        : m_dataSet(dataSet)
    {
        if (!m_dataSet)
            return;
        // Taken before the run moves the cursor. The disableControls() below is paired with the
        // enableControls() in the destructor.
        m_row = m_dataSet->bookmark();
        m_dataSet->disableControls();
    }
    ~RowKept()
    {
        // Null when no dataset was linked, and also when it was destroyed during the run.
        if (!m_dataSet)
            return;
        // A dataset closed or reloaded meanwhile may no longer know the bookmark, so both are
        // asked before the move. The move goes through guard because an exception leaving a
        // destructor would end the program.
        if (!m_row.isNull() && m_dataSet->isActive() && m_dataSet->bookmarkValid(m_row))
            guard([&] { m_dataSet->gotoBookmark(m_row); });
        // Comes last, so that the controls wake up with the cursor already back on the user's row.
        m_dataSet->enableControls();
    }
    RowKept(const RowKept &) = delete;
    RowKept &operator=(const RowKept &) = delete;

private:
    QPointer<DataSet> m_dataSet;
    Bookmark m_row;
};

} // namespace

TDtmReporte::TDtmReporte(QObject *owner)
    : QObject(owner)
    , m_screen(std::make_unique<MaintenanceScreenLink>())
{
    setObjectName(QStringLiteral("DtmReporte"));

    QryGnEmpre = new SClientDataSet(this);
    QryGnEmpre->setObjectName(QStringLiteral("QryGnEmpre"));
    QryGnEmpre->setProviderName(QStringLiteral("DtsPRptGnEmpre"));
    QryGnEmpre->setCompany(0);
    QryGnEmpre->setSAuditFields(true);
    QryGnEmpre->params().add(QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, 0);
    addField(QryGnEmpre, "NIT_EMPR", FieldType::Float, 0, true);
    addField(QryGnEmpre, "NOM_EMPR", FieldType::String, 80, true);
    addField(QryGnEmpre, "BMP_REPO", FieldType::Blob, 0, false);

    frxRptNmIcimp.name = QStringLiteral("frxRptNmIcimp");
    frxRptNmIcimp.title = QStringLiteral("NOMINA - Imputación Contable");
    frxDBDtsGnEmpre = std::make_unique<DataSetReportSource>(QryGnEmpre);
    frxRptNmIcimp.setDataSource(QStringLiteral("QryGnEmpre"), frxDBDtsGnEmpre.get());
    // Called even without a rules module: it then makes a link over a null dataset, and the runs
    // dereference frxDBDtsNmIcimp without a check.
    setRulesDataSet(DtmNmIcimp ? DtmNmIcimp->QryNmIcimp : nullptr);

    ReportVariables &variables = frxRptNmIcimp.variables();
    variables.addCategory(QStringLiteral(" Globales"));
    variables.addVariable(QStringLiteral("gStCodUsua"));
    variables.addVariable(QStringLiteral("gStDateFormat"));
    variables.addVariable(QStringLiteral("gStNomProg"));
    variables.addCategory(QStringLiteral(" Reporte"));
    variables.addVariable(QStringLiteral("gSmCodEmpr"));
    frxRptNmIcimp.setValueHandler(
        [this](const QString &name, QVariant &value) { frxRptNmIcimpGetValue(name, value); });

    buildPage();
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the full types.
TDtmReporte::~TDtmReporte() = default;

void TDtmReporte::buildPage()
{
    Report &report = frxRptNmIcimp;
    report.setPaperSize(QPageSize::Letter);
    report.setOrientation(QPageLayout::Portrait);
    report.setMargins(QMarginsF(10, 10, 10, 10));

    ListingFrame::addCompanyHeader(report, QStringLiteral("NOMINA - Imputación Contable"),
        QStringLiteral("Definición de Imputación Contable"));

    report.addBand(BandKind::ColumnHeader, QStringLiteral("Header1"), 5);

    // Each rule prints as two halves 98 wide, side by side: 19 + 79 fills a half in the upper row
    // of values, 22 + 76 in the lower. The rows start at 0, 5, 10 and 15 and are 5 high, so 20 of
    // the block's 25 are used and the rest is the gap before the next rule.
    ReportBand &master
        = report.addMasterData(QStringLiteral("MasterData1"), 25, QStringLiteral("QryNmIcimp"));
    // Returns the memo by reference so that callers can adjust it. The accounts' loop below holds
    // four such addresses at once, so adding a memo must not move the earlier ones.
    auto cell = [&master](const char *name, qreal left, qreal top, qreal width,
                    const QString &text) -> MemoObject & {
        MemoObject &memo = master.addMemo(QString::fromLatin1(name), { left, top, width, 5 }, text);
        memo.font.sizePt = 10;
        memo.font.color = Qt::black;
        memo.frame.sides = AllFrameSides;
        return memo;
    };
    auto heading
        = [&cell](const char *name, qreal left, qreal top, const char *text, const QColor &fill) {
              MemoObject &memo = cell(name, left, top, 98, QString::fromUtf8(text));
              memo.font.bold = true;
              memo.horizontalAlignment = HorizontalAlignment::Center;
              memo.fill = fill;
          };
    // Builds a field expression such as [QryNmIcimp."cod_conc"]; the prefix has to match the name
    // setRulesDataSet() gives the data source.
    auto field = [](const char *name) {
        return QStringLiteral("[QryNmIcimp.\"%1\"]").arg(QString::fromLatin1(name));
    };
    heading("Memo7", 0, 0, "Concepto", SkyBlue);
    heading("Memo8", 98, 0, "Gasto", SkyBlue);
    cell("Memo9", 0, 5, 19, field("cod_conc"));
    cell("Memo10", 19, 5, 79, field("DtfNmConcepto"));
    cell("Memo11", 98, 5, 19, field("cod_gast"));
    cell("Memo12", 117, 5, 79, field("DtfNmbGasto"));
    heading("Memo13", 0, 10, "Cuenta", LightGrey);
    heading("Memo16", 98, 10, "Contrapartida", LightGrey);
    // The accounts' row ends the block: a name longer than its cell is printed whole on more
    // lines, the block growing to hold it, and the row's four cells stay one height.
    for (MemoObject *account : { &cell("Memo14", 0, 15, 22, field("cod_cuen")),
             &cell("Memo15", 22, 15, 76, field("DtfNmbCuenta")),
             &cell("Memo17", 98, 15, 22, field("cod_ctrp")),
             &cell("Memo18", 120, 15, 76, field("DtfNmbContrapa")) })
        account->stretch = StretchMode::RowHeight;

    report.addBand(BandKind::Footer, QStringLiteral("Footer1"), 5);

    ReportBand &summary
        = report.addBand(BandKind::ReportSummary, QStringLiteral("ReportSummary1"), 6);
    // COUNT refers to the detail band by name, so renaming MasterData1 means changing this text
    // too.
    summary.addMemo(QStringLiteral("Memo19"), { 120.4, 0, 74, 5 },
        QStringLiteral("Cantidad de registros: [COUNT(MasterData1)]"));

    ListingFrame::addPageFooter(report);
}

void TDtmReporte::setMaintenanceScreen(QObject *form)
{
    m_screen->set(form);
}

void TDtmReporte::setRemoteServer(SDCOMConnection *connection)
{
    QryGnEmpre->setRemoteServer(connection);
}

void TDtmReporte::setRulesDataSet(DataSet *rules)
{
    // The report is pointed at the new link before the member takes it over, since that assignment
    // destroys the old link. The other way round the report would hold a dangling pointer for a
    // moment.
    auto link = std::make_unique<DataSetReportSource>(rules);
    frxRptNmIcimp.setDataSource(QStringLiteral("QryNmIcimp"), link.get());
    frxDBDtsNmIcimp = std::move(link);
}

void TDtmReporte::loadCompany(int companyCode)
{
    QryGnEmpre->close();
    QryGnEmpre->params().byName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(companyCode);
    QryGnEmpre->open();
}

bool TDtmReporte::showReport(QWidget *parent)
{
    // Lives until the preview call has returned, so the row comes back only after the run.
    const RowKept kept(frxDBDtsNmIcimp->dataSet());
    return ReportPreview::showReport(frxRptNmIcimp, parent);
}

bool TDtmReporte::printReport()
{
    const RowKept kept(frxDBDtsNmIcimp->dataSet());
    // Declared after the row keeper and so destroyed before it: the dialog is gone when the row is
    // restored.
    ReportProgressDialog progress(QApplication::activeWindow());
    // The user at the screen chooses a printer where there is none by default.
    return printReportChoosingPrinter(
        frxRptNmIcimp, QApplication::activeWindow(), progress.callback());
}

bool TDtmReporte::exportPdf(const QString &fileName)
{
    const RowKept kept(frxDBDtsNmIcimp->dataSet());
    ReportProgressDialog progress(QApplication::activeWindow());
    return writeReportPdf(frxRptNmIcimp, fileName, progress.callback());
}

void TDtmReporte::frxRptNmIcimpGetValue(const QString &VarName, QVariant &Value)
{
    // Without the maintenance form there is nobody to answer for: the footer stays blank.
    const MaintenanceScreen *screen = m_screen->get();
    if (!screen)
        return;
    if (VarName == QLatin1String("gStCodUsua"))
        Value = screen->userCode();
    else if (VarName == QLatin1String("gStNomProg"))
        Value = screen->programName();
}

// Takes the first connection it finds: the company dataset's, the rules dataset's, then the
// screen's. Only when all three are lacking does it make one of its own.
SDCOMConnection *TDtmReporte::connectionForHeadlessRun()
{
    if (QryGnEmpre->remoteServer())
        return QryGnEmpre->remoteServer();
    if (DtmNmIcimp && DtmNmIcimp->QryNmIcimp->remoteServer())
        return DtmNmIcimp->QryNmIcimp->remoteServer();
    if (const MaintenanceScreen *screen = m_screen->get()) {
        if (SDCOMConnection *formConnection = screen->serverConnection())
            return formConnection;
    }
    // Made once and kept in the member, so later runs, and the datasets it was handed to, go on
    // using the same connection.
    if (!m_ownConnection) {
        // The server library is linked in, but nothing of it may have been used yet.
        if (!ServerRegistry::isRegistered(gStServerGUID, gStServerName))
            VNmIcimpDmr::registerClass();
        m_ownConnection = std::make_unique<SDCOMConnection>();
        m_ownConnection->setObjectName(QStringLiteral("DCOMCnction"));
        m_ownConnection->setServerGUID(gStServerGUID);
        m_ownConnection->setServerName(gStServerName);
    }
    return m_ownConnection.get();
}

QString TDtmReporte::printListingPdf(const QString &fileName, const QString &itemType)
{
    // Called by name from outside the module: nothing may escape as an exception.
    try {
        const ItemType *type = ItemTypes::find(itemType);
        if (!type) {
            throw Exception(QStringLiteral("Tipo de concepto «%1» desconocido: use %2.")
                                .arg(itemType, ItemTypes::letterList()));
        }
        if (!DtmNmIcimp)
            throw Exception(QStringLiteral("El módulo de reglas de imputación no está cargado."));
        SClientDataSet *rules = DtmNmIcimp->QryNmIcimp;
        // The rules module may have been created or replaced after this one was constructed, so
        // the link is compared again on each call.
        if (frxDBDtsNmIcimp->dataSet() != rules)
            setRulesDataSet(rules);

        SDCOMConnection *connection = connectionForHeadlessRun();
        // A dataset that already has a connection keeps it; only the one lacking it is given the
        // connection found above.
        if (!QryGnEmpre->remoteServer())
            setRemoteServer(connection);
        if (!rules->remoteServer())
            DtmNmIcimp->setRemoteServer(connection);

        if (MaintenanceScreen *screen = m_screen->get()) {
            // The screen chooses the rules as a click on the item type's tab would.
            screen->selectItemType(itemType);
        } else {
            // With no screen to do it, the filter and gStTipoConc are set here, together, so that
            // both speak of the same item type.
            rules->setFilter(type->filterText());
            rules->setFiltered(true);
            gStTipoConc = itemType;
        }
        // Opened only once the filter is in place; a dataset already open is left as it is.
        if (!rules->isActive())
            rules->open();

        // The application object's tag carries the current company's code.
        const int company = Application()->tag();
        loadCompany(company);
        // Checked before the export, so an unknown company leaves no file without a header behind.
        if (QryGnEmpre->isEmpty())
            throw Exception(QStringLiteral("La empresa %1 no existe.").arg(company));

        if (!exportPdf(fileName))
            throw Exception(QStringLiteral("Se canceló el listado."));
        return {};
    } catch (const Exception &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    }
}
