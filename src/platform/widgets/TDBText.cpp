/*
 * Keeps a label's text in step with one field of the current record. The link signals a change and
 * the label then rereads the field; the binding calls pass straight through to the link.
 */
#include "TDBText.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

TDBText::TDBText(QWidget *parent)
    : QLabel(parent)
{
    // QLabel detects rich text by default, so field data that looks like HTML would otherwise be
    // rendered instead of shown.
    setTextFormat(Qt::PlainText);
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
}

TDataSource *TDBText::dataSource() const
{
    return m_link.dataSource();
}

void TDBText::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBText::dataField() const
{
    return m_link.dataField();
}

void TDBText::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBText::field() const
{
    return m_link.field();
}

QColor TDBText::color() const
{
    return controlColor(this, QPalette::Window);
}

void TDBText::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Window, color);
}

void TDBText::showField()
{
    const Field *bound = field();
    setText(bound && m_link.hasRecord() ? bound->displayText() : QString());
}
