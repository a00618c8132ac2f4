/*
 * Keeps a dataset's rows as light records that point by offset into one shared cell array, so
 * sorting, inserting and removing move records and never the cells. take fills the store from a
 * packet; insert, remove and reorder then change m_rows. Two things must follow each such change:
 * m_visible together with each row's visiblePosition, which are inverses of each other, and the id
 * lookup, which is marked stale and rebuilt on demand.
 */
#include "RowStore.h"

#include "FilterExpression.h"

#include <algorithm>
#include <numeric>
#include <span>

void RowStore::take(DataPacket &packet, const std::vector<int> &columnToField, qsizetype width,
    const FilterExpression *filter)
{
    const qsizetype count = packet.rowCount();
    // takeCells reads m_width as its stride, so it is set first.
    m_width = width;
    takeCells(packet, columnToField);
    m_rows.clear();
    m_rows.reserve(std::size_t(count));
    // m_nextId is not reset here or in clear, so an id from an earlier packet never names a row of
    // this one.
    m_firstId = m_nextId;
    for (qsizetype r = 0; r < count; ++r) {
        Row row;
        row.id = m_nextId++;
        row.offset = r * m_width;
        m_rows.push_back(std::move(row));
    }
    m_idsContiguous = true;
    m_indexStale = true;
    rebuildVisible(filter);
}

void RowStore::clear()
{
    m_rows.clear();
    m_cells = QList<QVariant>();
    m_visible.clear();
    m_indexById.clear();
}

QVariantList RowStore::copyOf(const Row &row) const
{
    const QVariant *values = valuesOf(row);
    return QVariantList(values, values + m_width);
}

// `values` may hold at most m_width entries; more would run into the cells that follow this row's.
void RowStore::overwrite(const Row &row, const QVariantList &values)
{
    std::copy(values.cbegin(), values.cend(), valuesOf(row));
}

bool RowStore::passes(const Row &row, const FilterExpression *filter) const
{
    return !filter || filter->matches(std::span(valuesOf(row), std::size_t(m_width)));
}

// Makes the packet's m_cells the dataset's, one slot per field. When the fields keep the order
// of the columns (the usual case) the m_cells are spread out in place, from the last row back,
// so no second array of all the m_rows is ever held.
void RowStore::takeCells(DataPacket &packet, const std::vector<int> &columnToField)
{
    const qsizetype columns = packet.columns.size();
    const qsizetype stride = m_width;
    const qsizetype count = packet.rowCount();
    QList<QVariant> source = std::move(packet.cells);
    // The loops below read exactly count * columns cells, so the list is brought to that length;
    // slots added are null.
    source.resize(count * columns);

    // In place works only if rows do not shrink and targets rise without falling before their own
    // column. Columns mapped to 0, 2, 4 qualify; 1, 0 do not, because writing one cell would
    // overwrite another still to be read.
    bool inPlace = stride >= columns;
    bool identity = stride == columns;
    int lastTarget = -1;
    for (qsizetype c = 0; c < columns; ++c) {
        const int target = columnToField[std::size_t(c)];
        identity = identity && target == c;
        if (target < 0)
            continue;
        inPlace = inPlace && target > lastTarget && target >= c;
        lastTarget = target;
    }

    if (!inPlace) {
        m_cells = QList<QVariant>(count * stride);
        const QVariant *from = source.constData();
        QVariant *to = m_cells.data();
        for (qsizetype r = 0; r < count; ++r) {
            for (qsizetype c = 0; c < columns; ++c) {
                const int target = columnToField[std::size_t(c)];
                if (target >= 0)
                    to[r * stride + target] = from[r * columns + c];
            }
        }
        return;
    }

    m_cells = std::move(source);
    // With 3 columns mapped to 0, 2, 4 and a stride of 5, row 1 moves its cells 5, 4, 3 to 9, 7,
    // 5, and only then does row 0 move 2 to 4 and 1 to 2.
    if (!identity) {
        // Every target lies at or after its source and after every earlier target, so a cell
        // moved from the back never lands on one still to be moved.
        m_cells.resize(count * stride);
        QVariant *data = m_cells.data();
        for (qsizetype r = count - 1; r >= 0; --r) {
            for (qsizetype c = columns - 1; c >= 0; --c) {
                const qsizetype from = r * columns + c;
                const int target = columnToField[std::size_t(c)];
                if (target < 0) {
                    // The slot may belong to a field in the wider layout, so a column without a
                    // field must not leave its value behind.
                    data[from] = QVariant();
                    continue;
                }
                const qsizetype to = r * stride + target;
                if (to != from)
                    data[to] = std::move(data[from]);
            }
        }
    }
    // Rows are edited in place: a packet the provider still shares is copied now, once.
    m_cells.detach();
}

void RowStore::rebuildVisible(const FilterExpression *filter)
{
    m_visible.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        if (passes(row, filter)) {
            row.visiblePosition = int(m_visible.size());
            m_visible.push_back(int(i));
        } else {
            row.visiblePosition = -1;
        }
    }
}

// Restores visiblePosition after m_visible changed at `position`; entries before it are still
// right.
void RowStore::renumberVisibleFrom(std::size_t position)
{
    for (std::size_t k = position; k < m_visible.size(); ++k)
        m_rows[std::size_t(m_visible[k])].visiblePosition = int(k);
}

// `rowIndex` may equal size() to append, and `values` must hold m_width entries, since the filter
// and later reads take that many from the new offset.
qint64 RowStore::insert(int rowIndex, const QVariantList &values, const FilterExpression *filter)
{
    Row row;
    row.id = m_nextId++;
    row.offset = m_cells.size();
    m_cells.append(values);
    const qint64 id = row.id;
    m_rows.insert(m_rows.begin() + rowIndex, std::move(row));
    m_idsContiguous = false;
    m_indexStale = true;
    // Finds where the row belongs among the visible ones while shifting the indexes behind it.
    // With m_visible 0, 2, 3 and rowIndex 2, position becomes 1 and the list 0, 3, 4; a passing
    // row then makes it 0, 2, 3, 4.
    std::size_t position = m_visible.size();
    for (std::size_t k = 0; k < m_visible.size(); ++k) {
        if (m_visible[k] >= rowIndex) {
            position = std::min(position, k);
            ++m_visible[k];
        }
    }
    Row &inserted = m_rows[std::size_t(rowIndex)];
    if (passes(inserted, filter)) {
        m_visible.insert(m_visible.begin() + qsizetype(position), rowIndex);
        renumberVisibleFrom(position);
    } else {
        inserted.visiblePosition = -1;
    }
    return id;
}

void RowStore::remove(int rowIndex)
{
    // Read before the erase, which destroys the record. The cells are emptied first to release
    // their values; their slots remain because the other rows' offsets count on them.
    const int position = m_rows[std::size_t(rowIndex)].visiblePosition;
    std::fill_n(valuesOf(m_rows[std::size_t(rowIndex)]), m_width, QVariant());
    m_rows.erase(m_rows.begin() + rowIndex);
    m_idsContiguous = false;
    m_indexStale = true;
    if (position >= 0)
        m_visible.erase(m_visible.begin() + position);
    for (int &index : m_visible) {
        if (index > rowIndex)
            --index;
    }
    // A row that was filtered out has position -1, so the renumbering starts at 0 and changes
    // nothing.
    renumberVisibleFrom(std::size_t(std::max(position, 0)));
}

int RowStore::indexOf(qint64 id) const
{
    // While ids are consecutive the index is a subtraction: with m_firstId 11, id 13 is row 2.
    // Afterwards the first lookup following a change rebuilds the hash, and further lookups reuse
    // it.
    if (m_idsContiguous) {
        const qint64 index = id - m_firstId;
        return index >= 0 && index < qint64(m_rows.size()) ? int(index) : -1;
    }
    if (m_indexStale) {
        m_indexById.clear();
        m_indexById.reserve(qsizetype(m_rows.size()));
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_indexById.insert(m_rows[i].id, int(i));
        m_indexStale = false;
    }
    return m_indexById.value(id, -1);
}

// `order` must name each row exactly once: records are moved out, so a repeated index would yield
// an emptied one and a missing index would lose its row.
void RowStore::reorder(const std::vector<int> &order)
{
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (int index : order)
        sorted.push_back(std::move(m_rows[std::size_t(index)]));
    m_rows = std::move(sorted);
    m_idsContiguous = false;
    m_indexStale = true;
    // The same rows pass the filter as before: only their places change.
    m_visible.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // The old visiblePosition serves here only as a passed-the-filter flag, so no filter is
        // evaluated again.
        if (m_rows[i].visiblePosition >= 0) {
            m_rows[i].visiblePosition = int(m_visible.size());
            m_visible.push_back(int(i));
        }
    }
}

// Ids grow as rows are added, so ordering by id undoes any sorting; passing the result to reorder
// puts inserted rows after those of the packet.
std::vector<int> RowStore::arrivalOrder() const
{
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [this](int a, int b) { return m_rows[std::size_t(a)].id < m_rows[std::size_t(b)].id; });
    return order;
}

void RowStore::invalidateCalculated()
{
    // Only the flag drops; the old calculated values stay in the cells.
    for (Row &row : m_rows)
        row.calculated = false;
}
