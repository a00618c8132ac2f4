#include "PreviewCommand.h"

#include "CommandLine.h"
#include "ImportTerms.h"
#include "Password.h"
#include "PreviewListing.h"

#include <QFile>

#include <cstdio>

QString previewHelp()
{
    return QStringLiteral(
        "Every line that would write is refused exactly when the screen would refuse the same "
        "write, for the same reason: the target company's masters, the general/particular "
        "expense rule against its stored rules and the lines before it; an empty "
        "counter-account is refused as empty. The preview lists each line: new, changed (which "
        "fields, before and after), the same, or refused (and why). A line whose type, item and "
        "expense are stored updates that rule; one the same as its stored rule writes nothing "
        "and is never refused, and a warning names a fault the stored rule keeps with the "
        "check's code (contrapartida-vacia, maestro, general-y-otros). With any refused "
        "line nothing is written; otherwise every new and changed rule is written in one "
        "transaction, stamped with --user, the time and A or M.\n"
        "--format text prints the preview as an aligned table with the counts; --format json "
        "prints an object: company; summary {new, changed, same, refused, warnings, replaced}; "
        "refusal (why nothing at all can be written, or null); lines, each {line, outcome "
        "(new|changed|same|refused), item_type, item, expense, account, counter_account, "
        "message, details, changes [{column, before, after}], warnings [text]}; unlisted (the "
        "lines left out of lines: 0, every line is listed); suggestions [{master, code, "
        "suggested, name}]; applied (true when written); result (what the apply said, or null "
        "on a dry run); details (the database's details of a refusal, or null). Either is "
        "written line by line as the lines are checked, so a file of any length is listed.\n"
        "Exit status: 0 applied, or a dry run with nothing refused; 1 refused lines or a "
        "refusal of the database (nothing written), or the work cannot be done; 2 on a usage "
        "error.\n"
        "The PostgreSQL password comes from VARDEL_PASSWORD, libpq's PGPASSWORD or password "
        "file, or a prompt; never from the command line.");
}

std::unique_ptr<PreviewListing::Writer> previewWriter(PreviewFormat format, QIODevice &output)
{
    return format == PreviewFormat::Json ? PreviewListing::Writer::json(output)
                                         : PreviewListing::Writer::text(output);
}

int finishPreview(
    RuleImport &import, const ImportPreview &preview, bool dryRun, PreviewListing::Writer &writer)
{
    std::optional<ApplyResult> result;
    // A preview with refused lines is applied too, for its answer: it writes nothing.
    if (!dryRun || !preview.canApply())
        result = import.apply(preview);
    writer.finish(preview, result ? &*result : nullptr);
    return !result || result->status == ApplyResult::Status::Applied ? 0 : 1;
}

int runPreviewCommand(const QStringList &arguments,
    const std::function<ParseResult(const QStringList &, DatabaseLogin &, QString &)> &parse,
    const std::function<int(const QString &password, QIODevice &output, QString &message)> &run)
{
    DatabaseLogin login;
    QString message;
    switch (parse(arguments, login, message)) {
    case ParseResult::Help:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case ParseResult::Error:
        CommandLine::printError(message);
        return 2;
    case ParseResult::Run:
        break;
    }
    const QString password
        = login.protocol == u"postgresql" ? resolvePassword(login.user, login.server) : QString();
    QFile standardOutput;
    standardOutput.open(stdout, QIODevice::WriteOnly);
    const int status = run(password, standardOutput, message);
    standardOutput.close();
    if (!message.isEmpty())
        CommandLine::printError(message);
    return status;
}
