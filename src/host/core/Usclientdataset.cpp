/*
 * Lets a client dataset read and apply through a provider that lives on the application server.
 * The dataset's own provider is a small forwarder, which on each call asks for the real one; that
 * is looked up on first need and its pointer kept. The pointer belongs to the server object, so it
 * is dropped when the connection or the provider name changes and before the connection
 * disconnects.
 */
#include "Usclientdataset.h"

#include "Exceptions.h"
#include "SDCOMConnection.h"

// Stands in as the dataset's provider, so that opening and applying through any DataSet
// pointer reach the server's provider.
class SClientDataSet::RemoteProvider : public DataProvider {
public:
    explicit RemoteProvider(SClientDataSet &dataSet)
        : m_dataSet(dataSet)
    { }

    DataPacket execute(const QString &commandText, const QList<ParamValue> &params) override
    {
        return m_dataSet.resolvedProvider().execute(commandText, params);
    }

    void applyUpdates(const QString &tableName, const QList<RowUpdate> &updates) override
    {
        m_dataSet.resolvedProvider().applyUpdates(tableName, updates);
    }

    bool applyUpdatesWithProgress(const QString &tableName, const QList<RowUpdate> &updates,
        const ApplyProgress &progress) override
    {
        return m_dataSet.resolvedProvider().applyUpdatesWithProgress(tableName, updates, progress);
    }

private:
    SClientDataSet &m_dataSet;
};

SClientDataSet::SClientDataSet(QObject *parent)
    : DataSet(parent)
    , m_forwarder(std::make_unique<RemoteProvider>(*this))
{
    // The forwarder stays installed; only the provider it forwards to changes.
    setProvider(m_forwarder.get());
}

SClientDataSet::~SClientDataSet() = default;

void SClientDataSet::setSMainTable(const QString &table)
{
    m_mainTable = table;
    setTableName(table);
}

void SClientDataSet::setSql(const QStringList &lines)
{
    m_sql = lines;
    QString text;
    // Each line gets an ending, the last one too: "A" and "B" give "A\r\nB\r\n".
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    setCommandText(text);
}

void SClientDataSet::setRemoteServer(SDCOMConnection *connection)
{
    if (connection == m_remoteServer)
        return;
    // Without this, the former connection's disconnecting would still close this dataset.
    if (m_remoteServer)
        disconnect(m_remoteServer, nullptr, this, nullptr);
    forgetProvider();
    m_remoteServer = connection;
    if (connection)
        connect(connection, &SDCOMConnection::beforeDisconnect, this, [this] {
            // Runs while the server object still exists: the dataset closes first, then the
            // pointer is cleared before it can dangle.
            close();
            forgetProvider();
        });
}

void SClientDataSet::setProviderName(const QString &name)
{
    if (name == m_providerName)
        return;
    forgetProvider();
    m_providerName = name;
}

DataProvider &SClientDataSet::resolvedProvider()
{
    if (m_resolved)
        return *m_resolved;
    if (!m_remoteServer)
        throw EDatabaseError(QStringLiteral(
            "El conjunto de datos %1 no tiene conexión con el servidor de aplicaciones (RemoteServer).")
                                 .arg(objectName()));
    if (m_providerName.trimmed().isEmpty())
        throw EDatabaseError(
            QStringLiteral("El conjunto de datos %1 no indica su proveedor (ProviderName).")
                .arg(objectName()));
    // When provider raises, m_resolved stays null and the next call looks it up again.
    m_resolved = m_remoteServer->provider(m_providerName);
    return *m_resolved;
}

void SClientDataSet::forgetProvider()
{
    m_resolved = nullptr;
}
