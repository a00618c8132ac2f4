#pragma once

#include "ConnectionSettings.h"
#include "ShellOptions.h"

#include <QCommandLineOption>
#include <QString>

#include <memory>

class DataProvider;
class Database;
class HelpDescription;
class QCommandLineParser;
class QIODevice;
class VNmIcimpDmr;

// What the runner hands a subcommand that runs: the database its --db named, reached through the
// server with the password the runner found, and the standard output and error.
class CommandSession {
public:
    CommandSession(const ConnectionSettings &settings, QIODevice &output, QIODevice &errors);
    ~CommandSession();

    const ConnectionSettings &settings() const { return m_settings; }

    // The module's application server on the database, opened at the first call. Raises
    // Exception when the database cannot be opened.
    VNmIcimpDmr &server();
    // The server's general-purpose provider, through which the rule-set work reads and writes.
    DataProvider *rules();
    // Raises Exception when the companies' master lacks `company`: a mistyped company would
    // otherwise look like one with no rules, no findings and nothing to post.
    void requireCompany(int company);
    // The database alone, without the application server (nothing seeded into it). Raises.
    std::unique_ptr<Database> openDatabase() const;

    // Where the command writes what it prints; the runner delivers both once it returns.
    QIODevice &output() { return m_output; }
    QIODevice &errors() { return m_errors; }

private:
    ConnectionSettings m_settings;
    QIODevice &m_output;
    QIODevice &m_errors;
    std::unique_ptr<VNmIcimpDmr> m_server;
};

// One subcommand of `vardel`: its help, its options after --help and --db, how it reads them and
// how it runs. The runner (runSubcommand) does the rest: the parse, the help, the usage errors,
// the password, the connection and the exit status.
class Subcommand {
public:
    virtual ~Subcommand();

    // The description its --help opens with; the runner ends it with where the PostgreSQL
    // password comes from.
    virtual void describe(HelpDescription &description) const = 0;
    // Adds to `parser`, after --help and --db, the command's options and positional arguments.
    virtual void declare(QCommandLineParser &parser) const = 0;
    // How many positional arguments the parse lets through; one more is a usage error.
    virtual int positionalArguments() const { return 0; }
    // Reads the parsed command line into the command's options: false, with `message` set, on a
    // usage error. Reads --db through readDatabase() or readExistingDatabase().
    virtual bool read(const QCommandLineParser &parser, QString &message) = 0;
    // Whether the run draws text with fonts (a PDF): it then needs a GUI application.
    virtual bool needsFonts() const { return false; }
    // Does the work and returns the exit status; `message`, when set, is printed as the failure.
    // An Exception it raises is a failure (1) with the exception's message.
    virtual int run(CommandSession &session, QString &message) = 0;

    const QCommandLineOption &databaseOption() const { return m_database; }
    // The database --db named, once read.
    const DatabaseLogin &login() const { return m_login; }

protected:
    // `databaseHelp`: the text of --db in the help.
    explicit Subcommand(const QString &databaseHelp = existingDatabaseHelp());

    // The --db text of a command that reads a database that exists.
    static QString existingDatabaseHelp();

    // --db, any database (a SQLite file is created when missing).
    bool readDatabase(const QCommandLineParser &parser, QString &message);
    // --db of a command that reads: a SQLite file must exist, so that no demo database is made.
    bool readExistingDatabase(const QCommandLineParser &parser, QString &message);

private:
    QCommandLineOption m_database;
    DatabaseLogin m_login;
};
