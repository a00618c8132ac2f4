/*
 * Turns a lookup definition into a modal search and copies the chosen row back to the caller.
 * MostrarCaptura records the button and the way to open, then PrepararCaptura opens the statement
 * under a condition no row meets, so the columns are known before the dialog shows. Showing it
 * runs FormShow, which fetches the rows or starts the criteria and fills the column chooser.
 * Searching, grid moves and data changes meet in m_searchMissed, which helps decide whether a row
 * may be accepted. acceptRow gathers the values in FValores and writes the target fields;
 * PrepararCaptura hands the values over once the modal loop ends.
 */
#include "DLLUFORM.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "Glyphs.h"
#include "LookupMessages.h"
#include "ModalDialogs.h"
#include "SearchKey.h"
#include "TDataSource.h"
#include "TVNavegador.h"
#include "TVPField.h"
#include "TVSDBQbe.h"
#include "TVardelDBgrid.h"
#include "TVsCmbCodigo.h"
#include "TextFunctions.h"
#include "Ugnnorma.h"
#include "Usclientdataset.h"
#include "ui_DLLUFORM.h"

#include <QDate>
#include <QKeyEvent>
#include <QShowEvent>

#include <algorithm>

TCaptura *Captura = nullptr;

QPointer<TVPField> gBtnActual;
QStringList gSlTitulos;
bool gBoDobleClic = false;
QString gStBusqueda;

void releaseLookupState()
{
    gBtnActual = nullptr;
    gSlTitulos = QStringList();
    gBoDobleClic = false;
    gStBusqueda = QString();
}

namespace {
// The trimmed upper-case form in which lookup definitions compare names.
QString normalizedName(const QString &name)
{
    return Trim(UpperCaseAscii(name));
}

// Puts a field's Tag back however the write it marks ends.
class TagRaise {
public:
    explicit TagRaise(Field *field)
        : m_field(field)
        , m_saved(field->tag())
    {
        // The raised Tag marks the field only while the write runs: a Tag of 5 reads 1005 to code
        // triggered by the assignment, then 5 again.
        m_field->setTag(m_saved + 1000);
    }
    ~TagRaise() { m_field->setTag(m_saved); }
    // A copy would put the Tag back when it died, while the write was still running.
    TagRaise(const TagRaise &) = delete;
    TagRaise &operator=(const TagRaise &) = delete;

private:
    Field *m_field;
    int m_saved;
};
} // namespace

TCaptura::TCaptura(QObject *owner, Widgets widgets)
    : QDialog(qobject_cast<QWidget *>(owner))
{
    // An owner that is no widget gives the dialog a null parent, so the application has to take
    // ownership explicitly.
    if (auto *application = qobject_cast<HostApplication *>(owner))
        application->own(this);
    setObjectName(QStringLiteral("Captura"));
    // A dialog border with a title but no border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_cdsTmp = new SClientDataSet(this);
    m_cdsTmp->setObjectName(QStringLiteral("CdsTmp"));
    m_cdsTmp->setProviderName(QStringLiteral("DtsPTemporal"));
    m_cdsTmp->setCompany(0);
    m_cdsTmp->setSAuditFields(false);
    // The handler goes through ui(), so opening the dataset also makes the widgets if they were
    // left for later.
    m_cdsTmp->setAfterOpen([this](DataSet *) { CdsTmpAfterOpen(); });
    m_datos1 = new TDataSource(this);
    m_datos1->setObjectName(QStringLiteral("Datos1"));
    m_datos1->setDataSet(m_cdsTmp);
    connect(m_datos1, &TDataSource::dataChanged, this, &TCaptura::Datos1DataChange);
    connect(m_datos1, &TDataSource::layoutChanged, this, &TCaptura::Datos1DataChange);

    FVariables = std::make_unique<QStringList>();
    FValores = std::make_unique<QStringList>();
    FDestino = std::make_unique<QStringList>();
    if (widgets == Widgets::Now)
        makeWidgets();
}

void TCaptura::makeWidgets()
{
    // m_ui is set before the rest of the setup, so a slot that calls ui() meanwhile gets this
    // object instead of starting a second makeWidgets.
    m_ui = std::make_unique<Ui::TCaptura>();
    m_ui->setupUi(this);
    QFont formFont = font();
    formFont.setPixelSize(11);
    setFont(formFont);

    // Colours the stored layout takes from the system palette.
    m_ui->DBGrid1->setColorFilaB(palette().color(QPalette::ToolTipBase));
    m_ui->DBGrid1->setColorFoco(palette().color(QPalette::Highlight));
    m_ui->DBGrid1->setDataSource(m_datos1);
    // A double click anywhere on the rows' area accepts the current row, on the blank space
    // below the last row too (the headings are not part of it).
    m_ui->DBGrid1->viewport()->installEventFilter(this);
    // The user picking a row, or the rows moving to one, ends a search that found nothing.
    connect(m_ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            if (current.isValid())
                setSearchMissed(false);
        });
    // The buttons only move through the rows; the lookup never edits its own dataset.
    m_ui->VNavegador1->setVisibleButtons(
        TVNavegador::First | TVNavegador::Prior | TVNavegador::Next | TVNavegador::Last);
    m_ui->VNavegador1->setDataSource(m_datos1);

    m_ui->SpeedButton1->setIcon(glyphIcon(Glyph::Magnifier));
    m_ui->BitBtnAceptar->setIcon(glyphIcon(Glyph::Post));
    m_ui->BitBtn2->setIcon(glyphIcon(Glyph::Cancel));
    m_ui->ImgVardel->setPixmap(vardelLogo(m_ui->ImgVardel->width(), m_ui->ImgVardel->height()));
    QFont versionFont(QStringLiteral("Arial"));
    versionFont.setPixelSize(9);
    m_ui->LblVersion->setFont(versionFont);
    QPalette versionPalette = m_ui->LblVersion->palette();
    versionPalette.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    m_ui->LblVersion->setPalette(versionPalette);

    // The filter sees a key press before the line edit does, which is what lets gStBusqueda keep
    // the text as it was before that key.
    m_ui->edtBusqueda->installEventFilter(this);
}

Ui::TCaptura &TCaptura::ui() const
{
    // The accessors are const, yet the first of them to be called may have to build the widgets,
    // hence the cast.
    if (!m_ui)
        const_cast<TCaptura *>(this)->makeWidgets();
    return *m_ui;
}

void TCaptura::setVisible(bool visible)
{
    // Made before the dialog shows: children made while it shows would stay hidden.
    if (visible)
        ui();
    QDialog::setVisible(visible);
}

TCaptura::~TCaptura()
{
    FVariables.reset();
    FValores.reset();
    FDestino.reset();
    releaseLookupState();
}

DataSet *TCaptura::dataSet() const
{
    // FDataSet is a guarded pointer: it reads null once the target dataset has been destroyed.
    return FDataSet;
}
TVsCmbCodigo *TCaptura::CmbCampos() const
{
    return ui().CmbCampos;
}
QLineEdit *TCaptura::edtBusqueda() const
{
    return ui().edtBusqueda;
}
QLineEdit *TCaptura::edtValor() const
{
    return ui().edtValor;
}
QToolButton *TCaptura::SpeedButton1() const
{
    return ui().SpeedButton1;
}
TVardelDBgrid *TCaptura::DBGrid1() const
{
    return ui().DBGrid1;
}
TVNavegador *TCaptura::VNavegador1() const
{
    return ui().VNavegador1;
}
QPushButton *TCaptura::BitBtnAceptar() const
{
    return ui().BitBtnAceptar;
}
QPushButton *TCaptura::BitBtn2() const
{
    return ui().BitBtn2;
}
TVSDBQbe *TCaptura::VSDBQbe1() const
{
    return ui().VSDBQbe1;
}
QPushButton *TCaptura::BitBtn3() const
{
    return ui().BitBtn3;
}
QLabel *TCaptura::ImgVardel() const
{
    return ui().ImgVardel;
}
QLabel *TCaptura::LblVersion() const
{
    return ui().LblVersion;
}

bool TCaptura::MostrarCaptura(TVPField *button)
{
    // FormShow reads this flag while PrepararCaptura is still running, so it has to be set before
    // that call. The button's own values list is passed by reference and receives the accepted
    // values directly.
    FBoAbrir = button->tag() == 0;
    gBtnActual = button;
    return PrepararCaptura(button->remoteServer(), button->dataSet(), button->sql(),
        button->variables(), button->destino(), button->valoresLines(), button->titulos(),
        button->titulo());
}

bool TCaptura::PrepararCaptura(SDCOMConnection *connection, DataSet *dataSet,
    const QStringList &sql, const QStringList &variables, const QStringList &destino,
    QStringList &valores, const QStringList &titulos, const QString &titulo)
{
    bool result = false;
    // Cleared for each launch; a double click left over from an earlier lookup would make a
    // cancelled one return true.
    gBoDobleClic = false;

    // The definition is copied because acceptRow rewrites the variable and destination lines in
    // normalized form, and the caller's lists must not change.
    FVariables->clear();
    FValores->clear();
    FDestino->clear();
    FVariables->append(variables);
    FDestino->append(destino);
    FDataSet = dataSet;
    setWindowTitle(titulo);

    m_cdsTmp->setRemoteServer(connection);
    m_cdsTmp->setCommandText(QString());
    QString commandText;
    // The line break keeps words of neighbouring lines apart: "SELECT A" and "FROM T" must not
    // join into "SELECT AFROM T".
    for (const QString &line : sql)
        commandText += line + QStringLiteral("\r\n");
    m_cdsTmp->setCommandText(commandText);

    TVSDBQbe *qbe = ui().VSDBQbe1;
    qbe->SetDataset(m_cdsTmp);
    // Must be set before the first Vquery, because CdsTmpAfterOpen reads the titles as soon as the
    // dataset opens.
    gSlTitulos = titulos;

    // Any line holding the letters, even inside a longer word, counts as the statement's WHERE.
    const bool hasWhere = std::any_of(sql.cbegin(), sql.cend(),
        [](const QString &line) { return UpperCaseAscii(line).contains(QLatin1String("WHERE")); });
    // The tag picks the word that joins a further condition: "SELECT A FROM T" has tag 0 and takes
    // " WHERE 1=0", while a statement that already filters has tag 1 and takes " AND 1=0".
    qbe->setTag(hasWhere ? 1 : 0);

    // The fallback is written to the shared setting, not to a local copy, so it stays in force
    // after this lookup.
    if (TrimView(ShortDateFormat()).isEmpty())
        SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    qbe->setFormatoFecha(ShortDateFormat());
    qbe->setUsarFormatoFecha(true);
    qbe->Inicializar(false);

    // Opens CdsTmp with the statement's columns and no rows.
    qbe->Vquery(qbe->tag() == 0 ? QStringLiteral(" WHERE 1=0") : QStringLiteral(" AND 1=0"));

    ui().DBGrid1->setEnabled(true);
    const int modalResult = ModalDialogs::exec(*this);
    // A double click ends the dialog through close(), which QDialog treats as a rejection, so the
    // flag is needed to count it as accepted.
    result = modalResult == QDialog::Accepted || gBoDobleClic;

    if (!FValores->isEmpty()) {
        valores.clear();
        valores.append(*FValores);
    }
    m_cdsTmp->close();
    return result;
}

void TCaptura::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window; running FormShow then would repeat the query and wipe the search.
    if (!event->spontaneous())
        FormShow();
}

bool TCaptura::eventFilter(QObject *watched, QEvent *event)
{
    // The handlers only observe: the event still goes on to the base class, so the key reaches the
    // search box.
    if (watched == ui().edtBusqueda && event->type() == QEvent::KeyPress)
        edtBusquedaKeyPress();
    else if (watched == ui().DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        DBGrid1DblClick();
    return QDialog::eventFilter(watched, event);
}

void TCaptura::FormShow()
{
    guard([&] {
        TVSDBQbe *qbe = ui().VSDBQbe1;
        qbe->setFlat(false);
        const QDate today = QDate::currentDate();
        // The text follows the current year: in 2031 it reads "Versión 31.0 2031".
        ui().LblVersion->setText(QStringLiteral("Versión ") + today.toString(QStringLiteral("yy"))
            + QStringLiteral(".0 ") + today.toString(QStringLiteral("yyyy")));
        // An empty condition replaces the opening without rows by the full listing.
        if (FBoAbrir)
            qbe->Vquery(QString());
        else
            qbe->click();

        TVsCmbCodigo *chooser = ui().CmbCampos;
        chooser->clearCodigos();
        const QList<Field *> &fields = m_cdsTmp->fields();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const QString name = fields.at(i)->fieldName();
            // A titles list shorter than the columns leaves the rest under their field names.
            const QString title = i < gSlTitulos.size() ? gSlTitulos.at(i) : name;
            // The user sees the title, but the field name is stored as the code, and
            // edtBusquedaChange looks the column up by that code.
            chooser->addCodigo(title, name);
        }
        chooser->setCurrentIndex(chooser->count() > 0 ? 0 : -1);
        ui().edtBusqueda->clear();
        ui().edtValor->clear();
        setSearchMissed(false);
        // What the user types first is a search.
        ui().edtBusqueda->setFocus(Qt::OtherFocusReason);
    });
}

void TCaptura::CdsTmpAfterOpen()
{
    const QList<Field *> &fields = m_cdsTmp->fields();
    // The titles apply to all columns or to none: three titles over four columns give the message
    // and four empty labels, although the chooser in FormShow still uses the three.
    const bool titled = !gSlTitulos.isEmpty() && gSlTitulos.size() == fields.size();
    if (!gSlTitulos.isEmpty() && !titled)
        ShowMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    // Fields kept from an earlier packet with the same columns still carry its titles.
    for (qsizetype i = 0; i < fields.size(); ++i)
        fields.at(i)->setDisplayLabel(titled ? gSlTitulos.at(i) : QString());
    // A resize makes the grid lay its columns out again under the new headings.
    TVardelDBgrid *grid = ui().DBGrid1;
    // Asking for the size the grid already has would do nothing, so a width of 400 goes to 401 and
    // back to 400.
    grid->resize(grid->width() + 1, grid->height());
    grid->resize(grid->width() - 1, grid->height());
}

void TCaptura::Datos1DataChange()
{
    ui().BitBtnAceptar->setEnabled(m_cdsTmp->isActive() && !m_cdsTmp->isEmpty() && !m_searchMissed);
}

void TCaptura::setSearchMissed(bool missed)
{
    if (m_searchMissed == missed)
        return;
    // Stored before the grid is touched, because moving the current index calls back into this
    // method through currentChanged. That nested call asks for false, finds it already set and
    // returns; a cleared index is invalid and is ignored there.
    m_searchMissed = missed;
    TVardelDBgrid *grid = ui().DBGrid1;
    grid->setMarksCurrentRow(!missed);
    if (missed)
        grid->selectionModel()->clearCurrentIndex();
    else if (!grid->currentIndex().isValid())
        grid->setSelectedIndex(grid->selectedIndex());
    Datos1DataChange();
}

void TCaptura::CmbCamposClick()
{
    // A text typed for one column says nothing about the next one, so changing the column starts
    // the search afresh.
    ui().edtBusqueda->clear();
    ui().edtValor->clear();
}

void TCaptura::edtBusquedaKeyPress()
{
    gStBusqueda = ui().edtBusqueda->text();
}

void TCaptura::edtBusquedaChange()
{
    guard([&] {
        const QString text = ui().edtBusqueda->text();
        // Emptying the box ends a failed search without moving the cursor.
        if (text.isEmpty()) {
            setSearchMissed(false);
            return;
        }
        Field *field = m_cdsTmp->fieldByName(ui().CmbCampos->codigo());
        std::optional<FieldType> valueType;
        // The null test reads the current row, so an empty dataset has to be ruled out first.
        if (!m_cdsTmp->isEmpty() && !field->isNull())
            valueType = field->dataType();
        // If "12" becomes "12x" and the conversion fails, the box goes back to "12", the text kept
        // before the key.
        try {
            // A null cell searches as text, which the locate itself converts to the column's type.
            const bool found = m_cdsTmp->locate(field->fieldName(), SearchKey(text, valueType),
                LocateOption::CaseInsensitive | LocateOption::PartialKey);
            // Nothing found selects nothing: Enter must not take the row the cursor was on.
            setSearchMissed(!found);
        } catch (const EVariantError &) {
            // Undoes the keystroke without a word: the earlier text searches again.
            ui().edtBusqueda->setText(gStBusqueda);
            ui().edtValor->clear();
            Abort();
        }
    });
}

void TCaptura::SpeedButton1Click()
{
    // Text set by code passes no key press, so the undo text is saved here by hand.
    gStBusqueda = ui().edtBusqueda->text();
    ui().edtBusqueda->setText(ui().edtValor->text());
}

void TCaptura::DBGrid1DblClick()
{
    guard([&] {
        // Double clicks reach the grid whatever the state of the Accept button, so its three
        // conditions are tested again here.
        if (!m_cdsTmp->isActive() || m_cdsTmp->isEmpty() || m_searchMissed)
            return;
        // Copying comes first: if it raises, the dialog neither closes nor counts as accepted.
        acceptRow();
        close();
        gBoDobleClic = true;
    });
}

void TCaptura::BitBtnAceptarClick()
{
    guard([&] { acceptRow(); });
}

void TCaptura::acceptRow()
{
    QStringList &variables = *FVariables;
    QStringList &destinations = *FDestino;
    // Lines past the end of Destino are collected but not written; the first one is reported.
    bool destinationMissing = false;
    for (qsizetype i = 0; i < variables.size(); ++i) {
        const QString variable = normalizedName(variables.at(i));
        if (variable.isEmpty()) {
            ShowMessage(QStringLiteral("[Error en VARIABLES][Linea (%1) vacia ]").arg(i + 1));
            return;
        }
        // The normalized name replaces the line, so variables() returns it in that form
        // afterwards.
        variables[i] = variable;

        Field *source = nullptr;
        if (FDataSet) {
            const QList<Field *> &fields = m_cdsTmp->fields();
            const auto match = std::find_if(fields.cbegin(), fields.cend(),
                [&](const Field *field) { return normalizedName(field->fieldName()) == variable; });
            if (match == fields.cend()) {
                ShowMessage(
                    QStringLiteral("[Error en VARIABLES][no existe variable <%1> en Query ]")
                        .arg(variable));
                return;
            }
            source = *match;
        } else {
            source = m_cdsTmp->fieldByName(variable);
        }
        const QString value = source->asString();
        // Collected before any destination check, so a lookup with no target dataset still returns
        // its values.
        FValores->append(value);

        if (!FDataSet || destinationMissing)
            continue;
        if (i >= destinations.size()) {
            destinationMissing = true;
            ShowMessage(QStringLiteral("[Error en DESTINO][Linea (%1) vacia ]").arg(i + 1));
            continue;
        }
        const QString destination = normalizedName(destinations.at(i));
        destinations[i] = destination;
        if (destination.isEmpty()) {
            ShowMessage(QStringLiteral("[Error en DESTINO][Linea (%1) vacia ]").arg(i + 1));
            return;
        }

        // A choice is what the user typed into the field: on a browsing record it starts the
        // edit, as a key would, instead of being dropped without a word.
        if (FDataSet->state() == DataSet::State::Browse)
            FDataSet->edit();
        // Read again because edit() may have changed it. On a dataset that is neither editing nor
        // inserting, the value stays collected but no field is written.
        const DataSet::State state = FDataSet->state();
        if (state != DataSet::State::Edit && state != DataSet::State::Insert)
            continue;

        // The button may have been destroyed meanwhile, which leaves the guarded pointer null. Its
        // lookup value is set before the target field, so code reacting to that write already
        // finds the new one.
        if (TVPField *button = gBtnActual) {
            const QString lookUpField = button->lookUpField();
            if (lookUpField.isEmpty()) {
                button->setValorLookUp(QString());
            } else if (Field *looked = m_cdsTmp->findField(Trim(lookUpField))) {
                button->setValorLookUp(looked->asString());
            } else {
                // Reported without stopping: the target field is still written below.
                ShowErrorMessage(QStringLiteral(" Error de parametrización de componente [")
                    + button->objectName() + QStringLiteral("] campo LookUpField [") + lookUpField
                    + QStringLiteral("] no encontrado en query de consulta "));
            }
        }

        Field *target = FDataSet->fieldByName(destination);
        // It needs a name to live until the end of this pass; an unnamed temporary would restore
        // the Tag before the assignment.
        const TagRaise marker(target);
        target->setAsString(value);
    }
}
