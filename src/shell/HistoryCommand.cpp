#include "HistoryCommand.h"

#include "ChainMessages.h"
#include "CommandLine.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "HistoryChain.h"
#include "HistoryListing.h"
#include "ItemType.h"
#include "Password.h"
#include "TextFunctions.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>
#include <QFile>

#include <cstdio>
#include <limits>

namespace {

struct FormatName {
    const char *name;
    HistoryOptions::Format format;
};

constexpr FormatName formats[] = {
    { "text", HistoryOptions::Format::Text },
    { "csv", HistoryOptions::Format::Csv },
    { "json", HistoryOptions::Format::Json },
};

std::optional<int> smallInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < std::numeric_limits<qint16>::min()
        || value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return value;
}

bool parseDate(
    const QString &option, const QString &text, std::optional<QDate> &date, QString &message)
{
    const QDate parsed = QDate::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        message = QStringLiteral("--%1: '%2' no es una fecha (AAAA-MM-DD)")
                      .arg(option, cutForMessage(text));
        return false;
    }
    date = parsed;
    return true;
}

bool parseRule(const QString &text, int company, std::optional<HistoryKey> &rule, QString &message)
{
    const QStringList parts = text.split(u':');
    const std::optional<int> item = parts.size() == 3 ? smallInteger(parts.at(1)) : std::nullopt;
    const std::optional<int> expense = parts.size() == 3 ? smallInteger(parts.at(2)) : std::nullopt;
    if (parts.size() != 3 || !ItemTypes::find(parts.at(0)) || !item || !expense) {
        message = QStringLiteral("--rule: '%1' no es TIPO:CONCEPTO:GASTO (TIPO una de %2; "
                                 "CONCEPTO y GASTO, enteros de 16 bits)")
                      .arg(cutForMessage(text), ItemTypes::letterList());
        return false;
    }
    rule = HistoryKey { company, parts.at(0), *item, *expense };
    return true;
}

} // namespace

ParseResult parseHistoryOptions(
    const QStringList &arguments, HistoryOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        HelpDescription()
            .paragraph(
                QStringLiteral("Lista el historial de las reglas de imputación de una empresa."))
            .paragraph(QStringLiteral(
                "Una línea por campo cambiado de cada escritura, de la más antigua a la más "
                "reciente: la hora, el usuario, el rol de la base de datos, la operación, la "
                "regla, el campo y sus valores anterior y nuevo, con los nombres de los maestros "
                "junto a los códigos."))
            .paragraph(QStringLiteral(
                "Las claves de --format json son sequence, time, user, role (el rol de PostgreSQL "
                "que escribió; null en SQLite y antes de que se registraran los roles), operation "
                "(A creación, M modificación, E eliminación, L estado inicial), company, "
                "item_type, item_code, expense_code, field, field_label, old_value, new_value, "
                "old_name y new_name; un valor que falta es null."))
            .paragraph(QStringLiteral("Estado de salida: 0 cuando se listó el historial, 1 cuando "
                                      "no se puede leer, 2 ante un error de uso."))
            .paragraph(QStringLiteral(
                "Con --verify (y solo --db) revisa que ninguna fila del historial se haya "
                "cambiado, quitado o metido fuera de turno desde que se selló; el estado de "
                "salida es 0 cuando la cadena se mantiene, 1 cuando se rompe (y se nombra la "
                "primera fila, SEC_HIST, donde se rompe) o no se puede leer."))
            .paragraph(CommandLine::passwordSource())
            .text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: sqlite:RUTA de un archivo que existe, o un URI "
                       "postgresql://."),
        QStringLiteral("base"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Código de la empresa cuyas reglas se listan."), QStringLiteral("código"));
    const QCommandLineOption since(QStringLiteral("since"),
        QStringLiteral("Solo las escrituras desde el comienzo de este día."),
        QStringLiteral("AAAA-MM-DD"));
    const QCommandLineOption until(QStringLiteral("until"),
        QStringLiteral("Solo las escrituras hasta el final de este día."),
        QStringLiteral("AAAA-MM-DD"));
    const QCommandLineOption rule(QStringLiteral("rule"),
        QStringLiteral("Solo el historial de esta regla (la letra de su tipo de concepto, el "
                       "código del concepto y el del gasto), a través de cada cambio de su clave; "
                       "también el de una regla borrada."),
        QStringLiteral("TIPO:CONCEPTO:GASTO"));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: una tabla alineada; csv: RFC 4180 con una fila de títulos; json: un "
                       "arreglo de objetos (por omisión, text)."),
        CommandLine::formatNames(formats).join(u'|'));
    const QCommandLineOption verify(QStringLiteral("verify"),
        QStringLiteral("Verifica la cadena de sellos de todo el historial en vez de listarlo."));
    parser.addOptions({ help, db, company, since, until, rule, format, verify });

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("history"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (parser.isSet(verify)) {
        options.verify = true;
        for (const QCommandLineOption *listing : { &company, &since, &until, &rule, &format })
            if (parser.isSet(*listing)) {
                message = QStringLiteral("--verify revisa todo el historial: solo lleva --db, no "
                                         "--%1. Vea vardel history --help.")
                              .arg(listing->names().constFirst());
                return ParseResult::Error;
            }
        if (!parser.isSet(db)) {
            message = QStringLiteral("history --verify necesita --db. Vea vardel history --help.");
            return ParseResult::Error;
        }
        options.database = parser.value(db);
        return CommandLine::parseExistingDatabase(options.database, options.login, message)
            ? ParseResult::Run
            : ParseResult::Error;
    }
    if (!parser.isSet(db) || !parser.isSet(company)) {
        message = QStringLiteral("history necesita --db y --company. Vea vardel history --help.");
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message)
        || !CommandLine::parseCompany(parser.value(company), options.company, message))
        return ParseResult::Error;
    if (parser.isSet(since)
        && !parseDate(QStringLiteral("since"), parser.value(since), options.since, message))
        return ParseResult::Error;
    if (parser.isSet(until)
        && !parseDate(QStringLiteral("until"), parser.value(until), options.until, message))
        return ParseResult::Error;
    if (options.since && options.until && *options.until < *options.since) {
        message
            = QStringLiteral("--until: %1 es anterior a --since %2")
                  .arg(options.until->toString(Qt::ISODate), options.since->toString(Qt::ISODate));
        return ParseResult::Error;
    }
    if (parser.isSet(rule)
        && !parseRule(parser.value(rule), options.company, options.rule, message))
        return ParseResult::Error;
    if (parser.isSet(format)
        && !CommandLine::parseFormat(formats, parser.value(format), options.format, message))
        return ParseResult::Error;
    return ParseResult::Run;
}

int runHistory(const HistoryOptions &options, const QString &password, QIODevice &standardOutput,
    QString &message)
{
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    HistoryFilter filter;
    filter.since = options.since;
    filter.until = options.until;
    QString refused;
    HistoryListing::Writer listing(
        options.format, [&standardOutput, &refused](const QByteArray &bytes) {
            if (standardOutput.write(bytes) == bytes.size())
                return true;
            refused = QStringLiteral("No se puede escribir el historial: %1")
                          .arg(standardOutput.errorString());
            return false;
        });
    const RuleHistory::Sink list
        = [&listing](const HistoryEntry &entry) { return listing.add(entry); };
    try {
        VNmIcimpDmr server(settings);
        RuleHistory history(server.provider(QStringLiteral("DtsPGeneral")));
        if (options.rule) {
            const QDateTime from
                = filter.since ? QDateTime(*filter.since, QTime(0, 0)) : QDateTime();
            const QDateTime to
                = filter.until ? QDateTime(filter.until->addDays(1), QTime(0, 0)) : QDateTime();
            history.readRule(*options.rule, std::nullopt, [&](const HistoryEntry &entry) {
                if ((from.isValid() && entry.time < from) || (to.isValid() && entry.time >= to))
                    return true;
                return list(entry);
            });
        } else {
            history.readCompany(options.company, filter, list);
        }
    } catch (const Exception &error) {
        message = error.message();
        return 1;
    }
    if (!listing.finish(message) || !refused.isEmpty()) {
        if (message.isEmpty())
            message = refused;
        return 1;
    }
    return 0;
}

int runHistoryVerify(
    const HistoryOptions &options, const QString &password, QByteArray &output, QString &message)
{
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    try {
        const std::unique_ptr<Database> database = Database::open(settings, InitialData::None);
        const ChainCheck check = HistoryChain::verify(*database);
        output = ((check.breaks ? check.breaks->message : ChainMessages::holds(check.rows)) + u'\n')
                     .toUtf8();
        return check.breaks ? 1 : 0;
    } catch (const Exception &error) {
        message = error.message();
        return 1;
    }
}

int historyCommand(const QStringList &arguments)
{
    HistoryOptions options;
    QString message;
    switch (parseHistoryOptions(arguments, options, message)) {
    case ParseResult::Help:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case ParseResult::Error:
        CommandLine::printError(message);
        return 2;
    case ParseResult::Run:
        break;
    }
    const QString password = options.login.protocol == u"postgresql"
        ? resolvePassword(options.login.user, options.login.server)
        : QString();
    if (!options.verify) {
        QFile standardOutput;
        standardOutput.open(stdout, QIODevice::WriteOnly);
        const int status = runHistory(options, password, standardOutput, message);
        standardOutput.close();
        if (!message.isEmpty())
            CommandLine::printError(message);
        return status;
    }
    QByteArray output;
    const int status = runHistoryVerify(options, password, output, message);
    if (!message.isEmpty()) {
        CommandLine::printError(message);
        return status;
    }
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    return status;
}
