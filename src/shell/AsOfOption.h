#pragma once

#include "RuleSetAsOf.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDateTime>
#include <QString>

#include <optional>

class VNmIcimpDmr;

// The --as-of option the commands that read a rule set share: the rules as the sealed history
// holds them at an instant, instead of the stored ones.
namespace AsOfOption {

// The option, for `what` the command does with the rules ("escribe", "revisa", ...).
QCommandLineOption option(const QString &what);

// Reads the option's value into `instant` (left unset when the option is not given). False, with
// `message` the usage error, for a text that is no instant.
bool parse(const QCommandLineParser &parser, const QCommandLineOption &option,
    std::optional<QDateTime> &instant, QString &message);

// The rules of `company` at `instant`, after the seal chain was verified up to it. Nothing,
// with `message` saying why, where RuleSetAsOf refuses. Raises what the database raises.
std::optional<RulesAsOf> read(
    VNmIcimpDmr &server, int company, const QDateTime &instant, QString &message);

} // namespace AsOfOption
