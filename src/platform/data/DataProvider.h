#pragma once

#include "Exceptions.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// What travels between a client dataset and the provider that serves it: column descriptions,
// rows, typed parameters, and the pending changes of a dataset when it applies them.

enum class FieldType { SmallInt, Integer, Float, String, DateTime, Blob };

enum class ProviderFlag { InUpdate = 0x1, InWhere = 0x2, InKey = 0x4 };
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

struct ColumnDescription {
    QString name; // as the statement names it (the provider keeps the database's case)
    FieldType type = FieldType::String;
    int size = 0; // characters, for String; 0 otherwise
    bool required = false;
};

// One row of a packet, read where it lies: valid while the packet's cells are not changed.
class PacketRow {
public:
    PacketRow(const QVariant *cells, qsizetype size)
        : m_cells(cells)
        , m_size(size)
    { }
    qsizetype size() const { return m_size; }
    const QVariant &at(qsizetype column) const
    {
        Q_ASSERT(column >= 0 && column < m_size);
        return m_cells[column];
    }
    const QVariant &first() const { return at(0); }
    const QVariant *begin() const { return m_cells; }
    const QVariant *end() const { return m_cells + m_size; }
    QVariantList toList() const { return QVariantList(begin(), end()); }

private:
    const QVariant *m_cells;
    qsizetype m_size;
};

// The rows of a packet lie in one array, row after row, each as wide as the columns: one
// allocation for all of them rather than one per row.
struct DataPacket {
    QList<ColumnDescription> columns;
    QList<QVariant> cells; // row r, column c at r * columns.size() + c; null is SQL NULL

    qsizetype rowCount() const { return columns.isEmpty() ? 0 : cells.size() / columns.size(); }
    PacketRow row(qsizetype row) const
    {
        Q_ASSERT(row >= 0 && row < rowCount());
        return PacketRow(cells.constData() + row * columns.size(), columns.size());
    }
    QVariant &cell(qsizetype row, qsizetype column)
    {
        Q_ASSERT(row >= 0 && row < rowCount() && column >= 0 && column < columns.size());
        return cells[row * columns.size() + column];
    }
    // Adds a row: missing values are null, values beyond the columns are dropped.
    void appendRow(const QVariantList &values)
    {
        const qsizetype width = columns.size();
        const qsizetype given = qMin(values.size(), width);
        for (qsizetype c = 0; c < given; ++c)
            cells.append(values.at(c));
        cells.resize(cells.size() + width - given);
    }
    // Every row as a list of its own, for whoever compares or keeps whole rows.
    QList<QVariantList> rowLists() const
    {
        QList<QVariantList> lists;
        lists.reserve(rowCount());
        for (qsizetype r = 0; r < rowCount(); ++r)
            lists.append(row(r).toList());
        return lists;
    }
};

struct ParamValue {
    QString name; // without the leading colon
    FieldType type = FieldType::String;
    QVariant value; // null QVariant binds SQL NULL
};

enum class UpdateKind { Insert, Modify, Delete };

struct UpdateField {
    QString name;
    FieldType type = FieldType::String;
    ProviderFlags flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
    QVariant oldValue; // the value read from the provider (null for an insert)
    QVariant newValue; // the value to write (unused for a delete)
    bool changed = false; // newValue differs from oldValue
};

struct RowUpdate {
    UpdateKind kind = UpdateKind::Modify;
    QList<UpdateField> fields; // data fields only: calculated and lookup fields never travel
};

// What a provider raises when an update or a delete finds its row changed or removed by someone
// else since it was read: nothing of the updates was written.
class ERowChanged : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A source of rows that can also store changes. Implementations raise EDatabaseError with a
// message the user can act on (Spanish for what a user of the screen meets: a conflict, a
// duplicate key, an unreachable database).
class DataProvider {
public:
    virtual ~DataProvider() = default;

    // Runs `commandText` (empty: the provider's own statement) with `params` bound as
    // parameters and returns every row.
    virtual DataPacket execute(const QString &commandText, const QList<ParamValue> &params) = 0;

    // Applies `updates` to `tableName` (empty: the provider's own table) in one transaction:
    // all of them or none. An update or delete finds its row by the old values of its
    // in-where fields; a row that no longer matches is a conflict and nothing is written.
    virtual void applyUpdates(const QString &tableName, const QList<RowUpdate> &updates) = 0;

    // Told after each update how many of `total` are applied; false stops.
    using ApplyProgress = std::function<bool(qsizetype done, qsizetype total)>;
    // As applyUpdates(), told of its progress. When `progress` stops it nothing is written (what
    // was applied is rolled back) and the answer is false. A provider that cannot stop part-way
    // asks once, before it writes anything.
    virtual bool applyUpdatesWithProgress(
        const QString &tableName, const QList<RowUpdate> &updates, const ApplyProgress &progress)
    {
        if (progress && !progress(0, updates.size()))
            return false;
        applyUpdates(tableName, updates);
        return true;
    }
};
