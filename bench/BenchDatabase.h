#pragma once

#include "SDCOMConnection.h"
#include "Ugnnorma.h"
#include "VNmIcimpDmr.h"

#include <QStringList>

// The database a benchmark works on, given on its command line as "sqlite FILE" or
// "postgresql SOCKET_FOLDER DATABASE ROLE": sets the login globals the application server
// reads. False when `words` are neither.
inline bool useDatabase(const QStringList &words)
{
    if (words.size() == 2 && words.at(0) == u"sqlite") {
        gStProtocolo = QStringLiteral("sqlite");
        gStParSrv = words.at(1);
        return true;
    }
    if (words.size() == 4 && words.at(0) == u"postgresql") {
        gStProtocolo = QStringLiteral("postgresql");
        gStParSrv = words.at(1);
        gStAliasCnx = words.at(2);
        gStParUsu = words.at(3);
        return true;
    }
    return false;
}

// Points `connection` at the module's application server, as the maintenance form does.
inline void connectToServer(SDCOMConnection &connection)
{
    VNmIcimpDmr::registerClass();
    connection.setServerGUID(VNmIcimpDmr::classId());
    connection.setServerName(VNmIcimpDmr::programId());
}
