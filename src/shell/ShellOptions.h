#pragma once

#include "CommandTable.h"
#include "ItemType.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

// What the --db option names, mapped onto the host's login globals.
struct DatabaseLogin {
    QString protocol; // the engine's protocol name, ConnectionSettings::protocolName (gStProtocolo)
    QString alias; // PostgreSQL database; empty for SQLite (gStAliasCnx)
    QString server; // SQLite file (absolute), or PostgreSQL host[:port] (gStParSrv)
    QString user; // PostgreSQL role; empty means libpq's default (gStParUsu)
};

// Parses "sqlite:PATH" or a "postgresql://[role@][host][:port][/database][?host=..&port=..
// &user=..&dbname=..]" URI (also "postgres://"; components percent-encoded). A password in the
// URI is refused: it would stand on the command line. Returns false with `error` set otherwise.
bool parseDatabase(const QString &text, DatabaseLogin &login, QString &error);

// The suite user a shell started without --user works as: the login name, from USER or else from
// the password database's entry for `uid`, upper-cased as the suite's user codes are. Empty when
// neither names one.
QString loginUserCode(uid_t uid);
// The same for the user who started this process.
QString loginUserCode();

// Where the database the shell opens was named.
enum class DatabaseSource { Option, Settings, Demo }; // --db, the user's settings, neither

struct ShellOptions {
    QString database; // --db as given, or what stands in for it
    DatabaseSource source = DatabaseSource::Demo;
    DatabaseLogin login;
    QString user = loginUserCode(); // --user, or this default: the suite user's code (gStCodiUsua)
    int company = 1; // --company: current company code (the application object's tag)
    QString params; // --params: the free parameter string
    QString modulePath; // --module, or the module beside the shell
    QString programs; // --programs, or VARDEL_PROGRAMS: the programs folder (absolute, clean);
                      // empty when neither is given (gStDirProgramas)
    QString screenshot; // --screenshot FILE
    QString printPdf; // --print-pdf FILE
    QString tab = ItemTypes::of(ItemKind::Concept).letterText(); // --tab
};

enum class ParseResult { Run, Help, Error };

// `bytes` as text, when they are valid in the local encoding (UTF-8) and convert back to the
// same bytes; false otherwise: decoded with replacement characters, a file name would name
// another file.
bool decodeLocalText(const QByteArray &bytes, QString &text);

// The command line as text (program name first). False, with `error` naming the argument, when
// one of them is not valid in the local encoding.
bool decodeArguments(const QList<QByteArray> &arguments, QStringList &decoded, QString &error);

// Parses the command line (program name first). `defaultModule` and `defaultDatabase` stand in
// for options not given (an empty `defaultDatabase` means there is none: --db is then needed);
// `savedDatabase`, the database the user's settings name, comes before the default database
// (empty: none). The user defaults to what `options.user` holds, and without a user code the
// shell does not start. The help names each of `commands`. On Help, `message` holds the help
// text; on Error, what is wrong.
ParseResult parseShellOptions(const QStringList &arguments, const QString &defaultModule,
    const QString &defaultDatabase, ShellOptions &options, QString &message,
    const QString &savedDatabase = QString(),
    std::span<const CommandEntry> commands = commandTable());
