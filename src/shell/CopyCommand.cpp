#include "CopyCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "HelpText.h"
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
    HelpDescription description;
    description.paragraph(QStringLiteral("Copia las reglas de imputación de una empresa en otra."))
        .paragraph(QStringLiteral(
            "Las reglas de la empresa origen, con sus códigos traducidos por --map, se importan en "
            "la empresa destino. Un código se conserva a menos que el mapa lo traduzca; un código "
            "que falta en el maestro de la empresa destino y que el mapa no traduce rechaza su "
            "regla, nombrando el maestro y el código (a menos que la empresa destino tenga esa "
            "regla tal cual), y se sugieren los códigos de la empresa destino con el mismo nombre "
            "(sin contar mayúsculas, tildes ni espacios)."))
        .paragraph(QStringLiteral(
            "El mapa es un archivo CSV o XLSX con la fila de títulos "
            "maestro,codigo_origen,codigo_destino y una línea por código; los maestros son %1.")
                       .arg(CodeRemap::masterList()));
    describePreview(description);
    parser.setApplicationDescription(description.text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: sqlite:RUTA de un archivo que existe, o un URI "
                       "postgresql://."),
        QStringLiteral("base"));
    const QCommandLineOption from(QStringLiteral("from"),
        QStringLiteral("Código de la empresa de la que salen las reglas."),
        QStringLiteral("código"));
    const QCommandLineOption to(QStringLiteral("to"),
        QStringLiteral("Código de la empresa a la que van las reglas."), QStringLiteral("código"));
    const QCommandLineOption tab(QStringLiteral("tab"),
        QStringLiteral("Copia las reglas de este tipo de concepto; repetida, o con las letras "
                       "separadas por comas, para varios (por omisión, todos los tipos)."),
        letters.join(u'|'));
    const QCommandLineOption map(QStringLiteral("map"),
        QStringLiteral("El mapa de los códigos de la empresa origen a los de la empresa destino."),
        QStringLiteral("archivo"));
    const QCommandLineOption replace(QStringLiteral("replace"),
        QStringLiteral("Borra primero las reglas de la empresa destino de los tipos copiados, en "
                       "la misma transacción; la vista previa dice cuántas se van."));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"), QStringLiteral("Imprime la vista previa y no graba nada."));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: una tabla alineada; json: un objeto (por omisión, text)."),
        CommandLine::formatNames(previewFormats).join(u'|'));
    const QCommandLineOption user(QStringLiteral("user"),
        QStringLiteral("El usuario de la suite con que se marcan las reglas grabadas (por "
                       "omisión, el nombre de inicio de sesión, en mayúsculas)."),
        QStringLiteral("código"));
    parser.addOptions({ help, db, from, to, tab, map, replace, dryRun, format, user });

    if (const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, QStringLiteral("copy"), message);
        parsed != ParseResult::Run)
        return parsed;
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("Sobra el argumento '%1'. %2")
                      .arg(cutForMessage(parser.positionalArguments().first()),
                          CommandLine::seeHelp(QStringLiteral("copy")));
        return ParseResult::Error;
    }
    if (!parser.isSet(db) || !parser.isSet(from) || !parser.isSet(to)) {
        message = QStringLiteral("copy necesita --db, --from y --to. Vea vardel copy --help.");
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
        message = QStringLiteral("--from y --to nombran la misma empresa: no hay nada que copiar.");
        return ParseResult::Error;
    }
    for (const QString &value : parser.values(tab))
        for (const QString &letter : value.split(u',')) {
            if (!ItemTypes::find(letter)) {
                message = QStringLiteral("--tab: '%1' no es %2")
                              .arg(cutForMessage(letter), CommandLine::noneOf(letters));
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
        message = QStringLiteral("copy necesita --user: no hay nombre de inicio de sesión con "
                                 "que marcar las reglas.");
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
