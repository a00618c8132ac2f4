/*
 * Writes the rules of one company to a file, as they are stored or as they stood at a given
 * instant. The command's options are members: declare() hands them to the parser, read() queries
 * the same objects and stores the checked values in the other members, and run() works from those
 * values alone. read() therefore has to have accepted the command line before run() is called.
 */
#include "AsOfOption.h"
#include "CommandLine.h"
#include "ExportTerms.h"
#include "HelpText.h"
#include "ItemType.h"
#include "RuleExport.h"
#include "Subcommand.h"
#include "TableReader.h"

#include <QCommandLineParser>
#include <QIODevice>

namespace {

// The one table of format names: the --format option is built from it and read() looks the given
// name up in it, so a format added here reaches both.
constexpr CommandLine::FormatName<TableFormat> formats[] = {
    { "csv", TableFormat::Csv },
    { "xlsx", TableFormat::Xlsx },
};

// `vardel export`: one company's rules written to a CSV or XLSX file without a screen; the
// standard output says how many. Exits with 0 written, 1 when the file cannot be made (the
// database cannot be opened or answers with an error, the file cannot be written).
class ExportCommand : public Subcommand {
public:
    void describe(HelpDescription &description) const override
    {
        description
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
                                      "cuando no se puede escribir, 2 ante un error de uso."));
    }

    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_company, m_tab, m_format, m_out, m_asOf });
    }

    // Checks in stages and stops at the first failure, whose text is left in message. A false
    // return may leave some members already set, so they count only after a true one.
    bool read(const QCommandLineParser &parser, QString &message) override
    {
        // These four are tested together so that one message names them all; --tab and --as-of are
        // optional and are not asked for here.
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_company) || !parser.isSet(m_format)
            || !parser.isSet(m_out)) {
            message = QStringLiteral(
                "export necesita --db, --company, --format y --out. Vea vardel export --help.");
            return false;
        }
        if (!readExistingDatabase(parser, message)
            || !CommandLine::parseCompany(parser.value(m_company), m_companyCode, message)
            || !CommandLine::parseFormat(formats, parser.value(m_format), m_chosen, message))
            return false;
        if (!CommandLine::readTab(parser, m_tab, m_type, message)
            || !AsOfOption::parse(parser, m_asOf, m_instant, message))
            return false;
        m_file = parser.value(m_out);
        // isSet() is also true for an option given with an empty value, as in --out=, so the name
        // needs its own test.
        if (m_file.isEmpty()) {
            message = QStringLiteral("--out: el nombre del archivo está vacío");
            return false;
        }
        return true;
    }

    int run(CommandSession &session, QString &message) override
    {
        session.requireCompany(m_companyCode);
        RuleExport exporter(session.rules());
        // A null pointer stands for every item type, which is how an absent --tab reaches the
        // exporter.
        const ItemType *only = m_type.isEmpty() ? nullptr : ItemTypes::find(m_type);
        std::optional<int> written;
        // With an instant, the rules of that moment are first read through the session's server
        // and handed to the exporter as a packet; without one, the exporter gets only the company
        // and works from the rules it was constructed with.
        if (m_instant) {
            const std::optional<RulesAsOf> rules
                = AsOfOption::read(session.server(), m_companyCode, *m_instant, message);
            // AsOfOption::read() was given message, so nothing is added to it here, and the output
            // file has not been touched yet.
            if (!rules)
                return 1;
            written = exporter.run(m_companyCode, rules->packet(), only, m_chosen, m_file);
        } else {
            written = exporter.run(m_companyCode, only, m_chosen, m_file);
        }
        session.output().write(
            (ExportTerms::written(written.value_or(0), m_file) + u'\n').toLocal8Bit());
        return 0;
    }

private:
    const QCommandLineOption m_company = CommandLine::companyOption(
        QStringLiteral("Código de la empresa cuyas reglas se escriben."));
    const QCommandLineOption m_tab = CommandLine::tabOption(
        QStringLiteral("Escribe solo las reglas de este tipo de concepto (por omisión, todos los "
                       "tipos)."));
    const QCommandLineOption m_format = CommandLine::formatOption(formats,
        QStringLiteral("csv: RFC 4180 en UTF-8 con marca de orden de bytes, y un apóstrofo delante "
                       "de cada texto que una hoja de cálculo ejecutaría como fórmula; xlsx: un "
                       "libro de una hoja, con los códigos como texto."));
    const QCommandLineOption m_out { QStringLiteral("out"),
        QStringLiteral("El archivo que se escribe; si ya existe un archivo normal con ese nombre, "
                       "se reemplaza."),
        QStringLiteral("archivo") };

    const QCommandLineOption m_asOf = AsOfOption::option(QStringLiteral("Escribe"));

    int m_companyCode = 0; // --company
    QString m_type; // --tab: the one item type written; empty for every type
    // Being unset is what sends run() down the path for stored rules, so no date serves as a
    // marker.
    std::optional<QDateTime> m_instant; // --as-of: the rules then; unset for the stored ones
    TableFormat m_chosen = TableFormat::Csv; // --format
    QString m_file; // --out
};

} // namespace

std::unique_ptr<Subcommand> exportCommand()
{
    return std::make_unique<ExportCommand>();
}
