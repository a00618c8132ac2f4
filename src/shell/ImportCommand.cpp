#include "ImportCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "RuleFile.h"
#include "TextFunctions.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

ParseResult parseImportOptions(
    const QStringList &arguments, ImportOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Imports a file of imputation rules into one company. The file is CSV "
                       "(RFC 4180, UTF-8) or an XLSX workbook (its first sheet), told apart by its "
                       "content, of at most %1 MB, no cell longer than %2 characters (the "
                       "widest column); its header names the columns, in any order: "
                       "tipo, concepto, gasto, cuenta and contrapartida are needed; "
                       "nombre_concepto, nombre_gasto, nombre_cuenta, nombre_contrapartida, "
                       "nit_beneficiario, observaciones, usuario, fecha and operacion may be "
                       "there, as an export writes them (in CSV, the apostrophe the export puts "
                       "before a text a spreadsheet would run as a formula is taken away). A "
                       "name that is not the master's is a "
                       "warning; the audit columns are not read. A column the file lacks leaves "
                       "that field of a stored rule as it is.\n")
            .arg(RuleFile::maxBytes / (1024 * 1024))
            .arg(RuleColumns::widestCell)
        + previewHelp());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows these options."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH of an existing file, or a postgresql:// URI."),
        QStringLiteral("database"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Code of the company the rules go into."), QStringLiteral("code"));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"), QStringLiteral("Prints the preview and writes nothing."));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: an aligned table; json: an object (default: text)."),
        CommandLine::formatNames(previewFormats).join(u'|'));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("The suite user stamped on the written rules (default: the login name, "
                       "upper-cased)."),
        QStringLiteral("code"));
    parser.addOptions({ help, db, company, dryRun, format, user });
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The file of rules."));

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("import"), message, 1);
        parsed != ParseResult::Run)
        return parsed;
    const QStringList files = parser.positionalArguments();
    if (!parser.isSet(db) || !parser.isSet(company) || files.isEmpty()) {
        message
            = QStringLiteral("import needs --db, --company and a FILE. See vardel import --help.");
        return ParseResult::Error;
    }
    options.file = files.first();
    options.database = parser.value(db);
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message))
        return ParseResult::Error;
    if (!CommandLine::parseCompany(parser.value(company), options.company, message))
        return ParseResult::Error;
    if (parser.isSet(format)
        && !CommandLine::parseFormat(previewFormats, parser.value(format), options.format, message))
        return ParseResult::Error;
    if (parser.isSet(user))
        options.user = parser.value(user);
    if (options.user.isEmpty()) {
        message = QStringLiteral("import needs --user: no login name to stamp the rules with.");
        return ParseResult::Error;
    }
    options.dryRun = parser.isSet(dryRun);
    return ParseResult::Run;
}

int runImport(
    const ImportOptions &options, const QString &password, QIODevice &output, QString &message)
{
    RuleFile::Rules file;
    if (!file.open(options.file, message))
        return 1;
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    try {
        VNmIcimpDmr server(settings);
        // The history records the user the rules are stamped with.
        server.database().setUserCode(options.user);
        CommandLine::requireCompany(
            server.provider(QStringLiteral("DtsPGeneral")), options.company);
        RuleImport import(server.provider(QStringLiteral("DtsPGeneral")));
        ImportTarget target;
        target.company = options.company;
        target.userCode = options.user;
        const std::unique_ptr<PreviewListing::Writer> writer
            = previewWriter(options.format, output);
        writer->setSeparator(file.source().separator);
        const std::optional<ImportPreview> preview = import.check(
            target,
            [&file](const std::function<bool(const IncomingRule &)> &take) { file.read(take); },
            [&writer](const ImportPreview &sofar, const PreviewLine &line) {
                writer->line(sofar, line);
            });
        return finishPreview(import, *preview, options.dryRun, *writer);
    } catch (const Exception &error) {
        message = error.message();
        return 1;
    }
}

int importCommand(const QStringList &arguments)
{
    ImportOptions options;
    return runPreviewCommand(
        arguments,
        [&options](const QStringList &line, DatabaseLogin &login, QString &message) {
            const ParseResult parsed = parseImportOptions(line, options, message);
            login = options.login;
            return parsed;
        },
        [&options](const QString &password, QIODevice &output, QString &message) {
            return runImport(options, password, output, message);
        });
}
