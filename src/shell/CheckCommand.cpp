#include "CheckCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "FindingListing.h"
#include "HelpText.h"
#include "ItemType.h"
#include "RuleSetCheck.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

namespace {

struct FormatName {
    const char *name;
    CheckOptions::Format format;
};

constexpr FormatName formats[] = {
    { "text", CheckOptions::Format::Text },
    { "csv", CheckOptions::Format::Csv },
    { "json", CheckOptions::Format::Json },
};

} // namespace

ParseResult parseCheckOptions(const QStringList &arguments, CheckOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        HelpDescription()
            .paragraph(QStringLiteral(
                "Revisa sin pantalla las reglas de imputación guardadas de una empresa."))
            .paragraph(QStringLiteral("Cada hallazgo es de una de tres clases:"))
            .item(QStringLiteral("Error"),
                QStringLiteral("un código que falta en su maestro, una regla sin contrapartida o "
                               "un gasto general junto a otras reglas."))
            .item(QStringLiteral("Aviso"),
                QStringLiteral("una cuenta de grupo, o la misma cuenta en los dos lados."))
            .item(QStringLiteral("Cobertura"),
                QStringLiteral("un concepto o un gasto particular sin ninguna regla."))
            .paragraph(QStringLiteral(
                "Estado de salida: 0 cuando ningún hallazgo es un error, 1 cuando alguno lo es o "
                "la revisión no se puede hacer, 2 ante un error de uso."))
            .paragraph(CommandLine::passwordSource())
            .text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: sqlite:RUTA de un archivo que existe, o un URI "
                       "postgresql://."),
        QStringLiteral("base"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Código de la empresa revisada."), QStringLiteral("código"));
    const QCommandLineOption tab(QStringLiteral("tab"),
        QStringLiteral("Revisa solo las reglas y los conceptos de este tipo (por omisión, todos "
                       "los tipos)."),
        CommandLine::tabLetters().join(u'|'));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: una tabla alineada con los totales por clase; csv: RFC 4180 con una "
                       "fila de títulos; json: un arreglo de objetos (por omisión, text)."),
        CommandLine::formatNames(formats).join(u'|'));
    parser.addOptions({ help, db, company, tab, format });

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("check"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (!parser.isSet(db) || !parser.isSet(company)) {
        message = QStringLiteral("check necesita --db y --company. Vea vardel check --help.");
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message)
        || !CommandLine::parseCompany(parser.value(company), options.company, message))
        return ParseResult::Error;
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
        findings = check.run(
            options.company, options.tab.isEmpty() ? nullptr : ItemTypes::find(options.tab));
    } catch (const Exception &error) {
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
    return RuleSetFindings::count(findings, Severity::Error) > 0 ? 1 : 0;
}
