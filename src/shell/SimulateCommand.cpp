#include "AsOfOption.h"
#include "CommandLine.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "Money.h"
#include "PostingSimulation.h"
#include "ReplacingFile.h"
#include "SimulationListing.h"
#include "SimulationPdf.h"
#include "SimulationTables.h"
#include "SimulationTerms.h"
#include "SpoolFile.h"
#include "Subcommand.h"
#include "TableSpool.h"
#include "TabularMessages.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryFile>

#include <memory>

namespace {

// Pdf: the simulation's listing, written to --out (SimulationPdf).
enum class Format { Text, Csv, Json, Pdf };

constexpr CommandLine::FormatName<Format> formats[] = {
    { "text", Format::Text },
    { "csv", Format::Csv },
    { "json", Format::Json },
    { "pdf", Format::Pdf },
};

// Where the results are written before they reach their place: the --out file itself (replaced
// only when all is written), or a temporary file copied to the standard output at the end, so
// that a run refused at its last line has printed nothing.
class Output {
public:
    explicit Output(const QString &out)
        : m_out(out)
    { }

    // For the temporary file this is valid only after prepare(), since a QTemporaryFile has no
    // name until it is opened.
    QString path() const { return m_out.isEmpty() ? m_temporary.fileName() : m_out; }

    // A temporary file is made at once; the --out file is left to its writer.
    bool prepare(QString &message)
    {
        if (!m_out.isEmpty())
            return true;
        // Qt replaces the `XXXXXX` with characters that make the name unique, so runs at the same
        // time do not share a file.
        m_temporary.setFileTemplate(
            QDir::temp().filePath(QStringLiteral("vardel-simulate-XXXXXX")));
        if (!m_temporary.open()) {
            message
                = QStringLiteral("No se puede crear un archivo temporal para los resultados: %1")
                      .arg(m_temporary.errorString());
            return false;
        }
        // Closing leaves the file on disk under its name, so a writer can open it by path. It is
        // removed when this object is destroyed, which is why the Output has to outlive the
        // writers and deliver().
        m_temporary.close();
        return true;
    }

    // Copies the written results to `standardOutput` when they went to the temporary file.
    bool deliver(QIODevice &standardOutput, QString &message)
    {
        if (!m_out.isEmpty())
            return true;
        // Opened anew by name, because the results were written through the path and not through
        // `m_temporary`.
        QFile written(m_temporary.fileName());
        if (!written.open(QIODevice::ReadOnly)) {
            message = written.errorString();
            return false;
        }
        // Copies in pieces of 65536 bytes, so a long journal is not held in memory whole: 150000
        // bytes go as 65536, 65536 and 18928. A write that takes fewer bytes than offered counts
        // as a failure.
        while (!written.atEnd()) {
            const QByteArray chunk = written.read(1 << 16);
            if (standardOutput.write(chunk) != chunk.size()) {
                message = QStringLiteral("No se pueden escribir los resultados: %1")
                              .arg(standardOutput.errorString());
                return false;
            }
        }
        return true;
    }

private:
    // Empty means the standard output; every method branches on this.
    QString m_out;
    QTemporaryFile m_temporary;
};

// The text and JSON outputs, written through a ReplacingFile as the journal is made. The
// findings come after the totals, which are known only at the end: meanwhile they wait in a
// temporary file, so that memory stays flat however many there are.
class StreamedListing {
public:
    StreamedListing(Format format, const QString &path)
        : m_json(format == Format::Json)
        , m_file(path)
    {
        m_file.openForWriting();
        write(m_json ? SimulationListing::jsonHead()
                     : SimulationListing::textJournalHeading().toUtf8());
    }

    void line(const JournalLine &line)
    {
        write(m_json ? SimulationListing::jsonJournalLine(line, m_firstLine)
                     : SimulationListing::textJournalLine(line).toUtf8());
        m_firstLine = false;
    }

    void finding(const SimulationFinding &finding)
    {
        if (m_json) {
            m_jsonFindings.append(
                SimulationListing::jsonFinding(finding, m_jsonFindings.isEmpty()));
            return;
        }
        if (m_textFindings.rowCount() == 0)
            m_textFindings.add(SimulationListing::textFindingTitles());
        m_textFindings.add(SimulationListing::textFindingCells(finding));
    }

    // False, with `message` set, where the findings were not kept; raises where the file cannot
    // be written. Either way the target is left as it was.
    bool finish(const SimulationResult &result, QString &message)
    {
        write(m_json ? SimulationListing::jsonTotals(result)
                     : SimulationListing::textTotals(result).toUtf8());
        const SpoolFile::Write toFile = [this](const QByteArray &bytes) {
            write(bytes);
            return true;
        };
        if (!(m_json ? m_jsonFindings.copyTo(toFile, message)
                     : m_textFindings.writeTo(toFile, message))) {
            m_file.cancelWriting();
            return false;
        }
        write(m_json ? SimulationListing::jsonTail()
                     : SimulationListing::textSummary(result).toUtf8());
        m_file.replaceTarget();
        return true;
    }

private:
    void write(const QByteArray &bytes) { m_file.writeAll(bytes); }

    bool m_json;
    ReplacingFile m_file;
    bool m_firstLine = true;
    SpoolFile m_jsonFindings;
    TableSpool m_textFindings;
};

// What --format csv and pdf leave for the standard error once the run is done: the balance,
// then a line per finding (each spooled as it is made), which the journal alone (csv) or a file
// for people (pdf) do not give a script.
QByteArray balanceNote(const SimulationResult &result)
{
    QString note
        = QStringLiteral("%1: %2, %3: %4, %5: %6. %7\n")
              .arg(SimulationTerms::totalDebit, Money::format(result.totalDebit),
                  SimulationTerms::totalCredit, Money::format(result.totalCredit),
                  SimulationTerms::difference, Money::format(result.difference()),
                  result.balanced() ? SimulationTerms::balanced : SimulationTerms::unbalanced);
    if (const QString separator = TabularMessages::separatorNote(result.separator);
        !separator.isEmpty())
        note += separator + u'\n';
    return note.toLocal8Bit();
}

QByteArray findingNote(const SimulationFinding &finding)
{
    return QStringLiteral("%1 (%2)\n").arg(finding.message, finding.code).toLocal8Bit();
}

// False, with `message` set, where the findings were not kept. A standard error that refuses
// the notes cannot be told so: they are left out.
bool writeNotes(
    const SimulationResult &result, SpoolFile &findings, QIODevice &standardError, QString &message)
{
    const SpoolFile::Write toStandardError = [&standardError](const QByteArray &bytes) {
        return standardError.write(bytes) == bytes.size();
    };
    if (!toStandardError(balanceNote(result)))
        return true;
    QString error;
    if (!findings.copyTo(toStandardError, error) && !error.isEmpty()) {
        message = error;
        return false;
    }
    return true;
}

// What a simulation is run on and how its results are written.
struct SimulateOptions {
    int company = 0; // --company
    QString amounts; // --amounts: the run's totals, CSV or XLSX
    Format format = Format::Text; // --format
    QString out; // --out: the file written instead of the standard output; empty for none
    std::optional<QDateTime> asOf; // --as-of: the rules then; unset for the stored ones
};

// `vardel simulate`: the journal a payroll run's totals would post, printed without a screen.
// The results go to --out, or else to the standard output, only once the whole run has been
// simulated: a refused file leaves no partial output anywhere. The journal and the findings never
// stay in memory: they are written as they are made, to the --out file's temporary file (replaced
// only at the end) or to a temporary file copied to the standard output at the end. Exits with 0
// when every line posts on both sides and the journal balances, and 1 when not, or when the
// simulation cannot be made (the database cannot be opened or answers with an error, the amounts
// file is refused, the output cannot be written). With --format csv (the journal alone) and pdf
// (a file for people), the balance and a line per finding go to the standard error once the run
// is done.
class SimulateCommand : public Subcommand {
public:
    void describe(HelpDescription &description) const override
    {
        description.paragraph(QStringLiteral("Simula la contabilización de una nómina."))
            .paragraph(QStringLiteral(
                "Lee los totales de la nómina (un archivo CSV o XLSX con las columnas tipo, "
                "concepto, gasto y valor; el importe con a lo sumo dos decimales tras un punto, o "
                "tras una coma en un archivo separado por punto y coma) y "
                "muestra el asiento que hacen de ellos las reglas guardadas de la empresa, los "
                "totales por cuenta y por gasto, el cuadre, y las líneas sin regla (sin-regla), "
                "sin contrapartida (sin-contrapartida) o con varias reglas (ambigua)."))
            .paragraph(QStringLiteral("Lo que escribe cada formato de --format:"))
            .item(QStringLiteral("text"),
                QStringLiteral("tablas alineadas del asiento, los totales, el cuadre y los "
                               "hallazgos;"))
            .item(QStringLiteral("json"),
                QStringLiteral(
                    "un objeto con journal, accounts, total_debit, total_credit, "
                    "difference, balanced, separator y findings, cada importe como texto "
                    "(\"1234.00\");"))
            .item(QStringLiteral("csv"),
                QStringLiteral("solo el asiento (RFC 4180 con una fila de títulos); el cuadre y "
                               "los hallazgos van a la salida de errores;"))
            .item(QStringLiteral("pdf"),
                QStringLiteral("el listado impreso bajo el encabezado de la empresa, en el "
                               "archivo de --out, con sus primeros %1 hallazgos y los demás "
                               "contados.")
                    .arg(SimulationResult::keptFindings))
            .paragraph(QStringLiteral("Los demás formatos listan todos los hallazgos."))
            .paragraph(QStringLiteral(
                "Estado de salida: 0 cuando todas las líneas se contabilizan en los dos lados y el "
                "asiento cuadra, 1 cuando no, o cuando la simulación no se puede hacer (el mensaje "
                "dice por qué), 2 ante un error de uso."));
    }

    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_company, m_amounts, m_format, m_out, m_asOf });
    }

    bool read(const QCommandLineParser &parser, QString &message) override
    {
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_company)
            || !parser.isSet(m_amounts)) {
            message = QStringLiteral(
                "simulate necesita --db, --company y --amounts. Vea vardel simulate --help.");
            return false;
        }
        // A simulation reads: it never makes the demo database a missing file would become.
        if (!readExistingDatabase(parser, message)
            || !CommandLine::parseCompany(parser.value(m_company), m_options.company, message))
            return false;
        m_options.amounts = parser.value(m_amounts);
        if (!CommandLine::readFormat(parser, m_format, formats, m_options.format, message)
            || !AsOfOption::parse(parser, m_asOf, m_options.asOf, message))
            return false;
        m_options.out = parser.value(m_out);
        if (m_options.format == Format::Pdf && m_options.out.isEmpty()) {
            message = QStringLiteral(
                "--format pdf necesita --out ARCHIVO. Vea vardel simulate --help.");
            return false;
        }
        return true;
    }

    bool needsFonts() const override { return m_options.format == Format::Pdf; }

    int run(CommandSession &session, QString &message) override
    {
        SpoolFile notes;
        const PostingSimulation::FindingSink noteFinding
            = [&notes](const SimulationFinding &finding) { notes.append(findingNote(finding)); };
        if (m_options.format == Format::Pdf) {
            const std::unique_ptr<QGuiApplication> gui = guiForFonts();
            session.requireCompany(m_options.company);
            std::optional<DataPacket> rules;
            if (m_options.asOf && !(rules = asOfRules(session, message)))
                return 1;
            const std::optional<SimulationResult> printed = writeSimulationPdf(
                { session.rules(), session.server().provider(QStringLiteral("DtsPRptGnEmpre")),
                    m_options.company, m_options.amounts, m_options.out, login().user, noteFinding,
                    rules ? &*rules : nullptr },
                message);
            if (!printed)
                return 1;
            // The PDF is for people: the standard error still says whether the run can post.
            if (!writeNotes(*printed, notes, session.errors(), message))
                return 1;
            return printed->isClean() ? 0 : 1;
        }
        Output output(m_options.out);
        if (!output.prepare(message))
            return 1;
        std::optional<SimulationResult> result;
        SimulationError error;
        session.requireCompany(m_options.company);
        DataProvider *provider = session.rules();
        std::optional<DataPacket> rules;
        if (m_options.asOf && !(rules = asOfRules(session, message)))
            return 1;
        const DataPacket *given = rules ? &*rules : nullptr;
        if (m_options.format == Format::Csv) {
            SimulationTables::JournalWriter journal(TableFormat::Csv, output.path());
            result = PostingSimulation::run(
                provider, m_options.company, m_options.amounts,
                [&journal](const JournalLine &line) { journal.line(line); }, noteFinding, {}, error,
                given);
            if (result && !journal.finish(message))
                return 1;
        } else {
            StreamedListing listing(m_options.format, output.path());
            result = PostingSimulation::run(
                provider, m_options.company, m_options.amounts,
                [&listing](const JournalLine &line) { listing.line(line); },
                [&listing](const SimulationFinding &finding) { listing.finding(finding); }, {},
                error, given);
            if (result && !listing.finish(*result, message))
                return 1;
        }
        if (!result) {
            message = error.message;
            return 1;
        }
        if (!output.deliver(session.output(), message))
            return 1;
        if (m_options.format == Format::Csv
            && !writeNotes(*result, notes, session.errors(), message))
            return 1;
        return result->isClean() ? 0 : 1;
    }

private:
    // The rules the run is posted with, as of --as-of; nothing, with `message` set, where the
    // history refuses them.
    std::optional<DataPacket> asOfRules(CommandSession &session, QString &message) const
    {
        const std::optional<RulesAsOf> rules
            = AsOfOption::read(session.server(), m_options.company, *m_options.asOf, message);
        return rules ? std::optional<DataPacket>(rules->packet()) : std::nullopt;
    }

    const QCommandLineOption m_company = CommandLine::companyOption(
        QStringLiteral("Código de la empresa cuyas reglas contabilizan la nómina."));
    const QCommandLineOption m_asOf = AsOfOption::option(QStringLiteral("Contabiliza con"));
    const QCommandLineOption m_amounts { QStringLiteral("amounts"),
        QStringLiteral("Los totales de la nómina: un archivo CSV o XLSX, que se distinguen por su "
                       "contenido."),
        QStringLiteral("archivo") };
    const QCommandLineOption m_format = CommandLine::formatOption(formats,
        QStringLiteral("El formato de los resultados: %1 (por omisión, text).")
            .arg(CommandLine::oneOf(CommandLine::formatNames(formats))));
    const QCommandLineOption m_out { QStringLiteral("out"),
        QStringLiteral("Escribe los resultados en este archivo en vez de la salida estándar; un "
                       "archivo normal que ya existe solo se reemplaza cuando todo quedó escrito."),
        QStringLiteral("archivo") };

    SimulateOptions m_options;
};

} // namespace

std::unique_ptr<Subcommand> simulateCommand()
{
    return std::make_unique<SimulateCommand>();
}
