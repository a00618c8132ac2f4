/*
 * Serves a grid's cells, headings and edit permission from a snapshot of its visible columns and
 * row count, while cell texts, the current row and the edit state are read live from the dataset.
 * reload() takes the snapshot, and sync() compares it with the dataset and either reloads or just
 * announces a refresh. Between those calls the two can differ, so data() checks a row against
 * both. Writes go through setData(), which moves the dataset to the cell's row, starts the edit
 * mode if needed and writes the field inside guard().
 */
#include "TDBGridModel.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "TColumn.h"
#include "TDBGrid.h"

#include <QHeaderView>

namespace {
bool isNumeric(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer || type == FieldType::Float;
}
} // namespace

TDBGridModel::TDBGridModel(TDBGrid *grid)
    : QAbstractTableModel(grid)
    , m_grid(grid)
{ }

DataSet *TDBGridModel::dataSet() const
{
    // A closed dataset counts as none, so callers need one null test for both cases.
    DataSet *set = m_grid->dataSet();
    return set && set->isActive() ? set : nullptr;
}

TColumn *TDBGridModel::columnAt(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).column : nullptr;
}

int TDBGridModel::fieldIndexAt(int column) const
{
    // -1 stands both for a column outside the snapshot and for one without a field.
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).fieldIndex : -1;
}

int TDBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TDBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    // checkIndex() lets an invalid index pass by default, hence the separate isValid() test.
    if (!index.isValid() || !checkIndex(index))
        return {};
    DataSet *set = dataSet();
    const int fieldIndex = fieldIndexAt(index.column());
    // With 10 rows in the snapshot and 8 left in the dataset, rows 8 and 9 stay empty until the
    // next sync().
    if (!set || fieldIndex < 0 || index.row() >= set->rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: {
        // Painting must go on when a row cannot be computed: the cell stays empty and the
        // error surfaces where the user acts on the row (moving to it, editing it).
        QString text;
        try {
            text = set->displayTextAt(index.row(), fieldIndex);
        } catch (...) {
            return {};
        }
        // The whole text, for a cell too narrow to show it.
        if (role == Qt::ToolTipRole && text.isEmpty())
            return {};
        return text;
    }
    case Qt::TextAlignmentRole: {
        const Field *field = set->fields().value(fieldIndex);
        const bool right = field && isNumeric(field->dataType());
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

bool TDBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags() also refuses an invalid index, a closed dataset and a missing field, so the lines
    // below use the dataset and the field index untested.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    DataSet *set = dataSet();
    const int fieldIndex = fieldIndexAt(index.column());
    const QString text = value.toString();
    const bool written = guard([&] {
        // The field stands for the current record, so the move must come before its text is
        // compared or written.
        if (set->currentRow() != index.row())
            set->setCurrentRow(index.row());
        Field *field = set->fields().at(fieldIndex);
        // Leaving a cell unchanged must not put a browsing dataset into edit mode; in the other
        // states the same text is written again.
        if (field->displayText() == text && set->state() == DataSet::State::Browse)
            return;
        if (set->state() == DataSet::State::Browse)
            set->edit();
        if (text.isEmpty())
            field->clear();
        else
            field->setAsString(text);
    });
    // The whole row is announced, since calculated cells in it may depend on the written one.
    if (written)
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    else
        ++m_refusedWrites;
    return written;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        // The tooltip shows the whole title, however narrow the column.
        const TColumn *column = columnAt(section);
        if (!column || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        return column->titleCaption();
    }
    if (role != Qt::DisplayRole)
        return {};
    const DataSet *set = dataSet();
    // With marksCurrentRow() off, the edit and insert marks disappear too.
    if (!set || section < 0 || section >= m_rowCount || set->currentRow() != section
        || (m_grid && !m_grid->marksCurrentRow()))
        return QString();
    switch (set->state()) {
    case DataSet::State::Edit:
        return QStringLiteral("I");
    case DataSet::State::Insert:
        return QStringLiteral("*");
    default:
        return QStringLiteral("►");
    }
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const DataSet *set = dataSet();
    const TColumn *column = columnAt(index.column());
    const int fieldIndex = fieldIndexAt(index.column());
    // The read-only settings are asked at each call, so changing them needs no reload().
    if (set && column && fieldIndex >= 0 && !m_grid->isReadOnly() && !column->isReadOnly()
        && set->fields().at(fieldIndex)->fieldKind() == FieldKind::Data)
        result |= Qt::ItemIsEditable;
    return result;
}

QList<TDBGridModel::VisibleColumn> TDBGridModel::readColumns() const
{
    QList<VisibleColumn> visible;
    for (TColumn *column : m_grid->columns()) {
        if (!column->isVisible())
            continue;
        // Without an open dataset the column stays with index -1: its title still shows, its cells
        // are empty.
        const Field *field = dataSet() ? column->field() : nullptr;
        visible.append({ column, field ? field->index() : -1 });
    }
    return visible;
}

void TDBGridModel::reload()
{
    // Columns and row count change together inside the reset, so views never combine new rows with
    // old columns.
    beginResetModel();
    m_columns = readColumns();
    const DataSet *set = dataSet();
    m_rowCount = set ? set->rowCount() : 0;
    endResetModel();
}

void TDBGridModel::refreshRow(int row)
{
    if (m_rowCount == 0 || m_columns.isEmpty())
        return;
    // With 5 rows, -1 gives 0 to 4, 2 gives just 2, and 5 is dropped below.
    const int first = row < 0 ? 0 : row;
    const int last = row < 0 ? m_rowCount - 1 : row;
    if (first >= m_rowCount || last >= m_rowCount)
        return;
    emit dataChanged(index(first, 0), index(last, int(m_columns.size()) - 1));
}

void TDBGridModel::refreshHeadings()
{
    if (m_rowCount > 0) {
        // Only the rows on screen show their heading now; the others read it when scrolled to.
        int first = 0;
        int last = m_rowCount - 1;
        const QHeaderView *header = m_grid ? m_grid->verticalHeader() : nullptr;
        // Moved rows would not form one range from top to bottom, and a heading sized to its
        // contents depends on more than the rows on screen, so both keep the full range.
        if (header && !header->sectionsMoved()
            && header->sectionResizeMode(0) != QHeaderView::ResizeToContents) {
            const int top = header->logicalIndexAt(0);
            const int bottom = header->logicalIndexAt(header->viewport()->height() - 1);
            if (top >= 0) {
                first = top;
                // Below the last row logicalIndexAt() gives -1: with 100 rows and row 90 on top,
                // the range then becomes 90 to 99.
                last = bottom >= top ? bottom : m_rowCount - 1;
            }
        }
        emit headerDataChanged(Qt::Vertical, first, last);
    }
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void TDBGridModel::sync()
{
    const DataSet *set = dataSet();
    const int rows = set ? set->rowCount() : 0;
    const QList<VisibleColumn> columns = readColumns();
    // With both ends given, lists of different length compare unequal rather than being read past
    // their end.
    const bool sameColumns = std::equal(columns.begin(), columns.end(), m_columns.begin(),
        m_columns.end(), [](const auto &a, const auto &b) {
            return a.column == b.column && a.fieldIndex == b.fieldIndex;
        });
    // A reset makes views drop their current cell and open editor, so it is kept for a real change
    // of shape.
    if (rows != m_rowCount || !sameColumns) {
        reload();
        return;
    }
    refreshRow(-1);
    refreshHeadings();
}
