/*
 * Holds at most one application server object and ties its life to the connected state. Opening
 * asks the registry for the object and then announces it; closing announces first and frees it
 * afterwards. Asking for the server or one of its providers opens the connection on demand.
 */
#include "SDCOMConnection.h"

#include "AppServer.h"
#include "Exceptions.h"

SDCOMConnection::SDCOMConnection(QObject *parent)
    : QObject(parent)
{ }

SDCOMConnection::~SDCOMConnection()
{
    close();
}

void SDCOMConnection::setServerGUID(const QString &classId)
{
    if (classId == m_serverGUID)
        return;
    close();
    m_serverGUID = classId;
}

void SDCOMConnection::setServerName(const QString &programId)
{
    if (programId == m_serverName)
        return;
    close();
    m_serverName = programId;
}

void SDCOMConnection::open()
{
    if (m_server)
        return;
    if (m_serverGUID.trimmed().isEmpty() && m_serverName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral(
            "La conexión %1 no indica el servidor de aplicaciones (ServerGUID o ServerName).")
                                 .arg(objectName()));
    // When create raises, m_server stays null and afterConnect is not sent, so a later open starts
    // afresh.
    m_server = ServerRegistry::create(m_serverGUID, m_serverName);
    emit afterConnect();
}

void SDCOMConnection::close()
{
    if (!m_server)
        return;
    emit beforeDisconnect();
    m_server.reset();
}

void SDCOMConnection::setConnected(bool connected)
{
    if (connected)
        open();
    else
        close();
}

AppServer *SDCOMConnection::appServer()
{
    open();
    return m_server.get();
}

DataProvider *SDCOMConnection::provider(const QString &name)
{
    return appServer()->provider(name);
}
