#include "CopyCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "RuleCopy.h"
#include "RuleFile.h"
#include "TextFunctions.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

ParseResult parseCopyOptions(const QStringList &arguments, CopyOptions &options, QString &message)
{
    QStringList letters;
    for (const ItemType &type : ItemTypes::all)
        letters << type.letterText();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Copies the imputation rules of one company into another: the source's "
                       "rules, their codes translated by --map, are imported into the target. A "
                       "code is kept unless the map translates it; a code the target's master "
                       "lacks and the map does not translate refuses its rule, naming the master "
                       "and the code (unless the target holds that rule as it is), and the "
                       "target's codes of the same name (case, accents and "
                       "blanks aside) are suggested.\n"
                       "The map is a CSV or XLSX file with the header "
                       "maestro,codigo_origen,codigo_destino and one line per code; the masters "
                       "are %1.\n")
            .arg(CodeRemap::masterList())
        + previewHelp());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows these options."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH of an existing file, or a postgresql:// URI."),
        QStringLiteral("database"));
    const QCommandLineOption from(QStringLiteral("from"),
        QStringLiteral("Code of the company the rules come from."), QStringLiteral("code"));
    const QCommandLineOption to(QStringLiteral("to"),
        QStringLiteral("Code of the company the rules go into."), QStringLiteral("code"));
    const QCommandLineOption tab(QStringLiteral("tab"),
        QStringLiteral("Copies the rules of this item type; repeated or separated by commas for "
                       "several (default: every type)."),
        letters.join(u'|'));
    const QCommandLineOption map(QStringLiteral("map"),
        QStringLiteral("The map of codes from the source's to the target's."),
        QStringLiteral("file"));
    const QCommandLineOption replace(QStringLiteral("replace"),
        QStringLiteral("Deletes the target's rules of the copied item types first, in the same "
                       "transaction; the preview says how many go."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"), QStringLiteral("Prints the preview and writes nothing."));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: an aligned table; json: an object (default: text)."),
        CommandLine::formatNames(previewFormats).join(u'|'));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("The suite user stamped on the written rules (default: the login name, "
                       "upper-cased)."),
        QStringLiteral("code"));
    parser.addOptions({ help, db, from, to, tab, map, replace, dryRun, format, user });

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("copy"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("Unexpected argument '%1'. See vardel copy --help.")
                      .arg(cutForMessage(parser.positionalArguments().first()));
        return ParseResult::Error;
    }
    if (!parser.isSet(db) || !parser.isSet(from) || !parser.isSet(to)) {
        message = QStringLiteral("copy needs --db, --from and --to. See vardel copy --help.");
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message))
        return ParseResult::Error;
    if (!CommandLine::parseCompany(
            parser.value(from), options.from, message, QStringLiteral("from"))
        || !CommandLine::parseCompany(parser.value(to), options.to, message, QStringLiteral("to")))
        return ParseResult::Error;
    if (options.from == options.to) {
        message = QStringLiteral("--from and --to name the same company: nothing to copy.");
        return ParseResult::Error;
    }
    for (const QString &value : parser.values(tab))
        for (const QString &letter : value.split(u',')) {
            if (!ItemTypes::find(letter)) {
                message = QStringLiteral("--tab: '%1' is not one of %2")
                              .arg(cutForMessage(letter), letters.join(QStringLiteral(", ")));
                return ParseResult::Error;
            }
            if (!options.tabs.contains(letter))
                options.tabs << letter;
        }
    options.map = parser.value(map);
    if (parser.isSet(format)
        && !CommandLine::parseFormat(previewFormats, parser.value(format), options.format, message))
        return ParseResult::Error;
    if (parser.isSet(user))
        options.user = parser.value(user);
    if (options.user.isEmpty()) {
        message = QStringLiteral("copy needs --user: no login name to stamp the rules with.");
        return ParseResult::Error;
    }
    options.replace = parser.isSet(replace);
    options.dryRun = parser.isSet(dryRun);
    return ParseResult::Run;
}

int runCopy(
    const CopyOptions &options, const QString &password, QIODevice &output, QString &message)
{
    CopyRequest request;
    request.source = options.from;
    request.target.company = options.to;
    request.target.userCode = options.user;
    for (const QString &letter : options.tabs)
        request.types << ItemTypes::find(letter);
    request.replace = options.replace;
    if (!options.map.isEmpty() && !RuleFile::readMap(options.map, request.remap, message))
        return 1;
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    try {
        VNmIcimpDmr server(settings);
        // The history records the user the rules are stamped with.
        server.database().setUserCode(options.user);
        DataProvider *provider = server.provider(QStringLiteral("DtsPGeneral"));
        CommandLine::requireCompany(provider, options.from);
        CommandLine::requireCompany(provider, options.to);
        RuleImport import(provider);
        const std::unique_ptr<PreviewListing::Writer> writer
            = previewWriter(options.format, output);
        const std::optional<ImportPreview> preview = RuleCopy(provider).check(
            request, [&writer](const ImportPreview &sofar, const PreviewLine &line) {
                writer->line(sofar, line);
            });
        return finishPreview(import, *preview, options.dryRun, *writer);
    } catch (const Exception &error) {
        message = error.message();
        return 1;
    }
}

int copyCommand(const QStringList &arguments)
{
    CopyOptions options;
    return runPreviewCommand(
        arguments,
        [&options](const QStringList &line, DatabaseLogin &login, QString &message) {
            const ParseResult parsed = parseCopyOptions(line, options, message);
            login = options.login;
            return parsed;
        },
        [&options](const QString &password, QIODevice &output, QString &message) {
            return runCopy(options, password, output, message);
        });
}
