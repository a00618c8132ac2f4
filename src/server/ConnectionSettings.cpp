/*
 * Gathers the login's globals into settings and translates between the protocol text and the
 * engine it names.
 */
#include "ConnectionSettings.h"

#include "Exceptions.h"
#include "TextFunctions.h"
#include "Ugnnorma.h"

ConnectionSettings ConnectionSettings::fromLoginGlobals()
{
    // Values are matched to the fields by position, so this order must follow their declaration in
    // the struct.
    return { gStProtocolo, gStParSrv, gStAliasCnx, gStParUsu, gStParPas };
}

SqlBackend ConnectionSettings::backend() const
{
    const QString name = protocol.trimmed().toLower();
    // Blanks alone trim to an empty text and mean SQLite, while " Postgres " becomes "postgres"
    // and passes to the next test.
    if (name.isEmpty() || name == QLatin1String("sqlite"))
        return SqlBackend::SQLite;
    if (name == QLatin1String("postgresql") || name == QLatin1String("postgres"))
        return SqlBackend::PostgreSQL;
    throw EDatabaseError(QStringLiteral(
        "El protocolo de base de datos \"%1\" no se conoce; use sqlite o postgresql.")
                             .arg(cutForMessage(protocol)));
}

QString ConnectionSettings::protocolName(SqlBackend backend)
{
    switch (backend) {
    case SqlBackend::SQLite:
        break;
    case SqlBackend::PostgreSQL:
        return QStringLiteral("postgresql");
    }
    return QStringLiteral("sqlite");
}
