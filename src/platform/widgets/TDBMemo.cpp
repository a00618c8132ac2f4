/*
 * Copies the text of the bound field into the edit and writes it back on each change the user
 * makes. Since setPlainText also emits textChanged, showField sets m_showing so that userEdited
 * ignores the text it loads.
 */
#include "TDBMemo.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <QScopedValueRollback>

TDBMemo::TDBMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] { guard([this] { userEdited(); }); });
}

TDataSource *TDBMemo::dataSource() const
{
    return m_link.dataSource();
}

void TDBMemo::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBMemo::dataField() const
{
    return m_link.dataField();
}

void TDBMemo::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBMemo::field() const
{
    return m_link.field();
}

QColor TDBMemo::color() const
{
    return controlColor(this, QPalette::Base);
}

void TDBMemo::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Base, color);
}

void TDBMemo::showField()
{
    const QScopedValueRollback showing(m_showing, true);
    const Field *bound = field();
    const QString text = bound && m_link.hasRecord() ? bound->asString() : QString();
    // setPlainText resets the cursor and the undo history, so an equal text, such as one just
    // typed and written, is left alone.
    if (text != toPlainText())
        setPlainText(text);
}

void TDBMemo::userEdited()
{
    if (m_showing || isReadOnly())
        return;
    const QString text = toPlainText();
    const auto result = m_link.write([&](Field &bound) {
        // An emptied memo clears the field rather than storing an empty string.
        if (text.isEmpty())
            bound.clear();
        else
            bound.setAsString(text);
    });
    // Only this result restores the field's text; after others the typed text stays.
    if (result == FieldDataLink::WriteResult::NotEditable)
        showField();
}
