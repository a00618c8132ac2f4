#include "ExportCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "ExportTerms.h"
#include "ItemType.h"
#include "RuleExport.h"
#include "TextFunctions.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

struct FormatName {
    const char *name;
    TableFormat format;
};

constexpr FormatName formats[] = {
    { "csv", TableFormat::Csv },
    { "xlsx", TableFormat::Xlsx },
};

} // namespace

ParseResult parseExportOptions(
    const QStringList &arguments, ExportOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the imputation rules of one company to a file, a row per rule in the screen's "
        "order, with the columns tipo, concepto, nombre_concepto, gasto, nombre_gasto, cuenta, "
        "nombre_cuenta, contrapartida, nombre_contrapartida, nit_beneficiario, observaciones, "
        "usuario, fecha, operacion (names from the masters, fecha as yyyy-MM-ddTHH:mm:ss).\n"
        "Nothing is left at the file's place unless the whole file was written.\n"
        "Exit status: 0 when the file was written, 1 when it cannot be made, 2 on a usage error.\n"
        "The PostgreSQL password comes from VARDEL_PASSWORD, libpq's PGPASSWORD or password "
        "file, or a prompt; never from the command line."));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows these options."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH of an existing file, or a postgresql:// URI."),
        QStringLiteral("database"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Code of the company whose rules are written."), QStringLiteral("code"));
    const QCommandLineOption tab(QStringLiteral("tab"),
        QStringLiteral("Writes only the rules of this item type (default: every type)."),
        CommandLine::tabLetters().join(u'|'));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral(
            "csv: RFC 4180, UTF-8 with a byte-order mark, a text a spreadsheet would run as a "
            "formula behind an apostrophe; xlsx: a workbook of one sheet, codes as text."),
        CommandLine::formatNames(formats).join(u'|'));
    const QCommandLineOption out(QStringLiteral("out"),
        QStringLiteral("The file written; an existing regular file is replaced."),
        QStringLiteral("file"));
    parser.addOptions({ help, db, company, tab, format, out });

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("export"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (!parser.isSet(db) || !parser.isSet(company) || !parser.isSet(format)
        || !parser.isSet(out)) {
        message = QStringLiteral(
            "export needs --db, --company, --format and --out. See vardel export --help.");
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message)
        || !CommandLine::parseCompany(parser.value(company), options.company, message)
        || !CommandLine::parseFormat(formats, parser.value(format), options.format, message))
        return ParseResult::Error;
    if (parser.isSet(tab) && !CommandLine::parseTab(parser.value(tab), options.tab, message))
        return ParseResult::Error;
    options.out = parser.value(out);
    if (options.out.isEmpty()) {
        message = QStringLiteral("--out: the file's name is empty");
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

int runExport(
    const ExportOptions &options, const QString &password, QString &report, QString &message)
{
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    try {
        VNmIcimpDmr server(settings);
        CommandLine::requireCompany(
            server.provider(QStringLiteral("DtsPGeneral")), options.company);
        RuleExport exporter(server.provider(QStringLiteral("DtsPGeneral")));
        const std::optional<int> written = exporter.run(options.company,
            options.tab.isEmpty() ? nullptr : ItemTypes::find(options.tab), options.format,
            options.out);
        report = ExportTerms::written(written.value_or(0), options.out);
        return 0;
    } catch (const Exception &error) {
        message = error.message();
        return 1;
    }
}

int exportCommand(const QStringList &arguments)
{
    ExportOptions options;
    QString message;
    if (const std::optional<int> status
        = CommandLine::statusUnlessRun(parseExportOptions(arguments, options, message), message))
        return *status;
    QString report;
    const int status = runExport(options, CommandLine::passwordFor(options.login), report, message);
    if (!message.isEmpty())
        CommandLine::printError(message);
    else
        std::fputs((report + u'\n').toLocal8Bit().constData(), stdout);
    return status;
}
