/*
 * Imports a file of rules into one company through the calls every subcommand answers: describe()
 * and declare() set out the command line, read() keeps its values in members, and run() works from
 * those members alone. In run() data is pulled rather than loaded: RuleImport's check() asks the
 * open file for rules and passes each checked line to the preview writer, and finishPreview() then
 * takes the finished preview to the exit status. The order matters, since the user code, the
 * effective date and the company are settled on the session before the import is built from it.
 */
#include "CommandLine.h"
#include "Database.h"
#include "HelpText.h"
#include "PreviewCommand.h"
#include "RuleFile.h"
#include "Subcommand.h"
#include "TextFunctions.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

namespace {

// `vardel import`: a file of rules checked, previewed and written into one company, all or none.
// The preview, line by line as it is checked, and what the apply said go to the standard output.
// Exits with finishPreview()'s status, or 1 when the file is refused or the database cannot be
// opened or answers with an error.
class ImportCommand : public Subcommand {
public:
    void describe(HelpDescription &description) const override
    {
        // Both limits are filled in from the constants, so the help follows them when they change.
        // The size is turned from bytes into MB: 10485760 would be shown as 10.
        description
            .paragraph(QStringLiteral("Importa en una empresa un archivo de reglas de imputación."))
            .paragraph(
                QStringLiteral("El archivo es CSV (RFC 4180, UTF-8) o un libro XLSX (su primera "
                               "hoja), que se distinguen por su contenido, de a lo sumo %1 MB "
                               "y sin celdas de más de %2 caracteres (la columna más ancha).")
                    .arg(RuleFile::maxBytes / (1024 * 1024))
                    .arg(RuleColumns::widestCell))
            .paragraph(
                QStringLiteral("Su fila de títulos nombra las columnas, en cualquier orden:"))
            .item(QStringLiteral("necesarias"),
                QStringLiteral("tipo, concepto, gasto, cuenta y contrapartida;"))
            .item(QStringLiteral("opcionales"),
                QStringLiteral(
                    "nombre_concepto, nombre_gasto, nombre_cuenta, nombre_contrapartida, "
                    "nit_beneficiario, observaciones, usuario, fecha y operacion, como las "
                    "escribe una exportación."))
            .paragraph(QStringLiteral(
                "En un CSV se quita el apóstrofo que la exportación pone delante de un texto que una "
                "hoja de cálculo ejecutaría como fórmula. Un nombre que no es el del maestro es un "
                "aviso; las columnas de auditoría (usuario, fecha, operacion) no se leen. Una columna "
                "que le falta al archivo deja ese campo de una regla guardada como está."));
        describePreview(description);
    }

    void declare(QCommandLineParser &parser) const override
    {
        parser.addOption(m_company);
        m_preview.declare(parser);
        parser.addPositionalArgument(
            QStringLiteral("ARCHIVO"), QStringLiteral("El archivo de reglas."));
    }

    int positionalArguments() const override { return 1; }

    bool read(const QCommandLineParser &parser, QString &message) override
    {
        const QStringList files = parser.positionalArguments();
        // An absent ARCHIVO is caught here, which is also what makes files.first() below valid.
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_company) || files.isEmpty()) {
            message = QStringLiteral(
                "import necesita --db, --company y un ARCHIVO. Vea vardel import --help.");
            return false;
        }
        m_file = files.first();
        // The chain stops at the first step that fails, so `message` holds that step's complaint
        // and the later options are left unread.
        return readExistingDatabase(parser, message)
            && CommandLine::parseCompany(parser.value(m_company), m_companyCode, message)
            && m_preview.read(parser, QStringLiteral("import"), message);
    }

    int run(CommandSession &session, QString &message) override
    {
        RuleFile::Rules file;
        // The file is opened before the session is asked for its server, so a refused file ends
        // the command without this method having turned to the database.
        if (!file.open(m_file, message))
            return 1;
        // The history records the user the rules are stamped with.
        session.server().database().setUserCode(m_preview.user);
        // The effective date reaches the import only by this call: `target` carries the company
        // and the user, and finishPreview() is not given the date either.
        session.server().database().setEffectiveFrom(m_preview.effectiveFrom);
        session.requireCompany(m_companyCode);
        RuleImport import(session.rules());
        ImportTarget target;
        target.company = m_companyCode;
        target.userCode = m_preview.user;
        const std::unique_ptr<PreviewListing::Writer> writer
            = previewWriter(m_preview.format, session.output());
        // The separator is known once the file is open, and has to be handed over before check(),
        // whose callback already writes lines.
        writer->setSeparator(file.source().separator);
        const std::optional<ImportPreview> preview = import.check(
            target,
            [&file](const std::function<bool(const IncomingRule &)> &take) { file.read(take); },
            [&writer](const ImportPreview &sofar, const PreviewLine &line) {
                writer->line(sofar, line);
            });
        const int status = finishPreview(import, *preview, m_preview.dryRun, *writer);
        // The status is taken before this note is written, so the note follows the preview's
        // output and has no say in the exit status.
        notePending(session.server().database(), m_companyCode, m_preview.format, session.output());
        return status;
    }

private:
    const QCommandLineOption m_company = CommandLine::companyOption(
        QStringLiteral("Código de la empresa a la que van las reglas."));
    // Declares its own options in declare() and holds their values once read() has succeeded;
    // run() takes the user, date, format and dry-run flag from here.
    PreviewOptions m_preview;

    int m_companyCode = 0; // --company: the target
    QString m_file; // the file of rules, CSV or XLSX
};

} // namespace

std::unique_ptr<Subcommand> importCommand()
{
    return std::make_unique<ImportCommand>();
}
