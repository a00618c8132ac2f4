/*
 * Copies one company's rules into another by way of the import's preview. read() checks the
 * arguments and keeps them in members, and run() turns them into a CopyRequest. RuleCopy checks
 * that request and reports line by line to a preview writer; finishPreview() then receives the
 * preview, the dry-run choice and the same writer, and gives the exit status.
 */
#include "CommandLine.h"
#include "Database.h"
#include "HelpText.h"
#include "PreviewCommand.h"
#include "RuleCopy.h"
#include "RuleFile.h"
#include "Subcommand.h"
#include "TextFunctions.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

namespace {

// `vardel copy`: one company's rules copied into another, through the import's check and
// preview; as `vardel import`, once the map is read.
class CopyCommand : public Subcommand {
public:
    void describe(HelpDescription &description) const override
    {
        description
            .paragraph(QStringLiteral("Copia las reglas de imputación de una empresa en otra."))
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
    }

    void declare(QCommandLineParser &parser) const override
    {
        parser.addOptions({ m_from, m_to, m_tab, m_map, m_replace });
        // PreviewOptions declares its own options here and reads them back in read(), so both
        // calls have to be made on the same object.
        m_preview.declare(parser);
    }

    bool read(const QCommandLineParser &parser, QString &message) override
    {
        if (!parser.isSet(databaseOption()) || !parser.isSet(m_from) || !parser.isSet(m_to)) {
            message = QStringLiteral("copy necesita --db, --from y --to. Vea vardel copy --help.");
            return false;
        }
        if (!readExistingDatabase(parser, message))
            return false;
        // Each call passes its own option name because both values go through the same parser.
        if (!CommandLine::parseCompany(
                parser.value(m_from), m_source, message, QStringLiteral("from"))
            || !CommandLine::parseCompany(
                parser.value(m_to), m_target, message, QStringLiteral("to")))
            return false;
        // Compares the parsed numbers, not the text typed, so two spellings of one code count as
        // the same company.
        if (m_source == m_target) {
            message
                = QStringLiteral("--from y --to nombran la misma empresa: no hay nada que copiar.");
            return false;
        }
        // Repeated options and comma lists end up in one list. Splitting keeps empty pieces, so a
        // trailing comma produces an empty letter that is looked up like the others.
        for (const QString &value : parser.values(m_tab))
            for (const QString &letter : value.split(u',')) {
                if (!ItemTypes::find(letter)) {
                    message = QStringLiteral("--tab: '%1' no es %2")
                                  .arg(cutForMessage(letter),
                                      CommandLine::noneOf(CommandLine::tabLetters()));
                    return false;
                }
                // Drops repeats and keeps the order of first appearance: for valid letters X and
                // Y, "X,Y" followed by "X" gives X, Y.
                if (!m_types.contains(letter))
                    m_types << letter;
            }
        // Only the name is kept here; the map is opened in run(), so a map that cannot be read
        // ends with status 1 from there.
        m_mapFile = parser.value(m_map);
        if (!m_preview.read(parser, QStringLiteral("copy"), message))
            return false;
        m_replaceTarget = parser.isSet(m_replace);
        return true;
    }

    int run(CommandSession &session, QString &message) override
    {
        CopyRequest request;
        request.source = m_source;
        request.target.company = m_target;
        request.target.userCode = m_preview.user;
        // read() has already found each of these letters, so the lookup is not checked again. With
        // no --tab the list stays empty, which stands for every type.
        for (const QString &letter : m_types)
            request.types << ItemTypes::find(letter);
        request.replace = m_replaceTarget;
        // The map is read before anything is set on the database, so a bad one ends the command
        // with the database object as it was.
        if (!m_mapFile.isEmpty() && !RuleFile::readMap(m_mapFile, request.remap, message))
            return 1;
        // The history records the user the rules are stamped with.
        session.server().database().setUserCode(m_preview.user);
        // The effective date, like the user, travels on the database object and not in the
        // request, so both have to be set before finishPreview() is called.
        session.server().database().setEffectiveFrom(m_preview.effectiveFrom);
        // Both companies are checked before RuleCopy starts, so no preview line is printed when
        // either is refused.
        session.requireCompany(m_source);
        session.requireCompany(m_target);
        RuleImport import(session.rules());
        // The callback below holds a reference to this writer and finishPreview() uses it again,
        // so it has to live until both are done.
        const std::unique_ptr<PreviewListing::Writer> writer
            = previewWriter(m_preview.format, session.output());
        // Each line is written as the check reports it, together with the preview so far, without
        // waiting for the whole copy to be checked.
        const std::optional<ImportPreview> preview
            = RuleCopy(session.rules())
                  .check(request, [&writer](const ImportPreview &sofar, const PreviewLine &line) {
                      writer->line(sofar, line);
                  });
        const int status = finishPreview(import, *preview, m_preview.dryRun, *writer);
        // Comes after finishPreview(), so the note follows the preview's own output. The status
        // was taken before it and does not depend on it.
        notePending(session.server().database(), m_target, m_preview.format, session.output());
        return status;
    }

private:
    const QCommandLineOption m_from = CommandLine::companyOption(
        QStringLiteral("Código de la empresa de la que salen las reglas."), QStringLiteral("from"));
    const QCommandLineOption m_to = CommandLine::companyOption(
        QStringLiteral("Código de la empresa a la que van las reglas."), QStringLiteral("to"));
    const QCommandLineOption m_tab = CommandLine::tabOption(
        QStringLiteral("Copia las reglas de este tipo de concepto; repetida, o con las letras "
                       "separadas por comas, para varios (por omisión, todos los tipos)."));
    const QCommandLineOption m_map { QStringLiteral("map"),
        QStringLiteral("El mapa de los códigos de la empresa origen a los de la empresa destino."),
        QStringLiteral("archivo") };
    const QCommandLineOption m_replace { QStringLiteral("replace"),
        QStringLiteral("Borra primero las reglas de la empresa destino de los tipos copiados, en "
                       "la misma transacción; la vista previa dice cuántas se van.") };
    // Holds the options shared with the import, and their values once read() has run: user,
    // effective date, format and dry run.
    PreviewOptions m_preview;

    int m_source = 0; // --from: the source company
    int m_target = 0; // --to: the target company
    QStringList m_types; // --tab: the letters of the item types copied; empty for every type
    QString m_mapFile; // --map: the map of codes; empty for none
    bool m_replaceTarget = false; // --replace
};

} // namespace

// Matches CommandEntry::make; each call gives a new command with nothing read yet.
std::unique_ptr<Subcommand> copyCommand()
{
    return std::make_unique<CopyCommand>();
}
