/*
 * Compares two journals from the command line. read() turns the arguments into a CompareOptions
 * whose two sides already stand in their final order. run() feeds both sides to one
 * JournalComparison, writes its result in the chosen format and then, if asked, writes the
 * adjustment between the sides. run() and the helpers before the class rely on what read() has
 * checked: two sides, a path for a PDF and a known suffix for the adjustment. A helper that fails
 * returns false with the reason in `message`, and run() turns that into status 1; exceptions pass
 * through run() uncaught.
 */
#include "AsOfOption.h"
#include "AsOfTerms.h"
#include "BatchMasterLookup.h"
#include "CommandLine.h"
#include "ComparisonListing.h"
#include "ComparisonPdf.h"
#include "ComparisonRun.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "JournalAdjustment.h"
#include "JournalComparison.h"
#include "Money.h"
#include "ReplacingFile.h"
#include "SimulationPdf.h"
#include "Subcommand.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>

namespace {

// What a comparison is run on and how it is written.
struct CompareOptions {
    enum class Format { Text, Csv, Json, Pdf };

    // One journal of the two.
    struct Side {
        // Now comes first and is the default, so an empty Side {} means today's rules; readSides()
        // adds it that way.
        enum class Kind { Now, AsOf, Ledger };
        Kind kind = Kind::Now;
        QDateTime instant; // AsOf
        QString ledger; // Ledger: the file
    };

    int company = 0; // --company
    QString amounts; // --amounts: the run's totals, CSV or XLSX
    // readSides() appends without clearing, so read() is to be called once per object: after a
    // second call run() would still take the first two sides.
    QList<Side> sides; // two: the rules as of instants (earlier first), now, then the ledger
    Format format = Format::Text; // --format
    QString out; // --out: the file written instead of the standard output; empty for none
    QString adjustment; // --adjustment: the file the adjustment is written to; empty for none
};

// This table feeds the option, the names in its help text and the parsing in read(). A format
// added here also needs a case in the switch of run(), which would otherwise write an empty
// output.
constexpr CommandLine::FormatName<CompareOptions::Format> formats[] = {
    { "text", CompareOptions::Format::Text },
    { "csv", CompareOptions::Format::Csv },
    { "json", CompareOptions::Format::Json },
    { "pdf", CompareOptions::Format::Pdf },
};

// Names a side in the text, JSON and PDF listings and in the adjustment's heading. A ledger is
// named by its file name without the directories, so datos/mayor.csv becomes mayor.csv.
QString sideLabel(const CompareOptions::Side &side)
{
    switch (side.kind) {
    case CompareOptions::Side::Kind::Now:
        return AsOfTerms::nowSide();
    case CompareOptions::Side::Kind::AsOf:
        return AsOfTerms::asOfSide(side.instant);
    case CompareOptions::Side::Kind::Ledger:
        return AsOfTerms::ledgerSide(QFileInfo(side.ledger).fileName());
    }
    // The switch names each Kind and has no default; a Kind added without a case would end here
    // with an empty label.
    return {};
}

// Takes the format from what follows the last dot, in lower case: ajuste.enero.XLSX gives xlsx.
// Another suffix, or none, gives null. readOutputs() refuses that case, which is why
// writeAdjustment() dereferences the result without testing it.
std::optional<TableFormat> adjustmentFormat(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"csv")
        return TableFormat::Csv;
    if (suffix == u"xlsx")
        return TableFormat::Xlsx;
    return std::nullopt;
}

// Feeds one side's journal to the comparison. False, with `message` set, where it cannot.
bool feed(VNmIcimpDmr &server, const CompareOptions &options, const CompareOptions::Side &side,
    JournalComparison::Side into, JournalComparison &comparison, QString &message)
{
    // A ledger side comes from its file alone; neither the company's rules nor --amounts take part
    // in it.
    if (side.kind == CompareOptions::Side::Kind::Ledger)
        return ComparisonRun::ledger(side.ledger, comparison, into, message);
    // Stays empty for Now, and the null pointer passed below then stands for today's rules. It is
    // declared outside the `if` because that pointer refers to it and has to stay valid during the
    // simulation.
    std::optional<DataPacket> rules;
    if (side.kind == CompareOptions::Side::Kind::AsOf) {
        // Without the rules of that instant the side fails. Going on would leave `rules` empty and
        // simulate with today's rules under the label of another date.
        const std::optional<RulesAsOf> asOf
            = AsOfOption::read(server, options.company, side.instant, message);
        if (!asOf)
            return false;
        rules = asOf->packet();
    }
    return ComparisonRun::simulation(server.provider(QStringLiteral("DtsPGeneral")),
        options.company, options.amounts, rules ? &*rules : nullptr, comparison, into, message);
}

// The instant a side's rules stand at: its own, or now.
QDateTime instantOf(const CompareOptions::Side &side, const QDateTime &now)
{
    // A Ledger side would get `now` too, but readOutputs() refuses an adjustment when one side is
    // a ledger, so only Now and AsOf sides reach this.
    return side.kind == CompareOptions::Side::Kind::AsOf ? side.instant : now;
}

// Takes the adjusting lines from the result already compared, checks that they balance, and only
// then reads the rule changes for the heading and saves. Needs a path that adjustmentFormat()
// accepts. An unbalanced adjustment returns false before save() is called, so no file is written.
bool writeAdjustment(VNmIcimpDmr &server, const CompareOptions &options,
    const ComparisonResult &result, const QDateTime &now, QString &message)
{
    const QList<JournalLine> lines = JournalAdjustment::lines(result);
    // The balance is an integer, so the test against zero is exact and has no rounding margin: a
    // balance of 1 already stops the adjustment.
    if (const qint64 balance = JournalAdjustment::balance(lines); balance != 0) {
        message = AsOfTerms::adjustmentUnbalanced(Money::format(balance));
        return false;
    }
    // The changes are read from the first side's instant to the second's. For two --as-of sides
    // that is from the earlier to the later; for --as-of with --now it ends at the instant run()
    // took as now.
    const CompareOptions::Side &first = options.sides.at(0);
    const CompareOptions::Side &second = options.sides.at(1);
    const QList<RuleChange> changes
        = JournalAdjustment::changes(server.provider(QStringLiteral("DtsPGeneral")),
            options.company, instantOf(first, now), instantOf(second, now));
    const QString heading = JournalAdjustment::heading(
        QFileInfo(options.amounts).fileName(), sideLabel(first), sideLabel(second), changes);
    return JournalAdjustment::save(
        *adjustmentFormat(options.adjustment), options.adjustment, heading, lines, message);
}

// `vardel compare`: two journals compared account by account, each a posting simulation of one
// run (with the rules now or as of an instant) or what the ledger received. Exits with 0 when
// they agree to the cent, 1 when they differ or when the comparison cannot be made (the amounts
// file, the ledger file or the history refuse, an output cannot be written, the adjustment does
// not balance).
class CompareCommand : public Subcommand {
public:
    // This text promises the side order built by readSides(), the sign of the difference and the
    // statuses returned by run(), so a change to those has to be carried over here.
    void describe(HelpDescription &description) const override
    {
        description.paragraph(QStringLiteral("Compara dos asientos, cuenta por cuenta."))
            .paragraph(QStringLiteral(
                "Cada asiento es la simulación de la nómina de --amounts con las reglas de hoy "
                "(--now) o con las de una fecha (--as-of, reconstruidas de la historia sellada), "
                "o lo que recibió el mayor (--ledger: un archivo CSV o XLSX con las columnas "
                "cuenta, debito y credito, y si las tiene gasto, fecha y comprobante; sus "
                "importes se leen como los del archivo de la nómina). Se dan dos: dos fechas, una "
                "fecha y --now, o una simulación (por omisión, con las reglas de hoy) y "
                "--ledger."))
            .paragraph(QStringLiteral(
                "Lista por cuenta (y por gasto cuando los dos asientos lo tienen) el débito, el "
                "crédito y el saldo de cada uno y la diferencia (el saldo del segundo menos el del "
                "primero), y después las líneas que solo tiene uno de ellos."))
            .paragraph(QStringLiteral(
                "Con --adjustment escribe, entre dos reglas, el ajuste: por cuenta y gasto la "
                "diferencia neta, al débito o al crédito, con las columnas del asiento de la "
                "simulación y una línea que nombra la nómina, las dos fechas y los cambios de "
                "reglas entre ellas (quién, cuándo y qué campo). Sumado al primer asiento da el "
                "segundo."))
            .paragraph(QStringLiteral("Lo que escribe cada formato de --format:"))
            .item(QStringLiteral("text"), QStringLiteral("tablas alineadas;"))
            .item(QStringLiteral("csv"),
                QStringLiteral("una fila por línea, con la columna En (ambos, primero o "
                               "segundo);"))
            .item(QStringLiteral("json"),
                QStringLiteral("un objeto con lines, only_first, only_second, los totales, "
                               "differing y agree, cada importe como texto (\"1234.00\");"))
            .item(QStringLiteral("pdf"),
                QStringLiteral("el listado impreso bajo el encabezado de la empresa, en el "
                               "archivo de --out."))
            .paragraph(QStringLiteral(
                "Estado de salida: 0 cuando los dos asientos coinciden al centavo, 1 cuando "
                "difieren o cuando la comparación no se puede hacer (el mensaje dice por qué), 2 "
                "ante un error de uso."));
    }

    void declare(QCommandLineParser &parser) const override
    {
        // Each option that read() asks about has to be in this list, because QCommandLineParser
        // treats an option it was not given as unknown.
        parser.addOptions(
            { m_company, m_amounts, m_asOf, m_now, m_ledger, m_format, m_out, m_adjustment });
    }

    // Stops at the first problem, so `message` holds one reason. The options may be partly filled
    // when it returns false, and run() must not follow.
    bool read(const QCommandLineParser &parser, QString &message) override
    {
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_company)
            || !parser.isSet(m_amounts)) {
            message = QStringLiteral(
                "compare necesita --db, --company y --amounts. Vea vardel compare --help.");
            return false;
        }
        if (!readExistingDatabase(parser, message)
            || !CommandLine::parseCompany(parser.value(m_company), m_options.company, message))
            return false;
        m_options.amounts = parser.value(m_amounts);
        // The order of this chain matters: readOutputs() looks at the last side and at the format,
        // which the two steps before it fill in.
        return readSides(parser, message)
            && CommandLine::readFormat(parser, m_format, formats, m_options.format, message)
            && readOutputs(parser, message);
    }

    // Meaningful only after read(); until then the format is Text and the answer is false.
    bool needsFonts() const override { return m_options.format == CompareOptions::Format::Pdf; }

    // Writes the comparison before the adjustment, so when the adjustment is refused the user
    // still has the listing that shows why the journals differ, together with status 1.
    int run(CommandSession &session, QString &message) override
    {
        // Comes before the sides are read and the outputs opened, so a company refused here leaves
        // the output files untouched.
        session.requireCompany(m_options.company);
        VNmIcimpDmr &server = session.server();
        // The instant "now" stands for, the same for both the rules and the changes read.
        const QDateTime now = QDateTime::currentDateTime();
        // Both sides collect in this one object, and result() may be asked for only once both have
        // been fed.
        JournalComparison comparison;
        // The || stops at the first failure: when the first side cannot be read the second is not
        // tried, and the message of the first is kept.
        if (!feed(server, m_options, m_options.sides.at(0), JournalComparison::Side::First,
                comparison, message)
            || !feed(server, m_options, m_options.sides.at(1), JournalComparison::Side::Second,
                comparison, message))
            return 1;
        BatchMasterLookup masters(session.rules());
        const ComparisonResult result = comparison.result(&masters, m_options.company);
        const QString first = sideLabel(m_options.sides.at(0));
        const QString second = sideLabel(m_options.sides.at(1));
        QByteArray output;
        // Text, CSV and JSON fill `output` for the shared writing step below. The PDF goes
        // straight to the path in --out, which readOutputs() has made sure is not empty, and
        // leaves `output` empty.
        switch (m_options.format) {
        case CompareOptions::Format::Text:
            output = ComparisonListing::text(result, first, second).toUtf8();
            break;
        case CompareOptions::Format::Csv:
            output = ComparisonListing::csv(result).toUtf8();
            break;
        case CompareOptions::Format::Json:
            output = ComparisonListing::json(result, first, second);
            break;
        case CompareOptions::Format::Pdf:
            writeComparisonPdf({ server.provider(QStringLiteral("DtsPRptGnEmpre")),
                                   m_options.company, m_options.out, login().user },
                result, first, second);
            break;
        }
        // A PDF is already on disk at this point. Without this test the empty `output` would
        // replace it, since --out is set for a PDF as well.
        if (m_options.format != CompareOptions::Format::Pdf) {
            if (m_options.out.isEmpty()) {
                session.output().write(output);
            } else {
                // replaceTarget() has to come last, once writeAll() has the whole comparison in
                // the file, so that the target is not replaced by a partial one.
                ReplacingFile file(m_options.out);
                file.openForWriting();
                file.writeAll(output);
                file.replaceTarget();
            }
        }
        if (!m_options.adjustment.isEmpty()
            && !writeAdjustment(server, m_options, result, now, message))
            return 1;
        // The status follows the comparison even when an adjustment was written: two sets of rules
        // that differ give 1 along with a complete adjustment file.
        return result.agree() ? 0 : 1;
    }

private:
    // Builds the sides in a fixed order (instants, now, ledger), whatever the order of the
    // arguments: --now followed by --as-of still makes the instant the first side. Nothing is
    // added to the options until the instants and the number of sides have been accepted.
    bool readSides(const QCommandLineParser &parser, QString &message)
    {
        QList<QDateTime> instants;
        for (const QString &text : parser.values(m_asOf)) {
            const std::optional<QDateTime> instant = RuleSetAsOf::parseInstant(text);
            if (!instant) {
                message = QStringLiteral("--as-of: %1").arg(AsOfTerms::badInstant(text));
                return false;
            }
            instants << *instant;
        }
        // Given March and then January, January becomes the first side, so the difference reads as
        // later minus earlier. Equal instants are both kept and count as two sides.
        std::sort(instants.begin(), instants.end());
        const QStringList ledgers = parser.values(m_ledger);
        // isSet() tells only whether --now was given, so repeating it still counts once, while
        // each --as-of counts.
        const qsizetype simulations = instants.size() + (parser.isSet(m_now) ? 1 : 0);
        // Without a ledger there must be exactly two simulations; with one ledger, none or one.
        // Two --as-of plus --now make 3 and are refused, and so is --now alone (1). A single
        // --ledger passes with 0, and the step below supplies its other side.
        const bool twoSides
            = ledgers.isEmpty() ? simulations == 2 : ledgers.size() == 1 && simulations <= 1;
        if (!twoSides) {
            message = QStringLiteral(
                "compare compara dos asientos: dos --as-of, --as-of y --now, o --ledger con a lo "
                "sumo uno de ellos. Vea vardel compare --help.");
            return false;
        }
        for (const QDateTime &instant : std::as_const(instants))
            m_options.sides << CompareOptions::Side { CompareOptions::Side::Kind::AsOf, instant,
                {} };
        // A ledger given alone is compared with today's rules, so this side is added even without
        // --now. It goes in before the ledger, which has to stay last.
        if (parser.isSet(m_now) || (!ledgers.isEmpty() && simulations == 0))
            m_options.sides << CompareOptions::Side {};
        if (!ledgers.isEmpty())
            m_options.sides << CompareOptions::Side { CompareOptions::Side::Kind::Ledger, {},
                ledgers.constFirst() };
        return true;
    }

    bool readOutputs(const QCommandLineParser &parser, QString &message)
    {
        m_options.out = parser.value(m_out);
        // run() hands the PDF writer a path and has no way to send a PDF to the standard output,
        // so the path is required here.
        if (m_options.format == CompareOptions::Format::Pdf && m_options.out.isEmpty()) {
            message
                = QStringLiteral("--format pdf necesita --out ARCHIVO. Vea vardel compare --help.");
            return false;
        }
        m_options.adjustment = parser.value(m_adjustment);
        // Asks whether the option was given, not whether its value is empty: an empty --adjustment
        // goes on to the suffix check and is refused instead of being ignored.
        if (!parser.isSet(m_adjustment))
            return true;
        // readSides() puts a ledger last, so the last side alone tells whether there is one. The
        // list cannot be empty here because readSides() has succeeded.
        if (m_options.sides.constLast().kind == CompareOptions::Side::Kind::Ledger) {
            message = AsOfTerms::adjustmentNeedsRules.toString();
            return false;
        }
        if (!adjustmentFormat(m_options.adjustment)) {
            message = QStringLiteral("--adjustment: el archivo termina en .csv o en .xlsx.");
            return false;
        }
        return true;
    }

    // declare() and read() use these same option objects, so the names declared and the names
    // looked up cannot drift apart.
    const QCommandLineOption m_company = CommandLine::companyOption(
        QStringLiteral("Código de la empresa cuyas reglas contabilizan la nómina."));
    const QCommandLineOption m_amounts { QStringLiteral("amounts"),
        QStringLiteral("Los totales de la nómina: un archivo CSV o XLSX, como los lee vardel "
                       "simulate."),
        QStringLiteral("archivo") };
    // May be given twice, so read it with values(); value() would return only the last instant.
    const QCommandLineOption m_asOf { QStringLiteral("as-of"),
        QStringLiteral("Un asiento con las reglas como estaban en esa fecha (%1); se da una o dos "
                       "veces.")
            .arg(AsOfTerms::instantFormats),
        QStringLiteral("fecha") };
    const QCommandLineOption m_now { QStringLiteral("now"),
        QStringLiteral("Un asiento con las reglas de hoy.") };
    const QCommandLineOption m_ledger { QStringLiteral("ledger"),
        QStringLiteral("El asiento que recibió el mayor: un archivo CSV o XLSX."),
        QStringLiteral("archivo") };
    const QCommandLineOption m_format = CommandLine::formatOption(formats,
        QStringLiteral("El formato de la comparación: %1 (por omisión, text).")
            .arg(CommandLine::oneOf(CommandLine::formatNames(formats))));
    const QCommandLineOption m_out { QStringLiteral("out"),
        QStringLiteral("Escribe la comparación en este archivo en vez de la salida estándar."),
        QStringLiteral("archivo") };
    const QCommandLineOption m_adjustment { QStringLiteral("adjustment"),
        QStringLiteral("Escribe el ajuste entre las dos reglas en este archivo, .csv o .xlsx."),
        QStringLiteral("archivo") };

    // Filled by read(), then used by needsFonts() and run().
    CompareOptions m_options;
};

} // namespace

// Has the signature that CommandEntry::make expects; each call gives a new object with default
// options.
std::unique_ptr<Subcommand> compareCommand()
{
    return std::make_unique<CompareCommand>();
}
