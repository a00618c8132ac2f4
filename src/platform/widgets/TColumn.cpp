/*
 * Keeps the settings of one grid column and falls back to the bound field or to the grid where
 * nothing was set. The field is found by name in the grid's dataset on each call, so it follows a
 * change of dataset. Setters emit changed() even for an equal value, and the grid answers by
 * laying out its columns again.
 */
#include "TColumn.h"

#include "DataSet.h"
#include "Field.h"
#include "TDBGrid.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace {
constexpr int cellPadding = 4; // pixels around the text, as the grid draws it
constexpr int defaultCharacters = 10; // a column whose field is missing
} // namespace

TColumn::TColumn(TDBGrid *grid)
    : QObject(grid)
    , m_grid(grid)
{ }

TDBGrid *TColumn::grid() const
{
    return m_grid;
}

Field *TColumn::field() const
{
    DataSet *dataSet = m_grid->dataSet();
    return dataSet && !m_fieldName.isEmpty() ? dataSet->findField(m_fieldName) : nullptr;
}

QString TColumn::fieldName() const
{
    return m_fieldName;
}

void TColumn::setFieldName(const QString &fieldName)
{
    m_fieldName = fieldName;
    emit changed();
}

QString TColumn::titleCaption() const
{
    if (!m_titleCaption.isEmpty())
        return m_titleCaption;
    const Field *bound = field();
    return bound ? bound->displayLabel() : m_fieldName;
}

void TColumn::setTitleCaption(const QString &caption)
{
    m_titleCaption = caption;
    emit changed();
}

int TColumn::width() const
{
    if (m_width > 0)
        return m_width;
    const Field *bound = field();
    const int characters = bound ? bound->displayWidth() : defaultCharacters;
    const int forText = characters * QFontMetrics(m_grid->font()).averageCharWidth();
    const int forTitle
        = QFontMetrics(m_grid->horizontalHeader()->font()).horizontalAdvance(titleCaption());
    // With 10 characters averaging 7 pixels the text needs 70; a title of 90 is wider, so the
    // column gets 94.
    return qMax(forText, forTitle) + cellPadding;
}

void TColumn::setWidth(int pixels)
{
    // Zero or less drops the set width, and width() measures the field and title again.
    m_width = qMax(0, pixels);
    emit changed();
}

bool TColumn::hasOwnWidth() const
{
    return m_width > 0;
}

int TColumn::titleWidth() const
{
    // The heading's own margins and sort mark, as its style draws them.
    const QHeaderView *header = m_grid->horizontalHeader();
    // Heading sections count visible columns only: with A shown, B hidden and C shown, C is
    // section 1.
    int section = 0;
    for (const TColumn *column : m_grid->columns()) {
        if (column == this)
            break;
        if (column->isVisible())
            ++section;
    }
    // A hidden column, or one the heading has no section for yet, asks for no room.
    return m_visible && section < header->count() ? header->sectionSizeHint(section) : 0;
}

int TColumn::wholeWidth() const
{
    const Field *bound = field();
    const int characters = bound ? bound->displayWidth() : defaultCharacters;
    // Padding counts on both sides here, so 10 characters of 7 pixels take 78, against 74 in
    // width().
    const int forText
        = characters * QFontMetrics(m_grid->font()).averageCharWidth() + 2 * cellPadding;
    return qMax(forText, titleWidth());
}

void TColumn::setGrowth(Growth growth)
{
    m_growth = growth;
    emit changed();
}

QColor TColumn::color() const
{
    return m_color.isValid() ? m_color : m_grid->color();
}

void TColumn::setColor(const QColor &color)
{
    m_color = color;
    emit changed();
}

bool TColumn::hasOwnColor() const
{
    return m_color.isValid();
}

bool TColumn::isReadOnly() const
{
    return m_readOnly;
}

void TColumn::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    emit changed();
}

bool TColumn::isVisible() const
{
    return m_visible;
}

void TColumn::setVisible(bool visible)
{
    m_visible = visible;
    emit changed();
}
