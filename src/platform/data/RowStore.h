#pragma once

#include "DataProvider.h"

#include <QHash>
#include <QVariant>

#include <vector>

class FilterExpression;

enum class RowStatus { Unchanged, Inserted, Modified };

struct Row {
    qint64 id = 0;
    qsizetype offset = 0; // where its values begin in the store's cells: one per field,
                          // calculated and lookup fields included
    QVariantList original; // as read from the provider; kept once a posted edit changes the row
    int visiblePosition = -1; // among the rows that pass the filter; -1 when filtered out
    RowStatus status = RowStatus::Unchanged;
    bool calculated = false; // calculated and lookup values are current
};

// The rows of an open dataset in their order: their values, which of them pass the filter
// (the visible rows, counted from 0) and the ids bookmarks name them by, which stay with a row
// wherever it moves. A record is one value per field, in the order of the fields. A null
// filter lets every row pass.
class RowStore {
public:
    // Takes over the packet's rows, with `columnToField` the field of each column (-1: none) and
    // `width` the number of fields; ids follow those of earlier packets.
    void take(DataPacket &packet, const std::vector<int> &columnToField, qsizetype width,
        const FilterExpression *filter);
    void clear();

    std::size_t size() const { return m_rows.size(); }
    Row &operator[](std::size_t index) { return m_rows[index]; }
    const Row &operator[](std::size_t index) const { return m_rows[index]; }
    std::vector<Row>::iterator begin() { return m_rows.begin(); }
    std::vector<Row>::iterator end() { return m_rows.end(); }

    qsizetype width() const { return m_width; }
    QVariant *valuesOf(const Row &row) { return m_cells.data() + row.offset; }
    const QVariant *valuesOf(const Row &row) const { return m_cells.constData() + row.offset; }
    QVariantList copyOf(const Row &row) const;
    void overwrite(const Row &row, const QVariantList &values);

    // Indexes into the rows of the visible rows, in order.
    const std::vector<int> &visible() const { return m_visible; }
    int visibleCount() const { return int(m_visible.size()); }
    bool passes(const Row &row, const FilterExpression *filter) const;
    void rebuildVisible(const FilterExpression *filter);

    // Adds a row holding `values` at `rowIndex` among all rows, visible when it passes; returns
    // its id.
    qint64 insert(int rowIndex, const QVariantList &values, const FilterExpression *filter);
    // Removes a row; its cells stay, emptied.
    void remove(int rowIndex);
    int indexOf(qint64 id) const; // -1: no such row
    // Puts the rows in `order` (indexes into the rows as they stand); the same rows stay visible.
    void reorder(const std::vector<int> &order);
    // The indexes of the rows in the order they came.
    std::vector<int> arrivalOrder() const;
    void invalidateCalculated();

private:
    void takeCells(DataPacket &packet, const std::vector<int> &columnToField);
    void renumberVisibleFrom(std::size_t position);

    std::vector<Row> m_rows;
    // The values of every row, a row's fields side by side: taken over from the packet, so that
    // opening allocates once for all rows. Rows inserted later go at the end; a deleted row's
    // cells stay, emptied.
    QList<QVariant> m_cells;
    qsizetype m_width = 0;
    std::vector<int> m_visible;

    // Rows of one packet get consecutive ids, so no hash is needed until a row is inserted,
    // deleted or moved.
    qint64 m_nextId = 1;
    qint64 m_firstId = 1;
    bool m_idsContiguous = true;
    mutable QHash<qint64, int> m_indexById;
    mutable bool m_indexStale = true;
};
