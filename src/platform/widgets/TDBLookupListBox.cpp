/*
 * Shows the rows of a lookup list, selects the one whose key the bound field holds and writes the
 * key of a newly chosen row. A changed list runs fillItems and a changed field runs showField;
 * both set m_showing while they work, because the row signal they cause also leads to userChose.
 * Rows and keys share one order, so a row number serves as the index into the keys.
 */
#include "TDBLookupListBox.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <QScopedValueRollback>

TDBLookupListBox::TDBLookupListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
    connect(&m_lookup, &LookupItems::changed, this, [this] { guard([this] { fillItems(); }); });
    // currentRowChanged fires for changes by code as well as by the user, hence the m_showing test
    // in userChose.
    connect(this, &QListWidget::currentRowChanged, this,
        [this](int row) { guard([&] { userChose(row); }); });
}

TDataSource *TDBLookupListBox::dataSource() const
{
    return m_link.dataSource();
}

void TDBLookupListBox::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBLookupListBox::dataField() const
{
    return m_link.dataField();
}

void TDBLookupListBox::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBLookupListBox::field() const
{
    return m_link.field();
}

TDataSource *TDBLookupListBox::listSource() const
{
    return m_lookup.listSource();
}

void TDBLookupListBox::setListSource(TDataSource *source)
{
    m_lookup.setListSource(source);
}

QString TDBLookupListBox::keyField() const
{
    return m_lookup.keyField();
}

void TDBLookupListBox::setKeyField(const QString &fieldName)
{
    m_lookup.setKeyField(fieldName);
}

QString TDBLookupListBox::listField() const
{
    return m_lookup.listField();
}

void TDBLookupListBox::setListField(const QString &fieldName)
{
    m_lookup.setListField(fieldName);
}

QVariant TDBLookupListBox::keyValue() const
{
    // Follows the selection, not the field, so it is null while no row is current.
    return currentRow() < 0 ? QVariant() : m_lookup.keys().value(currentRow());
}

bool TDBLookupListBox::isReadOnly() const
{
    return m_readOnly;
}

void TDBLookupListBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

QColor TDBLookupListBox::color() const
{
    return controlColor(this, QPalette::Base);
}

void TDBLookupListBox::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Base, color);
}

void TDBLookupListBox::fillItems()
{
    {
        // Without the flag, a row becoming current during the refill would be written to the field
        // as if chosen.
        const QScopedValueRollback showing(m_showing, true);
        clear();
        addItems(m_lookup.texts());
    }
    // Clearing dropped the selection, so the field's key is looked up again among the new rows.
    showField();
}

void TDBLookupListBox::showField()
{
    const QScopedValueRollback showing(m_showing, true);
    const Field *bound = field();
    setCurrentRow(bound && m_link.hasRecord() ? m_lookup.indexOfKey(bound->value()) : -1);
}

void TDBLookupListBox::userChose(int row)
{
    // Row -1 means the selection went away, which is no choice and must not change the field.
    if (m_showing || row < 0)
        return;
    const QVariant key = m_lookup.keys().value(row);
    const auto result = m_readOnly ? FieldDataLink::WriteResult::NotEditable
                                   : m_link.write([&](Field &bound) { bound.setValue(key); });
    // Read-only does not stop the list from moving its selection; showField moves it back.
    if (result != FieldDataLink::WriteResult::Written)
        showField();
}
