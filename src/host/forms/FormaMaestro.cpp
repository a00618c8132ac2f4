/*
 * Builds and runs a maintenance screen in which a grid and an edit area take turns over one data
 * source. FormCreate names the server, loads the companies and then opens the main dataset for the
 * current company, so the data source needs its dataset before that call. Escape, closing and a
 * change of company pass through mayLeaveRecord, which may ask the user, and then
 * dropPendingRecord, which cancels; closeForGood skips the question. Key presses inside the form
 * are caught by an application-wide filter, offered to FormKeyPress and then sent on to their
 * control.
 */
#include "FormaMaestro.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Glyphs.h"
#include "ModalDialogs.h"
#include "SDCOMConnection.h"
#include "TDBEdit.h"
#include "TDBRadioGroup.h"
#include "TDataSource.h"
#include "TVNavegador.h"
#include "TVNotas.h"
#include "TVPField.h"
#include "TVSDBQbe.h"
#include "TVardelDBgrid.h"
#include "TVsCmbCodigo.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// openMainDataSet writes this name into the statement and reopenMainDataSet looks the parameter up
// by it, so both must go on using the same constant.
const char *const companyParameter = "FRM_COD_EMPR";

// Both ends are allowed: 0 and largestSide pass, -1 and largestSide + 1 raise. `name` goes into
// the message after "La", so it has to be a feminine noun such as "anchura".
void checkSide(int pixels, const QString &name)
{
    if (pixels < 0 || pixels > TfrmFormaMaestro::largestSide)
        throw Exception(QStringLiteral("La %1 %2 no es válida para el formulario: debe estar entre "
                                       "0 y %3 píxeles.")
                            .arg(name)
                            .arg(pixels)
                            .arg(TfrmFormaMaestro::largestSide));
}

QFrame *makePanel(QWidget *parent, const char *name, QFrame::Shape shape = QFrame::StyledPanel,
    QFrame::Shadow shadow = QFrame::Raised)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(shape);
    panel->setFrameShadow(shadow);
    return panel;
}

QToolButton *makeButton(QWidget *parent, const char *name, Glyph glyph, const QString &hint)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(glyphIcon(glyph));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFixedSize(25, 25);
    // A click leaves the focus where it was, so pressing a tool does not by itself take the user
    // out of the field being edited.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QLabel *makeCaption(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Finds the key code for a character that FormKeyPress put in place of the typed one. Qt's codes
// for Latin letters are those of the capitals, so 'a' (0x61) gives 0x41, Key_A. Return, Tab,
// Backspace and Escape have codes outside the character range and need their own cases.
Qt::Key keyOf(QChar character)
{
    switch (character.unicode()) {
    case u'\r':
        return Qt::Key_Return;
    case u'\t':
        return Qt::Key_Tab;
    case u'\b':
        return Qt::Key_Backspace;
    case 0x1b:
        return Qt::Key_Escape;
    default:
        return Qt::Key(character.toUpper().unicode());
    }
}

// True while a record is being edited or inserted, whether or not anything was changed in it. A
// null dataset has nothing pending, so callers need not test for one.
bool isPending(const DataSet *dataSet)
{
    return dataSet
        && (dataSet->state() == DataSet::State::Edit || dataSet->state() == DataSet::State::Insert);
}

// What the user wants done with the pending record. Discard is only an answer: the cancelling is
// left to dropPendingRecord.
enum class SaveAnswer { Save, Discard, Stay };

SaveAnswer askToSave(QWidget *parent)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmar"),
        QStringLiteral("¿Desea guardar los cambios?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    // A box closed by anything but Sí or No (an unload closing the module's dialogs) stays.
    ModalDialogs::exec(box);
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        return SaveAnswer::Save;
    if (box.clickedButton() == box.button(QMessageBox::No))
        return SaveAnswer::Discard;
    return SaveAnswer::Stay;
}

} // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QObject *owner)
    : QWidget(qobject_cast<QWidget *>(owner))
{
    // The host's application object is no widget and cannot be the form's Qt parent, so own()
    // takes charge of its lifetime and the form stays a top-level window. An owner that is neither
    // a widget nor the application object leaves the form without anyone here to free it.
    if (auto *application = qobject_cast<HostApplication *>(owner))
        application->own(this);

    m_connection = new SDCOMConnection(this);
    // formConnection finds the connection by this object name, so components placed on the form
    // depend on it.
    m_connection->setObjectName(QStringLiteral("DCOMCnction"));
    m_dataSource = new TDataSource(this);
    m_dataSource->setObjectName(QStringLiteral("dtsFrm"));
    m_companies = new SClientDataSet(this);
    m_companies->setObjectName(QStringLiteral("CdsGnEmpre"));
    m_companies->setRemoteServer(m_connection);
    m_companies->setProviderName(QStringLiteral("DtsPGeneral"));
    m_companies->setCommandText(
        QStringLiteral("SELECT COD_EMPR, NOM_EMPR, INI_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
    m_general = new SClientDataSet(this);
    m_general->setObjectName(QStringLiteral("CdsGeneral"));
    m_general->setRemoteServer(m_connection);
    m_general->setProviderName(QStringLiteral("DtsPGeneral"));

    // Has to come after the data source exists, since the controls are tied to it as they are
    // built, and before the connections below, which use the grid, the view button and the
    // selector.
    buildLayout();

    connect(m_dataSource, &TDataSource::layoutChanged, this, [this] { showRecordCount(); });
    connect(m_dataSource, &TDataSource::dataSetChanged, this, [this] { showRecordCount(); });
    connect(m_dataSource, &TDataSource::stateChanged, this, [this] {
        showRecordCount();
        mainStateChanged();
    });
    connect(m_grid, &TVardelDBgrid::rowDoubleClicked, this, &TfrmFormaMaestro::showEditArea);
    connect(m_viewButton, &QToolButton::clicked, this, [this] {
        if (isEditAreaShown())
            showGrid();
        else
            showEditArea();
    });
    // QComboBox sends activated only for a choice made by the user. Setting the code from
    // loadCompanies or companyChosen therefore does not come back here as another change of
    // company.
    connect(m_companySelector, &QComboBox::activated, this, &TfrmFormaMaestro::companyChosen);

    qApp->installEventFilter(this);
}

TfrmFormaMaestro::~TfrmFormaMaestro()
{
    // The body runs while the child objects still live, because Qt deletes them later, in the base
    // class destructor; m_dataSource can still be used here.
    qApp->removeEventFilter(this);
    // Datasets closing as the children go must not call back into a form that is no more.
    m_dataSource->disconnect(this);
}

void TfrmFormaMaestro::buildLayout()
{
    auto *form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    // The host sizes the form, also below what its contents need, as it does when embedded.
    form->setSizeConstraint(QLayout::SetNoConstraint);

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MMnFrm"));
    m_fileMenu = m_menuBar->addMenu(QStringLiteral("&Archivo"));
    m_fileMenu->setObjectName(QStringLiteral("Archivo1"));
    m_preview
        = m_fileMenu->addAction(glyphIcon(Glyph::Preview), QStringLiteral("&Vista Preliminar"));
    m_preview->setObjectName(QStringLiteral("Imprimir3"));
    m_pageSetup = m_fileMenu->addAction(QStringLiteral("Preparar &Página"));
    m_pageSetup->setObjectName(QStringLiteral("PrepararPgina1"));
    m_print = m_fileMenu->addAction(glyphIcon(Glyph::Print), QStringLiteral("&Imprimir"));
    m_print->setObjectName(QStringLiteral("Imprimir1"));
    form->setMenuBar(m_menuBar);

    // Top band: the tools on the left, the logo on the right.
    QFrame *gridPanel = makePanel(this, "GridPanel1", QFrame::NoFrame);
    gridPanel->setFixedHeight(65);
    auto *band = new QHBoxLayout(gridPanel);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(1);
    QFrame *menuPanel = makePanel(gridPanel, "PnlMenu");
    auto *tools = new QVBoxLayout(menuPanel);
    tools->setContentsMargins(4, 3, 4, 3);
    tools->setSpacing(3);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    m_navigator = new TVNavegador(menuPanel);
    m_navigator->setObjectName(QStringLiteral("VNvgdrFrm"));
    m_navigator->setDataSource(m_dataSource);
    m_navigator->setFlat(true);
    buttons->addWidget(m_navigator);
    auto *separator = new QFrame(menuPanel);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);
    buttons->addWidget(separator);
    m_qbe = new TVSDBQbe(menuPanel);
    m_qbe->setObjectName(QStringLiteral("DBQbe1"));
    m_qbe->setFlat(true);
    m_qbe->setFixedSize(25, 25);
    buttons->addWidget(m_qbe);
    m_notes = new TVNotas(menuPanel);
    m_notes->setObjectName(QStringLiteral("NotasVardel"));
    m_notes->setFixedSize(25, 25);
    buttons->addWidget(m_notes);
    m_reportButton = makeButton(menuPanel, "spbReporte", Glyph::Print, QStringLiteral("Imprimir"));
    buttons->addWidget(m_reportButton);
    m_previewButton
        = makeButton(menuPanel, "spbPreview", Glyph::Preview, QStringLiteral("Vista Preliminar"));
    buttons->addWidget(m_previewButton);
    m_viewButton = makeButton(menuPanel, "spbVista", Glyph::SwitchView,
        QStringLiteral("Cambiar entre la lista y la edición"));
    // A click flips the checked state by itself, before the clicked handler runs. showEditArea and
    // showGrid then set it to match the page, which also keeps it right when the page changes
    // without a click.
    m_viewButton->setCheckable(true);
    buttons->addWidget(m_viewButton);
    buttons->addStretch();
    tools->addLayout(buttons);
    auto *companyRow = new QHBoxLayout;
    companyRow->setSpacing(6);
    QLabel *companyCaption = makeCaption(menuPanel, QStringLiteral("Empresa:"));
    companyRow->addWidget(companyCaption);
    m_companySelector = new TVsCmbCodigo(menuPanel);
    m_companySelector->setObjectName(QStringLiteral("cmbEmpresa"));
    m_companySelector->setMinimumWidth(300);
    // Only a click gives the selector the focus, so Tab passes it by and goes on to the fields.
    m_companySelector->setFocusPolicy(Qt::ClickFocus);
    companyCaption->setBuddy(m_companySelector);
    companyRow->addWidget(m_companySelector);
    companyRow->addStretch();
    tools->addLayout(companyRow);
    band->addWidget(menuPanel, 1);

    QFrame *logoPanel = makePanel(gridPanel, "PnlVardel");
    logoPanel->setFixedWidth(186);
    auto *logoLayout = new QHBoxLayout(logoPanel);
    logoLayout->setContentsMargins(2, 2, 2, 2);
    m_logo = new QLabel(logoPanel);
    m_logo->setObjectName(QStringLiteral("ImgVardel"));
    m_logo->setFixedHeight(57);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setPixmap(vardelLogo(172, 53));
    m_logo->setToolTip(QStringLiteral("Acerca de Vardel"));
    logoLayout->addWidget(m_logo);
    band->addWidget(logoPanel);
    form->addWidget(gridPanel);

    // Main area: the grid or the edit area, the audit line and the status line.
    QFrame *mainPanel = makePanel(this, "PnlFrmPrncpal", QFrame::NoFrame);
    auto *mainLayout = new QVBoxLayout(mainPanel);
    mainLayout->setContentsMargins(1, 1, 1, 1);
    QFrame *panel2 = makePanel(mainPanel, "Panel2", QFrame::StyledPanel, QFrame::Sunken);
    auto *inner = new QVBoxLayout(panel2);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->setSpacing(2);

    m_readOnlyNote = new QLabel(panel2);
    m_readOnlyNote->setObjectName(QStringLiteral("LblSoloLectura"));
    m_readOnlyNote->setWordWrap(true);
    m_readOnlyNote->setContentsMargins(6, 3, 6, 3);
    m_readOnlyNote->setAutoFillBackground(true);
    {
        // Background and text colours are set together, so the note stays readable under a dark
        // theme, whose light text would be lost on the pale yellow.
        QPalette palette = m_readOnlyNote->palette();
        palette.setColor(QPalette::Window, QColor(255, 244, 196));
        palette.setColor(QPalette::WindowText, Qt::black);
        m_readOnlyNote->setPalette(palette);
    }
    m_readOnlyNote->hide();
    inner->addWidget(m_readOnlyNote);

    QFrame *gridArea = makePanel(panel2, "PnlGrdFrm");
    m_place = new QStackedLayout(gridArea);
    m_place->setContentsMargins(6, 6, 6, 6);
    m_grid = new TVardelDBgrid(gridArea);
    m_grid->setObjectName(QStringLiteral("DBGFrm"));
    m_grid->setDataSource(m_dataSource);
    // The stacked layout shows the first page it receives, so the form starts on the grid, in step
    // with the unchecked view button.
    m_place->addWidget(m_grid);
    m_scrollBox = new QScrollArea(gridArea);
    m_scrollBox->setObjectName(QStringLiteral("ScBFrm"));
    // The edit area keeps the size it was given, and scroll bars appear when the form is smaller;
    // it is not squeezed or stretched to fit.
    m_scrollBox->setWidgetResizable(false);
    // Only the fields inside it are stops for Tab and Enter.
    m_scrollBox->setFocusPolicy(Qt::NoFocus);
    auto *emptyArea = new QWidget;
    emptyArea->setObjectName(QStringLiteral("ScBFrmContenido"));
    m_scrollBox->setWidget(emptyArea);
    m_place->addWidget(m_scrollBox);
    inner->addWidget(gridArea, 1);

    QFrame *auditPanel = makePanel(panel2, "pnlAuditor");
    auditPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *audit = new QHBoxLayout(auditPanel);
    audit->setContentsMargins(6, 0, 6, 2);
    audit->setSpacing(6);
    m_auditOperation = new TDBRadioGroup(auditPanel);
    m_auditOperation->setObjectName(QStringLiteral("dbrgAuditor"));
    m_auditOperation->setCaption(QStringLiteral(" Operación "));
    m_auditOperation->setItems({ QStringLiteral("Adición"), QStringLiteral("Modificación") });
    // Listed in the order of the captions above: "A" goes with Adición and "M" with Modificación.
    // Reordering one list means reordering the other.
    m_auditOperation->setValues({ QStringLiteral("A"), QStringLiteral("M") });
    m_auditOperation->setColumns(2);
    m_auditOperation->setReadOnly(true);
    m_auditOperation->setFixedWidth(221);
    m_auditOperation->setFocusPolicy(Qt::NoFocus);
    m_auditOperation->setDataSource(m_dataSource);
    m_auditOperation->setDataField(QStringLiteral("ACT_ESTA"));
    audit->addWidget(m_auditOperation);
    audit->addWidget(makeCaption(auditPanel, QStringLiteral("Usuario:")));
    m_auditUser = new TDBEdit(auditPanel);
    m_auditUser->setObjectName(QStringLiteral("DBEUsuario"));
    m_auditUser->setDataSource(m_dataSource);
    m_auditUser->setDataField(QStringLiteral("ACT_USUA"));
    m_auditUser->setReadOnly(true);
    m_auditUser->setFocusPolicy(Qt::NoFocus);
    m_auditUser->setFixedWidth(90);
    audit->addWidget(m_auditUser);
    audit->addWidget(makeCaption(auditPanel, QStringLiteral("Fecha:")));
    m_auditTime = new TDBEdit(auditPanel);
    m_auditTime->setObjectName(QStringLiteral("DBEHora"));
    m_auditTime->setDataSource(m_dataSource);
    m_auditTime->setDataField(QStringLiteral("ACT_HORA"));
    m_auditTime->setReadOnly(true);
    m_auditTime->setFocusPolicy(Qt::NoFocus);
    m_auditTime->setFixedWidth(150);
    audit->addWidget(m_auditTime);
    audit->addStretch();
    inner->addWidget(auditPanel);

    QFrame *statusPanel = makePanel(panel2, "PnlStatus");
    statusPanel->setFixedHeight(25);
    auto *status = new QHBoxLayout(statusPanel);
    status->setContentsMargins(6, 0, 6, 0);
    status->addWidget(new QLabel(QStringLiteral("Registros:"), statusPanel));
    m_recordCount = new QLabel(QStringLiteral("0"), statusPanel);
    m_recordCount->setObjectName(QStringLiteral("LblRegistros"));
    m_recordCount->setMinimumWidth(60);
    status->addWidget(m_recordCount);
    status->addStretch();
    inner->addWidget(statusPanel);

    mainLayout->addWidget(panel2);
    form->addWidget(mainPanel, 1);
}

// Searches the children at every depth and gives null when no frame has that name.
QFrame *TfrmFormaMaestro::panel(const char *name) const
{
    return findChild<QFrame *>(QString::fromLatin1(name));
}

// Takes the size whole or not at all. Qt's resize quietly keeps within the widget's minimum and
// maximum, so the result is compared with what was asked: with a minimum width of 400, asking for
// 300 yields 400, the earlier size is put back and an exception names the limits.
void TfrmFormaMaestro::CambiarTamano(int width, int height)
{
    checkSide(width, QStringLiteral("anchura"));
    checkSide(height, QStringLiteral("altura"));
    const QSize asked(width, height);
    const QSize before = size();
    resize(asked);
    if (size() == asked)
        return;
    resize(before);
    // The upper limits shown are the lower of the widget's maximum and largestSide, because
    // checkSide already refuses anything above the latter.
    throw Exception(QStringLiteral("El formulario no admite el tamaño de %1 x %2 píxeles: admite "
                                   "de %3 x %4 a %5 x %6.")
                        .arg(width)
                        .arg(height)
                        .arg(minimumWidth())
                        .arg(minimumHeight())
                        .arg(std::min(maximumWidth(), largestSide))
                        .arg(std::min(maximumHeight(), largestSide)));
}

// An empty reason makes the form writable again. The notes and lookups are searched for at the
// moment of the call, so components added afterwards are not reached until it is called again.
void TfrmFormaMaestro::setReadOnly(const QString &reason)
{
    m_readOnlyReason = reason;
    const bool readOnly = !reason.isEmpty();
    m_navigator->setReadOnly(readOnly);
    // Without this, typing in a data control would put the dataset into edit state on its own.
    m_dataSource->setAutoEdit(!readOnly);
    m_grid->setReadOnly(readOnly);
    for (TVNotas *notes : findChildren<TVNotas *>())
        notes->setReadOnly(readOnly);
    // A lookup's choice starts an edit, as typing does: on a screen that only reads there is
    // none to offer.
    for (TVPField *lookup : findChildren<TVPField *>())
        lookup->setEnabled(!readOnly);
    m_readOnlyNote->setText(reason);
    m_readOnlyNote->setVisible(readOnly);
}

void TfrmFormaMaestro::CambiarAltura(int height)
{
    CambiarTamano(width(), height);
}

void TfrmFormaMaestro::FormCreate(QObject *)
{
    // The login's server is only a fallback: a form that already names its server by either
    // property keeps it, and neither global is mixed in.
    if (m_connection->serverGUID().isEmpty() && m_connection->serverName().isEmpty()) {
        m_connection->setServerGUID(gStServerGUID);
        m_connection->setServerName(gStServerName);
    }
    m_grid->setColorFilaA(QColor(Qt::white));
    m_grid->setColorFilaB(palette().color(QPalette::ToolTipBase));
    m_grid->setColorFoco(palette().color(QPalette::Highlight));

    // A form built outside a module's load knows no server: it has nothing to read yet.
    if (m_connection->serverGUID().isEmpty() && m_connection->serverName().isEmpty())
        return;
    // The companies come first because loadCompanies raises when the current company does not
    // exist, and the main dataset is then not opened at all.
    loadCompanies();
    openMainDataSet();

    // Only what is still empty is filled in, so values a form set before this call stand.
    if (m_notes->codiUsua().isEmpty())
        m_notes->setCodiUsua(gStCodiUsua);
    if (m_notes->forma().isEmpty())
        m_notes->setForma(objectName());
    if (m_notes->tituloForma().isEmpty())
        m_notes->setTituloForma(windowTitle());
    if (!m_notes->dataSet())
        m_notes->setDataSet(m_dataSource->dataSet());
    showRecordCount();

    if (!m_companySelector->codigo().isEmpty()) {
        // m_creating keeps the change handler from reading the main dataset twice. With tag 3 it
        // was just opened on 3 and is left alone. With tag 0 and login company 5 it was opened on
        // 0, because loadCompanies selects 5 without touching the tag; the handler sets the tag to
        // 5 and, as 0 differs from 5, reopens it.
        const QScopedValueRollback creating(m_creating, true);
        guard([&] { cmbEmpresaChange(m_companySelector); });
    }
}

// Acts on Escape only, and only while a record is pending; other keys pass unchanged. Nulling the
// key tells filterKey to swallow it, which happens when the user chooses to stay or the save was
// refused.
void TfrmFormaMaestro::FormKeyPress(QObject *, QChar &key)
{
    if (key != QChar(0x1b) || !isPending(m_dataSource->dataSet()))
        return;
    if (!mayLeaveRecord()) {
        key = QChar();
        return;
    }
    // Passed on: the control showing the record lets go of what it was editing too.
    dropPendingRecord();
}

// True means the caller may go on, not that the record is finished: after Discard, or when nothing
// had been changed, the dataset is still in edit or insert state. Callers therefore follow it with
// dropPendingRecord, which does nothing if the record was posted.
bool TfrmFormaMaestro::mayLeaveRecord()
{
    DataSet *main = m_dataSource->dataSet();
    if (!isPending(main) || !main->isEdited())
        return true;
    switch (askToSave(window())) {
    case SaveAnswer::Save:
        // As the navigator posts: a text a field refused is said and the user stays to correct
        // it; a record another user changed meanwhile shows as it is now.
        m_navigator->btnClick(TVNavegador::Post);
        // A refused post leaves the dataset in edit or insert state, so the outcome is read from
        // that state.
        return !isPending(main);
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Stay:
        return false;
    }
    return false;
}

// Joins both steps for closeEvent. FormKeyPress and companyChosen call them separately because
// they have something of their own to undo when the user stays.
bool TfrmFormaMaestro::leaveRecord()
{
    if (!mayLeaveRecord())
        return false;
    dropPendingRecord();
    return true;
}

void TfrmFormaMaestro::closeForGood()
{
    // close() delivers its event before it returns, so the flag is up for just this one closing
    // and comes down even if something throws.
    const QScopedValueRollback going(m_closingForGood, true);
    close();
}

void TfrmFormaMaestro::dropPendingRecord()
{
    if (DataSet *main = m_dataSource->dataSet(); isPending(main))
        main->cancel();
}

void TfrmFormaMaestro::closeEvent(QCloseEvent *event)
{
    if (m_closingForGood) {
        // Guarded apart from the closing itself, so trouble in cancelling the record does not keep
        // the form open.
        guard([&] { dropPendingRecord(); });
        QWidget::closeEvent(event);
        return;
    }
    // Starts false so that an error raised before the answer is known counts as staying, and the
    // form remains open with its record.
    bool leave = false;
    guard([&] { leave = leaveRecord(); });
    if (!leave) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// By now the selector shows the new company while the application's tag still holds the old one.
// That is why the tag can supply the code to go back to when the user stays, and why it must not
// be changed before the question is answered.
void TfrmFormaMaestro::companyChosen()
{
    bool leave = false;
    guard([&] { leave = mayLeaveRecord(); });
    if (!leave) {
        // The user stays on the record, in the company it belongs to.
        m_companySelector->setCodigo(QString::number(Application()->tag()));
        return;
    }
    // The pending record is cancelled first, because cmbEmpresaChange closes and reopens the
    // dataset it belongs to.
    guard([&] {
        dropPendingRecord();
        cmbEmpresaChange(m_companySelector);
    });
}

// Fills the selector afresh and selects the current company, without changing the application's
// tag; that is left to cmbEmpresaChange.
void TfrmFormaMaestro::loadCompanies()
{
    m_companies->close();
    m_companies->open();
    m_companySelector->clearCodigos();
    // Looked up once: the two fields give the values of whichever row the loop stands on.
    Field *code = m_companies->fieldByName(QStringLiteral("COD_EMPR"));
    Field *name = m_companies->fieldByName(QStringLiteral("NOM_EMPR"));
    for (m_companies->first(); !m_companies->eof(); m_companies->next())
        m_companySelector->addCodigo(
            QStringLiteral("%1 - %2").arg(code->asString(), name->asString().trimmed()),
            code->asString());
    m_companies->first();

    // The tag wins, and the login's company counts only while the tag is 0. Tag 3 gives 3 whatever
    // the login says; tag 0 with " 12 " gives 12; tag 0 with an empty or non-numeric login code
    // stays 0, which opens the form on no company.
    int current = Application()->tag();
    bool fromLogin = false;
    const int loginCompany = gStCodiEmpr.trimmed().toInt(&fromLogin);
    if (current == 0 && fromLogin)
        current = loginCompany;
    // On a company that does not exist the screen would show nothing and still take new rules.
    // Company 0 names none: the form opens on no company.
    if (current != 0 && m_companySelector->indexOfCodigo(QString::number(current)) < 0) {
        QStringList known;
        for (int i = 0; i < m_companySelector->count(); ++i)
            known.append(m_companySelector->itemText(i));
        throw Exception(known.isEmpty()
                ? QStringLiteral("La empresa %1 no existe: no hay empresas registradas.")
                      .arg(current)
                : QStringLiteral(
                    "La empresa %1 no existe. Elija una de las empresas registradas:\n%2")
                      .arg(QString::number(current), known.join(u'\n')));
    }
    m_companySelector->setCodigo(QString::number(current));
}

// Prepares and opens the screen's main dataset, or does nothing when the data source has none. It
// rewrites the command text in place, so a later change of company goes through reopenMainDataSet,
// which only renews the parameter's value and never wraps the statement again.
void TfrmFormaMaestro::openMainDataSet()
{
    DataSet *main = m_dataSource->dataSet();
    if (!main)
        return;
    auto *clientDataSet = qobject_cast<SClientDataSet *>(main);
    if (clientDataSet && !clientDataSet->remoteServer())
        clientDataSet->setRemoteServer(m_connection);
    main->close();

    // Kept as the screen wrote it, before the company condition is put around it.
    m_mainStatement = main->commandText();
    QString base = m_mainStatement.trimmed();
    // A dataset without a statement is read from its main table. This text is used only inside the
    // company condition; with no company field the command text stays as it was.
    if (base.isEmpty() && clientDataSet && !clientDataSet->sMainTable().isEmpty())
        base = QStringLiteral("SELECT * FROM ") + clientDataSet->sMainTable();
    // With base "SELECT * FROM T" and company field COD_EMPR, the statement becomes "SELECT * FROM
    // (SELECT * FROM T) FRM WHERE FRM.COD_EMPR = :FRM_COD_EMPR". The inner statement must
    // therefore return the company column under that name.
    const bool byCompany = !m_companyField.isEmpty() && !base.isEmpty();
    if (byCompany) {
        // The company goes in as a bound parameter around the screen's own statement, so the
        // statement may have joins, aliases and a WHERE of its own.
        main->setCommandText(QStringLiteral("SELECT * FROM (%1) FRM WHERE FRM.%2 = :%3")
                                 .arg(base, m_companyField, QString::fromLatin1(companyParameter)));
        Param &company = main->params().byName(QString::fromLatin1(companyParameter));
        company.setDataType(FieldType::SmallInt);
        company.setAsSmallInt(Application()->tag());
    }
    main->open();
    // Recorded only after open has succeeded, so it names the company whose rows were really read;
    // cmbEmpresaChange relies on it at creation.
    m_mainCompany = Application()->tag();
    // A criteria entry tied to some other dataset is left alone.
    if (m_qbe->dataSet() == main) {
        m_qbe->Inicializar(false);
        if (byCompany)
            m_qbe->setTag(1);
    }
}

// Reads the main dataset again for the company in the application's tag, so the tag has to be set
// beforehand. A statement without the company parameter is simply closed and opened.
void TfrmFormaMaestro::reopenMainDataSet()
{
    DataSet *main = m_dataSource->dataSet();
    if (!main)
        return;
    if (Param *company = main->params().find(QString::fromLatin1(companyParameter)))
        company->setAsSmallInt(Application()->tag());
    main->close();
    main->open();
    m_mainCompany = Application()->tag();
}

void TfrmFormaMaestro::cmbEmpresaChange(QObject *)
{
    const QString code = m_companySelector->codigo();
    bool ok = false;
    const int company = code.toInt(&ok);
    // An empty or non-numeric code changes nothing: tag, login global and dataset stay on the
    // previous company.
    if (!ok)
        return;
    // Set before the reopening below, which takes the company from the tag and not from the
    // selector.
    Application()->setTag(company);
    gStCodiEmpr = code;
    // Raised at creation, the rules were opened a moment ago on this very company.
    if (!m_creating || m_mainCompany != company)
        reopenMainDataSet();
}

// Each call replaces the previous list. The components are only remembered, not owned, and null
// entries are skipped. Their datasets that have no connection yet get the form's; those with one
// of their own keep it.
void TfrmFormaMaestro::DwAsignarRptPreview(const QList<QObject *> &components)
{
    m_reportComponents.clear();
    for (QObject *component : components) {
        if (!component)
            continue;
        m_reportComponents.append(component);
        // findChildren does not include the object it is called on, so a component that is itself
        // a dataset is added by hand.
        QList<SClientDataSet *> dataSets = component->findChildren<SClientDataSet *>();
        if (auto *own = qobject_cast<SClientDataSet *>(component))
            dataSets.prepend(own);
        for (SClientDataSet *dataSet : std::as_const(dataSets))
            if (!dataSet->remoteServer())
                dataSet->setRemoteServer(m_connection);
    }
}

// Components freed since they were assigned are left out, so the list may be shorter than the one
// given.
QList<QObject *> TfrmFormaMaestro::reportComponents() const
{
    QList<QObject *> components;
    for (const QPointer<QObject> &component : m_reportComponents)
        if (component)
            components.append(component.data());
    return components;
}

// Tells a request for the preview, from the tool button or the menu action, from one to print. A
// null sender is not a preview.
bool TfrmFormaMaestro::isPreviewSender(const QObject *sender) const
{
    return sender && (sender == m_previewButton || sender == m_preview);
}

// The scroll area takes ownership of `area` and deletes the widget it held before, so pointers to
// the earlier area or its fields are dead after this call. The new area needs a size of its own,
// since it is not resized to fit.
void TfrmFormaMaestro::setEditArea(QWidget *area)
{
    m_scrollBox->setWidget(area);
}

QWidget *TfrmFormaMaestro::editArea() const
{
    return m_scrollBox->widget();
}

bool TfrmFormaMaestro::isEditAreaShown() const
{
    return m_place->currentWidget() == m_scrollBox;
}

void TfrmFormaMaestro::showEditArea()
{
    m_place->setCurrentWidget(m_scrollBox);
    m_viewButton->setChecked(true);
}

void TfrmFormaMaestro::showGrid()
{
    m_place->setCurrentWidget(m_grid);
    m_viewButton->setChecked(false);
}

void TfrmFormaMaestro::mainStateChanged()
{
    const DataSet::State state = m_dataSource->state();
    // A value typed into a grid cell (its editor has the focus) edits the row in place: the
    // grid, with the focus, stays.
    const QWidget *focus = QApplication::focusWidget();
    // The focus must be inside the grid, not on the grid itself: an edit begun from the navigator
    // while the grid has the focus still opens the edit area.
    if (state == DataSet::State::Edit && focus != m_grid && m_grid->isAncestorOf(focus))
        return;
    // An insert opens the edit area even from a grid cell. Going back to browsing switches
    // nothing, so after a save the user stays on the page in view.
    if (state == DataSet::State::Edit || state == DataSet::State::Insert)
        showEditArea();
}

void TfrmFormaMaestro::showRecordCount()
{
    DataSet *main = m_dataSource->activeDataSet();
    // A missing or closed dataset shows as 0.
    m_recordCount->setText(QString::number(main && main->isActive() ? main->recordCount() : 0));
}

bool TfrmFormaMaestro::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and so also sees the keys that filterKey sends on itself;
    // without the flag each would be caught again without end.
    if (event->type() == QEvent::KeyPress && !m_resending)
        return filterKey(watched, static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool TfrmFormaMaestro::filterKey(QObject *watched, QKeyEvent *event)
{
    auto *target = qobject_cast<QWidget *>(watched);
    // Limits the filter to keys for this form or a widget inside it that produce exactly one
    // character. Arrows and function keys have no text and go their usual way. Dialogs are windows
    // of their own, which isAncestorOf does not count as inside the form, so Escape there is not
    // taken for the record's.
    if (!target || (target != this && !isAncestorOf(target)) || event->text().size() != 1)
        return false;
    const QChar typed = event->text().front();
    QChar key = typed;
    // Returning true ends the key here, both when FormKeyPress nulled it and when it failed.
    if (!guard([&] { FormKeyPress(this, key); }) || key.isNull())
        return true;
    // Delivered here, once, as FormKeyPress left it; the event's first delivery stops, so the key
    // does not reach the control's parents twice.
    m_resending = true;
    if (key == typed) {
        // The same event goes on, keeping its key code, modifiers and repeat flag. If the control
        // ignores it, sendEvent offers it to the parents in turn, all while the flag is up.
        QCoreApplication::sendEvent(target, event);
    } else {
        // A replaced character needs a new event whose code and text agree: 'a' turned into 'A' is
        // sent as Key_A with the text "A" and the original modifiers.
        QKeyEvent changed(
            QEvent::KeyPress, keyOf(key), event->modifiers(), QString(key), event->isAutoRepeat());
        QCoreApplication::sendEvent(target, &changed);
        event->setAccepted(changed.isAccepted());
    }
    m_resending = false;
    event->accept();
    return true;
}
