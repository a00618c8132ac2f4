/*
 * Loads one master table from a CSV or XLSX file and lists what becomes of each line. read()
 * checks the options against the chosen master's description and fills LoadOptions, on which run()
 * then relies without checking again. run() goes through the file twice: the first pass keeps the
 * header, counts the rows and finds out whether the file is readable, and the second feeds the
 * rows one at a time to MasterLoad, whose checked lines go straight to the writer. The row count
 * and separator must therefore come from the first pass.
 */
#include "CommandLine.h"
#include "Database.h"
#include "HelpText.h"
#include "MasterListing.h"
#include "MasterLoad.h"
#include "Schema.h"
#include "Subcommand.h"
#include "TableReader.h"
#include "TabularMessages.h"
#include "TextFunctions.h"

#include <QCommandLineParser>
#include <QIODevice>

#include <limits>

namespace {

enum class Format { Text, Json };

// Serves both the option's help and the parsing of its value, so the two cannot drift apart. A new
// format needs an entry here and a branch in run(), which treats whatever is not Json as text.
constexpr CommandLine::FormatName<Format> formats[] = {
    { "text", Format::Text },
    { "json", Format::Json },
};

// Each master's columns for the help: "empresa* (código), nombre* (texto de 80), ...", under
// its name and table; a column and what it holds are never split over two lines.
void describeColumns(HelpDescription &description)
{
    // The columns are taken from the same descriptions the loader works with, so the help needs no
    // edit when a master gains a column.
    for (const MasterTable &master : MasterTables::all()) {
        QStringList columns;
        for (const MasterField &field : master.fields) {
            const SchemaColumn &column = field.schemaColumn();
            QString text = field.header;
            if (field.key || column.required)
                text += u'*';
            // The order of these tests settles what is shown. A plain string of size 80 gives
            // "(texto de 80)"; a list of allowed values wins over digitsOnly, so A and P give
            // "(A|P)"; digitsOnly comes before the column type; and what is left, neither string
            // nor float, is shown as a code.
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
            // Spaces inside an entry become non-breaking, while the join below keeps an ordinary
            // space after each comma, so a line can be broken only between columns.
            columns << text.replace(u' ', QChar::Nbsp);
        }
        description.item(QStringLiteral("%1 (%2)").arg(master.name, master.table),
            columns.join(QStringLiteral(", ")) + u'.');
    }
}

// What a load reads and where it writes.
struct LoadOptions {
    QString master; // --master: one of MasterTables::names()
    int company = 0; // --company; unused for the companies
    QString file; // the file loaded
    bool dryRun = false; // --dry-run
    Format format = Format::Text; // --format
};

// `vardel load`: one master of a company loaded from a CSV or XLSX file, with its preview, line
// by line as the lines are checked. Exits with 0 when the rows were written (or, on a dry run,
// would be), 1 when a line or the file is refused (nothing written) or the file cannot be read or
// the database cannot be opened or fails.
class LoadCommand : public Subcommand {
public:
    LoadCommand()
        : Subcommand(QStringLiteral("Base de datos: sqlite:RUTA de un archivo que existe (vea "
                                    "vardel init), o un URI postgresql://."))
    { }

    void describe(HelpDescription &description) const override
    {
        description
            .paragraph(
                QStringLiteral("Carga un maestro de una empresa desde un archivo CSV o XLSX."))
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
                "de uso."));
    }

    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_master, m_company, m_dryRun, m_format });
        parser.addPositionalArgument(
            QStringLiteral("ARCHIVO"), QStringLiteral("El archivo CSV o XLSX."));
    }

    // One file too many is said here, in the command's words.
    int positionalArguments() const override { return std::numeric_limits<int>::max(); }

    bool read(const QCommandLineParser &parser, QString &message) override
    {
        const QStringList files = parser.positionalArguments();
        // Tested before the missing options, so a surplus file is what gets reported even when
        // --db is absent too. With "a.csv b.csv" the message names b.csv, the first argument too
        // many.
        if (files.size() > 1) {
            message
                = QStringLiteral("Sobra el argumento '%1': load lee un solo archivo. Vea vardel "
                                 "load --help.")
                      .arg(cutForMessage(files.at(1)));
            return false;
        }
        // --company is left out of this test because whether it is needed depends on the master,
        // which is looked up further down.
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_master) || files.isEmpty()) {
            message = QStringLiteral(
                "load necesita --db, --master y un ARCHIVO. Vea vardel load --help.");
            return false;
        }
        m_options.master = parser.value(m_master);
        // A null result means an unknown name. Refusing it here is what lets run() dereference the
        // same lookup without a test.
        const MasterTable *table = MasterTables::find(m_options.master);
        if (!table) {
            message = QStringLiteral("--master: '%1' no es %2")
                          .arg(cutForMessage(m_options.master),
                              CommandLine::noneOf(MasterTables::names()));
            return false;
        }
        // Comparing the two flags catches both mistakes at once: a master kept per company without
        // --company (true against false), and one that is not with --company given (false against
        // true). The message is then chosen by which of the two it was.
        if (table->underCompany != parser.isSet(m_company)) {
            message = table->underCompany
                ? QStringLiteral("--master %1 necesita --company. Vea vardel load --help.")
                      .arg(table->name)
                : QStringLiteral("--company no va con --master %1: el archivo nombra cada empresa.")
                      .arg(table->name);
            return false;
        }
        // A load needs the schema: it never makes the demo database a missing file would become.
        if (!readDatabase(parser, message))
            return false;
        // This comes after readDatabase() because it works on login(), and the added hint tells
        // the user which command creates a database.
        if (!CommandLine::databaseExists(login(), message)) {
            message += QStringLiteral(" (vardel init crea una)");
            return false;
        }
        // For a master that is not under a company the parse is skipped and the company stays 0.
        if (table->underCompany
            && !CommandLine::parseCompany(parser.value(m_company), m_options.company, message))
            return false;
        m_options.file = files.first();
        m_options.dryRun = parser.isSet(m_dryRun);
        return CommandLine::readFormat(parser, m_format, formats, m_options.format, message);
    }

    int run(CommandSession &session, QString &message) override
    {
        const MasterTable &master = *MasterTables::find(m_options.master);
        TableReadOptions readOptions;
        // The limit is taken from the widest column of this master, so the same file may be
        // accepted for one master and refused for another. Both passes use these options and so
        // apply the same limit.
        readOptions.maxCellLength = master.widestCell();
        // Shared by the two passes, so a failure reads the same whichever of them meets it: the
        // shortened path, then the reader's message.
        const auto unreadable = [this](const TableError &error) {
            return QStringLiteral("%1: %2").arg(cutPathForMessage(m_options.file), error.message);
        };
        // Read once whole, so that a file refused whole is told before the database is opened; the
        // lines are read again as they are checked, never held.
        QStringList header;
        // Counted in the first pass and given to the loader with the header, so the total is known
        // before the first line is checked.
        int rowCount = 0;
        TableError error;
        TableSource source;
        if (!TableReader::read(
                m_options.file,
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
        // The second pass, run when the loader calls it. The header is passed over because the
        // first pass already kept it, and the loader's answer to each row is returned to the
        // reader. The file may have changed or vanished since the first pass, so a failure here is
        // put into `unread` for the loader.
        const MasterLoad::Rows rows
            = [&](const std::function<bool(const MasterRow &)> &take, QString &unread) {
                  TableError failure;
                  if (TableReader::read(
                          m_options.file, [](const QStringList &) { return true; },
                          [&take](const TableRow &row) {
                              return take({ row.line, row.cells });
                          },
                          failure, readOptions))
                      return true;
                  unread = unreadable(failure);
                  return false;
              };
        // The JSON writer is also given the master's name; the text writer gets only the output.
        const std::unique_ptr<MasterListing::Writer> writer = m_options.format == Format::Json
            ? MasterListing::Writer::json(session.output(), m_options.master)
            : MasterListing::Writer::text(session.output());
        // Has to come before the load starts, because lines are written while it runs.
        writer->setSeparator(source.separator, TabularMessages::separatorNote(source.separator));
        // The opened database is a temporary that lives until this whole statement ends: it stays
        // open throughout run() and is gone before finish() is called. Anything needed afterwards
        // must be in `result`.
        const MasterLoadResult result
            = MasterLoad(*session.openDatabase(), master)
                  .run(header, rows, rowCount, { m_options.company, m_options.dryRun, {} },
                      [&writer](const MasterLine &line) { writer->line(line); });
        // The writer can close the listing only now, since the outcome is not known until the last
        // line has been checked.
        writer->finish(result, m_options.dryRun);
        // A refused load returns 1 without this method setting `message`, because the listing has
        // already gone to the output; the unreadable file above is the case that sets it.
        return result.isRefused() ? 1 : 0;
    }

private:
    const QCommandLineOption m_master { QStringLiteral("master"),
        QStringLiteral("El maestro que se carga: %1.")
            .arg(CommandLine::oneOf(MasterTables::names())),
        QStringLiteral("maestro") };
    // run() sees only the parsed number in m_options; this option object itself serves declare()
    // and read(), as the other three do.
    const QCommandLineOption m_company = CommandLine::companyOption(
        QStringLiteral("Código de la empresa cuyo maestro se carga (no para empresas)."));
    const QCommandLineOption m_dryRun { QStringLiteral("dry-run"),
        QStringLiteral("Revisa y lista las líneas sin escribir nada.") };
    const QCommandLineOption m_format = CommandLine::formatOption(formats,
        QStringLiteral("text: una tabla alineada con los totales por estado; json: un objeto con "
                       "las líneas (por omisión, text)."));

    LoadOptions m_options;
};

} // namespace

std::unique_ptr<Subcommand> loadCommand()
{
    return std::make_unique<LoadCommand>();
}
