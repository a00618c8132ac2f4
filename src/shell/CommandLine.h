#pragma once

#include "ConnectionSettings.h"
#include "ShellOptions.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <optional>

// What the rule-set commands parse alike.
namespace CommandLine {

// Parses `arguments` (program name first, then `command`) with `parser`, whose options include
// `help`. Run when the command is to run; on Help `message` holds the help text, on Error what is
// wrong (an unknown option, an argument no option takes beyond the `positional` ones the command
// takes).
ParseResult parse(QCommandLineParser &parser, const QCommandLineOption &help,
    const QStringList &arguments, const QString &command, QString &message, int positional = 0);

// What the server opens for `login`, with the PostgreSQL role's `password` (empty for SQLite).
ConnectionSettings connectionSettings(const DatabaseLogin &login, const QString &password);

// --db of a command that reads: a SQLite file must exist, so that no demo database is made.
bool parseExistingDatabase(const QString &text, DatabaseLogin &login, QString &message);
// False, with `message` set, when `login` names a database file that does not exist.
bool databaseExists(const DatabaseLogin &login, QString &message);
// Whether `login` names a database on a server (which asks for a password), not a file.
bool isServerDatabase(const DatabaseLogin &login);

// --company, or the company option named `option`: an integer of 16 bits.
bool parseCompany(const QString &text, int &company, QString &message,
    const QString &option = QStringLiteral("company"));

// --tab: the letter of one item type, exactly; false with `message` set for any other text.
bool parseTab(const QString &text, QString &tab, QString &message);

// The item types' letters, in the order of the tabs, for a help text or a complaint.
QStringList tabLetters();

// The complaint about a --format `text` that is none of `names`.
QString formatComplaint(const QString &text, const QStringList &names);

// `names` as the end of a Spanish negation: "text, csv ni json" (after "no es").
QString noneOf(const QStringList &names);
// `names` as Spanish alternatives: "text, csv o json", "C, A, P u O".
QString oneOf(const QStringList &names);

// What a usage error ends with: where the help of `command` (empty: the shell's) is.
QString seeHelp(const QString &command);

// The paragraph of every command's help that says where the PostgreSQL password comes from.
QString passwordSource();

// One name of a --format: the option's text and what it stands for.
template <class Format> struct FormatName {
    const char *name;
    Format format;
};

// The names of `formats` (each with `name` and `format`) for a help text or a complaint.
template <class Name, std::size_t n> QStringList formatNames(const Name (&formats)[n])
{
    QStringList names;
    for (const Name &format : formats)
        names << QLatin1String(format.name);
    return names;
}

// --format: the format named `text`, or false with `message` set.
template <class Name, std::size_t n, class Format>
bool parseFormat(const Name (&formats)[n], const QString &text, Format &format, QString &message)
{
    const auto found = std::find_if(std::begin(formats), std::end(formats),
        [&text](const Name &known) { return text == QLatin1String(known.name); });
    if (found == std::end(formats)) {
        message = formatComplaint(text, formatNames(formats));
        return false;
    }
    format = found->format;
    return true;
}

// The company option `name` ("company", or "from" and "to" of a copy), with its help `text`.
QCommandLineOption companyOption(
    const QString &text, const QString &name = QStringLiteral("company"));
// --tab, one of tabLetters(), with its help `text`.
QCommandLineOption tabOption(const QString &text);
// --tab as parsed into `tab`: left as it is when not given; false with `message` set for a text
// that is no item type's letter.
bool readTab(const QCommandLineParser &parser, const QCommandLineOption &option, QString &tab,
    QString &message);

// --format, one of `formats`, with its help `text`.
template <class Name, std::size_t n>
QCommandLineOption formatOption(const Name (&formats)[n], const QString &text)
{
    return QCommandLineOption(QStringLiteral("format"), text, formatNames(formats).join(u'|'));
}

// --format as parsed into `format`: left as it is when not given; false with `message` set for a
// name none of `formats` has.
template <class Name, std::size_t n, class Format>
bool readFormat(const QCommandLineParser &parser, const QCommandLineOption &option,
    const Name (&formats)[n], Format &format, QString &message)
{
    return !parser.isSet(option) || parseFormat(formats, parser.value(option), format, message);
}

// What a parsed command line ends with before anything runs: its help printed (0) or its usage
// error printed (2); nothing when the command is to run.
std::optional<int> statusUnlessRun(ParseResult result, const QString &message);

// The PostgreSQL role's password for `login`, found or asked as the shell does; empty for SQLite.
QString passwordFor(const DatabaseLogin &login);

// Prints a command's failure to the standard error, as "vardel: <message>".
void printError(const QString &message);

} // namespace CommandLine
