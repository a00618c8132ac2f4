/*
 * Lets a DataSet be opened and posted in a test: each query gets the same prepared packet whatever
 * its text or parameters, and each batch of updates is kept as an entry of its own for the test to
 * inspect.
 */
#pragma once

#include "DataProvider.h"
#include "Field.h"

// Serves a fixed packet and records what a dataset applies, so widget tests need no database.
class MemoryProvider : public DataProvider {
public:
    DataPacket packet;
    QList<QList<RowUpdate>> applied;

    DataPacket execute(const QString &, const QList<ParamValue> &) override { return packet; }
    void setRows(const QList<QVariantList> &rows)
    {
        // Only the cells are dropped; the columns stay, so rows can be replaced without describing
        // them again.
        packet.cells.clear();
        for (const QVariantList &row : rows)
            packet.appendRow(row);
    }
    void applyUpdates(const QString &, const QList<RowUpdate> &updates) override
    {
        applied << updates;
    }
};

inline FieldDefinition fieldDefinition(const QString &name, FieldType type, int size = 0,
    FieldKind kind = FieldKind::Data, const QString &displayLabel = {})
{
    FieldDefinition definition;
    definition.name = name;
    definition.type = type;
    definition.size = size;
    definition.kind = kind;
    definition.displayLabel = displayLabel;
    return definition;
}
