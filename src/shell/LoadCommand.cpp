#include "LoadCommand.h"

#include "CommandLine.h"
#include "Database.h"
#include "Exceptions.h"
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

// Each master's columns for the help: "empresas: empresa*, nombre*, nit*, sigla*".
QString columnsHelp()
{
    QStringList lines;
    for (const MasterTable &master : MasterTables::all()) {
        QStringList columns;
        for (const MasterField &field : master.fields) {
            const SchemaColumn &column = field.schemaColumn();
            QString text = field.header;
            if (column.type == FieldType::String && !field.digitsOnly && field.allowed.isEmpty())
                text += QStringLiteral(" (text of %1)").arg(column.size);
            else if (!field.allowed.isEmpty())
                text += QStringLiteral(" (%1)").arg(field.allowed.join(u'|'));
            else if (field.digitsOnly)
                text += QStringLiteral(" (digits, up to %1)").arg(column.size);
            else if (column.type == FieldType::Float)
                text += QStringLiteral(" (number)");
            else
                text += QStringLiteral(" (code)");
            if (field.key || column.required)
                text += u'*';
            columns << text;
        }
        lines << QStringLiteral("  %1 (%2): %3")
                     .arg(master.name, master.table, columns.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

} // namespace

ParseResult parseLoadOptions(const QStringList &arguments, LoadOptions &options, QString &message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Loads one master of a company from a CSV (UTF-8) or XLSX file, told apart by content. "
        "The header row names the columns, in any order and any case; * marks the required "
        "ones, and blanks around a cell are ignored; a cell longer than the master's widest "
        "column refuses the file:\n%1\n"
        "Every line is checked (codes, numbers, widths, the Windows-1252 code page, required "
        "fields, the letters a kind allows, keys repeated in the file, the company existing) and "
        "listed as new, changed (fields old -> new), same or refused (line and reason). A key "
        "identifies its row: a line with a stored key changes that row, rows the file does not "
        "name stay as they are, and the kind of an expense cannot change where it would leave a "
        "rule that uses it with a general expense beside other rules of its item. One refused line writes nothing; otherwise every row is written in one "
        "transaction.\n"
        "Exit status: 0 written (or a clean dry run), 1 refused lines or the file or database "
        "cannot be used (nothing written), 2 on a usage error.\n"
        "The PostgreSQL password comes from VARDEL_PASSWORD, libpq's PGPASSWORD or password "
        "file, or a prompt; never from the command line.")
                                         .arg(columnsHelp()));
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Shows these options."));
    const QCommandLineOption db(QStringLiteral("db"),
        QStringLiteral("Database: sqlite:PATH of an existing file (see vardel init), or a "
                       "postgresql:// URI."),
        QStringLiteral("database"));
    const QCommandLineOption master(QStringLiteral("master"), QStringLiteral("The master loaded."),
        MasterTables::names().join(u'|'));
    const QCommandLineOption company(QStringLiteral("company"),
        QStringLiteral("Code of the company whose master is loaded (not for empresas)."),
        QStringLiteral("code"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
        QStringLiteral("Checks and lists the lines without writing anything."));
    const QCommandLineOption format(QStringLiteral("format"),
        QStringLiteral("text: an aligned table with the counts per status; json: an object with "
                       "the lines (default: text)."),
        CommandLine::formatNames(formats).join(u'|'));
    parser.addOptions({ help, db, master, company, dryRun, format });
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The CSV or XLSX file."));

    // The command's name is no argument of its own.
    QStringList commandLine = arguments;
    if (commandLine.size() > 1)
        commandLine.removeAt(1);
    if (!parser.parse(commandLine)) {
        message
            = cutForMessage(parser.errorText(), 200) + QStringLiteral("\nSee vardel load --help.");
        return ParseResult::Error;
    }
    if (parser.isSet(help)) {
        message = parser.helpText().replace(
            QStringLiteral("<executable_name>"), QStringLiteral("vardel load"));
        return ParseResult::Help;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        message = QStringLiteral("Unexpected argument '%1': load reads one file. See vardel load "
                                 "--help.")
                      .arg(cutForMessage(files.at(1)));
        return ParseResult::Error;
    }
    if (!parser.isSet(db) || !parser.isSet(master) || files.isEmpty()) {
        message = QStringLiteral("load needs --db, --master and a FILE. See vardel load --help.");
        return ParseResult::Error;
    }
    options.master = parser.value(master);
    const MasterTable *table = MasterTables::find(options.master);
    if (!table) {
        message = QStringLiteral("--master: '%1' is not one of %2")
                      .arg(cutForMessage(options.master),
                          MasterTables::names().join(QStringLiteral(", ")));
        return ParseResult::Error;
    }
    if (table->underCompany != parser.isSet(company)) {
        message = table->underCompany
            ? QStringLiteral("--master %1 needs --company. See vardel load --help.")
                  .arg(table->name)
            : QStringLiteral("--company does not apply to --master %1: the file names each "
                             "company.")
                  .arg(table->name);
        return ParseResult::Error;
    }
    options.database = parser.value(db);
    // A load needs the schema: it never makes the demo database a missing file would become.
    if (!CommandLine::parseExistingDatabase(options.database, options.login, message)) {
        if (options.login.protocol == u"sqlite")
            message += QStringLiteral(" (vardel init makes one)");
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
