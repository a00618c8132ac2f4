#pragma once

#include <QObject>
#include <QString>

#include <memory>

class AppServer;
class DataProvider;

// The connection of a form to its application server. ServerGUID and ServerName name the
// server class (ServerRegistry finds it by either, the identifier first); connecting creates
// one instance of it, which opens its database, and disconnecting frees it. Datasets tied to
// the connection connect it when they first need their provider.
class SDCOMConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ServerGUID READ serverGUID WRITE setServerGUID)
    Q_PROPERTY(QString ServerName READ serverName WRITE setServerName)
    Q_PROPERTY(bool Connected READ isConnected WRITE setConnected)
public:
    explicit SDCOMConnection(QObject *parent = nullptr);
    ~SDCOMConnection() override;

    // Changing either while connected disconnects first.
    QString serverGUID() const { return m_serverGUID; }
    void setServerGUID(const QString &classId);
    QString serverName() const { return m_serverName; }
    void setServerName(const QString &programId);

    bool isConnected() const { return m_server != nullptr; }
    // Raises what the server's creation raises (an unknown class, a database that cannot be
    // opened); the connection then stays disconnected.
    void open();
    void close();
    void setConnected(bool connected);

    // The server object, connecting first when needed. Late-bound methods: AppServer::call.
    AppServer *appServer();
    // The server's provider `name`, connecting first when needed; raises when there is none.
    DataProvider *provider(const QString &name);

signals:
    void afterConnect();
    // Sent before the server object goes: whoever holds one of its providers lets it go.
    void beforeDisconnect();

private:
    QString m_serverGUID;
    QString m_serverName;
    std::unique_ptr<AppServer> m_server;
};
