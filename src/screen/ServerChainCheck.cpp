/*
 * Turns the server's textual answer into an optional: empty text becomes nullopt, any other text
 * is returned as it came.
 */
#include "ServerChainCheck.h"

#include "AppServer.h"

RuleSetAsOf::ChainCheck serverChainCheck(AppServer *server)
{
    return [server](qint64 upTo) -> std::optional<QString> {
        QVariantList arguments { upTo };
        const QString broken
            = server->call(QStringLiteral("VerificarHistoria"), arguments).toString();
        return broken.isEmpty() ? std::nullopt : std::optional<QString>(broken);
    };
}
