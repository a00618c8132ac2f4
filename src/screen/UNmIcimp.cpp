#include "UNmIcimp.h"

#include "AppServer.h"
#include "CommaText.h"
#include "DLLUFORM.h"
#include "DNmIcimp.h"
#include "DReporte.h"
#include "Exceptions.h"
#include "Guarded.h"
#include "ItemType.h"
#include "PageControl.h"
#include "PendingRuleMark.h"
#include "RNmIcimp.h"
#include "RuleTools.h"
#include "SDCOMConnection.h"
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
#include "UpgradeProgressDialog.h"
#include "Usclientdataset.h"
#include "UtilVardel.h"
#include "VNmIcimpDmr.h"
#include "WriteLockProgress.h"
#include "ui_UNmIcimp.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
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
    // Each item type adds one WHEN branch with a subquery correlated to the row N. Concepts take
    // their name from NM_CONCE. The other types share NM_BEPRO and are told apart by IND_PROV, so
    // the same code under two indicators gives two different names.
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
    // The LEFT JOINs keep a rule on the list when its expense or an account is not found, with a
    // null name; the INNER JOIN drops a rule whose company is not registered. NM_CTACO is joined
    // twice, as C for COD_CUEN and as T for COD_CTRP. The AS names must stay equal to the name
    // fields.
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
    // The dataset is borrowed and must outlive this object, since the destructor calls it again.
    explicit ControlsDisabled(DataSet *dataSet)
        : m_dataSet(dataSet)
    {
        m_dataSet->disableControls();
    }
    ~ControlsDisabled() { m_dataSet->enableControls(); }
    // A copy would enable the controls a second time for one disable, so copying is ruled out.
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    DataSet *m_dataSet;
};

// Looks the global module up at each call, so a form created too early fails with a message naming
// the module instead of dereferencing a null pointer.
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

// The application's tag holds the current company's code. It is read at each call, so a lookup
// opened after a change of company filters by the new one. The text opens the WHERE clause, which
// lets callers add further conditions after it.
QString companyCondition()
{
    return QStringLiteral("where cod_empr = ") + QString::number(Application()->tag());
}

// The codes and names of a master of the current company.
QStringList masterLookup(const char *columns, const char *table)
{
    return { QStringLiteral("select ") + QLatin1StringView(columns),
        QStringLiteral("from ") + QLatin1StringView(table), companyCondition() };
}

// The beneficiaries of the current company that stand for items of `kind`.
QStringList beneficiaryLookup(ItemKind kind)
{
    // The last line continues the WHERE clause begun by `companyCondition`, so the order of the
    // four lines matters. The indicator keeps the kinds apart, because parafiscals, provisions and
    // others all live in nm_bepro.
    return { QStringLiteral("select cod_prov, nom_prov"), QStringLiteral("from nm_bepro"),
        companyCondition(),
        QStringLiteral("  and ind_prov = '%1'").arg(ItemTypes::of(kind).beneficiaryIndicator()) };
}

} // namespace

TFrmNmIcimp::TFrmNmIcimp(QObject *owner)
    : TfrmFormaMaestro(owner)
    , m_ui(std::make_unique<Ui::TFrmNmIcimp>())
    // The first opening of a database made before the history takes a while: shown, whoever
    // opens the connection while the form lives.
    , m_upgradeProgress(std::make_unique<UpgradeProgressDialog>(this))
{
    m_ui->setupUi(this);
    applyInheritedSettings();
    bindStoredReferences();
    bindHandlers();
    m_tools = new RuleTools(*this, MMnFrm(), this);
    // After the base form's own reaction, which shows the edit area.
    connect(dtsFrm(), &TDataSource::stateChanged, this, [this] { mainStateChanged(); });
    FormCreate(this);
}

// Defined here, where ui_UNmIcimp.h makes the `Ui` type complete, as `std::unique_ptr` needs in
// order to delete it.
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

void TFrmNmIcimp::bindHandlers()
{
    // The base form's listing controls, each handing itself to the listing's handler, which
    // previews or prints by who asked.
    connect(spbReporte(), &QToolButton::clicked, this,
        guarded(this, &TFrmNmIcimp::BtnReporteClick, spbReporte()));
    connect(spbPreview(), &QToolButton::clicked, this,
        guarded(this, &TFrmNmIcimp::BtnReporteClick, spbPreview()));
    for (QAction *command : { Imprimir3(), PrepararPgina1(), Imprimir1() })
        connect(command, &QAction::triggered, this,
            guarded(this, &TFrmNmIcimp::BtnReporteClick, command));

    TPageControl *tabs = m_ui->PgCtrlTipo;
    // A failure refuses the switch.
    connect(tabs, &TPageControl::changing, this, [this, tabs](bool &allowChange) {
        if (!guard([&] { PgCtrlTipoChanging(tabs, allowChange); }))
            allowChange = false;
    });
    connect(tabs, &TPageControl::change, this, guarded(this, &TFrmNmIcimp::PgCtrlTipoChange, tabs));

    // Each lookup runs on its master's statement for the company current at the click.
    const std::pair<TVPField *, LookupStatement> lookups[] = {
        { m_ui->VPFldcod_gast,
            [] { return masterLookup("cod_gast, nom_gast, tip_gast", "nm_gacon"); } },
        { m_ui->VPFldcod_cuen, [] { return masterLookup("cod_cuen, nom_cuen", "nm_ctaco"); } },
        { m_ui->VPFldcod_ctrp, [] { return masterLookup("cod_cuen, nom_cuen", "nm_ctaco"); } },
        { m_ui->VPFldcod_conc,
            [] { return masterLookup("cod_conc, nom_conc, tip_conc", "nm_conce"); } },
        { m_ui->VPFldcod_para, [] { return beneficiaryLookup(ItemKind::Parafiscal); } },
        { m_ui->VPFldcod_prov, [] { return beneficiaryLookup(ItemKind::Provision); } },
        { m_ui->VPFldcod_otro, [] { return beneficiaryLookup(ItemKind::Other); } },
    };
    for (const auto &[button, statement] : lookups)
        connect(button, &TVPField::clicked, this,
            guarded(this, &TFrmNmIcimp::runLookup, button, statement));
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

// Puts the cursor in the code edit when a new row starts. The previous state is swapped out at
// every call, so only the step into Insert counts: Browse to Insert moves the focus, while a
// repeated Insert leaves it where the user is working.
void TFrmNmIcimp::mainStateChanged()
{
    const DataSet::State previous = std::exchange(m_mainState, dtsFrm()->state());
    if (m_mainState != DataSet::State::Insert || previous == DataSet::State::Insert)
        return;
    if (TDBEdit *code = codeEditOfActiveTab())
        code->setFocus(Qt::OtherFocusReason);
}

// Several pages have an edit for the same field, so only the current page is searched. The field
// name is compared exactly, in lower case. Null means there is no page or no such edit on it, and
// the caller then leaves the focus alone.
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

// Reads the global each time, because `cmbEmpresaChange` may replace the user code with the one
// the server returns.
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

// The page numbers must match those in the switch of `PgCtrlTipoChanging`, which fills these
// bookmarks. Any other index gives a null bookmark, which `PgCtrlTipoChange` tests for.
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

int TFrmNmIcimp::company() const
{
    return Application()->tag();
}

SClientDataSet *TFrmNmIcimp::ruleDataSet() const
{
    return rulesModule().QryNmIcimp;
}

const ItemType &TFrmNmIcimp::itemTypeInView() const
{
    const int page = m_ui->PgCtrlTipo->activePageIndex();
    return ItemTypes::all[page >= 0 && page < int(ItemTypes::all.size()) ? page : 0];
}

bool TFrmNmIcimp::showItemType(const QString &letter)
{
    const ItemType *type = ItemTypes::find(letter);
    return type && selectItemType(letter)
        && m_ui->PgCtrlTipo->activePageIndex() == ItemTypes::indexOf(*type);
}

// True means only that the letter is known, not that the tab changed: `PgCtrlTipoChanging` can
// refuse the move. Callers therefore compare the active page with the wanted one afterwards.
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
    m_tools->setWritable(readOnly.isEmpty());
    // Under the base form's read-only note, above the grid and the edit area alike.
    if (!PendingRuleMark::offeredBy(DCOMCnction()->appServer()))
        return;
    m_pendingMark = new PendingRuleMark(
        DCOMCnction()->appServer(), rulesModule().QryNmIcimp, [] { return Application()->tag(); },
        DBGFrm(), this);
    if (auto *note = findChild<QLabel *>(QStringLiteral("LblSoloLectura")))
        if (auto *column = qobject_cast<QBoxLayout *>(note->parentWidget()->layout()))
            column->insertWidget(column->indexOf(note) + 1, m_pendingMark);
    m_pendingMark->reload();
}

void TFrmNmIcimp::rulesRewritten()
{
    // What was written may wait as proposals beside the rules in force, or was decided.
    if (m_pendingMark)
        m_pendingMark->reload();
}

// The base form handles the key first. `key` is passed by reference, so `EnterComoTab` works on
// whatever the base form left in it.
void TFrmNmIcimp::FormKeyPress(QObject *sender, QChar &key)
{
    TfrmFormaMaestro::FormKeyPress(sender, key);
    EnterComoTab(sender, key);
}

// One handler serves the preview and the print commands, and `isPreviewSender` decides between
// them. A sender it does not take for a preview prints.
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

// Runs before the tab changes and can stop it.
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
    // The change has not happened yet, so the active page is still the one being left. An empty
    // tab has no row to mark.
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
    // Work the user chose not to keep is dropped here, before the filter changes the rows under
    // it.
    main->cancel();
    {
        // The braces end the quiet period: the filter, the move and the row count are all done
        // before the controls are enabled again.
        const ControlsDisabled disabled(main);
        const int entering = m_ui->PgCtrlTipo->activePageIndex();
        if (entering >= 0 && entering < int(ItemTypes::all.size())) {
            const ItemType &tab = ItemTypes::all[entering];
            // The letter comes before the filter, because the record rules name rows by
            // `gStTipoConc`. With the order reversed, rows brought in by the new filter could be
            // named under the old tab's type.
            gStTipoConc = tab.letterText();
            main->setFilter(tab.filterText());
            if (TColumn *nameColumn = DBGFrm()->column(1))
                nameColumn->setTitleCaption(tab.gridTitle.toString());
            const Bookmark remembered = currentRec(entering);
            // A null bookmark, or one that no longer points to a row, is passed over, and the row
            // stays where the filter left it.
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
    if (m_pendingMark)
        m_pendingMark->reload();
}

void TFrmNmIcimp::runLookup(TVPField *button, LookupStatement statement)
{
    button->sqlLines().clear();
    button->sqlLines().append(statement());
    if (!Captura)
        throw Exception(QStringLiteral("El diálogo de búsqueda (Captura) no existe."));
    Captura->MostrarCaptura(button);
}
