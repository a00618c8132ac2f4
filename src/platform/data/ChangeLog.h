#pragma once

#include "DataProvider.h"
#include "RowStore.h"

#include <QList>

#include <vector>

class Field;

// The rows inserted, modified or deleted since the last apply, in the order they were first
// changed; what an apply sends the provider for them; and the rows' status, which follows the
// log (a modified row keeps its values as read until the apply succeeds).
class ChangeLog {
public:
    int count() const { return int(m_changes.size()); }
    bool isEmpty() const { return m_changes.empty(); }
    void clear() { m_changes.clear(); }

    void logInsert(Row &row);
    // A posted edit: the first one keeps the row as read. Returns whether the row entered the log.
    bool logModify(Row &row, const RowStore &rows);
    // A deleted row: an inserted one leaves the log, a modified one goes as read.
    void logDelete(Row &row, const RowStore &rows);
    // Takes back the last change of `kind` logged for a row.
    void forget(qint64 rowId, UpdateKind kind);

    // One update per change: the fields that are not calculated, old values as the provider
    // gave them, new values as the fields read them.
    QList<RowUpdate> updates(const RowStore &rows, const QList<Field *> &fields) const;
    // After a successful apply: the rows are as the provider has them, and the log is empty.
    void markApplied(RowStore &rows);

private:
    struct Change {
        UpdateKind kind = UpdateKind::Modify;
        qint64 rowId = 0;
        QVariantList deletedValues; // a deleted row's values as read from the provider
    };

    Change *find(qint64 rowId, UpdateKind kind);

    std::vector<Change> m_changes;
};
