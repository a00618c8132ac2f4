#include "SqlDialect.h"

#include "ConnectionProblem.h"
#include "Database.h"
#include "Exceptions.h"
#include "PostgresChangeWatcher.h"
#include "PostgresOpener.h"
#include "PostgresRoles.h"
#include "QtSqlStatement.h"
#include "SqliteChangeWatcher.h"
#include "SqliteOpener.h"
#include "SqliteStatement.h"
#include "TextFunctions.h"
#include "ValueText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <optional>

namespace {

// SQLite keeps date-times as this text; it sorts and compares like the time it holds.
constexpr auto storedDateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// Reads the stored layout by hand: QDateTime::fromString asks the C library for the local
// time zone about ten times per value, and the C library checks its zone file each time, which
// made reading the time stamps the dearest part of fetching rules. Any other text: nothing.
std::optional<QDateTime> storedDateTime(QStringView text)
{
    if (text.size() != 23 || text[4] != u'-' || text[7] != u'-' || text[10] != u' '
        || text[13] != u':' || text[16] != u':' || text[19] != u'.')
        return std::nullopt;
    bool ok = true;
    auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t digit = text[i].unicode();
            if (digit < u'0' || digit > u'9')
                ok = false;
            value = value * 10 + (digit - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!ok || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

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

SqlDialect::SqlDialect(SqlBackend backend)
    : m_backend(backend)
{ }

QString SqlDialect::driverName() const
{
    return m_backend == SqlBackend::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

QString SqlDialect::engineName() const
{
    return m_backend == SqlBackend::SQLite ? QStringLiteral("SQLite")
                                           : QStringLiteral("PostgreSQL");
}

bool SqlDialect::isEmbedded() const
{
    return m_backend == SqlBackend::SQLite;
}

bool SqlDialect::canLoseConnection() const
{
    return m_backend == SqlBackend::PostgreSQL;
}

std::unique_ptr<ConnectionOpener> SqlDialect::opener(const ConnectionSettings &settings) const
{
    if (m_backend == SqlBackend::SQLite)
        return std::make_unique<SqliteOpener>(settings, *this);
    return std::make_unique<PostgresOpener>(settings, *this);
}

ConnectionProblem SqlDialect::connectionProblem(const QString &sqlState) const
{
    if (m_backend != SqlBackend::PostgreSQL)
        return ConnectionProblem::Other;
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

bool SqlDialect::hasRoles() const
{
    return m_backend == SqlBackend::PostgreSQL;
}

std::unique_ptr<RoleAdministration> SqlDialect::roleAdministration() const
{
    if (m_backend != SqlBackend::PostgreSQL)
        return nullptr;
    return std::make_unique<PostgresRoles>();
}

QString SqlDialect::currentRoleStatement() const
{
    return m_backend == SqlBackend::PostgreSQL ? QStringLiteral("SELECT CAST(current_user AS TEXT)")
                                               : QString();
}

bool SqlDialect::hasMoved(const QSqlDatabase &connection) const
{
    if (m_backend != SqlBackend::SQLite)
        return false;
    sqlite3 *native = sqliteHandle(connection);
    int moved = 0;
    return native
        && sqlite3_file_control(native, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK
        && moved;
}

QString SqlDialect::parameterMarker(int position) const
{
    return (m_backend == SqlBackend::SQLite ? u'?' : u'$') + QString::number(position);
}

QString SqlDialect::columnType(FieldType type, int size) const
{
    switch (type) {
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Float:
        return QStringLiteral("DOUBLE PRECISION");
    case FieldType::String:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case FieldType::DateTime:
        // Milliseconds on PostgreSQL too, so that a value read back compares equal to the row.
        return m_backend == SqlBackend::SQLite ? QStringLiteral("TIMESTAMP")
                                               : QStringLiteral("TIMESTAMP(3)");
    case FieldType::Blob:
        return m_backend == SqlBackend::SQLite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    }
    return {};
}

QString SqlDialect::beginTransactionStatement() const
{
    // SQLite: take the write lock at once, so a writer waits (busy timeout) instead of failing
    // when it upgrades a read lock another writer has made stale.
    return m_backend == SqlBackend::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                           : QStringLiteral("BEGIN");
}

QString SqlDialect::lockRowsClause() const
{
    // SQLite's writing transaction holds the database's write lock from its beginning.
    return m_backend == SqlBackend::SQLite ? QString() : QStringLiteral(" FOR UPDATE");
}

QString SqlDialect::catalogName(const QString &identifier) const
{
    return m_backend == SqlBackend::PostgreSQL ? identifier.toLower() : identifier;
}

QStringList SqlDialect::sessionStatements() const
{
    if (m_backend == SqlBackend::SQLite)
        // Write-ahead logging: readers do not block the writer, nor the writer them. A page cache
        // that holds a master of 100,000 rows: between the short read transactions of a session
        // the pages stay (SQLite keeps them while no other connection writes), instead of being
        // read again from the file at every lookup.
        return { QStringLiteral("PRAGMA journal_mode = WAL"),
            QStringLiteral("PRAGMA foreign_keys = ON"),
            QStringLiteral("PRAGMA cache_size = -32768") };
    return { QStringLiteral("SET client_min_messages TO WARNING") };
}

QString SqlDialect::columnName(const QString &reported, const QString &statement) const
{
    if (m_backend == SqlBackend::SQLite)
        return reported;
    // PostgreSQL folds unquoted names to lower case. SQLite reports a column under its schema
    // name (upper case) and an alias as the statement spells it: do the same here.
    const QRegularExpression alias(
        QStringLiteral("\\bAS\\s+\"?(%1)\\b").arg(QRegularExpression::escape(reported)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = alias.match(statement);
    return match.hasMatch() ? match.captured(1) : reported.toUpper();
}

QVariant SqlDialect::toDatabase(const QVariant &value, FieldType type, const QString &what) const
{
    if (value.isNull())
        return {};
    bool converted = true;
    QVariant result;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        const qlonglong number = value.toLongLong(&converted);
        if (converted && type == FieldType::SmallInt && (number < -32768 || number > 32767))
            converted = false;
        result = number;
        break;
    }
    case FieldType::Float:
        result = value.toDouble(&converted);
        break;
    case FieldType::String:
        result = value.toString();
        break;
    case FieldType::DateTime: {
        const QDateTime time = value.toDateTime();
        converted = time.isValid();
        result = time.toString(QLatin1String(storedDateTimeFormat));
        break;
    }
    case FieldType::Blob:
        result = value.toByteArray();
        break;
    }
    if (!converted)
        throw EConvertError(QStringLiteral("'%1' no es un valor válido para %2.")
                                .arg(cutForMessage(value.toString()), what));
    return result;
}

QVariant SqlDialect::fromDatabase(const QVariant &value, FieldType type) const
{
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return value.toInt();
    case FieldType::Float: {
        bool converted = false;
        const double number = value.toDouble(&converted);
        // Text another tool stored in a number column is handed on as it is, to be shown as
        // stored rather than as a zero.
        return converted ? QVariant(number) : value;
    }
    case FieldType::String:
        // A number in a text column reads as a field writes numbers (ValueText): a whole one
        // without a decimal part.
        return value.typeId() == QMetaType::Double ? ValueText::formatFloat(value.toDouble())
                                                   : value.toString();
    case FieldType::DateTime:
        if (value.metaType().id() == QMetaType::QDateTime)
            return value;
        {
            const QString text = value.toString();
            if (const std::optional<QDateTime> stored = storedDateTime(text))
                return *stored;
            QDateTime time = QDateTime::fromString(text, QLatin1String(storedDateTimeFormat));
            if (!time.isValid())
                time = QDateTime::fromString(text, Qt::ISODateWithMs);
            // An unreadable text is handed on as it is: the dataset then says which field fails.
            return time.isValid() ? QVariant(time) : value;
        }
    case FieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

namespace {

QString textLiteral(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}

// A PostgreSQL name quoted, so that it reads exactly as the catalog spells it.
QString quotedName(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// An unquoted name of ours (upper case, as the schema writes it) in `schema`.
QString inSchema(const QString &schema, const QString &name)
{
    return quotedName(schema) + u'.' + name.toLower();
}

// A trigger function of ours on PostgreSQL. It resolves names in the catalog, then the tables'
// schema, then the session's temporary tables, never the caller's first: a temporary table of a
// writer's own can then stand in for none of ours. No one may call it (PUBLIC's EXECUTE is taken
// away, which CREATE TRIGGER asks for; a trigger already made fires whoever writes).
struct TriggerFunction {
    QString name;
    QString body; // BEGIN ... END, with its DECLARE
    bool asOwner = false; // SECURITY DEFINER: writes with its owner's rights
    // Settings it runs with besides the search path, as the catalog spells them ("name=value").
    QStringList settings = {};
};

QStringList functionStatements(const TriggerFunction &function, const QString &schema)
{
    const QString name = inSchema(schema, function.name);
    QString settings;
    for (const QString &setting : function.settings)
        settings += QStringLiteral(" SET %1 = %2")
                        .arg(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return { QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql%2 "
                            "SET search_path = pg_catalog, %3, pg_temp%4 AS $fn$%5$fn$")
                 .arg(name, function.asOwner ? QStringLiteral(" SECURITY DEFINER") : QString(),
                     quotedName(schema), settings, function.body),
        QStringLiteral("REVOKE ALL ON FUNCTION %1() FROM PUBLIC").arg(name) };
}

// An SQL condition that holds when `function` is as functionStatements() makes it: its text,
// whose rights it runs with, its settings (the catalog quotes the schema as format's %I does)
// and no EXECUTE for PUBLIC.
QString functionCurrent(const TriggerFunction &function, const QString &schema)
{
    QString settings;
    for (const QString &setting : function.settings)
        settings += QStringLiteral(", ") + textLiteral(setting);
    return QStringLiteral(
        "EXISTS (SELECT 1 FROM pg_catalog.pg_proc P WHERE P.oid = "
        "pg_catalog.to_regprocedure(%1) AND P.prosrc = %2 AND P.prosecdef = %3 AND P.proconfig = "
        "ARRAY[pg_catalog.format('search_path=pg_catalog, %I, pg_temp', %4)%5] AND NOT "
        "pg_catalog.has_function_privilege('public', P.oid, 'EXECUTE'))")
        .arg(textLiteral(inSchema(schema, function.name) + QStringLiteral("()")),
            textLiteral(function.body),
            function.asOwner ? QStringLiteral("true") : QStringLiteral("false"),
            textLiteral(schema), settings);
}

// An SQL condition that holds when trigger `name` of `table` exists.
QString triggerOn(const QString &name, const QString &table, const QString &schema)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_trigger T WHERE T.tgname = %1 AND "
                          "T.tgrelid = pg_catalog.to_regclass(%2))")
        .arg(textLiteral(name.toLower()), textLiteral(inSchema(schema, table)));
}

// The first statement of a trigger function that may only run as a trigger of `table`: anyone
// may make a table with the same columns, but not the function's rights over ours.
QString onlyAsTriggerOf(const QString &function, const QString &table, const QString &schema)
{
    return QStringLiteral(" IF TG_RELID <> CAST(%1 AS regclass) THEN RAISE EXCEPTION USING "
                          "ERRCODE = 'triggered_action_exception', MESSAGE = %2; END IF;")
        .arg(textLiteral(inSchema(schema, table)),
            textLiteral(QStringLiteral("La función %1 solo se ejecuta como disparador de %2.")
                            .arg(function.toUpper(), table.toUpper())));
}

// The one-number advisory lock key of company `company`'s rules (an SQL expression): one key per
// 16-bit code, all above the schema's and the history's keys.
QString companyLockKey(const QString &company)
{
    constexpr qint64 firstKey = 7265112LL * 65536 + 32768;
    return QStringLiteral("%1 + %2").arg(firstKey).arg(company);
}

// PL/pgSQL keeps each statement's plan from the first calls of a session, made for the tables'
// sizes then: from an import into a company without rules, or into a history analysed while
// short, a plan that reads the whole table, which the same transaction then fills with every
// row it writes. Without sequential scans the plans are the keys' indexes whatever the sizes.
QString indexPlans()
{
    return QStringLiteral("enable_seqscan=off");
}

} // namespace

QString SqlDialect::tablePrivilegeCondition(const QString &table, const QString &privilege) const
{
    if (m_backend != SqlBackend::PostgreSQL)
        return {};
    return QStringLiteral("pg_catalog.has_table_privilege(%1, %2)")
        .arg(textLiteral(catalogName(table)), textLiteral(privilege));
}

QString SqlDialect::schemaStatement() const
{
    if (m_backend == SqlBackend::SQLite)
        return {};
    // Where the rules' table is, as the session finds it, unless that is a temporary table of
    // the session's own; else where a new table goes.
    return QStringLiteral(
        "SELECT COALESCE((SELECT N.nspname FROM pg_catalog.pg_class C JOIN pg_catalog.pg_namespace "
        "N ON N.oid = C.relnamespace WHERE C.oid = pg_catalog.to_regclass(%1) AND N.oid <> "
        "pg_catalog.pg_my_temp_schema()), pg_catalog.current_schema(), 'public')")
        .arg(textLiteral(catalogName(QStringLiteral("NM_ICIMP"))));
}

namespace {

TriggerFunction guardFunction(const WriteGuard &guard, const QString &schema)
{
    // Under READ COMMITTED two transactions writing at once do not see each other's rows, so
    // both would pass. A transaction-scoped advisory lock on the serializing values makes the
    // second wait until the first ends; each statement of the function then reads with a fresh
    // snapshot and sees the row the first committed. SERIALIZABLE would do it too, but would
    // fail unrelated transactions and need a retry around every write.
    //
    // The company's lock comes first, then the item's; the history's comes only at the commit
    // (historySealFunctionBody()), after both. A change of the company's expense kinds takes the
    // company's lock whole before any other (companyRulesLockStatement(); a plain update of a
    // kind after the expense's row, which no writer of rules waits for), and never an item's or
    // the history's. So it waits for the writers that hold a share while none of them waits for
    // it: a writer that holds a share gets its next ones at once, even while the change waits;
    // one waiting for an item waits for a writer already past the company's lock; and the one
    // holding the history's lock at its commit waits for nothing more. No cycle of waits forms.
    const QString function = guard.name + QStringLiteral("_FN");
    QString body = QStringLiteral(" BEGIN") + onlyAsTriggerOf(function, guard.table, schema);
    if (!guard.company.isEmpty())
        body += QStringLiteral(" PERFORM %1(%2);")
                    .arg(guard.wholeCompany ? QStringLiteral("pg_advisory_xact_lock")
                                            : QStringLiteral("pg_advisory_xact_lock_shared"),
                        companyLockKey(guard.company));
    QStringList lockKey;
    for (const QString &column : guard.serializeOn)
        lockKey << QStringLiteral("NEW.") + column;
    if (!lockKey.isEmpty())
        body += QStringLiteral(" PERFORM pg_advisory_xact_lock(%1);")
                    .arg(lockKey.join(QStringLiteral(", ")));
    // The code is the refusal's SQLSTATE, which the server knows it by.
    for (const GuardRefusal &refusal : guard.refusals)
        body
            += QStringLiteral(
                " IF %1 THEN RAISE EXCEPTION USING ERRCODE = %2, MESSAGE = %3; END IF;")
                   .arg(refusal.condition, textLiteral(refusal.code), textLiteral(refusal.message));
    body += QStringLiteral(" RETURN NEW; END ");
    // With the caller's rights: it only reads, what the writer may read.
    return { function, body, false, { indexPlans() } };
}

// SQLite raises no code of its own: the code leads the text, which the server reads it from.
QString sqliteRaisedText(const GuardRefusal &refusal)
{
    return refusal.code + QStringLiteral(": ") + refusal.message;
}

QString sqliteGuardTrigger(const WriteGuard &guard, const QString &event, const QString &when)
{
    // SQLite has one writer at a time (writes begin with BEGIN IMMEDIATE; a lone statement that
    // finds its snapshot stale fails instead of writing), so the checks and the write are atomic
    // without more.
    QString body;
    for (const GuardRefusal &refusal : guard.refusals)
        body += QStringLiteral(" SELECT RAISE(ABORT, %1) WHERE %2;")
                    .arg(textLiteral(sqliteRaisedText(refusal)), refusal.condition);
    return QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 BEGIN%5 END")
        .arg(guard.name, event, guard.table, when, body);
}

} // namespace

QStringList SqlDialect::guardStatements(const WriteGuard &guard, const QString &schema) const
{
    const bool onUpdate = !guard.updatedColumns.isEmpty();
    // Only a real change of a watched column is checked: an update that leaves them as they were
    // cannot make the rows break a rule they kept before.
    QStringList changed;
    for (const QString &column : guard.updatedColumns)
        changed << QStringLiteral("NEW.%1 IS %2 OLD.%1")
                       .arg(column,
                           m_backend == SqlBackend::SQLite ? QStringLiteral("NOT")
                                                           : QStringLiteral("DISTINCT FROM"));
    const QString event = onUpdate
        ? QStringLiteral("UPDATE OF ") + guard.updatedColumns.join(QStringLiteral(", "))
        : QStringLiteral("INSERT");
    const QString when = onUpdate
        ? QStringLiteral(" WHEN (%1)").arg(changed.join(QStringLiteral(" OR ")))
        : QString();
    if (m_backend == SqlBackend::SQLite)
        return { QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(guard.name),
            sqliteGuardTrigger(guard, event, when) };
    const TriggerFunction function = guardFunction(guard, schema);
    QStringList statements = functionStatements(function, schema);
    statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                      .arg(guard.name, inSchema(schema, guard.table))
               << QStringLiteral(
                      "CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 EXECUTE FUNCTION %5()")
                      .arg(guard.name, event, inSchema(schema, guard.table), when,
                          inSchema(schema, function.name));
    return statements;
}

QString SqlDialect::guardCurrentStatement(const WriteGuard &guard, const QString &schema) const
{
    // SQLite keeps a trigger's statement as it was given.
    if (m_backend == SqlBackend::SQLite)
        return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = %1 "
                              "AND tbl_name = %2 AND sql = %3")
            .arg(textLiteral(guard.name), textLiteral(guard.table),
                textLiteral(guardStatements(guard, schema).constLast()));
    return QStringLiteral("SELECT 1 WHERE %1 AND %2")
        .arg(triggerOn(guard.name, guard.table, schema),
            functionCurrent(guardFunction(guard, schema), schema));
}

QString SqlDialect::companyRulesLockStatement() const
{
    return m_backend == SqlBackend::SQLite
        ? QString()
        : QStringLiteral("SELECT pg_advisory_xact_lock(%1)")
              .arg(companyLockKey(QStringLiteral("CAST(:COD_EMPR AS INTEGER)")));
}

QStringList SqlDialect::dropGuardStatements(const WriteGuard &guard) const
{
    if (m_backend == SqlBackend::SQLite)
        return { QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(guard.name) };
    return { QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(guard.name, guard.table),
        QStringLiteral("DROP FUNCTION IF EXISTS %1_FN()").arg(guard.name) };
}

QString SqlDialect::triggerExistsStatement(const QString &name, const QString &table) const
{
    if (m_backend == SqlBackend::SQLite)
        return QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND lower(name) = lower(%1) "
            "AND lower(tbl_name) = lower(%2)")
            .arg(textLiteral(name), textLiteral(table));
    return QStringLiteral(
        "SELECT 1 FROM pg_trigger WHERE tgname = %1 AND tgrelid = to_regclass(%2)")
        .arg(textLiteral(catalogName(name)), textLiteral(catalogName(table)));
}

QString SqlDialect::indexExistsStatement(const QString &name, const QString &schema) const
{
    if (m_backend == SqlBackend::SQLite)
        return QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(%1)")
            .arg(textLiteral(name));
    return QStringLiteral("SELECT 1 FROM pg_catalog.pg_class WHERE oid = "
                          "pg_catalog.to_regclass(%1) AND relkind = 'i'")
        .arg(textLiteral(inSchema(schema, name)));
}

QString SqlDialect::changeSignalName(const QString &table) const
{
    return table.toUpper() + QStringLiteral("_CHANGED");
}

namespace {

TriggerFunction changeSignalFunction(const QString &channel)
{
    // Once per statement, not per row: notifications of one transaction with the same payload
    // reach a listener once anyway.
    return { QStringLiteral("VARDEL_MASTER_CHANGED"),
        QStringLiteral(" BEGIN PERFORM pg_notify(%1, TG_TABLE_NAME); RETURN NULL; END ")
            .arg(textLiteral(channel)),
        false };
}

} // namespace

QStringList SqlDialect::changeSignalStatements(const QString &table, const QString &schema) const
{
    if (m_backend == SqlBackend::SQLite)
        return {};
    const TriggerFunction function = changeSignalFunction(changeChannel());
    QStringList statements = functionStatements(function, schema);
    statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                      .arg(changeSignalName(table), inSchema(schema, table))
               << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE "
                                 "ON %2 FOR EACH STATEMENT EXECUTE FUNCTION %3()")
                      .arg(changeSignalName(table), inSchema(schema, table),
                          inSchema(schema, function.name));
    return statements;
}

QString SqlDialect::changeSignalCurrentStatement(const QString &table, const QString &schema) const
{
    if (m_backend == SqlBackend::SQLite)
        return {};
    return QStringLiteral("SELECT 1 WHERE %1 AND %2")
        .arg(triggerOn(changeSignalName(table), table, schema),
            functionCurrent(changeSignalFunction(changeChannel()), schema));
}

std::unique_ptr<ChangeWatcher> SqlDialect::changeWatcher(Database &database) const
{
    if (m_backend == SqlBackend::SQLite)
        return std::make_unique<SqliteChangeWatcher>(sqliteHandle(database.connection()));
    return std::make_unique<PostgresChangeWatcher>(database, changeChannel());
}

QString SqlDialect::schemaLockStatement() const
{
    // Any fixed key of the one-number form: the guards lock items with the two-number form, whose
    // keys never meet these, and companies with keys far above.
    return m_backend == SqlBackend::SQLite
        ? QString()
        : QStringLiteral("SELECT pg_advisory_xact_lock(7265110)");
}

bool SqlDialect::isUniqueViolation(const QSqlError &error) const
{
    const QString code = error.nativeErrorCode();
    if (m_backend == SqlBackend::PostgreSQL)
        return code == QLatin1String("23505");
    // Primary key and unique constraints (extended codes), or the plain constraint code with
    // SQLite's own wording when extended codes are off.
    return code == QLatin1String("1555") || code == QLatin1String("2067")
        || (code == QLatin1String("19") && error.databaseText().contains(QLatin1String("UNIQUE")));
}

std::unique_ptr<PreparedStatement> SqlDialect::prepare(
    const QSqlDatabase &connection, const QString &text) const
{
    SqlStatement statement(text, *this);
    if (m_backend == SqlBackend::SQLite)
        if (sqlite3 *native = sqliteHandle(connection))
            return std::make_unique<SqliteStatement>(native, std::move(statement));
    return std::make_unique<QtSqlStatement>(connection, std::move(statement), *this);
}

bool SqlDialect::isConnectionLost(const QSqlError &error) const
{
    if (m_backend != SqlBackend::PostgreSQL)
        return false;
    // Class 08 is a connection exception; 57P01 to 57P03 a server shutting down or starting.
    const QString code = error.nativeErrorCode();
    return error.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"))
        || code == QLatin1String("57P01") || code == QLatin1String("57P02")
        || code == QLatin1String("57P03");
}

bool SqlDialect::isPermissionDenied(const QSqlError &error) const
{
    return m_backend == SqlBackend::PostgreSQL && error.nativeErrorCode() == QLatin1String("42501");
}

bool SqlDialect::isBusy(const QSqlError &error) const
{
    // The primary code, or any of its extended codes.
    return m_backend == SqlBackend::SQLite && !error.nativeErrorCode().isEmpty()
        && (error.nativeErrorCode().toInt() & 0xff) == SQLITE_BUSY;
}

QString SqlDialect::guardCodeOf(const QSqlError &error) const
{
    return guardCodeIn(error.nativeErrorCode(), error.databaseText());
}

QString SqlDialect::guardCodeIn(const QString &nativeCode, const QString &engineText) const
{
    if (m_backend == SqlBackend::PostgreSQL)
        return nativeCode.startsWith(QLatin1String("VD")) ? nativeCode : QString();
    // A constraint failure (the primary code, or any of its extended ones) whose text begins
    // with a code.
    if (!nativeCode.isEmpty() && (nativeCode.toInt() & 0xff) != SQLITE_CONSTRAINT)
        return {};
    static const QRegularExpression leadingCode(QStringLiteral("^(VD[0-9A-Z]{3}): "));
    return leadingCode.match(engineText).captured(1);
}

QString SqlDialect::reasonOf(const QSqlError &error) const
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (m_backend != SqlBackend::PostgreSQL)
        return text;
    // "LINE 1: EXECUTE qpsqlpstmt_7 ('x', ...)" and the line of blanks and "^" under it.
    static const QRegularExpression statementLine(QStringLiteral("^LINE \\d+: "));
    static const QRegularExpression caretLine(QStringLiteral("^\\s*\\^\\s*$"));
    QStringList kept;
    bool afterStatement = false;
    for (const QString &line : text.split(u'\n')) {
        const bool caret = afterStatement && caretLine.match(line).hasMatch();
        afterStatement = statementLine.match(line).hasMatch();
        if (!afterStatement && !caret)
            kept << line;
    }
    return kept.join(u'\n');
}

QString SqlDialect::writeLockWaitStatement(int milliseconds) const
{
    return m_backend == SqlBackend::SQLite
        ? QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds)
        : QString();
}

namespace {

// The one-number advisory lock key of the history's sequence (the schema lock's is one below).
constexpr auto historyLockKey = "7265111";
// The module's user code of the transaction, on PostgreSQL.
constexpr auto historyUserSetting = "vardel.usuario";
// The one-row table that carries it on SQLite, in the main schema so that the triggers see it;
// SQLite's single writer keeps one transaction's user from being another's.
constexpr auto sqliteHistoryUserTable = "NM_ICIMP_HIST_USU";

QString historyColumns(const FieldHistory &history)
{
    return QStringLiteral(
        "SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, %1, CAM_HIST, VAL_ANTE, VAL_NUEV")
        .arg(history.key.join(QStringLiteral(", ")));
}

// PostgreSQL: the rows of the writes of transactions not yet committed, in the order written
// (ORD_PEND), with the transaction (TRA_PEND) and the text their seal will cover after the
// number (TXT_PEND); and one row per such transaction, whose insert fires the trigger deferred
// to its commit. Both are the table owner's alone: only the functions of ours write them.
QString pendingTable(const FieldHistory &history)
{
    return history.historyTable + QStringLiteral("_PEND");
}

QString pendingTransactionTable(const FieldHistory &history)
{
    return history.historyTable + QStringLiteral("_TRAN");
}

QString sealTrigger(const FieldHistory &history)
{
    return history.historyTable + QStringLiteral("_SELLO");
}

// The trigger that made every writer take the history's lock before its first write, until its
// transaction ended: what databases made before the rows waited for the commit still have.
QString earlierTurnTrigger(const FieldHistory &history)
{
    return history.table + QStringLiteral("_BLOQUEO_HIST");
}

// The columns a pending row shares with the history row it becomes.
QString pendingColumns(const FieldHistory &history)
{
    return QStringLiteral(
        "FEC_HIST, USU_HIST, ROL_HIST, OPE_HIST, %1, CAM_HIST, VAL_ANTE, VAL_NUEV")
        .arg(history.key.join(QStringLiteral(", ")));
}

} // namespace

QString SqlDialect::historyTimeText(const QString &column) const
{
    // SQLite holds the time as the text it was written as.
    return m_backend == SqlBackend::SQLite
        ? QStringLiteral("CAST(%1 AS TEXT)").arg(column)
        : QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.MS')").arg(column);
}

QString SqlDialect::historyValueText(const QString &expression, FieldType type) const
{
    if (type != FieldType::Float)
        return QStringLiteral("CAST(%1 AS TEXT)").arg(expression);
    // A tax number is a whole number, which each engine would otherwise print its own way.
    if (m_backend == SqlBackend::SQLite)
        return QStringLiteral("CASE WHEN typeof(%1) = 'real' AND %1 = CAST(%1 AS INTEGER) THEN "
                              "CAST(CAST(%1 AS INTEGER) AS TEXT) ELSE CAST(%1 AS TEXT) END")
            .arg(expression);
    return QStringLiteral("CASE WHEN %1 = trunc(%1) AND abs(%1) < 1e15 THEN "
                          "CAST(CAST(%1 AS BIGINT) AS TEXT) ELSE CAST(%1 AS TEXT) END")
        .arg(expression);
}

QStringList SqlDialect::historyTriggerNames(const FieldHistory &history) const
{
    QStringList names;
    for (const char *operation : { "A", "M", "E" })
        names << history.historyTable + u'_' + QLatin1String(operation);
    return names;
}

QString SqlDialect::historyLockStatement() const
{
    return m_backend == SqlBackend::SQLite
        ? QString()
        : QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(QLatin1String(historyLockKey));
}

QString SqlDialect::historyUserStatement() const
{
    if (m_backend == SqlBackend::SQLite)
        return QStringLiteral("INSERT OR REPLACE INTO %1 (UNO, USU_HIST) VALUES (1, :USU_HIST)")
            .arg(QLatin1String(sqliteHistoryUserTable));
    return QStringLiteral("SELECT set_config('%1', :USU_HIST, true)")
        .arg(QLatin1String(historyUserSetting));
}

QString SqlDialect::historyUserClearStatement() const
{
    return m_backend == SqlBackend::SQLite
        ? QStringLiteral("DELETE FROM %1").arg(QLatin1String(sqliteHistoryUserTable))
        : QString();
}

bool SqlDialect::sealsHistoryInTriggers() const
{
    return m_backend == SqlBackend::PostgreSQL;
}

namespace {

QString historyNow(SqlBackend backend)
{
    return backend == SqlBackend::SQLite
        ? QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')")
        : QStringLiteral("localtimestamp(3)");
}

// The user the history records: the module's user code handed over for the transaction, else
// the role on PostgreSQL and "?" on SQLite, whose files have no users. The session may claim any
// user code; the role beside it (historyRole()) is the one it logged in as.
QString historyWriter(SqlBackend backend)
{
    return backend == SqlBackend::SQLite
        ? QStringLiteral("COALESCE((SELECT USU_HIST FROM %1), '?')")
              .arg(QLatin1String(sqliteHistoryUserTable))
        : QStringLiteral("left(COALESCE(NULLIF(current_setting('%1', true), ''), "
                         "CAST(session_user AS TEXT)), 64)")
              .arg(QLatin1String(historyUserSetting));
}

// The role the session logged in as, which no statement of the session can change (a SET ROLE
// changes the current user only).
QString historyRole()
{
    return QStringLiteral("CAST(session_user AS TEXT)");
}

} // namespace

QString SqlDialect::historyBaselineStatement(const FieldHistory &history) const
{
    const QString key = history.key.join(QStringLiteral(", "));
    QStringList perField;
    for (qsizetype i = 0; i < history.fields.size(); ++i) {
        const HistoryField &field = history.fields.at(i);
        perField << QStringLiteral(
            "SELECT %1, %2 AS ORD_HIST, '%3' AS CAM_HIST, %4 AS VAL_HIST FROM %5 WHERE %3 IS NOT "
            "NULL")
                        .arg(key, QString::number(i + 1), field.name,
                            historyValueText(field.name, field.type), history.table);
    }
    const bool withRole = m_backend == SqlBackend::PostgreSQL;
    return QStringLiteral(
        "INSERT INTO %1 (%2%3) SELECT (SELECT COALESCE(MAX(SEC_HIST), 0) FROM %1) + ROW_NUMBER() "
        "OVER (ORDER BY %4, ORD_HIST), %5, %6, 'L', %4, CAM_HIST, NULL, VAL_HIST%7 FROM (%8) AS "
        "BASE_HIST")
        .arg(history.historyTable, historyColumns(history),
            withRole ? QStringLiteral(", ROL_HIST") : QString(), key, historyNow(m_backend),
            historyWriter(m_backend), withRole ? QStringLiteral(", ") + historyRole() : QString(),
            perField.join(QStringLiteral(" UNION ALL ")));
}

namespace {

// One history row per field the write gave, changed or took a value of.
struct HistoryOperation {
    const char *code;
    const char *event;
    const char *row; // whose key the rows carry
};
constexpr HistoryOperation historyOperations[]
    = { { "A", "INSERT", "NEW" }, { "M", "UPDATE", "NEW" }, { "E", "DELETE", "OLD" } };

// When `operation` records `field`, and its value before and after as text.
struct RecordedField {
    QString when, before, after;
};

RecordedField recordedField(const SqlDialect &dialect, SqlBackend backend,
    const char *operationCode, const HistoryField &field)
{
    const QString oldValue = QStringLiteral("OLD.") + field.name;
    const QString newValue = QStringLiteral("NEW.") + field.name;
    const QLatin1String code(operationCode);
    if (code == "A")
        return { newValue + QStringLiteral(" IS NOT NULL"), QStringLiteral("NULL"),
            dialect.historyValueText(newValue, field.type) };
    if (code == "E")
        return { oldValue + QStringLiteral(" IS NOT NULL"),
            dialect.historyValueText(oldValue, field.type), QStringLiteral("NULL") };
    return { QStringLiteral("%1 IS %2 %3")
                 .arg(newValue,
                     backend == SqlBackend::SQLite ? QStringLiteral("NOT")
                                                   : QStringLiteral("DISTINCT FROM"),
                     oldValue),
        dialect.historyValueText(oldValue, field.type),
        dialect.historyValueText(newValue, field.type) };
}

TriggerFunction historyFunction(const FieldHistory &history, const QString &body)
{
    // With its owner's rights: a role that writes rules needs no right on the history or the
    // rows kept aside, and without one cannot change them by hand.
    return { history.historyTable + QStringLiteral("_FN"), body, true, { indexPlans() } };
}

TriggerFunction historySealFunction(const FieldHistory &history, const QString &body)
{
    // The rows kept aside live only until their commit: the tables' statistics mostly say they
    // are empty while the rows removed since the last vacuum still fill their pages, which a
    // plan reading the whole table would go through at every commit. Their keys lead straight
    // to a transaction's rows.
    return { sealTrigger(history) + QStringLiteral("_FN"), body, true, { indexPlans() } };
}

} // namespace

namespace {

// A value in the seal's text: its length and itself, a null "-", so that no two rows read alike.
// Written out rather than a function of its own, which PostgreSQL would call at a cost for each.
QString sealItem(const QString &value)
{
    return QStringLiteral("CASE WHEN %1 IS NULL THEN '-' ELSE length(%1) || ':' || %1 END")
        .arg(value);
}

} // namespace

QString SqlDialect::historyFunctionBody(const FieldHistory &history, const QString &schema) const
{
    const auto array = [](const QStringList &elements) {
        return QStringLiteral("ARRAY[%1]").arg(elements.join(QStringLiteral(", ")));
    };
    QStringList names;
    for (const HistoryField &field : history.fields)
        names << QStringLiteral("'%1'").arg(field.name);
    // PL/pgSQL prepares each expression of a function again in every transaction, so the
    // operation sets whole arrays at once and one statement keeps the rows: the same few
    // expressions whichever fields a write records.
    QString byOperation;
    for (const HistoryOperation &operation : historyOperations) {
        QStringList when, before, after;
        for (const HistoryField &field : history.fields) {
            const RecordedField recorded = recordedField(*this, m_backend, operation.code, field);
            when << recorded.when;
            before << recorded.before;
            after << recorded.after;
        }
        const bool first = &operation == &historyOperations[0];
        byOperation += QStringLiteral(" %1 TG_OP = '%2' THEN v_ope := '%3';")
                           .arg(first ? QStringLiteral("IF") : QStringLiteral("ELSIF"),
                               QLatin1String(operation.event), QLatin1String(operation.code));
        for (const QString &column : history.key)
            byOperation += QStringLiteral(" v_%1 := %2.%3;")
                               .arg(column.toLower(), QLatin1String(operation.row), column);
        byOperation += QStringLiteral(" a_reg := %1;").arg(array(when));
        if (QLatin1String(operation.code) != "A")
            byOperation += QStringLiteral(" a_ante := %1;").arg(array(before));
        if (QLatin1String(operation.code) != "E")
            byOperation += QStringLiteral(" a_nuev := %1;").arg(array(after));
    }
    QStringList keyDeclarations;
    QStringList keyVariables;
    // The seal's text after the sequence number, the part every row of the write shares first.
    QStringList common = { sealItem(historyTimeText(QStringLiteral("v_fec"))),
        sealItem(QStringLiteral("v_usu")), sealItem(QStringLiteral("v_ope")) };
    for (const QString &column : history.key) {
        FieldType type = FieldType::String;
        for (const HistoryField &field : history.fields)
            if (field.name == column)
                type = field.type;
        const QString variable = QStringLiteral("v_") + column.toLower();
        keyDeclarations << QStringLiteral("%1 %2;").arg(
            variable, type == FieldType::String ? QStringLiteral("text") : columnType(type, 0));
        keyVariables << variable;
        common << sealItem(QStringLiteral("CAST(%1 AS TEXT)").arg(variable));
    }
    // A row without a role (written before the history recorded one) has nothing in its seal
    // for it, so that its seal stays what it was.
    const QString role = QStringLiteral("CASE WHEN v_rol IS NULL THEN '' ELSE %1 END")
                             .arg(sealItem(QStringLiteral("v_rol")));
    const QString sealed = QStringList { QStringLiteral("v_comun"), sealItem(QStringLiteral("cam")),
        sealItem(QStringLiteral("ante")), sealItem(QStringLiteral("nuev")),
        QStringLiteral("v_rol_sello") }
                               .join(QStringLiteral(" || "));
    const QString function = historyFunction(history, {}).name;
    // The rows wait, unnumbered, for the commit (historySealFunctionBody()), with the text their
    // seals will cover but for the number: what takes time is done here, outside the history's
    // lock. The first of the transaction's writes puts the transaction down, which fires the
    // sealing at its commit.
    return QStringLiteral(
        " DECLARE v_tra bigint := txid_current(); v_fec timestamp(3) := %1; v_usu text := %2; "
        "v_rol text := %3; v_ope text; %4 a_cam text[] := %5; a_reg boolean[]; a_ante text[]; "
        "a_nuev text[]; v_comun text; v_rol_sello text; BEGIN%6%7 END IF; v_comun := %8; "
        "v_rol_sello := %9; INSERT INTO %10 (TRA_PEND, %11, TXT_PEND) SELECT v_tra, v_fec, v_usu, "
        "v_rol, v_ope, %12, cam, ante, nuev, %13 FROM unnest(a_reg, a_cam, a_ante, a_nuev) WITH "
        "ORDINALITY AS f(reg, cam, ante, nuev, n) WHERE reg ORDER BY n; IF FOUND THEN INSERT INTO "
        "%14 (TRA_TRAN) VALUES (v_tra) ON CONFLICT DO NOTHING; END IF; RETURN NULL; END ")
        .arg(historyNow(m_backend), historyWriter(m_backend), historyRole(),
            keyDeclarations.join(u' '), array(names),
            onlyAsTriggerOf(function, history.table, schema), byOperation,
            common.join(QStringLiteral(" || ")), role)
        .arg(pendingTable(history), pendingColumns(history),
            keyVariables.join(QStringLiteral(", ")), sealed, pendingTransactionTable(history));
}

QString SqlDialect::historySealFunctionBody(
    const FieldHistory &history, const QString &schema) const
{
    const QString sealed = sealItem(QStringLiteral("v_prev")) + QStringLiteral(" || ")
        + sealItem(QStringLiteral("CAST(v_sec + v_n AS TEXT)")) + QStringLiteral(" || r.TXT_PEND");
    const QString function = historySealFunction(history, {}).name;
    // Fired at the commit, once per transaction that wrote rows (a later firing, after SET
    // CONSTRAINTS made it run earlier, finds its transaction gone and returns). Under the lock
    // each statement reads with a fresh snapshot, so the last row it finds is the last one
    // committed: the numbers follow the commits without a gap. The seals are joined to their
    // rows rather than picked from the array by position, which an SQL statement would do by
    // walking the array from its start for each row.
    return QStringLiteral(
        " DECLARE v_tra bigint := txid_current(); v_sec integer; v_prev text; v_n integer := 0; "
        "a_has text[] := ARRAY[]::text[]; r record; BEGIN%1 DELETE FROM %2 WHERE TRA_TRAN = v_tra; "
        "IF NOT FOUND THEN RETURN NULL; END IF; PERFORM pg_advisory_xact_lock(%3); SELECT "
        "SEC_HIST, HAS_HIST INTO v_sec, v_prev FROM %4 ORDER BY SEC_HIST DESC LIMIT 1; v_sec := "
        "COALESCE(v_sec, 0); FOR r IN SELECT TXT_PEND FROM %5 WHERE TRA_PEND = v_tra ORDER BY "
        "ORD_PEND LOOP v_n := v_n + 1; v_prev := encode(sha256(convert_to(%6, 'UTF8')), 'hex'); "
        "a_has[v_n] := v_prev; END LOOP; WITH P AS (DELETE FROM %5 WHERE TRA_PEND = v_tra "
        "RETURNING *), N AS (SELECT *, row_number() OVER (ORDER BY ORD_PEND) AS n FROM P) INSERT "
        "INTO %4 (SEC_HIST, %7, HAS_HIST) SELECT v_sec + N.n, %8, H.has FROM N JOIN unnest(a_has) "
        "WITH ORDINALITY AS H(has, n) ON H.n = N.n; RETURN NULL; END ")
        .arg(onlyAsTriggerOf(function, pendingTransactionTable(history), schema),
            pendingTransactionTable(history), QLatin1String(historyLockKey), history.historyTable,
            pendingTable(history), sealed, pendingColumns(history),
            QStringLiteral("N.")
                + pendingColumns(history).split(QStringLiteral(", ")).join(QStringLiteral(", N.")));
}

QString SqlDialect::historyFunctionCurrentStatement(
    const FieldHistory &history, const QString &schema) const
{
    if (m_backend == SqlBackend::SQLite)
        return {};
    // A database made with earlier functions keeps its triggers, so the functions are compared
    // as well as the triggers' presence; the sealing must fire at the commit, and no writer may
    // still take the history's lock at its first write.
    const QString transactions = pendingTransactionTable(history);
    return QStringLiteral(
        "SELECT 1 WHERE %1 AND %2 AND EXISTS (SELECT 1 FROM pg_catalog.pg_trigger T WHERE "
        "T.tgname = %3 AND T.tgrelid = pg_catalog.to_regclass(%4) AND T.tgdeferrable AND "
        "T.tginitdeferred) AND pg_catalog.to_regclass(%5) IS NOT NULL AND NOT %6")
        .arg(
            functionCurrent(historyFunction(history, historyFunctionBody(history, schema)), schema),
            functionCurrent(
                historySealFunction(history, historySealFunctionBody(history, schema)), schema),
            textLiteral(sealTrigger(history).toLower()),
            textLiteral(inSchema(schema, transactions)),
            textLiteral(inSchema(schema, pendingTable(history))),
            triggerOn(earlierTurnTrigger(history), history.table, schema));
}

QStringList SqlDialect::historyStatements(const FieldHistory &history, const QString &schema) const
{
    const QString table = history.table;
    const QString historyTable = history.historyTable;
    const QStringList triggers = historyTriggerNames(history);
    QStringList keyOf[3];
    for (int i = 0; i < 3; ++i)
        for (const QString &column : history.key)
            keyOf[i] << QLatin1String(historyOperations[i].row) + u'.' + column;

    QStringList statements;
    if (m_backend == SqlBackend::SQLite) {
        statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (UNO INTEGER PRIMARY KEY "
                                     "CHECK (UNO = 1), USU_HIST VARCHAR(64) NOT NULL)")
                          .arg(QLatin1String(sqliteHistoryUserTable));
        for (int i = 0; i < 3; ++i) {
            QString body;
            for (const HistoryField &field : history.fields) {
                const RecordedField rows
                    = recordedField(*this, m_backend, historyOperations[i].code, field);
                body += QStringLiteral(
                    " INSERT INTO %1 (%2) SELECT (SELECT COALESCE(MAX(SEC_HIST), 0) + 1 FROM %1), "
                    "%3, %4, '%5', %6, '%7', %8, %9 WHERE %10;")
                            .arg(historyTable, historyColumns(history), historyNow(m_backend),
                                historyWriter(m_backend), QLatin1String(historyOperations[i].code),
                                keyOf[i].join(QStringLiteral(", ")), field.name, rows.before,
                                rows.after)
                            .arg(rows.when);
            }
            statements << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(triggers.at(i))
                       << QStringLiteral(
                              "CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW BEGIN%4 END")
                              .arg(triggers.at(i), QLatin1String(historyOperations[i].event), table,
                                  body);
        }
    } else {
        QStringList keyColumns;
        for (const QString &column : history.key) {
            FieldType type = FieldType::String;
            for (const HistoryField &field : history.fields)
                if (field.name == column)
                    type = field.type;
            keyColumns << QStringLiteral("%1 %2 NOT NULL")
                              .arg(column,
                                  type == FieldType::String ? QStringLiteral("TEXT")
                                                            : columnType(type, 0));
        }
        const QString pending = inSchema(schema, pendingTable(history));
        const QString transactions = inSchema(schema, pendingTransactionTable(history));
        // Row level security without a policy: should an administrator grant rights on every
        // table, a role still could not put rows of its own there for the sealing to take in.
        // Unlogged: a row lives no longer than the transaction that wrote it, and a crash
        // that empties the tables ends those transactions too; no write-ahead log is spent on
        // them.
        statements << QStringLiteral(
            "CREATE UNLOGGED TABLE IF NOT EXISTS %1 (ORD_PEND BIGINT GENERATED ALWAYS AS "
            "IDENTITY, TRA_PEND BIGINT NOT NULL, FEC_HIST TIMESTAMP(3) NOT NULL, USU_HIST TEXT NOT "
            "NULL, ROL_HIST TEXT NOT NULL, OPE_HIST TEXT NOT NULL, %2, CAM_HIST TEXT NOT NULL, "
            "VAL_ANTE TEXT, VAL_NUEV TEXT, TXT_PEND TEXT NOT NULL, PRIMARY KEY (TRA_PEND, "
            "ORD_PEND))")
                          .arg(pending, keyColumns.join(QStringLiteral(", ")))
                   << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(pending)
                   << QStringLiteral("CREATE UNLOGGED TABLE IF NOT EXISTS %1 (TRA_TRAN BIGINT NOT "
                                     "NULL PRIMARY KEY)")
                          .arg(transactions)
                   << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(transactions);
        const TriggerFunction rows = historyFunction(history, historyFunctionBody(history, schema));
        const TriggerFunction seal
            = historySealFunction(history, historySealFunctionBody(history, schema));
        statements << functionStatements(rows, schema) << functionStatements(seal, schema);
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                          .arg(earlierTurnTrigger(history), inSchema(schema, table))
                   << QStringLiteral("DROP FUNCTION IF EXISTS %1()")
                          .arg(inSchema(
                              schema, earlierTurnTrigger(history) + QStringLiteral("_FN")));
        for (const QString &trigger : triggers)
            statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                              .arg(trigger, inSchema(schema, table));
        for (int i = 0; i < 3; ++i)
            statements << QStringLiteral(
                "CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %4()")
                              .arg(triggers.at(i), QLatin1String(historyOperations[i].event),
                                  inSchema(schema, table), inSchema(schema, rows.name));
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2")
                          .arg(sealTrigger(history), transactions)
                   << QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT ON %2 DEFERRABLE "
                                     "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION %3()")
                          .arg(sealTrigger(history), transactions, inSchema(schema, seal.name));
    }
    statements << QStringLiteral(
        "CREATE INDEX IF NOT EXISTS %1_SIN_SELLO ON %1 (SEC_HIST) WHERE HAS_HIST IS NULL")
                      .arg(historyTable);
    return statements;
}
