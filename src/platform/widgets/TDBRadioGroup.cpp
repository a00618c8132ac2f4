/*
 * Presents the possible values of a bound field as radio buttons, one for each item. The button id
 * is the item's index, and buttonValue turns it into the text that is stored and compared. A
 * change of the field runs showField, which checks the matching button; a click or setItemIndex
 * runs buttonChosen, which writes the value. Without a dataset the group works on its own and the
 * checked button is its only state.
 */
#include "TDBRadioGroup.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TDBRadioGroup::TDBRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , m_buttons(new QButtonGroup(this))
    , m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(6, 2, 6, 2);
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
    // idClicked comes from clicks, not from setChecked, so checkButton can set a button without
    // causing a write.
    connect(m_buttons, &QButtonGroup::idClicked, this,
        [this](int index) { guard([&] { buttonChosen(index); }); });
}

TDataSource *TDBRadioGroup::dataSource() const
{
    return m_link.dataSource();
}

void TDBRadioGroup::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBRadioGroup::dataField() const
{
    return m_link.dataField();
}

void TDBRadioGroup::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBRadioGroup::field() const
{
    return m_link.field();
}

QString TDBRadioGroup::caption() const
{
    return title();
}

void TDBRadioGroup::setCaption(const QString &caption)
{
    setTitle(caption);
}

QStringList TDBRadioGroup::items() const
{
    return m_items;
}

void TDBRadioGroup::setItems(const QStringList &items)
{
    m_items = items;
    rebuildButtons();
}

QStringList TDBRadioGroup::values() const
{
    return m_values;
}

void TDBRadioGroup::setValues(const QStringList &values)
{
    m_values = values;
    // New values can change which button matches the field, while captions and layout stay the
    // same.
    showField();
}

int TDBRadioGroup::columns() const
{
    return m_columns;
}

void TDBRadioGroup::setColumns(int columns)
{
    // At least one column, as layoutButtons divides by this number.
    m_columns = qMax(1, columns);
    layoutButtons();
}

int TDBRadioGroup::itemIndex() const
{
    return m_buttons->checkedId();
}

void TDBRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= m_items.size()) {
        // An index out of range only unchecks the buttons; the field keeps its value.
        checkButton(-1);
        return;
    }
    // A valid index is treated like a click, so it writes to the field and is refused when
    // read-only.
    buttonChosen(index);
}

QString TDBRadioGroup::value() const
{
    const int index = itemIndex();
    return index < 0 ? QString() : buttonValue(index);
}

QString TDBRadioGroup::buttonValue(int index) const
{
    // A missing or empty value falls back to the item's caption: with items Yes, No and the single
    // value Y, the buttons stand for Y and No.
    if (index < m_values.size() && !m_values.at(index).isEmpty())
        return m_values.at(index);
    return m_items.value(index);
}

bool TDBRadioGroup::isReadOnly() const
{
    return m_readOnly;
}

void TDBRadioGroup::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    applyFocusPolicy();
}

void TDBRadioGroup::applyFocusPolicy()
{
    const auto buttons = m_buttons->buttons();
    // Must run again after each rebuild, since new buttons start with their own default policy.
    for (QAbstractButton *button : buttons)
        button->setFocusPolicy(m_readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

QColor TDBRadioGroup::color() const
{
    return controlColor(this, QPalette::Window);
}

void TDBRadioGroup::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Window, color);
}

void TDBRadioGroup::rebuildButtons()
{
    // This list is a copy, so removing buttons from the group does not disturb the loop.
    const auto old = m_buttons->buttons();
    for (QAbstractButton *button : old) {
        m_buttons->removeButton(button);
        delete button;
    }
    // Ids run from 0 without gaps; layoutButtons, showField and buttonValue rely on that.
    for (int index = 0; index < m_items.size(); ++index)
        m_buttons->addButton(new QRadioButton(m_items.at(index), this), index);
    applyFocusPolicy();
    layoutButtons();
    // The new buttons start unchecked, so the field's value has to be shown again.
    showField();
}

void TDBRadioGroup::layoutButtons()
{
    const auto buttons = m_buttons->buttons();
    for (QAbstractButton *button : buttons)
        m_layout->removeWidget(button);
    const int count = int(buttons.size());
    // Rounds up and fills column by column. Five buttons in two columns give (5 + 2 - 1) / 2 = 3
    // rows: 0 to 2 go in the first column, 3 and 4 in the second.
    const int rows = qMax(1, (count + m_columns - 1) / m_columns);
    for (int index = 0; index < count; ++index)
        m_layout->addWidget(m_buttons->button(index), index % rows, index / rows);
    // A grid layout does not shrink its column count, so columns left from a wider arrangement get
    // stretch 0 and take no share of the width.
    for (int column = 0; column < m_layout->columnCount(); ++column)
        m_layout->setColumnStretch(column, column < m_columns ? 1 : 0);
}

void TDBRadioGroup::showField()
{
    const Field *bound = field();
    if (!bound || !m_link.hasRecord()) {
        checkButton(-1);
        return;
    }
    const QString current = bound->asString();
    // The first match wins when two buttons stand for the same value; a field text that matches
    // none leaves all unchecked.
    for (int index = 0; index < m_items.size(); ++index) {
        if (buttonValue(index) == current) {
            checkButton(index);
            return;
        }
    }
    checkButton(-1);
}

void TDBRadioGroup::checkButton(int index)
{
    // No button has id -1, so that index leads to the unchecking below.
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button.
    m_buttons->setExclusive(false);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setChecked(false);
    m_buttons->setExclusive(true);
}

void TDBRadioGroup::buttonChosen(int index)
{
    // With no dataset there is nothing to write, and read-only is not consulted on this path.
    if (!m_link.dataSet()) {
        checkButton(index);
        return;
    }
    const auto result = m_readOnly
        ? FieldDataLink::WriteResult::NotEditable
        : m_link.write([&](Field &bound) { bound.setAsString(buttonValue(index)); });
    // A click has already checked its button, so any other result needs showField to return to the
    // field's value.
    if (result == FieldDataLink::WriteResult::Written)
        checkButton(index);
    else
        showField();
}
