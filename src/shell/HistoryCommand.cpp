#include "HistoryCommand.h"

#include "ChainMessages.h"
#include "CommandLine.h"
#include "Exceptions.h"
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
        message = QStringLiteral("--%1: '%2' is not a date (YYYY-MM-DD)")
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
        message = QStringLiteral("--rule: '%1' is not TYPE:ITEM:EXPENSE (TYPE one of %2, ITEM and "
                                 "EXPENSE integers of 16 bits)")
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
    parser.setApplicationDescription(QStringLiteral(
        "Lists the history of the imputation rules of one company: a line per changed field of "
        "every write (time, user, database role, operation, rule, field, old and new value with "
        "the masters' names beside codes), oldest first.\n"
        "json keys: sequence, time, user, role (the PostgreSQL role that wrote; null on SQLite "
        "and before roles were recorded), operation (A created, M modified, E deleted, L initial "
        "state), company, item_type, item_code, expense_code, field, field_label, old_value, "
        "new_value, old_name, new_name; absent values are null.\n"
        "Exit status: 0 when the history was listed, 1 when it cannot be read, 2 on a usage "
        "error.\n"
        "With --verify (and --db only): checks that no row of the history was changed, removed "
        "or put in out of turn since it was sealed; exit status 0 when the chain holds, 1 naming "
        "the first row (SEC_HIST) where it breaks or when it cannot be read.\n"
        "The PostgreSQL password comes from VARDEL_PASSWORD, libpq's PGPASSWORD or password "
        "file, or a prompt; never from the command line."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows these options."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH of an existing file, or a postgresql:// URI."),
        QStringLiteral("database"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Code of the company whose rules are listed."), QStringLiteral("code"));
    const QCommandLineOption since(QStringLiteral("since"),
        QStringLiteral("Only writes from the start of this day on."), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption until(QStringLiteral("until"),
        QStringLiteral("Only writes up to the end of this day."), QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption rule(QStringLiteral("rule"),
        QStringLiteral("Only the history of this rule (its item type letter, item code and "
                       "expense code), through every change of its key; a deleted rule's too."),
        QStringLiteral("TYPE:ITEM:EXPENSE"));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: an aligned table; csv: RFC 4180 with a header row; json: an array "
                       "of objects (default: text)."),
        CommandLine::formatNames(formats).join(u'|'));
    const QCommandLineOption verify(QStringLiteral("verify"),
        QStringLiteral("Verifies the seal chain of the whole history instead of listing it."));
    parser.addOptions({ help, db, company, since, until, rule, format, verify });

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("history"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (parser.isSet(verify)) {
        options.verify = true;
        for (const QCommandLineOption *listing : { &company, &since, &until, &rule, &format })
            if (parser.isSet(*listing)) {
                message = QStringLiteral("--verify checks the whole history: it takes --db only, "
                                         "not --%1. See vardel history --help.")
                              .arg(listing->names().constFirst());
                return ParseResult::Error;
            }
        if (!parser.isSet(db)) {
            message = QStringLiteral("history --verify needs --db. See vardel history --help.");
            return ParseResult::Error;
        }
        options.database = parser.value(db);
        return CommandLine::parseExistingDatabase(options.database, options.login, message)
            ? ParseResult::Run
            : ParseResult::Error;
    }
    if (!parser.isSet(db) || !parser.isSet(company)) {
        message = QStringLiteral("history needs --db and --company. See vardel history --help.");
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
            = QStringLiteral("--until: %1 is before --since %2")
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
