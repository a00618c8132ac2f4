#include "PostgresDialect.h"

#include "ConnectionProblem.h"
#include "PostgresChangeWatcher.h"
#include "PostgresOpener.h"
#include "PostgresRoles.h"
#include "QtSqlStatement.h"

#include <QRegularExpression>
#include <QSqlError>

PostgresDialect::PostgresDialect()
    : m_schemaWriter(*this)
{ }

QString PostgresDialect::driverName() const
{
    return QStringLiteral("QPSQL");
}

QString PostgresDialect::engineName() const
{
    return QStringLiteral("PostgreSQL");
}

std::unique_ptr<ConnectionOpener> PostgresDialect::opener(const ConnectionSettings &settings) const
{
    return std::make_unique<PostgresOpener>(settings, *this);
}

ConnectionProblem PostgresDialect::connectionProblem(const QString &sqlState) const
{
    // libpq's own failures (no server reached) carry no code: what the server would have
    // called 08001. 57P03 is a server starting up or shutting down.
    if (sqlState.isEmpty() || sqlState == u"08001" || sqlState == u"08006" || sqlState == u"57P03")
        return ConnectionProblem::Unreachable;
    if (sqlState == u"28P01")
        return ConnectionProblem::WrongPassword;
    if (sqlState == u"3D000")
        return ConnectionProblem::DatabaseMissing;
    if (sqlState == u"28000")
        return ConnectionProblem::RoleRefused;
    if (sqlState == u"42501")
        return ConnectionProblem::NoRights;
    return ConnectionProblem::Other;
}

std::unique_ptr<RoleAdministration> PostgresDialect::roleAdministration() const
{
    return std::make_unique<PostgresRoles>();
}

QString PostgresDialect::tablePrivilegeCondition(
    const QString &table, const QString &privilege) const
{
    return QStringLiteral("pg_catalog.has_table_privilege(%1, %2)")
        .arg(textLiteral(catalogName(table)), textLiteral(privilege));
}

QString PostgresDialect::currentRoleStatement() const
{
    return QStringLiteral("SELECT CAST(current_user AS TEXT)");
}

bool PostgresDialect::hasMoved(const QSqlDatabase &) const
{
    return false;
}

QString PostgresDialect::parameterMarker(int position) const
{
    return u'$' + QString::number(position);
}

QString PostgresDialect::dateTimeColumnType() const
{
    // Milliseconds, as on SQLite, so that a value read back compares equal to the row.
    return QStringLiteral("TIMESTAMP(3)");
}

QString PostgresDialect::blobColumnType() const
{
    return QStringLiteral("BYTEA");
}

QString PostgresDialect::beginTransactionStatement() const
{
    return QStringLiteral("BEGIN");
}

QString PostgresDialect::lockRowsClause() const
{
    return QStringLiteral(" FOR UPDATE");
}

QString PostgresDialect::insertRowsStatement(const QString &table, const QStringList &columns) const
{
    // The table's own row type types each value as a parameter of its column would be.
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM json_populate_recordset(NULL::%1, "
                          "CAST(:ROWS AS json))")
        .arg(table, columns.join(QStringLiteral(", ")));
}

QString PostgresDialect::catalogName(const QString &identifier) const
{
    return identifier.toLower();
}

QStringList PostgresDialect::sessionStatements() const
{
    return {}; // sessionOptions(), given at the connection's start
}

QString PostgresDialect::sessionOptions()
{
    return QStringLiteral("-c client_min_messages=WARNING");
}

QString PostgresDialect::columnName(const QString &reported, const QString &statement) const
{
    // PostgreSQL folds unquoted names to lower case. SQLite reports a column under its schema
    // name (upper case) and an alias as the statement spells it: do the same here.
    const QRegularExpression alias(
        QStringLiteral("\\bAS\\s+\"?(%1)\\b").arg(QRegularExpression::escape(reported)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = alias.match(statement);
    return match.hasMatch() ? match.captured(1) : reported.toUpper();
}

QString PostgresDialect::schemaStatement() const
{
    // Where the rules' table is, as the session finds it, unless that is a temporary table of
    // the session's own; else where a new table goes.
    return QStringLiteral(
        "SELECT COALESCE((SELECT N.nspname FROM pg_catalog.pg_class C JOIN pg_catalog.pg_namespace "
        "N ON N.oid = C.relnamespace WHERE C.oid = pg_catalog.to_regclass(%1) AND N.oid <> "
        "pg_catalog.pg_my_temp_schema()), pg_catalog.current_schema(), 'public')")
        .arg(textLiteral(catalogName(QStringLiteral("NM_ICIMP"))));
}

QString PostgresDialect::companyRulesLockStatement() const
{
    return QStringLiteral("SELECT pg_advisory_xact_lock(%1)")
        .arg(companyLockKey(QStringLiteral("CAST(:COD_EMPR AS INTEGER)")));
}

QString PostgresDialect::triggerExistsStatement(const QString &name, const QString &table) const
{
    return QStringLiteral(
        "SELECT 1 FROM pg_trigger WHERE tgname = %1 AND tgrelid = to_regclass(%2)")
        .arg(textLiteral(catalogName(name)), textLiteral(catalogName(table)));
}

QString PostgresDialect::indexExistsStatement(const QString &name, const QString &schema) const
{
    return QStringLiteral("SELECT 1 FROM pg_catalog.pg_class WHERE oid = "
                          "pg_catalog.to_regclass(%1) AND relkind = 'i'")
        .arg(textLiteral(inSchema(schema, name)));
}

QString PostgresDialect::columnsExistStatement(
    const QString &table, const QStringList &columns, const QString &schema) const
{
    QStringList names;
    for (const QString &column : columns)
        names << textLiteral(column.toUpper());
    return QStringLiteral("SELECT 1 WHERE (SELECT COUNT(*) FROM pg_catalog.pg_attribute WHERE "
                          "attrelid = pg_catalog.to_regclass(%1) AND attnum > 0 AND NOT "
                          "attisdropped AND upper(attname) IN (%2)) = %3")
        .arg(textLiteral(inSchema(schema, table)), names.join(QStringLiteral(", ")))
        .arg(columns.size());
}

std::unique_ptr<ChangeWatcher> PostgresDialect::changeWatcher(Database &database) const
{
    return std::make_unique<PostgresChangeWatcher>(database, changeChannel());
}

QString PostgresDialect::schemaLockStatement() const
{
    // Any fixed key of the one-number form: the guards lock items with the two-number form, whose
    // keys never meet these, and companies with keys far above.
    return QStringLiteral("SELECT pg_advisory_xact_lock(7265110)");
}

QString PostgresDialect::historyLockStatement() const
{
    return QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(QLatin1String(historyLockKey));
}

QString PostgresDialect::historyUserStatement() const
{
    return QStringLiteral("SELECT set_config('%1', :USU_HIST, true), set_config('%2', :ORI_HIST, "
                          "true)")
        .arg(QLatin1String(historyUserSetting), QLatin1String(historyOriginSetting));
}

QString PostgresDialect::historyUserClearStatement() const
{
    // The setting is the transaction's own (set_config's third argument).
    return {};
}

QString PostgresDialect::temporaryTable(const QString &name) const
{
    return QStringLiteral("pg_temp.") + name;
}

QString PostgresDialect::historyProposalStatement() const
{
    return QStringLiteral("SELECT set_config('%1', CAST(:PRO_HIST AS TEXT), true)")
        .arg(QLatin1String(historyProposalSetting));
}

QString PostgresDialect::historyProposalClearStatement() const
{
    // The transaction's own setting, as the user's.
    return {};
}

QString PostgresDialect::sessionRoleExpression() const
{
    return QStringLiteral("CAST(session_user AS TEXT)");
}

QString PostgresDialect::proposalLockStatement() const
{
    // A fixed key of the one-number form below the schema's and the history's.
    return QStringLiteral("SELECT pg_advisory_xact_lock(7265109)");
}

QString PostgresDialect::readableByEveryoneStatement(
    const QString &table, const QString &schema) const
{
    return QStringLiteral("GRANT SELECT ON %1 TO PUBLIC").arg(inSchema(schema, table));
}

QString PostgresDialect::historyTimeText(const QString &column) const
{
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS')").arg(column);
}

QString PostgresDialect::historyFloatText(const QString &expression) const
{
    return QStringLiteral("CASE WHEN %1 = trunc(%1) AND abs(%1) < 1e15 THEN "
                          "CAST(CAST(%1 AS BIGINT) AS TEXT) ELSE CAST(%1 AS TEXT) END")
        .arg(expression);
}

bool PostgresDialect::isUniqueViolation(const QSqlError &error) const
{
    return error.nativeErrorCode() == QLatin1String("23505");
}

bool PostgresDialect::isConnectionLost(const QSqlError &error) const
{
    // Class 08 is a connection exception; 57P01 to 57P03 a server shutting down or starting.
    const QString code = error.nativeErrorCode();
    return error.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"))
        || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03");
}

bool PostgresDialect::isPermissionDenied(const QSqlError &error) const
{
    return error.nativeErrorCode() == QLatin1String("42501");
}

bool PostgresDialect::isBusy(const QSqlError &) const
{
    return false;
}

QString PostgresDialect::guardCodeIn(const QString &nativeCode, const QString &) const
{
    return nativeCode.startsWith(QLatin1String("VD")) ? nativeCode : QString();
}

QString PostgresDialect::reasonOf(const QSqlError &error) const
{
    // "LINE 1: EXECUTE qpsqlpstmt_7 ('x', ...)" and the line of blanks and "^" under it.
    static const QRegularExpression statementLine(QStringLiteral("^LINE \\d+: "));
    static const QRegularExpression caretLine(QStringLiteral("^\\s*\\^\\s*$"));
    QStringList kept;
    bool afterStatement = false;
    for (const QString &line : SqlDialect::reasonOf(error).split(u'\n')) {
        const bool caret = afterStatement && caretLine.match(line).hasMatch();
        afterStatement = statementLine.match(line).hasMatch();
        if (!afterStatement && !caret)
            kept << line;
    }
    return kept.join(u'\n');
}

QString PostgresDialect::writeLockWaitStatement(int) const
{
    return {};
}

std::unique_ptr<PreparedStatement> PostgresDialect::prepare(
    const QSqlDatabase &connection, const QString &text) const
{
    SqlStatement statement(text, *this);
    // Without parameters it goes as it is, in one trip, rather than prepared and then run.
    const auto mode = statement.parameterNames().isEmpty() ? QtSqlStatement::Mode::Direct
                                                           : QtSqlStatement::Mode::Prepared;
    return std::make_unique<QtSqlStatement>(connection, std::move(statement), *this, mode);
}

QString PostgresDialect::quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString PostgresDialect::inSchema(const QString &schema, const QString &name)
{
    return quotedName(schema) + u'.' + name.toLower();
}

QString PostgresDialect::companyLockKey(const QString &company)
{
    constexpr qint64 firstKey = 7265112LL * 65536 + 32768;
    return QStringLiteral("%1 + %2").arg(firstKey).arg(company);
}
