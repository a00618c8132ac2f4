/*
 * Holds the common parts of the commands that preview rule lines and then write them: the help
 * text, the options, the choice of listing and the closing step. PreviewOptions::read() fills
 * public fields, whose format picks the writer; once the lines have been listed, finishPreview()
 * applies them when it should, ends the listing and gives the exit status. notePending() can then
 * add a sentence to a text listing when writes became proposals, so it belongs after the apply.
 */
#include "PreviewCommand.h"

#include "Database.h"
#include "PendingChanges.h"
#include "PendingTerms.h"
#include "TextFunctions.h"

#include "CommandLine.h"
#include "HelpText.h"
#include "ImportTerms.h"
#include "PreviewListing.h"

#include <QCommandLineParser>

// The JSON keys and outcome words are typed here by hand, with nothing tying them to the writer: a
// change to the listing's format has to be repeated in this text.
void describePreview(HelpDescription &description)
{
    description
        .paragraph(QStringLiteral(
            "Una línea que escribiría se rechaza exactamente cuando la pantalla rechazaría la "
            "misma escritura, y por el mismo motivo: los maestros de la empresa destino, o la "
            "regla de los gastos generales y particulares frente a sus reglas guardadas y a las "
            "líneas anteriores; una contrapartida vacía se rechaza por vacía. La vista previa dice "
            "de cada línea si es nueva, cambiada (qué campos, antes y después), igual o rechazada "
            "(y por qué)."))
        .paragraph(QStringLiteral(
            "Una línea cuyo tipo, concepto y gasto ya están guardados actualiza esa regla; una "
            "igual a su regla guardada no escribe nada y nunca se rechaza, y un aviso nombra, con "
            "el código de la revisión (contrapartida-vacia, maestro, general-y-otros), una falta "
            "que la regla guardada conserva."))
        .paragraph(QStringLiteral(
            "Con una sola línea rechazada no se graba nada; si no, todas las reglas nuevas y "
            "cambiadas se graban en una transacción, marcadas con el usuario de --user, la hora y "
            "A o M."))
        .paragraph(QStringLiteral(
            "--format text imprime la vista previa como una tabla alineada con los totales; "
            "--format json imprime un objeto con estas claves:"))
        .item(QStringLiteral("company"), QStringLiteral("la empresa destino;"))
        .item(QStringLiteral("summary"),
            QStringLiteral("los totales: {new, changed, same, refused, warnings, replaced};"))
        .item(QStringLiteral("refusal"), QStringLiteral("por qué no se puede grabar nada, o null;"))
        .item(QStringLiteral("lines"),
            QStringLiteral("una por línea: {line, outcome (new|changed|same|refused), item_type, "
                           "item, expense, account, counter_account, message, details, changes "
                           "[{column, before, after}], warnings [texto]};"))
        .item(QStringLiteral("unlisted"),
            QStringLiteral("las líneas que quedan fuera de lines: 0, se listan todas;"))
        .item(QStringLiteral("suggestions"),
            QStringLiteral("[{master, code, suggested, name}]: los códigos de la empresa destino "
                           "que se sugieren para uno que le falta;"))
        .item(QStringLiteral("applied"), QStringLiteral("true cuando se grabó;"))
        .item(QStringLiteral("result"),
            QStringLiteral("lo que respondió la grabación, o null en una prueba (--dry-run);"))
        .item(QStringLiteral("details"),
            QStringLiteral("los detalles de la base de datos sobre un rechazo, o null."))
        .paragraph(QStringLiteral(
            "Las dos se escriben línea a línea a medida que se revisan las líneas, de modo que se "
            "lista un archivo de cualquier largo."))
        .paragraph(QStringLiteral(
            "Estado de salida: 0 cuando se grabó, o en una prueba sin nada rechazado; 1 cuando hay "
            "líneas rechazadas o la base de datos rechazó los cambios (no se grabó nada), o el "
            "trabajo no se puede hacer; 2 ante un error de uso."));
}

// The writer prints to `output` as it goes, so the device has to stay usable until finishPreview()
// has ended the listing.
std::unique_ptr<PreviewListing::Writer> previewWriter(PreviewFormat format, QIODevice &output)
{
    return format == PreviewFormat::Json ? PreviewListing::Writer::json(output)
                                         : PreviewListing::Writer::text(output);
}

// Expects the lines to have been listed through `writer` already; here come just the apply and the
// closing part.
int finishPreview(
    RuleImport &import, const ImportPreview &preview, bool dryRun, PreviewListing::Writer &writer)
{
    // Stays empty in one case, a dry run with nothing refused. A dry run with refused lines does
    // get a result, and through it the exit status 1.
    std::optional<ApplyResult> result;
    // A preview with refused lines is applied too, for its answer: it writes nothing.
    if (!dryRun || !preview.canApply())
        result = import.apply(preview);
    // A null pointer tells the writer that no apply took place. The call comes after the apply
    // because the end of the listing reports its answer.
    writer.finish(preview, result ? &*result : nullptr);
    // No result means a dry run without refusals and gives 0; a result gives 0 when its status is
    // Applied and 1 otherwise.
    return !result || result->status == ApplyResult::Status::Applied ? 0 : 1;
}

// The format option is built here because its value name is joined from previewFormats, giving
// "text|json"; a format added to that table shows up in the help by itself.
PreviewOptions::PreviewOptions()
    : m_format(QStringLiteral("format"),
        QStringLiteral("text: una tabla alineada; json: un objeto (por omisión, text)."),
        CommandLine::formatNames(previewFormats).join(u'|'))
{ }

void PreviewOptions::declare(QCommandLineParser &parser) const
{
    parser.addOptions({ m_dryRun, m_format, m_user, m_effectiveFrom });
}

// Fields are filled as the checks go, so after a false return some may already hold new values:
// use them only when it returns true.
bool PreviewOptions::read(
    const QCommandLineParser &parser, const QString &command, QString &message)
{
    if (!CommandLine::readFormat(parser, m_format, previewFormats, format, message))
        return false;
    if (parser.isSet(m_user))
        user = parser.value(m_user);
    // This applies to a dry run as well: without a login name, --dry-run still needs --user.
    if (user.isEmpty()) {
        message = QStringLiteral("%1 necesita --user: no hay nombre de inicio de sesión con que "
                                 "marcar las reglas.")
                      .arg(command);
        return false;
    }
    dryRun = parser.isSet(m_dryRun);
    // A day that does not exist, such as 2023-02-30, gives an invalid date and is refused. The
    // date is not compared with today here, so a past one passes.
    if (parser.isSet(m_effectiveFrom)) {
        const QDate date
            = QDate::fromString(parser.value(m_effectiveFrom), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) {
            message = QStringLiteral("--effective-from: '%1' no es una fecha AAAA-MM-DD")
                          .arg(cutForMessage(parser.value(m_effectiveFrom)));
            return false;
        }
        effectiveFrom = date;
    }
    return true;
}

void notePending(Database &database, int company, PreviewFormat format, QIODevice &output)
{
    const quint64 proposed = database.proposalsWritten();
    // JSON output is left alone because a sentence after the object would make the whole invalid
    // JSON.
    if (proposed == 0 || format != PreviewFormat::Text)
        return;
    // The company's approval setting is passed along so that the sentence can say what the
    // proposals wait for: another user or their date.
    output.write(
        (PendingTerms::proposed(int(proposed), PendingChanges(database).approvalRequired(company))
            + u'\n')
            .toUtf8());
}
