/*
 * Ties a subcommand to its database. While the command line is read, --db is parsed into the
 * login; while the command runs, the session opens the application server on demand, and the rules
 * provider and the company check go through that one server.
 */
#include "Subcommand.h"

#include "CommandLine.h"
#include "Database.h"
#include "VNmIcimpDmr.h"

#include <QCommandLineParser>

CommandSession::CommandSession(
    const ConnectionSettings &settings, QIODevice &output, QIODevice &errors)
    : m_settings(settings)
    , m_output(output)
    , m_errors(errors)
{ }

// Defined here, where VNmIcimpDmr is a complete type, as the unique_ptr's deletion requires.
CommandSession::~CommandSession() = default;

VNmIcimpDmr &CommandSession::server()
{
    if (!m_server)
        m_server = std::make_unique<VNmIcimpDmr>(m_settings);
    return *m_server;
}

DataProvider *CommandSession::rules()
{
    return server().provider(QStringLiteral("DtsPGeneral"));
}

void CommandSession::requireCompany(int company)
{
    server().requireCompany(company);
}

std::unique_ptr<Database> CommandSession::openDatabase() const
{
    // Does not go through server(), so a command that needs only this leaves m_server unopened.
    return Database::open(m_settings, InitialData::None);
}

Subcommand::Subcommand(const QString &databaseHelp)
    : m_database(QStringLiteral("db"), databaseHelp, QStringLiteral("base"))
{ }

Subcommand::~Subcommand() = default;

QString Subcommand::existingDatabaseHelp()
{
    return QStringLiteral(
        "Base de datos: sqlite:RUTA de un archivo que existe, o un URI postgresql://.");
}

bool Subcommand::readDatabase(const QCommandLineParser &parser, QString &message)
{
    return parseDatabase(parser.value(m_database), m_login, message);
}

bool Subcommand::readExistingDatabase(const QCommandLineParser &parser, QString &message)
{
    return CommandLine::parseExistingDatabase(parser.value(m_database), m_login, message);
}
