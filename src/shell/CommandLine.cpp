/*
 * Holds the parsing and reporting that the commands share, so that they read options and word
 * their complaints alike. parse() handles the command line as a whole and statusUnlessRun() turns
 * its result into printed output and an exit status, or lets the command go on. The parsers of
 * single values return false with a message in Spanish and write their result only on success. The
 * database helpers ask the connection's dialect whether it is a file or a server, which decides
 * whether a file must exist and whether a password is looked up.
 */
#include "CommandLine.h"

#include "HelpText.h"
#include "ItemType.h"
#include "Password.h"
#include "TextFunctions.h"

#include <QFileInfo>

#include <cstdio>
#include <limits>

namespace CommandLine {

ParseResult parse(QCommandLineParser &parser, const QCommandLineOption &help,
    const QStringList &arguments, const QString &command, QString &message, int positional)
{
    // The command's name is no argument of its own.
    QStringList commandLine = arguments;
    // The parser skips element 0 as the program name but would count the command as a positional
    // argument: "vardel check --tab C" is parsed as "vardel --tab C". Left in, "check" would be
    // reported as a surplus argument by commands that take none.
    if (commandLine.size() > 1)
        commandLine.removeAt(1);
    if (!parser.parse(commandLine)) {
        message = cutForMessage(parser.errorText(), 200) + u'\n' + seeHelp(command);
        return ParseResult::Error;
    }
    // Asked before the positional arguments are counted and before the command looks for its
    // required options, so --help works on an incomplete line. An unknown option still wins, since
    // parsing has failed by then.
    if (parser.isSet(help)) {
        message = commandHelp(parser, command);
        return ParseResult::Help;
    }
    // The index `positional` is that of the first surplus argument: with 1 allowed and 3 given,
    // the one at index 1 is named. The size test guarantees that it exists.
    if (parser.positionalArguments().size() > positional) {
        message = QStringLiteral("Sobra el argumento '%1'. %2")
                      .arg(cutForMessage(parser.positionalArguments().at(positional)),
                          seeHelp(command));
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

ConnectionSettings connectionSettings(const DatabaseLogin &login, const QString &password)
{
    // The values are matched to the fields of ConnectionSettings by position, so their order must
    // follow that struct's.
    return { login.protocol, login.server, login.alias, login.user, password };
}

bool parseExistingDatabase(const QString &text, DatabaseLogin &login, QString &message)
{
    return parseDatabase(text, login, message) && databaseExists(login, message);
}

bool databaseExists(const DatabaseLogin &login, QString &message)
{
    // The settings are built only to learn the dialect, hence the empty password. isFile() also
    // refuses a directory.
    if (connectionSettings(login, QString()).dialect().isEmbedded()
        && !QFileInfo(login.server).isFile()) {
        message = QStringLiteral("--db: no existe el archivo de base de datos '%1'")
                      .arg(cutPathForMessage(login.server));
        return false;
    }
    return true;
}

bool isServerDatabase(const DatabaseLogin &login)
{
    return !connectionSettings(login, QString()).dialect().isEmbedded();
}

bool parseCompany(const QString &text, int &company, QString &message, const QString &option)
{
    bool ok = false;
    const int code = text.toInt(&ok);
    // toInt() accepts more than the 16 bits allowed: "40000" converts but is refused here, while
    // "-5" passes. `company` keeps its value on failure.
    if (!ok || code < std::numeric_limits<qint16>::min()
        || code > std::numeric_limits<qint16>::max()) {
        message = QStringLiteral("--%1: '%2' no es un código de empresa (un entero de 16 bits)")
                      .arg(option, cutForMessage(text));
        return false;
    }
    company = code;
    return true;
}

QStringList tabLetters()
{
    QStringList letters;
    for (const ItemType &type : ItemTypes::all)
        letters << type.letterText();
    return letters;
}

bool parseTab(const QString &text, QString &tab, QString &message)
{
    if (!ItemTypes::find(text)) {
        message
            = QStringLiteral("--tab: '%1' no es %2").arg(cutForMessage(text), noneOf(tabLetters()));
        return false;
    }
    tab = text;
    return true;
}

QCommandLineOption companyOption(const QString &text, const QString &name)
{
    return QCommandLineOption(name, text, QStringLiteral("código"));
}

QCommandLineOption tabOption(const QString &text)
{
    return QCommandLineOption(QStringLiteral("tab"), text, tabLetters().join(u'|'));
}

bool readTab(const QCommandLineParser &parser, const QCommandLineOption &option, QString &tab,
    QString &message)
{
    // An option that was not given counts as success and leaves `tab` untouched, so the caller's
    // initial value is the default.
    return !parser.isSet(option) || parseTab(parser.value(option), tab, message);
}

QString formatComplaint(const QString &text, const QStringList &names)
{
    return QStringLiteral("--format: '%1' no es %2").arg(cutForMessage(text), noneOf(names));
}

QString noneOf(const QStringList &names)
{
    // Covers one name, returned alone, and an empty list, on which last() must not be called.
    // Three names such as C, A, P give "C, A ni P".
    if (names.size() < 2)
        return names.join(QString());
    return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" ni ")
        + names.last();
}

QString oneOf(const QStringList &names)
{
    if (names.size() < 2)
        return names.join(QString());
    const QString &last = names.last();
    // "o" becomes "u" before a word that begins with its sound.
    const bool sounds = last.startsWith(u'o', Qt::CaseInsensitive)
        || last.startsWith(QStringLiteral("ho"), Qt::CaseInsensitive);
    return names.first(names.size() - 1).join(QStringLiteral(", "))
        + (sounds ? QStringLiteral(" u ") : QStringLiteral(" o ")) + last;
}

QString seeHelp(const QString &command)
{
    return command.isEmpty() ? QStringLiteral("Vea vardel --help.")
                             : QStringLiteral("Vea vardel %1 --help.").arg(command);
}

QString passwordSource()
{
    return QStringLiteral("La contraseña de PostgreSQL sale de VARDEL_PASSWORD, de PGPASSWORD o "
                          "del archivo de contraseñas de libpq, o se pregunta; nunca de la línea "
                          "de órdenes.");
}

std::optional<int> statusUnlessRun(ParseResult result, const QString &message)
{
    // Help is the requested result and goes to the standard output; a usage error goes to the
    // standard error, so it does not mix with a redirected listing. fputs() adds no line break, so
    // the help text has to bring its own.
    switch (result) {
    case ParseResult::Help:
        std::fputs(message.toLocal8Bit().constData(), stdout);
        return 0;
    case ParseResult::Error:
        printError(message);
        return 2;
    case ParseResult::Run:
        break;
    }
    return std::nullopt;
}

QString passwordFor(const DatabaseLogin &login)
{
    // Only a server database reaches resolvePassword(), so a command on a SQLite file never stops
    // to ask for one.
    return isServerDatabase(login) ? resolvePassword(login.user, login.server) : QString();
}

void printError(const QString &message)
{
    // The message is passed as an argument and not as the format, since it can quote user text
    // that contains a percent sign.
    std::fprintf(stderr, "vardel: %s\n", message.toLocal8Bit().constData());
}

} // namespace CommandLine
