#include "CommandRunner.h"

#include "CommandLine.h"
#include "CommandTable.h"
#include "Exceptions.h"
#include "HelpText.h"
#include "QtTexts.h"
#include "SimulationPdf.h"
#include "Subcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The parse of the command line into `command`'s options: Run, or its help or usage error in
// `message`.
ParseResult parse(
    Subcommand &command, const QString &name, const QStringList &arguments, QString &message)
{
    QCommandLineParser parser;
    HelpDescription description;
    command.describe(description);
    description.paragraph(CommandLine::passwordSource());
    parser.setApplicationDescription(description.text());
    const QCommandLineOption help(
        { QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Muestra estas opciones."));
    parser.addOptions({ help, command.databaseOption() });
    command.declare(parser);
    const ParseResult parsed
        = CommandLine::parse(parser, help, arguments, name, message, command.positionalArguments());
    if (parsed != ParseResult::Run)
        return parsed;
    return command.read(parser, message) ? ParseResult::Run : ParseResult::Error;
}

// The command run on its database, its failure printed.
int run(Subcommand &command)
{
    const ConnectionSettings settings = CommandLine::connectionSettings(
        command.login(), CommandLine::passwordFor(command.login()));
    QFile standardOutput;
    standardOutput.open(stdout, QIODevice::WriteOnly);
    QFile standardError;
    standardError.open(stderr, QIODevice::WriteOnly);
    QString message;
    int status = 1;
    {
        CommandSession session(settings, standardOutput, standardError);
        try {
            status = command.run(session, message);
        } catch (const Exception &error) {
            message = error.message();
            status = 1;
        }
    }
    standardOutput.close();
    standardError.close();
    if (!message.isEmpty())
        CommandLine::printError(message);
    return status;
}

// What a command printed is only written once standard output takes it: a full disk or a closed
// pipe behind it is a failure, not the status the command reached.
int withOutputWritten(int status)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !std::ferror(stdout))
        return status;
    CommandLine::printError(QStringLiteral("No se pudo escribir la salida del comando: %1.")
                                .arg(error ? QString::fromLocal8Bit(std::strerror(error))
                                           : QStringLiteral("error de escritura")));
    return status == 2 ? status : 1;
}

} // namespace

int runSubcommand(const CommandEntry &entry, const QStringList &arguments,
    std::unique_ptr<QCoreApplication> &application)
{
    const std::unique_ptr<Subcommand> command = entry.make();
    QString message;
    if (const std::optional<int> status = CommandLine::statusUnlessRun(
            parse(*command, entry.nameText(), arguments, message), message))
        return withOutputWritten(*status);
    // The fonts need a GUI application, which takes the place of the command line's.
    if (command->needsFonts()) {
        application.reset();
        application = guiForFonts();
        installSpanishQtTexts();
    }
    return withOutputWritten(run(*command));
}
