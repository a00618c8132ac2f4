#include "UNmIcimp.h"

#include "AppServer.h"
#include "CommaText.h"
#include "DLLUFORM.h"
#include "DNmIcimp.h"
#include "DReporte.h"
#include "Exceptions.h"
#include "HistoryTerms.h"
#include "ImportDialogTerms.h"
#include "ImportPreviewDialog.h"
#include "ItemType.h"
#include "ModalDialogs.h"
#include "PageControl.h"
#include "RNmIcimp.h"
#include "RuleCopyDialog.h"
#include "RuleExportDialog.h"
#include "RuleFile.h"
#include "RuleHistoryDialog.h"
#include "RuleRecord.h"
#include "RuleRestore.h"
#include "RuleReviewDialog.h"
#include "SDCOMConnection.h"
#include "SimulationDialog.h"
#include "TColumn.h"
#include "TDBEdit.h"
#include "TDataSource.h"
#include "TVInfoAyuda.h"
#include "TVNavegador.h"
#include "TVNotas.h"
#include "TVPField.h"
#include "TVSDBQbe.h"
#include "TVardelDBgrid.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "UtilVardel.h"
#include "VNmIcimpDmr.h"
#include "WriteLockProgress.h"
#include "WriteOrigin.h"
#include "ui_UNmIcimp.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>

#include <utility>

TFrmNmIcimp *FrmNmIcimp = nullptr;

namespace {

const QString notesTitle = QStringLiteral("Relación Cuentas - Concepto (Centro Costo)");

// The item name of a row of the browse statement, by the row's own letter; empty for any other.
QString itemNameColumn()
{
    QString column = QStringLiteral("CASE N.TIP_CONC");
    for (const ItemType &type : ItemTypes::all) {
        const QString name = type.master == ItemMaster::Concepts
            ? QStringLiteral(
                "SELECT NOM_CONC FROM NM_CONCE WHERE COD_EMPR = N.COD_EMPR AND COD_CONC = N.COD_CONC")
            : QStringLiteral(
                "SELECT NOM_PROV FROM NM_BEPRO WHERE COD_EMPR = N.COD_EMPR AND COD_PROV = N.COD_CONC AND "
                "IND_PROV = '%1'")
                  .arg(type.beneficiaryIndicator());
        column += QStringLiteral(" WHEN '%1' THEN (%2) ").arg(type.letterText(), name);
    }
    return column + QStringLiteral(" ELSE ''  END");
}

// The browse statement handed to the base form: every rule column with the names of company,
// expense, accounts and item under the name fields' names. The base form hands it on as it is
// to whoever asks for it, so this text, blanks included, is part of what the screen offers.
QString browseText()
{
    return QStringLiteral(
               "SELECT N.COD_EMPR,N.COD_CONC,N.COD_CUEN,N.COD_CTRP,N.COD_GAST, "
               "N.TIP_CONC,N.NIT_BENE,N.OBS_ERVA,N.ACT_USUA,N.ACT_HORA, N.ACT_ESTA,N.CAS_CONT, "
               "G.INI_EMPR AS DTFNMBEMPRESA, A.NOM_GAST AS DTFNMBGASTO, C.NOM_CUEN AS DTFNMBCUENTA, "
               "T.NOM_CUEN AS DTFNMBCONTRAPA, ")
        + itemNameColumn()
        + QStringLiteral(
            " AS DTFNMCONCEPTO   FROM NM_ICIMP N    INNER JOIN GN_EMPRE G ON     N.COD_EMPR = "
            "G.COD_EMPR    LEFT JOIN NM_GACON A ON    N.COD_EMPR = A.COD_EMPR AND   N.COD_GAST = "
            "A.COD_GAST   LEFT JOIN NM_CTACO C ON    N.COD_EMPR = C.COD_EMPR AND   N.COD_CUEN = "
            "C.COD_CUEN   LEFT JOIN NM_CTACO T ON   N.COD_EMPR = T.COD_EMPR AND   N.COD_CTRP = "
            "T.COD_CUEN  ");
}

// The master programs behind the code labels, in the labels' order.
const QString programList = QStringLiteral(
    "\"VNmConce\",\"VNmBepro\",\"VNmBepro\",\"VNmBepro\",\"VNmGacon\",\"VNmctaco\",\"VNmctaco\"");

// Whatever runs between the two is repainted once, at the end, also when it fails.
class ControlsDisabled {
public:
    explicit ControlsDisabled(DataSet *dataSet)
        : m_dataSet(dataSet)
    {
        m_dataSet->disableControls();
    }
    ~ControlsDisabled() { m_dataSet->enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    DataSet *m_dataSet;
};

TDtmNmIcimp &rulesModule()
{
    if (!DtmNmIcimp)
        throw Exception(QStringLiteral(
            "El módulo de datos de las reglas de imputación (DtmNmIcimp) no existe: créelo antes "
            "del formulario FrmNmIcimp."));
    return *DtmNmIcimp;
}

TDtmReporte &reportModule()
{
    if (!DtmReporte)
        throw Exception(QStringLiteral(
            "El módulo de datos del listado (DtmReporte) no existe: créelo antes del formulario "
            "FrmNmIcimp."));
    return *DtmReporte;
}

QString companyCondition()
{
    return QStringLiteral("where cod_empr = ") + QString::number(Application()->tag());
}

// The beneficiaries of the current company that stand for items of `kind`.
QStringList beneficiaryLookup(ItemKind kind)
{
    return { QStringLiteral("select cod_prov, nom_prov"), QStringLiteral("from nm_bepro"),
        companyCondition(),
        QStringLiteral("  and ind_prov = '%1'").arg(ItemTypes::of(kind).beneficiaryIndicator()) };
}

} // namespace

TFrmNmIcimp::TFrmNmIcimp(QObject *owner)
    : TfrmFormaMaestro(owner)
    , m_ui(std::make_unique<Ui::TFrmNmIcimp>())
{
    m_ui->setupUi(this);
    applyInheritedSettings();
    bindStoredReferences();
    bindInheritedHandlers();
    buildToolsMenu();
    // After the base form's own reaction, which shows the edit area.
    connect(dtsFrm(), &TDataSource::stateChanged, this, [this] { mainStateChanged(); });
    FormCreate(this);
}

TFrmNmIcimp::~TFrmNmIcimp() = default;

void TFrmNmIcimp::applyInheritedSettings()
{
    setEditArea(m_ui->ScBFrmContenido);
    ScBFrm()->setWidgetResizable(true);

    DBGFrm()->setColor(palette().color(QPalette::ToolTipBase));
    struct Column {
        const char *field;
        int width; // 0: the field's own
    };
    static const Column columns[] = {
        { "cod_conc", 0 },
        { "DtfNmConcepto", 0 },
        { "cod_cuen", 64 },
        { "DtfNmbCuenta", 64 },
        { "cod_ctrp", 64 },
        { "DtfNmbContrapa", 64 },
        { "cod_gast", 0 },
        { "DtfNmbGasto", 64 },
        { "obs_erva", 64 },
    };
    for (const Column &column : columns) {
        TColumn *added = DBGFrm()->addColumn(QString::fromLatin1(column.field));
        added->setWidth(column.width);
        // A wider window is read first in the names, which the stored widths cut.
        if (QByteArrayView(column.field).startsWith("DtfNm"))
            added->setGrowth(TColumn::Growth::First);
    }
    DBGFrm()->setColumnsGrow(true);

    for (const ItemType &type : ItemTypes::all)
        m_ui->PgCtrlTipo->setTabText(ItemTypes::indexOf(type), type.tabCaption.toString());
    buildListTabs();

    dbrgAuditor()->setFixedWidth(221);
    DBEUsuario()->setMaxLength(0);
    ImgVardel()->setFixedHeight(61);
    DBQbe1()->setExcluirCampos({ QStringLiteral("CAS_CONT") });
    NotasVardel()->setTituloForma(notesTitle);
    NotasVardel()->setForma(QStringLiteral("FrmNmIcimp"));
    VNvgdrFrm()->setHints({});
    DCOMCnction()->setServerGUID(QStringLiteral("{9C2F4225-0A4C-4C85-B328-5089C1E4ABF2}"));
    DCOMCnction()->setServerName(QStringLiteral("VNmIcimp.VNmIcimpDmr"));
}

void TFrmNmIcimp::bindStoredReferences()
{
    // What the stored descriptions of the form and of the data modules name across them: the
    // datasets reach the server through this form's connection, the company initials come from
    // its company list, and the controls of the edit area show the main dataset.
    TDtmNmIcimp &rules = rulesModule();
    rules.setMaintenanceScreen(this);
    rules.setRemoteServer(DCOMCnction());
    rules.setCompanyDataSet(CdsGnEmpre());
    reportModule().setMaintenanceScreen(this);
    reportModule().setRemoteServer(DCOMCnction());
    // While another program writes the database, a save waits for it with a progress the user
    // can cancel, instead of failing after the engine's few seconds.
    const auto waitForOtherWriters = [this] {
        if (auto *server = qobject_cast<VNmIcimpDmr *>(DCOMCnction()->appServer()))
            server->database().setWriteLockWait(
                std::make_shared<WriteLockProgress>(this, server->database().description()));
    };
    connect(DCOMCnction(), &SDCOMConnection::afterConnect, this, waitForOtherWriters);
    if (DCOMCnction()->isConnected())
        waitForOtherWriters();

    SClientDataSet *main = rules.QryNmIcimp;
    dtsFrm()->setDataSet(main);
    const auto edits = m_ui->ScBFrmContenido->findChildren<TDBEdit *>();
    for (TDBEdit *edit : edits) {
        edit->setDataSource(dtsFrm());
        // A name longer than its edit shows from its start, not its end, until the user
        // clicks into it.
        connect(edit, &QLineEdit::textChanged, edit, [edit] {
            if (!edit->hasFocus())
                edit->setCursorPosition(0);
        });
    }
    m_ui->DBRadGrptip_conc->setDataSource(dtsFrm());
    const auto notes = m_ui->ScBFrmContenido->findChildren<TVNotas *>();
    for (TVNotas *button : notes)
        button->setDataSet(main);
    const auto lookups = m_ui->ScBFrmContenido->findChildren<TVPField *>();
    for (TVPField *button : lookups)
        button->setDataSet(main);
    m_ui->VInfoAyuda1->setDataSet(main);
}

void TFrmNmIcimp::bindInheritedHandlers()
{
    // The base form's components, bound by name as this form's stored description binds them.
    connect(spbReporte(), SIGNAL(clicked()), this, SLOT(BtnReporteClick()));
    connect(spbPreview(), SIGNAL(clicked()), this, SLOT(BtnReporteClick()));
    connect(Imprimir3(), SIGNAL(triggered()), this, SLOT(BtnReporteClick()));
    connect(PrepararPgina1(), SIGNAL(triggered()), this, SLOT(BtnReporteClick()));
    connect(Imprimir1(), SIGNAL(triggered()), this, SLOT(BtnReporteClick()));
}

void TFrmNmIcimp::buildToolsMenu()
{
    m_toolsMenu = MMnFrm()->addMenu(QStringLiteral("&Herramientas"));
    m_toolsMenu->setObjectName(QStringLiteral("Herramientas1"));
    m_ruleReview = m_toolsMenu->addAction(QStringLiteral("&Revisión de reglas..."));
    m_ruleReview->setObjectName(QStringLiteral("RevisionReglas1"));
    connect(m_ruleReview, SIGNAL(triggered()), this, SLOT(RevisionReglasClick()));
    m_ruleHistory = m_toolsMenu->addAction(HistoryTerms::ruleMenuItem.toString());
    m_ruleHistory->setObjectName(QStringLiteral("HistorialRegla1"));
    connect(m_ruleHistory, SIGNAL(triggered()), this, SLOT(HistorialReglaClick()));
    m_companyHistory = m_toolsMenu->addAction(HistoryTerms::companyMenuItem.toString());
    m_companyHistory->setObjectName(QStringLiteral("HistorialEmpresa1"));
    connect(m_companyHistory, SIGNAL(triggered()), this, SLOT(HistorialEmpresaClick()));
    m_simulation = m_toolsMenu->addAction(QStringLiteral("&Simulación de contabilización..."));
    m_simulation->setObjectName(QStringLiteral("SimulacionContabilizacion1"));
    connect(m_simulation, SIGNAL(triggered()), this, SLOT(SimulacionContabilizacionClick()));
    m_export = m_toolsMenu->addAction(QStringLiteral("&Exportar..."));
    m_export->setObjectName(QStringLiteral("Exportar1"));
    connect(m_export, SIGNAL(triggered()), this, SLOT(ExportarClick()));
    m_import = m_toolsMenu->addAction(QStringLiteral("&Importar..."));
    m_import->setObjectName(QStringLiteral("Importar1"));
    connect(m_import, SIGNAL(triggered()), this, SLOT(ImportarClick()));
    m_copy = m_toolsMenu->addAction(QStringLiteral("&Copiar a otra empresa..."));
    m_copy->setObjectName(QStringLiteral("CopiarEmpresa1"));
    connect(m_copy, SIGNAL(triggered()), this, SLOT(CopiarEmpresaClick()));
}

void TFrmNmIcimp::buildListTabs()
{
    // The page control lives in the edit area: in the list the item type in view is said by
    // tabs of its own in the status line, which stand for the page control's and place nothing
    // the edit area holds elsewhere.
    m_listTabs = new QTabBar(this);
    m_listTabs->setObjectName(QStringLiteral("TabTipoLista"));
    m_listTabs->setShape(QTabBar::RoundedSouth);
    m_listTabs->setDrawBase(false);
    m_listTabs->setExpanding(false);
    m_listTabs->setFocusPolicy(Qt::NoFocus);
    for (const ItemType &type : ItemTypes::all)
        m_listTabs->addTab(type.tabCaption.toString());
    if (auto *status = qobject_cast<QBoxLayout *>(panel("PnlStatus")->layout()))
        status->insertWidget(status->count() - 1, m_listTabs, 0, Qt::AlignBottom);
    connect(m_listTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index != m_ui->PgCtrlTipo->activePageIndex())
            m_ui->PgCtrlTipo->setActivePageIndex(index);
        // A switch the tab refused leaves the list on the tab in view.
        showListTab();
    });
    connect(m_ui->PgCtrlTipo, &QTabWidget::currentChanged, this, [this] { showListTab(); });
    connect(spbVista(), &QToolButton::toggled, m_listTabs,
        [this](bool editArea) { m_listTabs->setVisible(!editArea); });
    m_listTabs->setVisible(!isEditAreaShown());
    showListTab();
}

void TFrmNmIcimp::showListTab()
{
    const QSignalBlocker blocker(m_listTabs);
    m_listTabs->setCurrentIndex(m_ui->PgCtrlTipo->activePageIndex());
}

void TFrmNmIcimp::mainStateChanged()
{
    const DataSet::State previous = std::exchange(m_mainState, dtsFrm()->state());
    if (m_mainState != DataSet::State::Insert || previous == DataSet::State::Insert)
        return;
    if (TDBEdit *code = codeEditOfActiveTab())
        code->setFocus(Qt::OtherFocusReason);
}

TDBEdit *TFrmNmIcimp::codeEditOfActiveTab() const
{
    QWidget *page = m_ui->PgCtrlTipo->currentWidget();
    if (!page)
        return nullptr;
    const auto edits = page->findChildren<TDBEdit *>();
    for (TDBEdit *edit : edits)
        if (edit->dataField() == u"cod_conc")
            return edit;
    return nullptr;
}

QString TFrmNmIcimp::CodiUsua() const
{
    return gStCodiUsua;
}

QString TFrmNmIcimp::NombProg() const
{
    return gStNombProg;
}

DataSet *TFrmNmIcimp::generalDataSet() const
{
    return CdsGeneral();
}

TPageControl *TFrmNmIcimp::PgCtrlTipo() const
{
    return m_ui->PgCtrlTipo;
}

TVInfoAyuda *TFrmNmIcimp::VInfoAyuda1() const
{
    return m_ui->VInfoAyuda1;
}

Bookmark TFrmNmIcimp::currentRec(int pageIndex) const
{
    switch (pageIndex) {
    case 0:
        return CurrentRecC;
    case 1:
        return CurrentRecA;
    case 2:
        return CurrentRecP;
    case 3:
        return CurrentRecO;
    default:
        return {};
    }
}

bool TFrmNmIcimp::selectItemType(const QString &letter)
{
    const ItemType *type = ItemTypes::find(letter);
    if (!type)
        return false;
    m_ui->PgCtrlTipo->setActivePageIndex(ItemTypes::indexOf(*type));
    return true;
}

void TFrmNmIcimp::FormCreate(QObject *sender)
{
    SClientDataSet *main = rulesModule().QryNmIcimp;
    dtsFrm()->setDataSet(main);
    DBQbe1()->SetDataset(main);
    gStNombProg = QStringLiteral("VNmIcimp");
    // The base form opens the rules, and the record rules name each row after the letter of
    // the active tab: the first tab's letter must be in place by then, or the row the screen
    // opens on keeps a blank name.
    const ItemType &firstTab = ItemTypes::all.front();
    gStTipoConc = firstTab.letterText();
    TfrmFormaMaestro::FormCreate(sender);

    const QStringList companyCode { QStringLiteral("cod_empr") };
    MarcarCampos(false, companyCode, this);
    MarcarColumnas(false, companyCode, DBGFrm());

    main->setFilter(firstTab.filterText());
    gStTipoConc = firstTab.letterText();
    for (TVNotas *button :
        { m_ui->VNotas1, m_ui->VNotas2, m_ui->VNotas3, m_ui->VNotas4, m_ui->VNotas5 })
        button->setCodiUsua(gStCodiUsua);
    m_ui->TbShtConceptos->setFocus();
    setBrowseStatement(browseText());
    DwAsignarRptPreview({ DtmNmIcimp });

    // A role that may read the rules but not write them browses and uses the tools that read.
    // A form built outside a module's load knows no server to ask.
    if (DCOMCnction()->serverGUID().isEmpty() && DCOMCnction()->serverName().isEmpty())
        return;
    QVariantList none;
    const QString readOnly
        = DCOMCnction()->appServer()->call(QStringLiteral("MotivoSoloLectura"), none).toString();
    setReadOnly(readOnly);
    m_import->setEnabled(readOnly.isEmpty());
    m_copy->setEnabled(readOnly.isEmpty());
}

void TFrmNmIcimp::FormKeyPress(QObject *sender, QChar &key)
{
    TfrmFormaMaestro::FormKeyPress(sender, key);
    EnterComoTab(sender, key);
}

void TFrmNmIcimp::BtnReporteClick(QObject *sender)
{
    // The listing walks the rows, which would post or drop typed work without a word.
    if (!leaveRecord())
        return;
    TDtmReporte &reports = reportModule();
    if (isPreviewSender(sender))
        reports.showReport(this);
    else
        reports.printReport();
}

void TFrmNmIcimp::PrepararPgina1Click(QObject *)
{
    if (!RptNmIcimp)
        throw Exception(QStringLiteral("El formulario del listado (RptNmIcimp) no existe."));
    RptNmIcimp->PrinterSetupDialog1->Execute(this);
}

void TFrmNmIcimp::HistorialReglaClick()
{
    guard([&] { HistorialReglaClick(sender()); });
}

void TFrmNmIcimp::HistorialEmpresaClick()
{
    guard([&] { HistorialEmpresaClick(sender()); });
}

void TFrmNmIcimp::RevisionReglasClick(QObject *)
{
    // Going to a finding's rule moves the row, which would post or drop typed work.
    if (!leaveRecord())
        return;
    RuleReviewDialog dialog(
        DCOMCnction()->provider(QStringLiteral("DtsPGeneral")), Application()->tag(), this);
    connect(&dialog, &RuleReviewDialog::findingChosen, this,
        [this](const Finding &finding) { guard([&] { showFinding(finding); }); });
    dialog.review();
}

void TFrmNmIcimp::HistorialReglaClick(QObject *)
{
    // A restore posts, which would post or drop typed work.
    if (!leaveRecord())
        return;
    SClientDataSet *main = rulesModule().QryNmIcimp;
    if (!main->isActive() || main->isEmpty())
        throw Exception(HistoryTerms::noRuleChosen.toString());
    showHistory(HistoryKey { Application()->tag(),
        main->fieldByName(QStringLiteral("tip_conc"))->asString(),
        main->fieldByName(QStringLiteral("cod_conc"))->asInteger(),
        main->fieldByName(QStringLiteral("cod_gast"))->asInteger() });
}

void TFrmNmIcimp::ExportarClick()
{
    guard([&] { ExportarClick(sender()); });
}

void TFrmNmIcimp::ExportarClick(QObject *)
{
    const int page = m_ui->PgCtrlTipo->activePageIndex();
    const ItemType &tab = ItemTypes::all[page >= 0 && page < int(ItemTypes::all.size()) ? page : 0];
    RuleExportDialog dialog(
        DCOMCnction()->provider(QStringLiteral("DtsPGeneral")), Application()->tag(), tab, this);
    dialog.choose();
}

void TFrmNmIcimp::HistorialEmpresaClick(QObject *)
{
    if (!leaveRecord())
        return;
    showHistory(std::nullopt);
}

void TFrmNmIcimp::showHistory(const std::optional<HistoryKey> &rule)
{
    RuleHistoryDialog::Restore restore;
    if (!isReadOnly())
        restore = [this](const RuleVersion &version, const std::optional<HistoryKey> &current) {
            restoreVersion(version, current);
        };
    RuleHistoryDialog dialog(DCOMCnction()->provider(QStringLiteral("DtsPGeneral")),
        Application()->tag(), std::move(restore), this);
    if (rule)
        dialog.showRule(*rule);
    else
        dialog.showCompany();
    dialog.run();
}

void TFrmNmIcimp::restoreVersion(
    const RuleVersion &version, const std::optional<HistoryKey> &current)
{
    if (version.key.company != Application()->tag())
        throw Exception(HistoryTerms::otherCompany.toString());
    // The rule stays on the tab it is on now: the post takes the item type from the tab.
    const QString letter = current ? current->itemType : version.key.itemType;
    const ItemType *type = ItemTypes::find(letter);
    if (!type || !selectItemType(letter)
        || m_ui->PgCtrlTipo->activePageIndex() != ItemTypes::indexOf(*type))
        throw EAbort();
    if (!mayLeaveRecord())
        throw EAbort();
    // Weighed before it is posted, in the words of the tools: a version that is the stored rule
    // writes nothing, and a fault the write would bring is told as what it is.
    const RestorePlan plan = RuleRestore(DCOMCnction()->provider(QStringLiteral("DtsPGeneral")))
                                 .plan(version, current, letter);
    if (plan.outcome == RestorePlan::Outcome::Same || plan.outcome == RestorePlan::Outcome::Refused)
        throw Exception(plan.message, plan.details);
    SClientDataSet *main = rulesModule().QryNmIcimp;
    const bool existing = current
        && main->locate(
            QStringLiteral("cod_conc;cod_gast"), QVariantList { current->item, current->expense });
    if (existing)
        main->edit();
    else
        main->append();
    try {
        for (const RuleRecord::ColumnDefinition &column : RuleRecord::columns) {
            if (!RuleRecord::isTyped(column.column))
                continue;
            Field *field = main->fieldByName(column.field.toString());
            const QString value = version.values.value(column.name.toString());
            if (value.isNull())
                field->clear();
            else
                field->setAsString(value);
        }
        // The history tells a version put back from a post typed on the screen.
        const WriteOrigin::Scope origin(WriteOrigin::restore);
        main->postAndApply();
    } catch (...) {
        // A refused version leaves the rule as it is stored.
        main->cancel();
        throw;
    }
}

void TFrmNmIcimp::SimulacionContabilizacionClick(QObject *)
{
    SimulationDialog dialog(DCOMCnction()->provider(QStringLiteral("DtsPGeneral")),
        DCOMCnction()->provider(QStringLiteral("DtsPRptGnEmpre")), Application()->tag(), this);
    dialog.setFooter(userCode(), programName());
    dialog.simulate();
}

void TFrmNmIcimp::ImportarClick(QObject *)
{
    // The rules are read again once written, which would post or drop typed work.
    if (!leaveRecord())
        return;
    const QString title = ImportDialogTerms::importTitle.toString();
    QFileDialog files(this, title, QString(), ImportDialogTerms::fileFilter.toString());
    files.setObjectName(QStringLiteral("DlgImportar"));
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalDialogs::exec(files) != QDialog::Accepted || files.selectedFiles().isEmpty())
        return;
    RuleFile::Rules rules;
    QString error;
    if (!rules.open(files.selectedFiles().constFirst(), error))
        throw Exception(error);

    DataProvider *provider = DCOMCnction()->provider(QStringLiteral("DtsPGeneral"));
    ImportTarget target;
    target.company = Application()->tag();
    target.userCode = CodiUsua();
    std::optional<ImportPreview> preview = ImportPreviewDialog::checkWithProgress(this, title,
        target.company, [provider, &target, &rules](const RuleImport::Progress &progress) {
            return RuleImport(provider).check(
                target,
                [&rules](
                    const std::function<bool(const IncomingRule &)> &take) { rules.read(take); },
                {}, progress);
        });
    if (!preview)
        return;
    const char separator = rules.source().separator;
    rules = {}; // the preview holds what the dialog shows and writes
    ImportPreviewDialog dialog(provider, std::move(*preview), title, this);
    dialog.setSeparator(separator);
    if (dialog.run() == QDialog::Accepted)
        showWritten(dialog.result());
}

void TFrmNmIcimp::CopiarEmpresaClick(QObject *)
{
    // The target may be the company shown next, and its rules are read when it is.
    if (!leaveRecord())
        return;
    QList<RuleCopyDialog::Company> companies;
    SClientDataSet *registered = CdsGnEmpre();
    Field *code = registered->fieldByName(QStringLiteral("COD_EMPR"));
    Field *name = registered->fieldByName(QStringLiteral("NOM_EMPR"));
    for (registered->first(); !registered->eof(); registered->next())
        companies.append({ code->asInteger(), name->asString().trimmed() });
    registered->first();

    RuleCopyDialog dialog(DCOMCnction()->provider(QStringLiteral("DtsPGeneral")),
        Application()->tag(), CodiUsua(), companies, this);
    if (dialog.run() == QDialog::Accepted)
        showWritten(dialog.result());
}

void TFrmNmIcimp::showWritten(const ApplyResult &result)
{
    // As the navigator refreshes: the rules as stored now, on the rule that was current.
    rulesModule().QryNmIcimp->refresh();
    QMessageBox box(QMessageBox::Information, windowTitle(), result.message, QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("MsgGrabado"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("&Aceptar"));
    ModalDialogs::exec(box);
}

void TFrmNmIcimp::showFinding(const Finding &finding)
{
    const ItemType *type = ItemTypes::find(finding.itemType);
    if (!type || !selectItemType(finding.itemType)
        || m_ui->PgCtrlTipo->activePageIndex() != ItemTypes::indexOf(*type))
        return;
    if (finding.severity == Severity::Coverage || !finding.itemCode || !finding.expenseCode)
        return;
    if (!mayLeaveRecord())
        return;
    rulesModule().QryNmIcimp->locate(QStringLiteral("cod_conc;cod_gast"),
        QVariantList { *finding.itemCode, *finding.expenseCode });
}

void TFrmNmIcimp::PgCtrlTipoChanging(QObject *, bool &allowChange)
{
    // What was typed on the tab is not thrown away without a word; No leaves it to the change.
    if (!mayLeaveRecord()) {
        allowChange = false;
        return;
    }
    SClientDataSet *main = rulesModule().QryNmIcimp;
    main->freeBookmark(CurrentRecC);
    main->freeBookmark(CurrentRecA);
    main->freeBookmark(CurrentRecP);
    main->freeBookmark(CurrentRecO);
    const int leaving = m_ui->PgCtrlTipo->activePageIndex();
    if (main->isEmpty())
        return;
    switch (leaving) {
    case 0:
        CurrentRecC = main->bookmark();
        break;
    case 1:
        CurrentRecA = main->bookmark();
        break;
    case 2:
        CurrentRecP = main->bookmark();
        break;
    case 3:
        CurrentRecO = main->bookmark();
        break;
    default:
        break;
    }
}

void TFrmNmIcimp::PgCtrlTipoChange(QObject *)
{
    SClientDataSet *main = rulesModule().QryNmIcimp;
    main->cancel();
    {
        const ControlsDisabled disabled(main);
        const int entering = m_ui->PgCtrlTipo->activePageIndex();
        if (entering >= 0 && entering < int(ItemTypes::all.size())) {
            const ItemType &tab = ItemTypes::all[entering];
            gStTipoConc = tab.letterText();
            main->setFilter(tab.filterText());
            if (TColumn *nameColumn = DBGFrm()->column(1))
                nameColumn->setTitleCaption(tab.gridTitle.toString());
            const Bookmark remembered = currentRec(entering);
            if (!remembered.isNull() && main->bookmarkValid(remembered))
                main->gotoBookmark(remembered);
        }
        recordCountControl()->setText(QString::number(main->recordCount()));
    }
}

void TFrmNmIcimp::cmbEmpresaChange(QObject *sender)
{
    TfrmFormaMaestro::cmbEmpresaChange(sender);

    QVariantList arguments {
        QVariant(QVariantList { programList }),
        QVariant(gStCodiUsua + u' ' + gStPassUsua + u' ' + gStCodiEmpr + gStTipoUsuario),
        QVariant(gStTipoUsuario),
        QVariant(gStCodiUsua),
        QVariant(),
    };
    DCOMCnction()->appServer()->call(QStringLiteral("BuscarPathProgramaArreglo"), arguments);
    // The identification holds the password: it goes no further than the call.
    arguments[1] = QVariant();
    gStTipoUsuario = arguments[2].toString();
    gStCodiUsua = arguments[3].toString();

    const QVariant &answer = arguments[4];
    if (answer.metaType().id() != QMetaType::QVariantList
        && answer.metaType().id() != QMetaType::QStringList)
        throw Exception(QStringLiteral(
            "El servidor de aplicaciones no devolvió las rutas de los programas como un arreglo."));
    const QVariantList elements = answer.toList();
    if (elements.isEmpty())
        throw Exception(
            QStringLiteral("El servidor de aplicaciones devolvió un arreglo de rutas vacío."));
    const QStringList entries = splitCommaText(elements.first().toString());
    QVariantList paths;
    paths.reserve(entries.size());
    for (const QString &entry : entries)
        paths.append(entry);

    const QList<QLabel *> labels { m_ui->Lblcod_conc, m_ui->Lblcod_conc1, m_ui->Lblcod_conc2,
        m_ui->Label1, m_ui->Lblcod_gast, m_ui->Lblcod_cuen, m_ui->Lblcod_ctrp };
    m_ui->VInfoAyuda1->AsignarEventosMouseDown(labels, 6, paths);
    m_ui->VInfoAyuda1->CrearLlavesInformacion(
        QStringLiteral("cod_cuen"), QStringLiteral("cod_ctrp"), m_ui->Lblcod_ctrp);

    reportModule().loadCompany(Application()->tag());
}

void TFrmNmIcimp::runLookup(TVPField *button, const QStringList &statement)
{
    button->sqlLines().clear();
    button->sqlLines().append(statement);
    if (!Captura)
        throw Exception(QStringLiteral("El diálogo de búsqueda (Captura) no existe."));
    Captura->MostrarCaptura(button);
}

void TFrmNmIcimp::VPFldcod_gastClick(QObject *)
{
    runLookup(m_ui->VPFldcod_gast,
        { QStringLiteral("select cod_gast, nom_gast, tip_gast"), QStringLiteral("from nm_gacon"),
            companyCondition() });
}

void TFrmNmIcimp::VPFldcod_cuenClick(QObject *)
{
    runLookup(m_ui->VPFldcod_cuen,
        { QStringLiteral("select cod_cuen, nom_cuen"), QStringLiteral("from nm_ctaco"),
            companyCondition() });
}

void TFrmNmIcimp::VPFldcod_ctrpClick(QObject *)
{
    runLookup(m_ui->VPFldcod_ctrp,
        { QStringLiteral("select cod_cuen, nom_cuen"), QStringLiteral("from nm_ctaco"),
            companyCondition() });
}

void TFrmNmIcimp::VPFldcod_concClick(QObject *)
{
    runLookup(m_ui->VPFldcod_conc,
        { QStringLiteral("select cod_conc, nom_conc, tip_conc"), QStringLiteral("from nm_conce"),
            companyCondition() });
}

void TFrmNmIcimp::VPFldcod_paraClick(QObject *)
{
    runLookup(m_ui->VPFldcod_para, beneficiaryLookup(ItemKind::Parafiscal));
}

void TFrmNmIcimp::VPFldcod_provClick(QObject *)
{
    runLookup(m_ui->VPFldcod_prov, beneficiaryLookup(ItemKind::Provision));
}

void TFrmNmIcimp::VPFldcod_otroClick(QObject *)
{
    runLookup(m_ui->VPFldcod_otro, beneficiaryLookup(ItemKind::Other));
}

void TFrmNmIcimp::BtnReporteClick()
{
    guard([&] { BtnReporteClick(sender()); });
}

void TFrmNmIcimp::PrepararPgina1Click()
{
    guard([&] { PrepararPgina1Click(sender()); });
}

void TFrmNmIcimp::RevisionReglasClick()
{
    guard([&] { RevisionReglasClick(sender()); });
}

void TFrmNmIcimp::SimulacionContabilizacionClick()
{
    guard([&] { SimulacionContabilizacionClick(sender()); });
}

void TFrmNmIcimp::ImportarClick()
{
    guard([&] { ImportarClick(sender()); });
}

void TFrmNmIcimp::CopiarEmpresaClick()
{
    guard([&] { CopiarEmpresaClick(sender()); });
}

void TFrmNmIcimp::PgCtrlTipoChanging(bool &allowChange)
{
    if (!guard([&] { PgCtrlTipoChanging(sender(), allowChange); }))
        allowChange = false;
}

void TFrmNmIcimp::PgCtrlTipoChange()
{
    guard([&] { PgCtrlTipoChange(sender()); });
}

void TFrmNmIcimp::VPFldcod_gastClick()
{
    guard([&] { VPFldcod_gastClick(sender()); });
}

void TFrmNmIcimp::VPFldcod_cuenClick()
{
    guard([&] { VPFldcod_cuenClick(sender()); });
}

void TFrmNmIcimp::VPFldcod_ctrpClick()
{
    guard([&] { VPFldcod_ctrpClick(sender()); });
}

void TFrmNmIcimp::VPFldcod_concClick()
{
    guard([&] { VPFldcod_concClick(sender()); });
}

void TFrmNmIcimp::VPFldcod_paraClick()
{
    guard([&] { VPFldcod_paraClick(sender()); });
}

void TFrmNmIcimp::VPFldcod_provClick()
{
    guard([&] { VPFldcod_provClick(sender()); });
}

void TFrmNmIcimp::VPFldcod_otroClick()
{
    guard([&] { VPFldcod_otroClick(sender()); });
}
