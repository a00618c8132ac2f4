#include "Database.h"

#include "AccessLevel.h"
#include "ConnectionOpener.h"
#include "DemoData.h"
#include "Exceptions.h"
#include "HistoryChain.h"
#include "PendingChanges.h"
#include "Schema.h"
#include "UpgradeProgress.h"
#include "WriteOrigin.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

constexpr qsizetype statementCacheSize = 256;
// How long each attempt to take the write lock waits while a WriteLockWait decides.
constexpr int writeLockAttemptMilliseconds = 200;

QString newConnectionName()
{
    // Qt keeps connections in a registry by name, and adding a name twice replaces the first
    // connection, so names must not repeat. The fetch returns the old value: the first name is
    // vardel-1.
    static QAtomicInt counter;
    return QStringLiteral("vardel-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

Database::Database(const SqlDialect &dialect, QString connectionName, QString description)
    : m_dialect(dialect)
    , m_connectionName(std::move(connectionName))
    , m_description(std::move(description))
{ }

Database::~Database()
{
    // Where the statements end with the connection, the driver goes first: each freed while it
    // is there would be a trip to the server of its own.
    if (!m_dialect.statementsEndWithConnection())
        m_statements.clear();
    {
        QSqlDatabase connection = QSqlDatabase::database(m_connectionName, false);
        if (connection.isOpen())
            connection.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_statements.clear();
}

std::unique_ptr<Database> Database::open(
    const ConnectionSettings &settings, InitialData initialData)
{
    const SqlDialect &dialect = settings.dialect();
    const std::unique_ptr<ConnectionOpener> opener = dialect.opener(settings);
    std::unique_ptr<Database> database(
        new Database(dialect, newConnectionName(), opener->description()));
    try {
        opener->open(database->m_connectionName);
        for (const QString &statement : dialect.sessionStatements())
            database->run(statement);
        database->createMissingTables(initialData);
    } catch (...) {
        database->m_statements.clear();
        database->connection().close();
        opener->discard();
        throw;
    }
    database->applyDueChanges();
    return database;
}

bool Database::schemaIsCurrent()
{
    const SchemaWriter &writer = m_dialect.schemaWriter();
    QStringList current;
    for (const SchemaTable &table : Schema::tables()) {
        QStringList columns;
        for (const SchemaColumn &column : table.columns)
            columns << column.name;
        current << m_dialect.columnsExistStatement(table.name, columns, m_schema);
    }
    for (const WriteGuard &guard : Schema::allGuards(m_dialect))
        current << writer.guardCurrentStatement(guard, m_schema);
    for (const SchemaIndex &index : Schema::indexes())
        current << m_dialect.indexExistsStatement(index.name, m_schema);
    for (const QString &table : Schema::watchedMasters())
        current << writer.changeSignalCurrentStatement(table, m_schema);
    const FieldHistory history = Schema::ruleHistory();
    for (const QString &name : writer.historyTriggerNames(history))
        current << m_dialect.triggerExistsStatement(name, history.table);
    current << writer.historyFunctionCurrentStatement(history, m_schema);
    current.removeAll(QString());
    QStringList conditions;
    for (const QString &statement : std::as_const(current))
        conditions << QStringLiteral("EXISTS (%1)").arg(statement);
    // A statement that fails says nothing: the checks one by one tell what is missing. The same
    // trip says whether a change that waits came to its date, which the opening then applies.
    QSqlQuery query(connection());
    ++m_statementsRun;
    if (!query.exec(QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END WHERE %2")
                        .arg(PendingChanges::dueCondition(PendingChanges::processDate()),
                            conditions.join(QStringLiteral(" AND "))))
        || !query.next())
        return false;
    m_dueChanges = query.value(0).toInt() != 0;
    return true;
}

bool Database::ask(const QString &text)
{
    QSqlQuery query(connection());
    ++m_statementsRun;
    return query.exec(text) && query.next();
}

void Database::applyDueChanges()
{
    // The first open on or after a change's date puts it in force. A session that may not
    // write the rules leaves it for one that may (or for the timer); what cannot be applied now
    // stays as it is, for the list of pending changes to tell.
    if (m_dueChanges && !*m_dueChanges)
        return;
    try {
        PendingChanges pending(*this);
        if (pending.hasDue() && AccessLevels::of(*this) == AccessLevel::Edit)
            pending.applyDue();
    } catch (const Exception &) { }
}

void Database::createMissingTables(InitialData initialData)
{
    if (const QString statement = m_dialect.schemaStatement(); !statement.isEmpty()) {
        QSqlQuery query(connection());
        ++m_statementsRun;
        if (!query.exec(statement) || !query.next())
            fail(QStringLiteral("No se pudo ejecutar la sentencia:\n%1").arg(statement),
                query.lastError());
        m_schema = query.value(0).toString();
    }
    // Every table, column, guard, index, signal and history trigger asked at once: a database
    // that has them all, as nearly every opening finds it, costs one trip to the server.
    if (schemaIsCurrent())
        return;
    const QStringList existing = connection().tables();
    QList<const SchemaTable *> missing;
    for (const SchemaTable &table : Schema::tables())
        if (!existing.contains(table.name, Qt::CaseInsensitive))
            missing << &table;
    // A table made before one of its columns existed receives it.
    struct MissingColumn {
        const SchemaTable *table;
        const SchemaColumn *column;
    };
    const auto missingColumns = [this, &missing] {
        QList<MissingColumn> columns;
        for (const SchemaTable &table : Schema::tables()) {
            if (missing.contains(&table))
                continue;
            const QStringList stored = columnsOf(table.name);
            for (const SchemaColumn &column : table.columns)
                if (!stored.contains(column.name, Qt::CaseInsensitive))
                    columns.append({ &table, &column });
        }
        return columns;
    };
    // A database made before a guard existed (the update guard came after the insert guard), or
    // with an earlier version of one, receives the current one.
    const auto outdatedGuards = [this] {
        QList<WriteGuard> guards;
        for (const WriteGuard &guard : Schema::allGuards(m_dialect)) {
            if (!ask(m_dialect.schemaWriter().guardCurrentStatement(guard, m_schema)))
                guards << guard;
        }
        return guards;
    };
    // Likewise a database made before an index existed.
    const auto missingIndexes = [this] {
        QList<SchemaIndex> indexes;
        for (const SchemaIndex &index : Schema::indexes()) {
            if (!ask(m_dialect.indexExistsStatement(index.name, m_schema)))
                indexes << index;
        }
        return indexes;
    };
    // The triggers that tell other connections a master changed, likewise for older databases.
    const auto outdatedSignals = [this] {
        QStringList tables;
        for (const QString &table : Schema::watchedMasters()) {
            const QString current
                = m_dialect.schemaWriter().changeSignalCurrentStatement(table, m_schema);
            if (current.isEmpty())
                continue;
            if (!ask(current))
                tables << table;
        }
        return tables;
    };
    // Likewise a database made before the history, or whose history triggers were dropped.
    const FieldHistory history = Schema::ruleHistory();
    const auto historyMissing = [this, &history] {
        for (const QString &name : m_dialect.schemaWriter().historyTriggerNames(history)) {
            if (!ask(m_dialect.triggerExistsStatement(name, history.table)))
                return true;
        }
        return false;
    };
    // A database whose triggers call an earlier function receives the current one, without a
    // new baseline: its history went on.
    const auto historyOutdated = [this, &history] {
        const QString current
            = m_dialect.schemaWriter().historyFunctionCurrentStatement(history, m_schema);
        if (current.isEmpty())
            return false;
        return !ask(current);
    };
    if (missing.isEmpty() && missingColumns().isEmpty() && outdatedGuards().isEmpty()
        && missingIndexes().isEmpty() && outdatedSignals().isEmpty() && !historyMissing()
        && !historyOutdated())
        return;
    const bool isNew = missing.size() == Schema::tables().size();
    // A role with rights on the data only can use a database but not change its schema; what it
    // needs to hear is who can, not the statement it was refused.
    struct PermissionDenied { };
    QStringList objects;
    try {
        Transaction transaction(*this);
        if (const QString lock = m_dialect.schemaLockStatement(); !lock.isEmpty())
            run(lock);
        // Asked again under the lock: another process may have just created them.
        const QList<MissingColumn> columns = missingColumns();
        const QList<WriteGuard> guards = outdatedGuards();
        const QStringList unsignalled = outdatedSignals();
        for (const SchemaTable *table : std::as_const(missing))
            objects << table->name;
        for (const MissingColumn &missingColumn : columns)
            objects << missingColumn.table->name + u'.' + missingColumn.column->name;
        for (const WriteGuard &guard : guards)
            objects << guard.name;
        const QList<SchemaIndex> indexes = missingIndexes();
        for (const SchemaIndex &index : indexes)
            objects << index.name;
        for (const QString &table : unsignalled)
            objects << m_dialect.schemaWriter().changeSignalName(table);
        const bool installsHistory = historyMissing()
            || std::any_of(missing.cbegin(), missing.cend(), [&history](const SchemaTable *table) {
                   return table->name == history.historyTable;
               });
        const bool replacesHistory = !installsHistory && historyOutdated();
        if (installsHistory || replacesHistory)
            objects << m_dialect.schemaWriter().historyTriggerNames(history);
        const auto change = [this](const QString &statement) {
            QSqlQuery query(connection());
            if (query.exec(statement))
                return;
            if (m_dialect.isPermissionDenied(query.lastError()))
                throw PermissionDenied();
            fail(QStringLiteral("No se pudo ejecutar la sentencia:\n%1").arg(statement),
                query.lastError());
        };
        const bool seedsDemo = isNew && initialData == InitialData::Demo;
        for (const SchemaTable *table : std::as_const(missing)) {
            change(Schema::createStatement(*table, m_dialect));
            if (const QString everyone
                = m_dialect.readableByEveryoneStatement(table->name, m_schema);
                !everyone.isEmpty() && Schema::readableByEveryone().contains(table->name))
                change(everyone);
        }
        for (const MissingColumn &missingColumn : columns)
            change(
                Schema::addColumnStatement(*missingColumn.table, *missingColumn.column, m_dialect));
        if (!columns.isEmpty())
            m_tableColumns.clear();
        // Before any demo rule, so that each one's history begins with its insert.
        if (installsHistory || replacesHistory)
            for (const QString &statement :
                m_dialect.schemaWriter().historyStatements(history, m_schema))
                change(statement);
        // What the installation writes itself is its load: the history's start and the demo,
        // which is its demo user's.
        if (installsHistory)
            transaction.handOver(QString(), WriteOrigin::load);
        if (installsHistory)
            writeBaseline();
        if (seedsDemo) {
            transaction.handOver(DemoData::userCode.toString(), WriteOrigin::load);
            DemoData::seedEarlierRules(*this);
        }
        for (const WriteGuard &guard : guards)
            for (const QString &statement :
                m_dialect.schemaWriter().guardStatements(guard, m_schema))
                change(statement);
        for (const SchemaIndex &index : indexes)
            change(Schema::createIndexStatement(index));
        for (const QString &table : unsignalled)
            for (const QString &statement :
                m_dialect.schemaWriter().changeSignalStatements(table, m_schema))
                change(statement);
        if (seedsDemo)
            DemoData::seed(*this);
        transaction.commit();
    } catch (const PermissionDenied &) {
        // The transaction is rolled back by now: nothing was created, and the session can ask.
        QSqlQuery query(connection());
        const QString role = query.exec(QStringLiteral("SELECT CURRENT_USER")) && query.next()
            ? query.value(0).toString()
            : connection().userName();
        throw EDatabaseError(QStringLiteral(
            "No se puede abrir %1 con el rol \"%2\": le faltan objetos de esta versión (%3) y solo "
            "su propietario puede crearlos, abriéndola una vez con vardel y el rol propietario "
            "(--db postgresql://PROPIETARIO@SERVIDOR/BASE), lo que la pone al día para todos.")
                                 .arg(m_description, role, objects.join(QStringLiteral(", "))));
    }
}

void Database::writeBaseline()
{
    // The rules as they stand when the history begins (or begins again after its triggers were
    // missing), so that the history of each starts from a known state.
    if (const QString lock = m_dialect.historyLockStatement(); !lock.isEmpty())
        run(lock);
    HistoryChain::writeBaseline(*this, UpgradeProgress::current());
}

QSqlDatabase Database::connection() const
{
    // The false argument stops Qt from opening a closed connection on lookup. That would bypass
    // reopenIfLost(), leaving old statements in the cache and the session number unchanged.
    return QSqlDatabase::database(m_connectionName, false);
}

QString Database::description() const
{
    return m_description;
}

std::shared_ptr<PreparedStatement> Database::prepare(const QString &text)
{
    ++m_uses;
    auto found = m_statements.constFind(text);
    if (found != m_statements.constEnd()) {
        found.value()->lastUse = m_uses;
        return found.value();
    }
    if (m_statements.size() >= statementCacheSize) {
        auto oldest = m_statements.begin();
        for (auto it = m_statements.begin(); it != m_statements.end(); ++it)
            if (it.value()->lastUse < oldest.value()->lastUse)
                oldest = it;
        m_statements.erase(oldest);
    }
    std::shared_ptr<PreparedStatement> statement;
    try {
        statement = m_dialect.prepare(connection(), text);
    } catch (const SqlError &error) {
        raiseIfLost(error.kind());
        throw SqlError(QStringLiteral("La sentencia no es válida:\n%1\n%2\n(%3)")
                           .arg(text.trimmed(), error.message(), m_description),
            error.kind(), error.guardCode());
    }
    statement->lastUse = m_uses;
    m_statements.insert(text, statement);
    return statement;
}

void Database::execute(PreparedStatement &statement, const QList<ParamValue> &params)
{
    const QStringList &names = statement.statement().parameterNames();
    QVariantList values;
    values.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        const ParamValue *found = nullptr;
        // Parameters mostly come in the order of their markers: that one is asked first.
        if (i < params.size() && params.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            found = &params.at(i);
        for (qsizetype p = 0; !found && p < params.size(); ++p)
            if (params.at(p).name.compare(name, Qt::CaseInsensitive) == 0)
                found = &params.at(p);
        if (!found)
            throw EDatabaseError(
                QStringLiteral("Falta el valor del parámetro :%1 de la sentencia:\n%2")
                    .arg(name, statement.statement().text().trimmed()));
        values.append(m_dialect.toDatabase(found->value, found->type, found->name));
    }
    ++m_statementsRun;
    try {
        statement.run(values);
    } catch (const SqlError &error) {
        raiseIfLost(error.kind());
        if (error.kind() == SqlError::Kind::Busy)
            throw SqlError(
                WriteLockTerms::gaveUp(m_description, SqlDialect::writeLockWaitMilliseconds / 1000),
                error.kind());
        throw SqlError(
            QStringLiteral("No se pudo ejecutar la sentencia:\n%1\n%2\n(%3)")
                .arg(statement.statement().text().trimmed(), error.message(), m_description),
            error.kind(), error.guardCode());
    }
}

bool Database::insertsRowsAtOnce() const
{
    return !m_dialect.insertRowsStatement(QStringLiteral("T"), { QStringLiteral("C") }).isEmpty();
}

bool Database::insertRows(
    const QString &table, const QList<RowColumn> &columns, const QList<QVariantList> &rows)
{
    if (!insertsRowsAtOnce() || columns.isEmpty())
        return false;
    QStringList names;
    QStringList keys;
    for (const RowColumn &column : columns) {
        if (column.type == FieldType::Blob)
            return false;
        names << column.name;
        keys << m_dialect.catalogName(column.name);
    }
    QJsonArray array;
    for (const QVariantList &values : rows) {
        QJsonObject row;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QVariant value
                = m_dialect.toDatabase(values.value(i), columns.at(i).type, columns.at(i).name);
            const QString &key = keys.at(i);
            // A null text is a null, as a bound parameter's is.
            if (value.isNull()
                || (value.typeId() == QMetaType::QString && value.toString().isNull())) {
                row.insert(key, QJsonValue::Null);
            } else if (value.typeId() == QMetaType::Double) {
                const double number = value.toDouble();
                if (!std::isfinite(number))
                    return false;
                row.insert(key, number);
            } else if (value.typeId() == QMetaType::LongLong) {
                row.insert(key, value.toLongLong());
            } else {
                row.insert(key, value.toString());
            }
        }
        array.append(row);
    }
    const std::shared_ptr<PreparedStatement> statement
        = prepare(m_dialect.insertRowsStatement(table, names));
    const auto finish = qScopeGuard([&statement] { statement->finish(); });
    execute(*statement,
        { { QStringLiteral("ROWS"), FieldType::String,
            QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)) } });
    return true;
}

void Database::run(const QString &text)
{
    QSqlQuery query(connection());
    ++m_statementsRun;
    if (!query.exec(text))
        fail(QStringLiteral("No se pudo ejecutar la sentencia:\n%1").arg(text), query.lastError());
}

void Database::beginWriting()
{
    const QString begin = m_dialect.beginTransactionStatement();
    const std::shared_ptr<WriteLockWait> wait = m_writeLockWait; // the same for the whole wait
    QElapsedTimer waited;
    const auto finished = qScopeGuard([&] {
        if (waited.isValid())
            wait->finished();
    });
    for (;;) {
        QSqlQuery query(connection());
        ++m_statementsRun;
        if (query.exec(begin))
            return;
        const QSqlError error = query.lastError();
        if (!wait || !m_dialect.isBusy(error))
            fail(QStringLiteral("No se pudo ejecutar la sentencia:\n%1").arg(begin), error);
        if (!waited.isValid())
            waited.start();
        if (!wait->keepWaiting(std::chrono::milliseconds(waited.elapsed())))
            throw EDatabaseError(WriteLockTerms::stopped(m_description));
    }
}

void Database::setWriteLockWait(std::shared_ptr<WriteLockWait> wait)
{
    const QString statement = m_dialect.writeLockWaitStatement(
        wait ? writeLockAttemptMilliseconds : SqlDialect::writeLockWaitMilliseconds);
    if (!statement.isEmpty())
        run(statement);
    m_writeLockWait = std::move(wait);
}

QStringList Database::columnsOf(const QString &table)
{
    // Keys are upper case, so the same table asked for in another case finds the same entry.
    auto found = m_tableColumns.constFind(table.toUpper());
    if (found != m_tableColumns.constEnd())
        return found.value();
    const QSqlRecord record = connection().record(m_dialect.catalogName(table));
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i).toUpper();
    // An empty answer is not kept, so a table created later is found on the next call.
    if (!columns.isEmpty())
        m_tableColumns.insert(table.toUpper(), columns);
    else if (m_dialect.canLoseConnection()) {
        // The driver reports no columns when it cannot ask either: ask something that must work.
        QSqlQuery probe(connection());
        if (!probe.exec(QStringLiteral("SELECT 1")))
            raiseIfLost(m_dialect.isConnectionLost(probe.lastError())
                    ? SqlError::Kind::ConnectionLost
                    : SqlError::Kind::Other);
    }
    return columns;
}

void Database::reopenIfLost()
{
    // The flag is tested as well as the driver's state, because the driver may still report an
    // open connection after a loss was learnt from a failure.
    if (!m_dialect.canLoseConnection() || (!m_lost && connection().isOpen()))
        return;
    // What was prepared belongs to the lost session; a table may have changed meanwhile.
    m_statements.clear();
    m_tableColumns.clear();
    // Copies of a QSqlDatabase share one connection, so closing and opening this one acts on the
    // registered connection. If opening fails, the connection stays closed and the next request
    // tries again.
    QSqlDatabase lost = connection();
    lost.close();
    if (!lost.open())
        throw EDatabaseError(QStringLiteral(
            "Se perdió la conexión con %1 y no se pudo restablecer: %2\n"
            "La operación no se completó; intente de nuevo cuando el servidor esté disponible.")
                                 .arg(m_description, lost.lastError().databaseText().trimmed()));
    // Cleared before the session statements run: if one failed with the flag still set,
    // raiseIfLost() would report a loss whatever the cause.
    m_lost = false;
    ++m_session;
    for (const QString &statement : m_dialect.sessionStatements())
        run(statement);
}

void Database::raiseIfLost(SqlError::Kind kind) const
{
    // Returning means that the connection still stands and the caller must raise its own error. An
    // ordinary refusal on a live connection ends this way, but one after a recorded loss is
    // reported as the loss.
    if (!m_dialect.canLoseConnection())
        return;
    // Qt's PostgreSQL driver is open while libpq's connection status is good; libpq may not have
    // noticed yet when the server's last words were that it is shutting down.
    if (kind == SqlError::Kind::ConnectionLost)
        m_lost = true;
    if (!m_lost && connection().isOpen())
        return;
    throw EDatabaseError(
        QStringLiteral("Se perdió la conexión con %1: el servidor no responde o se detuvo.\n"
                       "La operación no se completó; se conectará de nuevo en la próxima.")
            .arg(m_description));
}

void Database::requireFileInPlace() const
{
    if (m_dialect.hasMoved(connection()))
        throw EDatabaseError(QStringLiteral(
            "No se pueden guardar los cambios: %1 ya no está en su lugar (se movió, se "
            "renombró o se borró mientras estaba abierto). No se guardó nada; "
            "devuelva el archivo a su lugar e intente de nuevo.")
                                 .arg(m_description));
}

void Database::setUserCode(const QString &code)
{
    m_userCode = [code] { return code; };
}

void Database::setUserCodeSource(std::function<QString()> source)
{
    m_userCode = std::move(source);
}

QString Database::userCode() const
{
    return m_userCode ? m_userCode() : QString();
}

QString Database::writeOrigin() const
{
    const QString current = WriteOrigin::current();
    return current.isEmpty() ? m_defaultOrigin : current;
}

void Database::fail(const QString &what, const QSqlError &error) const
{
    raiseIfLost(
        m_dialect.isConnectionLost(error) ? SqlError::Kind::ConnectionLost : SqlError::Kind::Other);
    if (m_dialect.isBusy(error))
        throw EDatabaseError(
            WriteLockTerms::gaveUp(m_description, SqlDialect::writeLockWaitMilliseconds / 1000));
    throw EDatabaseError(
        QStringLiteral("%1\n%2\n(%3)").arg(what, m_dialect.reasonOf(error), m_description));
}

Transaction::Transaction(Database &database)
    : m_database(database)
{
    m_database.requireFileInPlace();
    m_database.beginWriting();
    m_open = true;
    const QString user = m_database.userCode();
    const QString origin = m_database.writeOrigin();
    if (user.isEmpty() && origin.isEmpty())
        return;
    try {
        handOver(user, origin);
    } catch (...) {
        // No destructor runs for an object whose constructor raised.
        QSqlQuery query(m_database.connection());
        query.exec(QStringLiteral("ROLLBACK"));
        m_open = false;
        throw;
    }
}

void Transaction::handOver(const QString &user, QStringView origin)
{
    // Empty texts where there is nothing to say: the history then records its own defaults.
    const auto statement = m_database.prepare(m_database.dialect().historyUserStatement());
    m_database.execute(*statement,
        { { QStringLiteral("USU_HIST"), FieldType::String, user.left(HistoryChain::userCodeSize) },
            { QStringLiteral("ORI_HIST"), FieldType::String,
                origin.left(HistoryChain::originSize).toString() } });
    statement->finish();
    m_userHandedOver = true;
}

Transaction::~Transaction()
{
    // After a successful commit there is nothing to undo. Otherwise the rollback goes through a
    // plain query, whose failure is ignored, because run() raises and a destructor must not.
    if (!m_open)
        return;
    QSqlQuery query(m_database.connection());
    query.exec(QStringLiteral("ROLLBACK"));
}

void Transaction::commit()
{
    const SqlDialect &dialect = m_database.dialect();
    // Skipped when no user was handed over or the engine needs no clearing.
    if (const QString clear = dialect.historyUserClearStatement();
        m_userHandedOver && !clear.isEmpty()) {
        const auto statement = m_database.prepare(clear);
        m_database.execute(*statement, {});
        statement->finish();
    }
    // Sealing has to precede COMMIT so that the history rows and their seals are stored together
    // or not at all.
    if (!dialect.sealsHistoryInTriggers())
        HistoryChain::seal(m_database);
    m_database.run(QStringLiteral("COMMIT"));
    // Reached only when COMMIT succeeded; if it raises, the flag stays set and the destructor
    // rolls back.
    m_open = false;
}
