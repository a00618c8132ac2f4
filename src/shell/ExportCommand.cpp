#include "ExportCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "ExportTerms.h"
#include "HelpText.h"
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
    parser.setApplicationDescription(
        HelpDescription()
            .paragraph(QStringLiteral("Escribe en un archivo las reglas de imputación de una "
                                      "empresa."))
            .paragraph(QStringLiteral(
                "Una fila por regla, en el orden de la pantalla, con las columnas tipo, "
                "concepto, nombre_concepto, gasto, nombre_gasto, cuenta, nombre_cuenta, "
                "contrapartida, nombre_contrapartida, nit_beneficiario, observaciones, usuario, "
                "fecha y operacion (los nombres, de los maestros; la fecha, como "
                "yyyy-MM-ddTHH:mm:ss)."))
            .paragraph(
                QStringLiteral("El archivo solo queda en su lugar cuando se escribió entero."))
            .paragraph(QStringLiteral("Estado de salida: 0 cuando se escribió el archivo, 1 "
                                      "cuando no se puede escribir, 2 ante un error de uso."))
            .paragraph(CommandLine::passwordSource())
            .text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: sqlite:RUTA de un archivo que existe, o un URI "
                       "postgresql://."),
        QStringLiteral("base"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Código de la empresa cuyas reglas se escriben."), QStringLiteral("código"));
    const QCommandLineOption tab(QStringLiteral("tab"),
        QStringLiteral("Escribe solo las reglas de este tipo de concepto (por omisión, todos los "
                       "tipos)."),
        CommandLine::tabLetters().join(u'|'));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("csv: RFC 4180 en UTF-8 con marca de orden de bytes, y un apóstrofo delante "
                       "de cada texto que una hoja de cálculo ejecutaría como fórmula; xlsx: un "
                       "libro de una hoja, con los códigos como texto."),
        CommandLine::formatNames(formats).join(u'|'));
    const QCommandLineOption out(QStringLiteral("out"),
        QStringLiteral("El archivo que se escribe; si ya existe un archivo normal con ese nombre, "
                       "se reemplaza."),
        QStringLiteral("archivo"));
    parser.addOptions({ help, db, company, tab, format, out });

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("export"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (!parser.isSet(db) || !parser.isSet(company) || !parser.isSet(format)
        || !parser.isSet(out)) {
        message = QStringLiteral(
            "export necesita --db, --company, --format y --out. Vea vardel export --help.");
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
        message = QStringLiteral("--out: el nombre del archivo está vacío");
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
