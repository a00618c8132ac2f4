#pragma once

#include "DataProvider.h"

#include <QList>
#include <QString>

// One statement a provider was sent, under the name of the provider it was sent to.
struct ProviderRequest {
    QString provider;
    QString commandText;
    QList<ParamValue> params;
};

// A provider that hands everything on to another and counts the statements sent through it, for
// tests that a piece of work costs a fixed number of them however many rows it handles. Given a
// log, it also writes each statement there, under `name`: several such providers in front of one
// server's keep the order of every request the server received.
class CountingProvider : public DataProvider {
public:
    explicit CountingProvider(
        DataProvider *inner, QString name = {}, QList<ProviderRequest> *log = nullptr)
        : m_inner(inner)
        , m_name(std::move(name))
        , m_log(log)
    { }
    DataPacket execute(const QString &commandText, const QList<ParamValue> &params) override
    {
        ++statements;
        if (m_log)
            m_log->append({ m_name, commandText, params });
        return m_inner->execute(commandText, params);
    }
    void applyUpdates(const QString &tableName, const QList<RowUpdate> &updates) override
    {
        m_inner->applyUpdates(tableName, updates);
    }
    int statements = 0;

private:
    DataProvider *m_inner;
    QString m_name;
    QList<ProviderRequest> *m_log;
};
