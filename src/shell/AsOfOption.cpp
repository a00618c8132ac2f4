/*
 * Lets a command work on the rules of a past instant instead of the stored ones. A command adds
 * option() to its parser, turns the given text into an instant with parse(), and hands that
 * instant to read() once the server is open. read() rebuilds the rules through the server's
 * general provider and gives the reader a check of the history's seal chain to call.
 */
#include "AsOfOption.h"

#include "AsOfTerms.h"
#include "HistoryChain.h"
#include "VNmIcimpDmr.h"

namespace AsOfOption {

QCommandLineOption option(const QString &what)
{
    return QCommandLineOption(QStringLiteral("as-of"),
        QStringLiteral("%1 las reglas como estaban en esa fecha (%2), reconstruidas de la "
                       "historia sellada tras verificar su cadena hasta ella; con solo el día, al "
                       "final del día. Los nombres son los de los maestros de hoy.")
            .arg(what, AsOfTerms::instantFormats),
        QStringLiteral("fecha"));
}

bool parse(const QCommandLineParser &parser, const QCommandLineOption &option,
    std::optional<QDateTime> &instant, QString &message)
{
    if (!parser.isSet(option))
        return true;
    instant = RuleSetAsOf::parseInstant(parser.value(option));
    // An empty result of parseInstant() lands in `instant` itself, so after a failure the caller
    // sees it unset, as when the option was not given; only the return value tells the two apart.
    if (!instant) {
        message = QStringLiteral("--as-of: %1").arg(AsOfTerms::badInstant(parser.value(option)));
        return false;
    }
    return true;
}

std::optional<RulesAsOf> read(
    VNmIcimpDmr &server, int company, const QDateTime &instant, QString &message)
{
    RuleSetAsOf reader(server.provider(QStringLiteral("DtsPGeneral")));
    return reader.read(
        company, instant,
        [&server](qint64 upTo) -> std::optional<QString> {
            // Only the message of a break goes back to the reader; no value means that the chain
            // holds up to `upTo`.
            const ChainCheck check = HistoryChain::verify(server.database(), upTo);
            if (check.breaks)
                return check.breaks->message;
            return std::nullopt;
        },
        message);
}

} // namespace AsOfOption
