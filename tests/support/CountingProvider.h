#pragma once

#include "DataProvider.h"

// A provider that counts the statements sent through it, for tests that a piece of work costs a
// fixed number of them however many rows it handles.
class CountingProvider : public DataProvider {
public:
    explicit CountingProvider(DataProvider *inner)
        : m_inner(inner)
    { }
    DataPacket execute(const QString &commandText, const QList<ParamValue> &params) override
    {
        ++statements;
        return m_inner->execute(commandText, params);
    }
    void applyUpdates(const QString &tableName, const QList<RowUpdate> &updates) override
    {
        m_inner->applyUpdates(tableName, updates);
    }
    int statements = 0;

private:
    DataProvider *m_inner;
};
