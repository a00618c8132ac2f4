/*
 * Keeps the selected row and the text of the bound field in step, in both directions. A change of
 * the field runs showField, which selects the equal item; a change of row runs userChose, which
 * writes the item's text. Both end in the same row signal, so m_showing marks the changes made by
 * the code and keeps them from being written back.
 */
#include "TDBListBox.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <QScopedValueRollback>

TDBListBox::TDBListBox(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
    connect(this, &QListWidget::currentRowChanged, this,
        [this](int row) { guard([&] { userChose(row); }); });
}

TDataSource *TDBListBox::dataSource() const
{
    return m_link.dataSource();
}

void TDBListBox::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBListBox::dataField() const
{
    return m_link.dataField();
}

void TDBListBox::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBListBox::field() const
{
    return m_link.field();
}

QStringList TDBListBox::items() const
{
    QStringList texts;
    for (int row = 0; row < count(); ++row)
        texts << item(row)->text();
    return texts;
}

void TDBListBox::setItems(const QStringList &items)
{
    {
        // Emptying and filling the list can move the current row, which would otherwise count as a
        // choice and write to the field.
        const QScopedValueRollback showing(m_showing, true);
        clear();
        addItems(items);
    }
    showField();
}

bool TDBListBox::isReadOnly() const
{
    return m_readOnly;
}

void TDBListBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

QColor TDBListBox::color() const
{
    return controlColor(this, QPalette::Base);
}

void TDBListBox::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Base, color);
}

void TDBListBox::showField()
{
    const QScopedValueRollback showing(m_showing, true);
    const Field *bound = field();
    const QString text = bound && m_link.hasRecord() ? bound->asString() : QString();
    const auto found = findItems(text, Qt::MatchExactly);
    // An empty text selects nothing, even if an item is empty too. With duplicates the first wins:
    // for items A, B, B the text B selects row 1.
    setCurrentRow(text.isEmpty() || found.isEmpty() ? -1 : row(found.first()));
}

void TDBListBox::userChose(int chosen)
{
    if (m_showing || chosen < 0)
        return;
    const QString text = item(chosen)->text();
    // The selection has already moved when this runs, so a refused write must call showField to
    // bring back the field's row.
    const auto result = m_readOnly ? FieldDataLink::WriteResult::NotEditable
                                   : m_link.write([&](Field &bound) { bound.setAsString(text); });
    if (result != FieldDataLink::WriteResult::Written)
        showField();
}
