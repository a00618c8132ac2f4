#include "SqliteDialect.h"

#include "ConnectionProblem.h"
#include "Database.h"
#include "QtSqlStatement.h"
#include "RoleAdministration.h"
#include "Schema.h"
#include "SqliteChangeWatcher.h"
#include "SqliteOpener.h"
#include "SqliteStatement.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace {

// The native handle of a connection Qt's SQLite driver opened (Qt hands it out for exactly
// this); null for any other.
sqlite3 *sqliteHandle(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

} // namespace

SqliteDialect::SqliteDialect()
    : m_schemaWriter(*this)
{ }

QString SqliteDialect::driverName() const
{
    return QStringLiteral("QSQLITE");
}

QString SqliteDialect::engineName() const
{
    return QStringLiteral("SQLite");
}

std::unique_ptr<ConnectionOpener> SqliteDialect::opener(const ConnectionSettings &settings) const
{
    return std::make_unique<SqliteOpener>(settings, *this);
}

ConnectionProblem SqliteDialect::connectionProblem(const QString &) const
{
    return ConnectionProblem::Other;
}

std::unique_ptr<RoleAdministration> SqliteDialect::roleAdministration() const
{
    return nullptr;
}

QString SqliteDialect::tablePrivilegeCondition(const QString &, const QString &) const
{
    return {};
}

QString SqliteDialect::currentRoleStatement() const
{
    return {};
}

bool SqliteDialect::hasMoved(const QSqlDatabase &connection) const
{
    sqlite3 *native = sqliteHandle(connection);
    int moved = 0;
    return native
        && sqlite3_file_control(native, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK
        && moved;
}

QString SqliteDialect::parameterMarker(int position) const
{
    return u'?' + QString::number(position);
}

QString SqliteDialect::dateTimeColumnType() const
{
    return QStringLiteral("TIMESTAMP");
}

QString SqliteDialect::blobColumnType() const
{
    return QStringLiteral("BLOB");
}

QString SqliteDialect::beginTransactionStatement() const
{
    // Take the write lock at once, so a writer waits (busy timeout) instead of failing when it
    // upgrades a read lock another writer has made stale.
    return QStringLiteral("BEGIN IMMEDIATE");
}

QString SqliteDialect::lockRowsClause() const
{
    // The writing transaction holds the database's write lock from its beginning.
    return {};
}

QString SqliteDialect::insertRowsStatement(const QString &, const QStringList &) const
{
    // In the process a statement costs no trip: one prepared insert per row is as quick.
    return {};
}

QString SqliteDialect::catalogName(const QString &identifier) const
{
    return identifier;
}

QStringList SqliteDialect::sessionStatements() const
{
    // Write-ahead logging: readers do not block the writer, nor the writer them. A page cache
    // that holds a master of 100,000 rows: between the short read transactions of a session
    // the pages stay (SQLite keeps them while no other connection writes), instead of being
    // read again from the file at every lookup.
    return { QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("PRAGMA foreign_keys = ON"), QStringLiteral("PRAGMA cache_size = -32768") };
}

QString SqliteDialect::columnName(const QString &reported, const QString &) const
{
    return reported;
}

QString SqliteDialect::schemaStatement() const
{
    return {};
}

QString SqliteDialect::companyRulesLockStatement() const
{
    return {};
}

QString SqliteDialect::triggerExistsStatement(const QString &name, const QString &table) const
{
    return QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND lower(name) = lower(%1) "
        "AND lower(tbl_name) = lower(%2)")
        .arg(textLiteral(name), textLiteral(table));
}

QString SqliteDialect::indexExistsStatement(const QString &name, const QString &) const
{
    return QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(%1)")
        .arg(textLiteral(name));
}

QString SqliteDialect::columnsExistStatement(
    const QString &table, const QStringList &columns, const QString &) const
{
    QStringList names;
    for (const QString &column : columns)
        names << textLiteral(column.toUpper());
    return QStringLiteral("SELECT 1 WHERE (SELECT COUNT(*) FROM pragma_table_info(%1) WHERE "
                          "upper(name) IN (%2)) = %3")
        .arg(textLiteral(table), names.join(QStringLiteral(", ")))
        .arg(columns.size());
}

std::unique_ptr<ChangeWatcher> SqliteDialect::changeWatcher(Database &database) const
{
    return std::make_unique<SqliteChangeWatcher>(
        sqliteHandle(database.connection()), Schema::watchedMasters());
}

QString SqliteDialect::schemaLockStatement() const
{
    return {};
}

QString SqliteDialect::historyLockStatement() const
{
    return {};
}

QString SqliteDialect::historyUserStatement() const
{
    return QStringLiteral("INSERT OR REPLACE INTO %1 (UNO, USU_HIST, ORI_HIST) VALUES (1, "
                          ":USU_HIST, :ORI_HIST)")
        .arg(QLatin1String(historyUserTable));
}

QString SqliteDialect::historyUserClearStatement() const
{
    // By its key, though it is the only row: a table emptied whole is not told row by row to the
    // change watcher, which would then take it for a write to the masters.
    return QStringLiteral("DELETE FROM %1 WHERE UNO = 1").arg(QLatin1String(historyUserTable));
}

QString SqliteDialect::temporaryTable(const QString &name) const
{
    return QStringLiteral("temp.") + name;
}

QString SqliteDialect::historyProposalStatement() const
{
    return QStringLiteral("INSERT OR REPLACE INTO %1 (UNO, PRO_HIST) VALUES (1, :PRO_HIST)")
        .arg(QLatin1String(historyProposalTable));
}

QString SqliteDialect::historyProposalClearStatement() const
{
    return QStringLiteral("DELETE FROM %1").arg(QLatin1String(historyProposalTable));
}

QString SqliteDialect::historyTimeText(const QString &column) const
{
    // The time is held as the text it was written as.
    return QStringLiteral("CAST(%1 AS TEXT)").arg(column);
}

QString SqliteDialect::historyFloatText(const QString &expression) const
{
    return QStringLiteral("CASE WHEN typeof(%1) = 'real' AND %1 = CAST(%1 AS INTEGER) THEN "
                          "CAST(CAST(%1 AS INTEGER) AS TEXT) ELSE CAST(%1 AS TEXT) END")
        .arg(expression);
}

bool SqliteDialect::isUniqueViolation(const QSqlError &error) const
{
    // Primary key and unique constraints (extended codes), or the plain constraint code with
    // SQLite's own wording when extended codes are off.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("1555") || code == QLatin1String("2067")
        || (code == QLatin1String("19") && error.databaseText().contains(QLatin1String("UNIQUE")));
}

bool SqliteDialect::isConnectionLost(const QSqlError &) const
{
    return false;
}

bool SqliteDialect::isPermissionDenied(const QSqlError &) const
{
    return false;
}

bool SqliteDialect::isBusy(const QSqlError &error) const
{
    // The primary code, or any of its extended codes.
    return !error.nativeErrorCode().isEmpty()
        && (error.nativeErrorCode().toInt() & 0xff) == SQLITE_BUSY;
}

QString SqliteDialect::guardCodeIn(const QString &nativeCode, const QString &engineText) const
{
    // A constraint failure (the primary code, or any of its extended ones) whose text begins
    // with a code.
    if (!nativeCode.isEmpty() && (nativeCode.toInt() & 0xff) != SQLITE_CONSTRAINT)
        return {};
    static const QRegularExpression leadingCode(QStringLiteral("^(VD[0-9A-Z]{3}): "));
    return leadingCode.match(engineText).captured(1);
}

QString SqliteDialect::writeLockWaitStatement(int milliseconds) const
{
    return QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds);
}

std::unique_ptr<PreparedStatement> SqliteDialect::prepare(
    const QSqlDatabase &connection, const QString &text) const
{
    SqlStatement statement(text, *this);
    if (sqlite3 *native = sqliteHandle(connection))
        return std::make_unique<SqliteStatement>(native, std::move(statement));
    return std::make_unique<QtSqlStatement>(connection, std::move(statement), *this);
}
