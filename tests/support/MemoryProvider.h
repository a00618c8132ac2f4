#pragma once

// A dataset's provider with no database behind it, for tests of the dataset engine, its
// widgets and what reads from them.

#include "DataProvider.h"
#include "Exceptions.h"
#include "Field.h"

#include <functional>

// Answers every statement with its packet (or with `answer`, when set), records what it was
// asked, and keeps every applied change unless told to refuse it.
class MemoryProvider : public DataProvider {
public:
    DataPacket packet;
    int executeCount = 0;
    QString lastCommandText;
    QList<ParamValue> lastParams;
    QList<QList<RowUpdate>> applied; // one entry per successful apply
    int applyCount = 0;
    QString refusal; // non-empty: applyUpdates raises it
    // Optional: answers execute() instead of `packet`.
    std::function<DataPacket(const QString &, const QList<ParamValue> &)> answer;

    DataPacket execute(const QString &commandText, const QList<ParamValue> &params) override
    {
        ++executeCount;
        lastCommandText = commandText;
        lastParams = params;
        return answer ? answer(commandText, params) : packet;
    }

    void applyUpdates(const QString &, const QList<RowUpdate> &updates) override
    {
        ++applyCount;
        if (!refusal.isEmpty())
            throw EDatabaseError(refusal);
        applied.append(updates);
    }

    void addColumn(const QString &name, FieldType type, int size = 0, bool required = false)
    {
        packet.columns.append(ColumnDescription { name, type, size, required });
    }

    void addRow(const QVariantList &values) { packet.appendRow(values); }
    void setRows(const QList<QVariantList> &rows)
    {
        packet.cells.clear();
        for (const QVariantList &row : rows)
            packet.appendRow(row);
    }
};

// A field's definition as a dataset takes it: a data field of `type` unless `kind` says
// otherwise; `size` in characters for strings, 0 for the type's own.
inline FieldDefinition makeField(const QString &name, FieldType type, int size = 0,
    FieldKind kind = FieldKind::Data, const QString &label = QString())
{
    FieldDefinition definition;
    definition.name = name;
    definition.type = type;
    definition.size = size;
    definition.kind = kind;
    definition.displayLabel = label;
    return definition;
}
