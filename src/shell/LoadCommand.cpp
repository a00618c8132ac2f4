#include "LoadCommand.h"

#include "CommandLine.h"
#include "Database.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "MasterListing.h"
#include "MasterLoad.h"
#include "Schema.h"
#include "TableReader.h"
#include "TabularMessages.h"
#include "TextFunctions.h"

#include <QCommandLineParser>

namespace {

struct FormatName {
    const char *name;
    LoadOptions::Format format;
};

constexpr FormatName formats[] = {
    { "text", LoadOptions::Format::Text },
    { "json", LoadOptions::Format::Json },
};

// Each master's columns for the help: "empresa* (código), nombre* (texto de 80), ...", under
// its name and table; a column and what it holds are never split over two lines.
void describeColumns(HelpDescription &description)
{
    for (const MasterTable &master : MasterTables::all()) {
        QStringList columns;
        for (const MasterField &field : master.fields) {
            const SchemaColumn &column = field.schemaColumn();
            QString text = field.header;
            if (field.key || column.required)
                text += u'*';
            if (column.type == FieldType::String && !field.digitsOnly && field.allowed.isEmpty())
                text += QStringLiteral(" (texto de %1)").arg(column.size);
            else if (!field.allowed.isEmpty())
                text += QStringLiteral(" (%1)").arg(field.allowed.join(u'|'));
            else if (field.digitsOnly)
                text += QStringLiteral(" (dígitos, hasta %1)").arg(column.size);
            else if (column.type == FieldType::Float)
                text += QStringLiteral(" (número)");
            else
                text += QStringLiteral(" (código)");
            columns << text.replace(u' ', QChar::Nbsp);
        }
        description.item(QStringLiteral("%1 (%2)").arg(master.name, master.table),
            columns.join(QStringLiteral(", ")) + u'.');
    }
}

} // namespace

ParseResult parseLoadOptions(const QStringList &arguments, LoadOptions &options, QString &message)
{
    QCommandLineParser parser;
    HelpDescription description;
    description
        .paragraph(QStringLiteral("Carga un maestro de una empresa desde un archivo CSV o XLSX."))
        .paragraph(QStringLiteral(
            "Un CSV va en UTF-8; los dos se distinguen por su contenido. La fila de títulos nombra "
            "las columnas, en cualquier orden y con mayúsculas o minúsculas; los espacios "
            "alrededor de una celda no cuentan, y una celda más larga que la columna más ancha "
            "del maestro rechaza el archivo."))
        .paragraph(QStringLiteral("Las columnas de cada maestro (* marca las necesarias):"));
    describeColumns(description);
    description
        .paragraph(QStringLiteral(
            "Cada línea se revisa (códigos, números, anchos, la página de códigos Windows-1252, "
            "los campos necesarios, las letras que admite un tipo, las claves repetidas en el "
            "archivo, que la empresa exista) y se lista como nueva, cambiada (campos antes -> "
            "después), igual o rechazada (línea y motivo)."))
        .paragraph(QStringLiteral(
            "Una clave identifica su fila: una línea con una clave guardada cambia esa fila, las "
            "filas que el archivo no nombra quedan como están, y el tipo de un gasto no puede "
            "cambiar donde dejaría una regla que lo usa con un gasto general junto a otras reglas "
            "de su concepto. Con una sola línea rechazada no se escribe nada; si no, todas las "
            "filas se escriben en una transacción."))
        .paragraph(QStringLiteral(
            "Estado de salida: 0 escrito (o una prueba sin rechazos), 1 líneas rechazadas o el "
            "archivo o la base de datos no se pueden usar (no se escribió nada), 2 ante un error "
            "de uso."))
        .paragraph(CommandLine::passwordSource());
    parser.setApplicationDescription(description.text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Base de datos: sqlite:RUTA de un archivo que existe (vea vardel init), o "
                       "un URI postgresql://."),
        QStringLiteral("base"));
    const QCommandLineOption master(QStringLiteral("master"),
        QStringLiteral("El maestro que se carga: %1.")
            .arg(CommandLine::oneOf(MasterTables::names())),
        QStringLiteral("maestro"));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Código de la empresa cuyo maestro se carga (no para empresas)."),
        QStringLiteral("código"));
    const QCommandLineOption dryRun(
        QStringLiteral("dry-run"), QStringLiteral("Revisa y lista las líneas sin escribir nada."));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: una tabla alineada con los totales por estado; json: un objeto con "
                       "las líneas (por omisión, text)."),
        CommandLine::formatNames(formats).join(u'|'));
    parser.addOptions({ help, db, master, company, dryRun, format });
    parser.addPositionalArgument(
        QStringLiteral("ARCHIVO"), QStringLiteral("El archivo CSV o XLSX."));

    // The command's name is no argument of its own.
    QStringList commandLine = arguments;
    if (commandLine.size() > 1)
        commandLine.removeAt(1);
    if (!parser.parse(commandLine)) {
        message = cutForMessage(parser.errorText(), 200) + u'\n'
            + CommandLine::seeHelp(QStringLiteral("load"));
        return ParseResult::Error;
    }
    if (parser.isSet(help)) {
        message = commandHelp(parser, QStringLiteral("load"));
        return ParseResult::Help;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        message = QStringLiteral("Sobra el argumento '%1': load lee un solo archivo. Vea vardel "
                                 "load --help.")
                      .arg(cutForMessage(files.at(1)));
        return ParseResult::Error;
    }
    if (!parser.isSet(db) || !parser.isSet(master) || files.isEmpty()) {
        message
            = QStringLiteral("load necesita --db, --master y un ARCHIVO. Vea vardel load --help.");
        return ParseResult::Error;
    }
    options.master = parser.value(master);
    const MasterTable *table = MasterTables::find(options.master);
    if (!table) {
        message
            = QStringLiteral("--master: '%1' no es %2")
                  .arg(cutForMessage(options.master), CommandLine::noneOf(MasterTables::names()));
        return ParseResult::Error;
    }
    if (table->underCompany != parser.isSet(company)) {
        message = table->underCompany
            ? QStringLiteral("--master %1 necesita --company. Vea vardel load --help.")
                  .arg(table->name)
            : QStringLiteral("--company no va con --master %1: el archivo nombra cada empresa.")
                  .arg(table->name);
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    // A load needs the schema: it never makes the demo database a missing file would become.
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message)) {
        if (options.login.protocol == u"sqlite")
            message += QStringLiteral(" (vardel init crea una)");
        return ParseResult::Error;
    }
    if (table->underCompany
        && !CommandLine::parseCompany(parser.value(company), options.company, message))
        return ParseResult::Error;
    options.file = files.first();
    options.dryRun = parser.isSet(dryRun);
    if (parser.isSet(format)
        && !CommandLine::parseFormat(formats, parser.value(format), options.format, message))
        return ParseResult::Error;
    return ParseResult::Run;
}

int runLoad(
    const LoadOptions &options, const QString &password, QIODevice &output, QString &message)
{
    const MasterTable &master = *MasterTables::find(options.master);
    TableReadOptions readOptions;
    readOptions.maxCellLength = master.widestCell();
    const auto unreadable = [&options](const TableError &error) {
        return QStringLiteral("%1: %2").arg(cutPathForMessage(options.file), error.message);
    };
    // Read once whole, so that a file refused whole is told before the database is opened; the
    // lines are read again as they are checked, never held.
    QStringList header;
    int rowCount = 0;
    TableError error;
    TableSource source;
    if (!TableReader::read(
            options.file,
            [&header](const QStringList &cells) {
                header = cells;
                return true;
            },
            [&rowCount](const TableRow &) {
                ++rowCount;
                return true;
            },
            error, readOptions, &source)) {
        message = unreadable(error);
        return 1;
    }
    const MasterLoad::Rows rows
        = [&](const std::function<bool(const MasterRow &)> &take, QString &unread) {
              TableError failure;
              if (TableReader::read(
                      options.file, [](const QStringList &) { return true; },
                      [&take](const TableRow &row) {
                          return take({ row.line, row.cells });
                      },
                      failure, readOptions))
                  return true;
              unread = unreadable(failure);
              return false;
          };
    const std::unique_ptr<MasterListing::Writer> writer
        = options.format == LoadOptions::Format::Json
        ? MasterListing::Writer::json(output, options.master)
        : MasterListing::Writer::text(output);
    writer->setSeparator(source.separator, TabularMessages::separatorNote(source.separator));
    const ConnectionSettings settings = CommandLine::connectionSettings(options.login, password);
    MasterLoadResult result;
    try {
        const std::unique_ptr<Database> database = Database::open(settings, InitialData::None);
        result = MasterLoad(*database, master)
                     .run(header, rows, rowCount, { options.company, options.dryRun, {} },
                         [&writer](const MasterLine &line) { writer->line(line); });
    } catch (const Exception &failure) {
        message = failure.message();
        return 1;
    }
    writer->finish(result, options.dryRun);
    return result.isRefused() ? 1 : 0;
}
