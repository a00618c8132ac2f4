/*
 * Builds a row of tool buttons from one table and turns a click, or the button's shortcut, into
 * calls on the data source's active dataset. Table rows, m_buttons and m_keys share one index, so
 * their order must stay the same. Signals from the data source run updateButtons, which works out
 * from the dataset's state what is possible now, and updateKeys then brings the shortcuts in line.
 * btnClick is public and can be called without a button, so it checks the dataset and the
 * read-only flag again.
 */
#include "TVNavegador.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Glyphs.h"
#include "ModalDialogs.h"
#include "TDataSource.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMessageBox>
#include <QToolButton>

namespace {

struct ButtonInfo {
    TVNavegador::Button button;
    Glyph glyph;
    const char *name;
    const char *hint;
    QList<QKeyCombination> keys;
};

// Escape is left to the form: what it does to what was typed is the form's to decide.
const ButtonInfo buttonInfo[] = {
    { TVNavegador::First, Glyph::First, "nbFirst", "Primer registro", {} },
    { TVNavegador::Prior, Glyph::Prior, "nbPrior", "Registro anterior", {} },
    { TVNavegador::Next, Glyph::Next, "nbNext", "Registro siguiente", {} },
    { TVNavegador::Last, Glyph::Last, "nbLast", "Último registro", {} },
    { TVNavegador::Insert, Glyph::Insert, "nbInsert", "Insertar registro",
        { Qt::Key_Insert, Qt::CTRL | Qt::Key_N } },
    { TVNavegador::Delete, Glyph::Delete, "nbDelete", "Eliminar registro",
        { Qt::CTRL | Qt::Key_Delete } },
    { TVNavegador::Edit, Glyph::Edit, "nbEdit", "Modificar registro", { Qt::Key_F2 } },
    { TVNavegador::Post, Glyph::Post, "nbPost", "Grabar cambios",
        { Qt::CTRL | Qt::Key_S, Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter } },
    { TVNavegador::Cancel, Glyph::Cancel, "nbCancel", "Cancelar cambios", {} },
    { TVNavegador::Refresh, Glyph::Refresh, "nbRefresh", "Refrescar datos", { Qt::Key_F5 } },
};

constexpr QStringView rowChangedMessage
    = u"Otro usuario modificó o eliminó este registro mientras usted lo editaba. Se muestra como "
      u"está ahora; lo que escribió no se grabó.";

// Edit (0x40) is found in row 6. A combination of flags equals no row and gives -1, which callers
// must test before indexing.
int positionOf(TVNavegador::Button which)
{
    for (int i = 0; i < int(std::size(buttonInfo)); ++i)
        if (buttonInfo[i].button == which)
            return i;
    return -1;
}

// True only for a click on Yes; closing the box counts as no. No is the default button, so Enter
// pressed out of habit deletes nothing.
bool askToDelete(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmar"), question,
        QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    ModalDialogs::exec(box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

} // namespace

// 0x3ff has the ten bits from First (0x1) to Refresh (0x200) set, so all buttons start visible. A
// further flag would need its bit added here.
TVNavegador::TVNavegador(QWidget *parent)
    : QWidget(parent)
    , m_visible(Buttons::fromInt(0x3ff))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonInfo &info : buttonInfo) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setIcon(glyphIcon(info.glyph));
        // A click leaves the keyboard focus in the control being edited instead of moving it to
        // the button.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(25, 25);
        const Button which = info.button;
        // The clicked signal follows even when btnClick failed or did nothing: guard shows the
        // error and returns.
        connect(button, &QToolButton::clicked, this, [this, which] {
            guard([&] { btnClick(which); });
            emit clicked(which);
        });
        layout->addWidget(button);
        m_buttons.append(button);
        // Keys work anywhere in the window, as a click would, and only when the click could.
        auto *keys = new QAction(this);
        keys->setObjectName(button->objectName() + QStringLiteral("Keys"));
        QList<QKeySequence> sequences;
        for (const QKeyCombination key : info.keys)
            sequences.append(QKeySequence(key));
        keys->setShortcuts(sequences);
        connect(keys, &QAction::triggered, button, &QToolButton::click);
        addAction(keys);
        // Buttons without keys get an action too, with no shortcuts, to keep m_keys aligned with
        // m_buttons.
        m_keys.append(keys);
    }
    layout->addStretch();
    applyHints();
    updateButtons();
}

TVNavegador::~TVNavegador() = default;

TDataSource *TVNavegador::dataSource() const
{
    return m_dataSource;
}

void TVNavegador::setDataSource(TDataSource *dataSource)
{
    // Connections to the previous source go first; otherwise it would still drive the buttons, and
    // setting the same source twice would connect it twice.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataSource = dataSource;
    // The destroyed signal matters because m_dataSource reads null by then, so updateButtons
    // disables the buttons once the source is gone.
    if (dataSource) {
        m_connections
            << connect(dataSource, &TDataSource::stateChanged, this, &TVNavegador::updateButtons)
            << connect(dataSource, &TDataSource::layoutChanged, this, &TVNavegador::updateButtons)
            << connect(
                   dataSource, &TDataSource::currentRowChanged, this, &TVNavegador::updateButtons)
            << connect(dataSource, &TDataSource::dataSetChanged, this, &TVNavegador::updateButtons)
            << connect(dataSource, &TDataSource::dataChanged, this, &TVNavegador::updateButtons)
            << connect(dataSource, &QObject::destroyed, this, &TVNavegador::updateButtons);
    }
    updateButtons();
}

void TVNavegador::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setVisible(buttons.testFlag(buttonInfo[i].button));
    // Hiding a button does not disable it, so its keys have to be switched off separately.
    updateKeys();
}

void TVNavegador::setHints(const QStringList &hints)
{
    m_hints = hints;
    applyHints();
}

void TVNavegador::setFlat(bool flat)
{
    m_flat = flat;
    for (QToolButton *button : std::as_const(m_buttons))
        button->setAutoRaise(flat);
}

void TVNavegador::setConfirmation(Confirmation confirmation)
{
    m_confirmation = std::move(confirmation);
}

void TVNavegador::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateButtons();
}

QToolButton *TVNavegador::button(Button which) const
{
    const int position = positionOf(which);
    return position < 0 ? nullptr : m_buttons.at(position);
}

QString TVNavegador::defaultHint(Button which)
{
    const int position = positionOf(which);
    return position < 0 ? QString() : QString::fromUtf8(buttonInfo[position].hint);
}

QList<QKeySequence> TVNavegador::keys(Button which) const
{
    const int position = positionOf(which);
    return position < 0 ? QList<QKeySequence>() : m_keys.at(position)->shortcuts();
}

// Hints match buttons by position, hidden buttons included. With Hints holding one entry, the
// button in row 6 falls back to its own text and shows "Modificar registro (F2)"; buttons without
// keys show the hint alone.
void TVNavegador::applyHints()
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QString own = i < m_hints.size() ? m_hints.at(i) : QString();
        QString hint = own.isEmpty() ? QString::fromUtf8(buttonInfo[i].hint) : own;
        QStringList keys;
        for (const QKeySequence &sequence : m_keys.at(i)->shortcuts())
            keys.append(sequence.toString(QKeySequence::NativeText));
        if (!keys.isEmpty())
            hint += QStringLiteral(" (%1)").arg(keys.join(QStringLiteral(", ")));
        m_buttons.at(i)->setToolTip(hint);
    }
}

// Tests m_visible rather than isVisible(), which is false for as long as the window itself is not
// shown. Must run after the buttons' enabled state is set, since it reads that state.
void TVNavegador::updateKeys()
{
    for (int i = 0; i < m_buttons.size(); ++i)
        m_keys.at(i)->setEnabled(
            m_visible.testFlag(buttonInfo[i].button) && m_buttons.at(i)->isEnabled());
}

void TVNavegador::btnClick(Button which)
{
    DataSet *dataSet = m_dataSource ? m_dataSource->activeDataSet() : nullptr;
    if (!dataSet || !dataSet->isActive())
        return;
    const Buttons changing = Insert | Delete | Edit | Post | Cancel;
    if (m_readOnly && changing.testFlag(which))
        return;
    switch (which) {
    case First:
        dataSet->first();
        break;
    case Prior:
        dataSet->prior();
        break;
    case Next:
        dataSet->next();
        break;
    case Last:
        dataSet->last();
        break;
    case Insert:
        dataSet->insert();
        break;
    case Edit:
        dataSet->edit();
        break;
    case Post:
        // What a control still holds (a grid cell being typed) goes in first; a text its field
        // refused keeps the record from being posted.
        if (!m_dataSource->updateRecord())
            break;
        try {
            dataSet->postAndApply();
        } catch (const ERowChanged &) {
            // What was typed cannot go over what the other user wrote: the record shows as it
            // is now, for the user to decide again.
            dataSet->cancel();
            dataSet->refresh();
            throw EDatabaseError(rowChangedMessage.toString());
        }
        break;
    case Cancel:
        dataSet->cancel();
        break;
    case Refresh:
        refresh();
        break;
    case Delete: {
        // The Insert test lets a new record be discarded even when the dataset counts as empty.
        if (dataSet->isEmpty() && dataSet->state() != DataSet::State::Insert)
            return;
        const QString question = QStringLiteral("¿Eliminar el registro?");
        if (m_confirmDelete) {
            const bool yes
                = m_confirmation ? m_confirmation(question) : askToDelete(window(), question);
            if (!yes)
                return;
        }
        // Read before deleteRecord, which ends the insert. A record that was never posted has
        // nothing stored to remove, so applyUpdates is skipped for it.
        const bool inserting = dataSet->state() == DataSet::State::Insert;
        dataSet->deleteRecord();
        if (inserting)
            return;
        try {
            dataSet->applyUpdates();
        } catch (...) {
            // The deletion stays unapplied in the log otherwise; show the rows as stored.
            const std::exception_ptr error = std::current_exception();
            // The first error is already saved and guard shows a failure of the refresh itself, so
            // the caller still gets the provider's refusal and not the later error.
            guard([&] { refresh(); });
            std::rethrow_exception(error);
        }
        break;
    }
    }
}

// A record being edited is posted before the rows are read again, so refreshing does not lose what
// was typed. If a control holds a text its field refused, or the post fails, the rows are not read
// again.
void TVNavegador::refresh()
{
    DataSet *dataSet = m_dataSource ? m_dataSource->activeDataSet() : nullptr;
    if (!dataSet || !dataSet->isActive())
        return;
    if (dataSet->state() == DataSet::State::Edit || dataSet->state() == DataSet::State::Insert) {
        if (!m_dataSource->updateRecord())
            return;
        dataSet->postAndApply();
    }
    dataSet->refresh();
}

// With writing allowed, an open, empty dataset that is being browsed has Insert, Edit and Refresh
// enabled. When an insert starts there, Delete, Post and Cancel come on and Edit goes off, while
// Insert and Refresh stay.
void TVNavegador::updateButtons()
{
    DataSet *dataSet = m_dataSource ? m_dataSource->activeDataSet() : nullptr;
    const bool active = dataSet && dataSet->isActive();
    const DataSet::State state = active ? dataSet->state() : DataSet::State::Inactive;
    const bool editing = state == DataSet::State::Edit || state == DataSet::State::Insert;
    const bool browsing = active && !editing;
    // The test of active comes first because dataSet may be null here; bof() and eof() are then
    // not reached either.
    const bool empty = !active || dataSet->isEmpty();
    const bool atStart = empty || (browsing && dataSet->bof());
    const bool atEnd = empty || (browsing && dataSet->eof());
    // The moving buttons are off while a record is edited, so it has to be posted or cancelled
    // first.
    button(First)->setEnabled(browsing && !atStart);
    button(Prior)->setEnabled(browsing && !atStart);
    button(Next)->setEnabled(browsing && !atEnd);
    button(Last)->setEnabled(browsing && !atEnd);
    const bool writes = !m_readOnly;
    button(Insert)->setEnabled(writes && active);
    button(Delete)->setEnabled(writes && active && (!empty || state == DataSet::State::Insert));
    button(Edit)->setEnabled(writes && browsing);
    button(Post)->setEnabled(writes && editing);
    button(Cancel)->setEnabled(writes && editing);
    button(Refresh)->setEnabled(active);
    updateKeys();
}
