/*
 * Turns the arguments of the check command into CheckOptions, then runs the rule check and leaves
 * the listing as bytes for the caller to print. Parsing opens no server and stops at the first
 * thing wrong, with `message` set. Running opens a server just for the check and formats the
 * findings once it is closed again. The value returned serves as the exit status.
 */
#include "CheckCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "FindingListing.h"
#include "ItemType.h"
#include "RuleSetCheck.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

namespace {

// Pairs a word of --format with its value. The templates in CommandLine read the members `name`
// and `format`, so both names must stay.
struct FormatName {
    const char *name;
    CheckOptions::Format format;
};

// The help text, the matching and the complaint about an unknown word all draw on this table. A
// format added here also needs a case in runCheck's switch.
constexpr FormatName formats[] = {
    { "text", CheckOptions::Format::Text },
    { "csv", CheckOptions::Format::Csv },
    { "json", CheckOptions::Format::Json },
};

} // namespace

ParseResult parseCheckOptions(const QStringList &arguments, CheckOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Checks the stored imputation rules of one company: codes missing from their masters, "
        "rules without counter-account, general expenses beside other rules (errors); group "
        "accounts, the same account on both sides (warnings); items and particular expenses "
        "without any rule (coverage).\n"
        "Exit status: 0 when no finding is an error, 1 when one is or the check cannot be made, "
        "2 on a usage error.\n"
        "The PostgreSQL password comes from VARDEL_PASSWORD, libpq's PGPASSWORD or password "
        "file, or a prompt; never from the command line."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows these options."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH of an existing file, or a postgresql:// URI."),
        QStringLiteral("database"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Code of the company checked."), QStringLiteral("code"));
    const QCommandLineOption tab(QStringLiteral("tab"),
        QStringLiteral("Checks only the rules and items of this item type (default: every type)."),
        CommandLine::tabLetters().join(u'|'));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: an aligned table with the counts per severity; csv: RFC 4180 with a "
                       "header row; json: an array of objects (default: text)."),
        CommandLine::formatNames(formats).join(u'|'));
    parser.addOptions({ help, db, company, tab, format });

    // Help leaves here too, before the required options are tested, so --help works without --db
    // and --company.
    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("check"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (!parser.isSet(db) || !parser.isSet(company)) {
        message = QStringLiteral("check needs --db and --company. See vardel check --help.");
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message)
        || !CommandLine::parseCompany(parser.value(company), options.company, message))
        return ParseResult::Error;
    // An absent option leaves its field untouched, so the defaults of CheckOptions hold: every
    // item type, and the text format.
    if (parser.isSet(tab) && !CommandLine::parseTab(parser.value(tab), options.tab, message))
        return ParseResult::Error;
    if (parser.isSet(format)
        && !CommandLine::parseFormat(formats, parser.value(format), options.format, message))
        return ParseResult::Error;
    return ParseResult::Run;
}

int runCheck(
    const CheckOptions &options, const QString &password, QByteArray &output, QString &message)
{
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    QList<Finding> findings;
    try {
        VNmIcimpDmr server(settings);
        CommandLine::requireCompany(
            server.provider(QStringLiteral("DtsPGeneral")), options.company);
        RuleSetCheck check(server.provider(QStringLiteral("DtsPGeneral")));
        // Null asks for every item type. A letter set by parseCheckOptions has already been found
        // by the same lookup, so it does not turn into null here.
        findings = check.run(
            options.company, options.tab.isEmpty() ? nullptr : ItemTypes::find(options.tab));
    } catch (const Exception &error) {
        // Status 1 is shared with a check that found errors; the message set here is what tells
        // the two apart.
        message = error.message();
        return 1;
    }
    switch (options.format) {
    case CheckOptions::Format::Text:
        output = FindingListing::text(findings).toUtf8();
        break;
    case CheckOptions::Format::Csv:
        output = FindingListing::csv(findings).toUtf8();
        break;
    case CheckOptions::Format::Json:
        output = FindingListing::json(findings);
        break;
    }
    // Warnings and coverage findings do not affect the status: five warnings and no error give 0,
    // a single error gives 1.
    return RuleSetFindings::count(findings, Severity::Error) > 0 ? 1 : 0;
}
