/*
 * Shows a field as a check box by matching its text against two lists of values separated by
 * semicolons, and writes the first value of the opposite list when the user clicks. The link's
 * changed signal leads to showField, while clicks arrive through nextCheckState and go out through
 * the link's write. With no dataset it toggles as an unbound box.
 */
#include "TDBCheckBox.h"

#include "ControlColor.h"
#include "Exceptions.h"
#include "Field.h"

#include <algorithm>

namespace {
// Compares whole entries without regard to case: in "Yes;Y" the text "y" is found but "Ye" is not.
// Blanks around an entry count.
bool listHolds(const QString &list, const QString &text)
{
    const QStringList entries = list.split(QLatin1Char(';'));
    return std::any_of(entries.begin(), entries.end(),
        [&](const QString &entry) { return entry.compare(text, Qt::CaseInsensitive) == 0; });
}

QString firstOf(const QString &list)
{
    return list.section(QLatin1Char(';'), 0, 0);
}
} // namespace

TDBCheckBox::TDBCheckBox(QWidget *parent)
    : QCheckBox(parent)
{
    connect(&m_link, &FieldDataLink::changed, this, [this] { guard([this] { showField(); }); });
}

TDataSource *TDBCheckBox::dataSource() const
{
    return m_link.dataSource();
}

void TDBCheckBox::setDataSource(TDataSource *dataSource)
{
    m_link.setDataSource(dataSource);
}

QString TDBCheckBox::dataField() const
{
    return m_link.dataField();
}

void TDBCheckBox::setDataField(const QString &fieldName)
{
    m_link.setDataField(fieldName);
}

Field *TDBCheckBox::field() const
{
    return m_link.field();
}

QString TDBCheckBox::valueChecked() const
{
    return m_valueChecked;
}

void TDBCheckBox::setValueChecked(const QString &values)
{
    m_valueChecked = values;
    // The same field text may now stand for another state, so it is matched again.
    showField();
}

QString TDBCheckBox::valueUnchecked() const
{
    return m_valueUnchecked;
}

void TDBCheckBox::setValueUnchecked(const QString &values)
{
    m_valueUnchecked = values;
    showField();
}

bool TDBCheckBox::isReadOnly() const
{
    return m_readOnly;
}

void TDBCheckBox::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

QColor TDBCheckBox::color() const
{
    return controlColor(this, QPalette::Window);
}

void TDBCheckBox::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Window, color);
}

void TDBCheckBox::showField()
{
    const Field *bound = field();
    // No record shows as unchecked; partial is kept for a record whose value is null or in neither
    // list.
    if (!bound || !m_link.hasRecord()) {
        setCheckState(Qt::Unchecked);
        return;
    }
    const QString text = bound->asString();
    // The checked list is tried first, so a text present in both shows as checked. A null matches
    // neither list, even one with an empty entry.
    if (!bound->isNull() && listHolds(m_valueChecked, text))
        setCheckState(Qt::Checked);
    else if (!bound->isNull() && listHolds(m_valueUnchecked, text))
        setCheckState(Qt::Unchecked);
    else
        setCheckState(Qt::PartiallyChecked);
}

// Replaces QCheckBox's own cycle, which would also stop at the partial state once that has been
// shown.
void TDBCheckBox::nextCheckState()
{
    guard([this] {
        if (!m_link.dataSet()) {
            setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            return;
        }
        // The user toggles between the two values; partial only shows what the field holds.
        const bool check = checkState() != Qt::Checked;
        // A partial box asks for checked, as an unchecked one does. With "Y;Yes" as the checked
        // list, "Y" is written.
        const QString value = firstOf(check ? m_valueChecked : m_valueUnchecked);
        // Read-only is tested first so that a click does not put the dataset into edit mode. After
        // a successful write the state is set by hand, because the link emits no changed during
        // its own write; otherwise showField returns to what the field holds.
        if (!m_readOnly && m_link.write([&](Field &bound) {
                bound.setAsString(value);
            }) == FieldDataLink::WriteResult::Written)
            setCheckState(check ? Qt::Checked : Qt::Unchecked);
        else
            showField();
    });
}
