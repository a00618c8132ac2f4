/*
 * Offers the rows of a lookup list and stores the key of the chosen one in the bound field. Two
 * signals drive the display: a change of the list refills the items, and a change of the field
 * moves the current index to its key. A user's choice takes the other way, from index to key to
 * field. Texts and keys are matched by position, so the items must stay in the order of m_lookup.
 */
#include "TDBLookupComboBox.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <QKeyEvent>
#include <QSignalBlocker>

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent)
    : QComboBox(parent)
{
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
    connect(&m_lookup, &LookupItems::changed, this, [this] { guard([this] { fillItems(); }); });
    // activated comes only from the user's choice, not from setCurrentIndex, so showField cannot
    // trigger a write through it.
    connect(
        this, &QComboBox::activated, this, [this](int index) { guard([&] { userChose(index); }); });
}

TDataSource *TDBLookupComboBox::dataSource() const
{
    return m_link.dataSource();
}

void TDBLookupComboBox::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBLookupComboBox::dataField() const
{
    return m_link.dataField();
}

void TDBLookupComboBox::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBLookupComboBox::field() const
{
    return m_link.field();
}

TDataSource *TDBLookupComboBox::listSource() const
{
    return m_lookup.listSource();
}

void TDBLookupComboBox::setListSource(TDataSource *source)
{
    m_lookup.setListSource(source);
}

QString TDBLookupComboBox::keyField() const
{
    return m_lookup.keyField();
}

void TDBLookupComboBox::setKeyField(const QString &fieldName)
{
    m_lookup.setKeyField(fieldName);
}

QString TDBLookupComboBox::listField() const
{
    return m_lookup.listField();
}

void TDBLookupComboBox::setListField(const QString &fieldName)
{
    m_lookup.setListField(fieldName);
}

QVariant TDBLookupComboBox::keyValue() const
{
    return currentIndex() < 0 ? QVariant() : m_lookup.keys().value(currentIndex());
}

bool TDBLookupComboBox::isReadOnly() const
{
    return m_readOnly;
}

void TDBLookupComboBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

QColor TDBLookupComboBox::color() const
{
    return controlColor(this, QPalette::Base);
}

void TDBLookupComboBox::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Base, color);
}

void TDBLookupComboBox::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    // Tab and Backtab still pass, so that the focus can leave a read-only box by keyboard.
    if (m_readOnly && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_readOnly) {
        // An ignored wheel event goes on to the parent, so a scrolling area around the box still
        // scrolls.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TDBLookupComboBox::fillItems()
{
    // Hides the passing index changes of the refill from listeners. Adding items to an empty combo
    // box makes the first one current, so showField must follow to set the field's own row.
    const QSignalBlocker blocker(this);
    clear();
    addItems(m_lookup.texts());
    showField();
}

void TDBLookupComboBox::showField()
{
    const Field *bound = field();
    const QSignalBlocker blocker(this);
    // Index -1 leaves the box blank when there is no field or no record.
    setCurrentIndex(bound && m_link.hasRecord() ? m_lookup.indexOfKey(bound->value()) : -1);
}

void TDBLookupComboBox::userChose(int index)
{
    const QVariant key = m_lookup.keys().value(index);
    // The box already shows the new choice here; unless the write succeeds, showField returns it
    // to the field's row.
    const auto result = m_readOnly ? FieldDataLink::WriteResult::NotEditable
                                   : m_link.write([&](Field &bound) { bound.setValue(key); });
    if (result != FieldDataLink::WriteResult::Written)
        showField();
}
