#pragma once

#include "DataSet.h"
#include "SDCOMConnection.h"

#include <QPointer>
#include <QStringList>

// The host's client dataset: a DataSet whose provider is the one named ProviderName on the
// server of its RemoteServer connection, found when the dataset first needs it (which connects
// the connection) and let go when the connection disconnects (an open dataset is closed then).
//
// Stored extras: Company (a company code for the host's components; 0 means none), SMainTable
// (the table its applied changes go to; empty: the provider's own), SAuditFields (whether the
// host's components stamp the audit fields of its rows), SQL (the stored statement: setting it
// sets the command text to its lines, each ended by a carriage return and a line feed).
class SClientDataSet : public DataSet {
    Q_OBJECT
    Q_PROPERTY(int Company READ company WRITE setCompany)
    Q_PROPERTY(QString SMainTable READ sMainTable WRITE setSMainTable)
    Q_PROPERTY(bool SAuditFields READ sAuditFields WRITE setSAuditFields)
    Q_PROPERTY(QStringList SQL READ sql WRITE setSql)
    Q_PROPERTY(QString ProviderName READ providerName WRITE setProviderName)
public:
    explicit SClientDataSet(QObject *parent = nullptr);
    ~SClientDataSet() override;

    int company() const { return m_company; }
    void setCompany(int company) { m_company = company; }
    QString sMainTable() const { return m_mainTable; }
    void setSMainTable(const QString &table);
    bool sAuditFields() const { return m_auditFields; }
    void setSAuditFields(bool auditFields) { m_auditFields = auditFields; }
    QStringList sql() const { return m_sql; }
    void setSql(const QStringList &lines);

    SDCOMConnection *remoteServer() const { return m_remoteServer; }
    void setRemoteServer(SDCOMConnection *connection);
    QString providerName() const { return m_providerName; }
    void setProviderName(const QString &name);

private:
    class RemoteProvider;
    DataProvider &resolvedProvider();
    void forgetProvider();

    int m_company = 0;
    QString m_mainTable;
    bool m_auditFields = false;
    QStringList m_sql;
    QPointer<SDCOMConnection> m_remoteServer;
    QString m_providerName;
    DataProvider *m_resolved = nullptr;
    std::unique_ptr<RemoteProvider> m_forwarder;
};
