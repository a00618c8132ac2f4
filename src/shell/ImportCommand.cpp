#include "ImportCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "RuleFile.h"
#include "TextFunctions.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

ParseResult parseImportOptions(
    const QStringList &arguments, ImportOptions &options, QString &message)
{
    QCommandLineParser parser;
    HelpDescription description;
    description
        .paragraph(QStringLiteral("Importa en una empresa un archivo de reglas de imputación."))
        .paragraph(QStringLiteral("El archivo es CSV (RFC 4180, UTF-8) o un libro XLSX (su primera "
                                  "hoja), que se distinguen por su contenido, de a lo sumo %1 MB "
                                  "y sin celdas de más de %2 caracteres (la columna más ancha).")
                       .arg(RuleFile::maxBytes / (1024 * 1024))
                       .arg(RuleColumns::widestCell))
        .paragraph(QStringLiteral("Su fila de títulos nombra las columnas, en cualquier orden:"))
        .item(QStringLiteral("necesarias"),
            QStringLiteral("tipo, concepto, gasto, cuenta y contrapartida;"))
        .item(QStringLiteral("opcionales"),
            QStringLiteral("nombre_concepto, nombre_gasto, nombre_cuenta, nombre_contrapartida, "
                           "nit_beneficiario, observaciones, usuario, fecha y operacion, como las "
                           "escribe una exportación."))
        .paragraph(QStringLiteral(
            "En un CSV se quita el apóstrofo que la exportación pone delante de un texto que una "
            "hoja de cálculo ejecutaría como fórmula. Un nombre que no es el del maestro es un "
            "aviso; las columnas de auditoría (usuario, fecha, operacion) no se leen. Una columna "
            "que le falta al archivo deja ese campo de una regla guardada como está."));
    describePreview(description);
    parser.setApplicationDescription(description.text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: sqlite:RUTA de un archivo que existe, o un URI "
                       "postgresql://."),
        QStringLiteral("base"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Código de la empresa a la que van las reglas."), QStringLiteral("código"));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"), QStringLiteral("Imprime la vista previa y no graba nada."));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: una tabla alineada; json: un objeto (por omisión, text)."),
        CommandLine::formatNames(previewFormats).join(u'|'));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("El usuario de la suite con que se marcan las reglas grabadas (por "
                       "omisión, el nombre de inicio de sesión, en mayúsculas)."),
        QStringLiteral("código"));
    parser.addOptions({ help, db, company, dryRun, format, user });
    parser.addPositionalArgument(
        QStringLiteral("ARCHIVO"), QStringLiteral("El archivo de reglas."));

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("import"), message, 1);
        parsed != ParseResult::Run)
        return parsed;
    const QStringList files = parser.positionalArguments();
    if (!parser.isSet(db) || !parser.isSet(company) || files.isEmpty()) {
        message = QStringLiteral(
            "import necesita --db, --company y un ARCHIVO. Vea vardel import --help.");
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
        message = QStringLiteral("import necesita --user: no hay nombre de inicio de sesión con "
                                 "que marcar las reglas.");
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
