/*
 * Keeps an editable combo box and one field of the current record in step through m_link. When the
 * link reports a change, showField() puts the field's text in the box; when the user types or
 * picks an item, userChose() writes the text back and shows the field again if it cannot be
 * edited. m_showing marks the time the box is being filled from code, during which userChose()
 * does nothing.
 */
#include "TDBComboBox.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

TDBComboBox::TDBComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    connect(lineEdit(), &QLineEdit::textEdited, this,
        [this](const QString &text) { guard([&] { userChose(text); }); });
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
    connect(this, &QComboBox::activated, this,
        [this](int index) { guard([&] { userChose(itemText(index)); }); });
}

TDataSource *TDBComboBox::dataSource() const
{
    return m_link.dataSource();
}

void TDBComboBox::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBComboBox::dataField() const
{
    return m_link.dataField();
}

void TDBComboBox::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBComboBox::field() const
{
    return m_link.field();
}

QStringList TDBComboBox::items() const
{
    QStringList texts;
    for (int index = 0; index < count(); ++index)
        texts << itemText(index);
    return texts;
}

void TDBComboBox::setItems(const QStringList &items)
{
    // Adding items to an empty combo box can select the first one by itself, so showField() runs
    // last to bring the field's text back.
    const QScopedValueRollback showing(m_showing, true);
    clear();
    addItems(items);
    showField();
}

bool TDBComboBox::isReadOnly() const
{
    return m_readOnly;
}

void TDBComboBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(readOnly);
}

QColor TDBComboBox::color() const
{
    return controlColor(this, QPalette::Base);
}

void TDBComboBox::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Base, color);
}

void TDBComboBox::showPopup()
{
    if (!m_readOnly)
        QComboBox::showPopup();
}

void TDBComboBox::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys pick another item: a read-only box keeps its value.
    if (m_readOnly && event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        // An ignored key goes on to the parent widget; Tab and Backtab skip this branch so the
        // focus can still move.
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TDBComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_readOnly) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TDBComboBox::showField()
{
    const QScopedValueRollback showing(m_showing, true);
    const Field *bound = field();
    const QString text = bound && m_link.hasRecord() ? bound->asString() : QString();
    const int index = findText(text);
    if (isEditable()) {
        // setCurrentIndex() can overwrite the edit text, so setEditText() comes after it. For a
        // field text "Lima" that is not among the items, index is -1 and only the second call
        // makes "Lima" appear.
        setCurrentIndex(index);
        setEditText(text);
    } else {
        setCurrentIndex(index);
    }
}

void TDBComboBox::userChose(const QString &text)
{
    if (m_showing)
        return;
    // Read-only counts as a refused write, so the field's text comes back. An empty text clears
    // the field rather than handing it an empty string.
    const auto result
        = m_readOnly ? FieldDataLink::WriteResult::NotEditable : m_link.write([&](Field &bound) {
              if (text.isEmpty())
                  bound.clear();
              else
                  bound.setAsString(text);
          });
    if (result == FieldDataLink::WriteResult::NotEditable)
        showField();
}
