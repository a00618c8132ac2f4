/*
 * Records which rows changed since the last apply and turns that record into the updates a
 * provider receives. A row's status decides how the next change to it is logged, and a modified
 * row carries its values as read, so the log functions must run before the caller overwrites or
 * removes the row. After the provider accepts the updates, markApplied() resets rows and log
 * together.
 */
#include "ChangeLog.h"

#include "Field.h"

void ChangeLog::logInsert(Row &row)
{
    row.status = RowStatus::Inserted;
    m_changes.push_back(Change { UpdateKind::Insert, row.id, {} });
}

bool ChangeLog::logModify(Row &row, const RowStore &rows)
{
    // An inserted row goes out with its latest values anyway, and a modified one must keep the
    // original of its first edit.
    if (row.status != RowStatus::Unchanged)
        return false;
    row.original = rows.copyOf(row);
    row.status = RowStatus::Modified;
    m_changes.push_back(Change { UpdateKind::Modify, row.id, {} });
    return true;
}

void ChangeLog::logDelete(Row &row, const RowStore &rows)
{
    switch (row.status) {
    case RowStatus::Inserted:
        // The provider has not seen this row, so there is nothing to delete there.
        forget(row.id, UpdateKind::Insert);
        break;
    case RowStatus::Modified:
        // The entry changes kind in place and so keeps its turn in the order of updates.
        if (Change *change = find(row.id, UpdateKind::Modify)) {
            change->kind = UpdateKind::Delete;
            change->deletedValues = row.original;
        }
        break;
    case RowStatus::Unchanged:
        m_changes.push_back(Change { UpdateKind::Delete, row.id, rows.copyOf(row) });
        break;
    }
}

void ChangeLog::forget(qint64 rowId, UpdateKind kind)
{
    // Searched from the end, so the latest matching entry goes first.
    for (auto it = m_changes.end(); it != m_changes.begin();) {
        --it;
        if (it->rowId == rowId && it->kind == kind) {
            m_changes.erase(it);
            return;
        }
    }
}

ChangeLog::Change *ChangeLog::find(qint64 rowId, UpdateKind kind)
{
    for (Change &change : m_changes) {
        if (change.rowId == rowId && change.kind == kind)
            return &change;
    }
    return nullptr;
}

QList<RowUpdate> ChangeLog::updates(const RowStore &rows, const QList<Field *> &fields) const
{
    QList<RowUpdate> updates;
    updates.reserve(qsizetype(m_changes.size()));
    for (const Change &change : m_changes) {
        RowUpdate update;
        update.kind = change.kind;
        const QVariant *current = nullptr;
        const QVariant *old = nullptr;
        if (change.kind == UpdateKind::Delete) {
            old = change.deletedValues.constData();
        } else {
            // The row must still be in the store; a row deleted from it is logged as Delete and
            // takes the other branch.
            const Row &row = rows[std::size_t(rows.indexOf(change.rowId))];
            current = rows.valuesOf(row);
            if (change.kind == UpdateKind::Modify)
                old = row.original.constData();
        }
        for (const Field *field : fields) {
            if (field->isCalculated())
                continue;
            UpdateField item;
            item.name = field->fieldName();
            item.type = field->dataType();
            item.flags = field->providerFlags();
            // The old value goes back as the provider gave it, so that the provider can
            // find the row by what it read, whatever the field makes of it.
            if (old)
                item.oldValue = old[field->index()];
            if (current)
                item.newValue = field->normalized(current[field->index()]);
            switch (change.kind) {
            case UpdateKind::Insert:
                item.changed = !item.newValue.isNull();
                break;
            case UpdateKind::Modify:
                // Both sides are compared as the field reads them, so a mere difference of storage
                // form does not count as a change.
                item.changed = field->normalized(item.oldValue) != item.newValue;
                break;
            case UpdateKind::Delete:
                item.changed = false;
                break;
            }
            update.fields.append(std::move(item));
        }
        updates.append(std::move(update));
    }
    return updates;
}

void ChangeLog::markApplied(RowStore &rows)
{
    for (const Change &change : m_changes) {
        // A deleted row has left the store and has no status to reset.
        if (change.kind == UpdateKind::Delete)
            continue;
        Row &row = rows[std::size_t(rows.indexOf(change.rowId))];
        row.status = RowStatus::Unchanged;
        row.original.clear();
    }
    m_changes.clear();
}
