#pragma once

#include "DataProvider.h"
#include "SchemaWriter.h"

#include <QString>
#include <QVariant>

#include <memory>

class ChangeWatcher;
class ConnectionOpener;
class RoleAdministration;
enum class ConnectionProblem;
class Database;
class PreparedStatement;
class QSqlDatabase;
class QSqlError;
struct ConnectionSettings;

enum class SqlBackend { SQLite, PostgreSQL };

// Every difference between the database engines the server runs on. Nothing else in the
// system looks at which engine is behind a connection.
//
// Choices made once for both engines: text columns are VARCHAR, so nothing comes back padded;
// date-times travel as local times with millisecond precision; a result column is named as the
// schema names it (upper case), or by its alias as the statement spells the alias.
class SqlDialect {
public:
    // The dialect of `backend`: the one place that picks a class by the engine's name. A
    // dialect holds nothing of a connection's, so one of each serves them all, for as long as
    // the program runs.
    static const SqlDialect &of(SqlBackend backend);

    virtual ~SqlDialect() = default;
    SqlDialect(const SqlDialect &) = delete;
    SqlDialect &operator=(const SqlDialect &) = delete;

    virtual SqlBackend backend() const = 0;
    virtual QString driverName() const = 0; // the Qt SQL driver
    virtual QString engineName() const = 0; // for messages: "SQLite", "PostgreSQL"

    // What the engine's databases are: a file of this machine that the module creates on first
    // use (a single user's, fit for the demo), or a database on a server shared by many users,
    // whose connection can be lost and opened again.
    virtual bool isEmbedded() const = 0;
    virtual bool canLoseConnection() const = 0;

    // How a connection to the database `settings` name is opened on this engine.
    virtual std::unique_ptr<ConnectionOpener> opener(const ConnectionSettings &settings) const = 0;

    // What a connection refused with the engine's error code `sqlState` tells its user: an empty
    // code is a failure before any server answered (none reached). Other for any code that
    // tells nothing of the kind, and on an engine without servers.
    virtual ConnectionProblem connectionProblem(const QString &sqlState) const = 0;

    // Whether the engine's databases have roles with rights of their own on each table (a file
    // has none: whoever opens it reads and writes it all).
    virtual bool hasRoles() const = 0;
    // The role administration of the engine (group roles of the module's levels, members given
    // a level); null where there are no roles.
    virtual std::unique_ptr<RoleAdministration> roleAdministration() const = 0;
    // An SQL condition, true when the session's role holds `privilege` ("SELECT", "INSERT",
    // "UPDATE", "DELETE") on `table`; empty where there are no roles.
    virtual QString tablePrivilegeCondition(
        const QString &table, const QString &privilege) const = 0;
    // A statement returning the session's role; empty where there are no roles.
    virtual QString currentRoleStatement() const = 0;

    // Whether the file behind `connection` no longer stands at its path (moved, renamed or
    // deleted while open); false for a database that is no file.
    virtual bool hasMoved(const QSqlDatabase &connection) const = 0;

    // The marker of positional parameter `position` (1-based); a position may repeat.
    virtual QString parameterMarker(int position) const = 0;

    // The column type of a CREATE TABLE for a schema column of `type`; `size` in characters.
    QString columnType(FieldType type, int size) const;

    virtual QString beginTransactionStatement() const = 0;
    // Appended to a SELECT in a writing transaction so that the rows read stay as read until it
    // ends; empty where beginning the transaction already does that.
    virtual QString lockRowsClause() const = 0;

    // One statement that inserts many rows of `columns` into `table`, each row an object of
    // the JSON array bound to the parameter `:ROWS`, keyed by catalogName() of its column and
    // holding the value toDatabase() gives; empty where rows are best sent one statement each
    // (an engine in the process costs no trip per statement). Rows go in the array's order and
    // fire the table's triggers as single inserts do.
    virtual QString insertRowsStatement(const QString &table, const QStringList &columns) const = 0;
    // The most rows insertRowsStatement() is given at once: enough that a trip's latency is
    // small beside the rows' own work, few enough that a writer can be stopped between them.
    static constexpr int insertRowsAtOnce = 5000;

    // How the engine's catalog spells an unquoted name written in any case.
    virtual QString catalogName(const QString &identifier) const = 0;

    // Statements run once on every new connection.
    virtual QStringList sessionStatements() const = 0;

    // The name a result column is reported under: `reported` is what the driver says,
    // `statement` the text that produced it.
    virtual QString columnName(const QString &reported, const QString &statement) const = 0;

    // A value as it is bound for a parameter of `type`, and a value read from a column of `type`
    // as the dataset expects it. Null stays null. Raises EConvertError for a value that does not
    // fit the type, naming `what` (the parameter or field).
    QVariant toDatabase(const QVariant &value, FieldType type, const QString &what) const;
    QVariant fromDatabase(const QVariant &value, FieldType type) const;

    // The schema the module's tables live in, or are created in when there are none yet: a
    // statement returning it, empty where the engine has no schemas. The functions of ours that
    // the schema writer's statements make resolve names in it (then the engine's own catalog
    // before it), never first among a session's temporary tables; that choice is made once, when
    // they are written, with the name it returned.
    virtual QString schemaStatement() const = 0;

    // The statements of the guards, the history's triggers and the change signals.
    virtual const SchemaWriter &schemaWriter() const = 0;

    // Run in a writing transaction: takes the whole lock of the company :COD_EMPR's rules, for
    // which the guards' checks of those rules hold a share (WriteGuard::company), so that the
    // transaction may change what the rules mean (an expense's kind) and check the rules after
    // every writer of them has ended; empty where one writer runs at a time.
    virtual QString companyRulesLockStatement() const = 0;
    // A statement returning a row when trigger `name` of `table` exists.
    virtual QString triggerExistsStatement(const QString &name, const QString &table) const = 0;
    // A statement returning a row when index `name` exists in the tables' `schema`.
    virtual QString indexExistsStatement(const QString &name, const QString &schema) const = 0;
    // A statement returning a row when `table` of the tables' `schema` has every one of
    // `columns` (names in any case).
    virtual QString columnsExistStatement(
        const QString &table, const QStringList &columns, const QString &schema) const = 0;
    // The channel the change signals (SchemaWriter::changeSignalStatements()) tell.
    static QString changeChannel() { return QStringLiteral("vardel_masters"); }
    // How a connection learns whether the watched master tables may have changed.
    virtual std::unique_ptr<ChangeWatcher> changeWatcher(Database &database) const = 0;

    // Run first in a transaction that changes the schema, so that two processes opening one
    // database at once change it one after the other; empty when beginning the transaction does.
    virtual QString schemaLockStatement() const = 0;

    // Makes the history rows that writers append wait for each other until each commits, so
    // that their numbers follow one another without a gap; empty when beginning does.
    virtual QString historyLockStatement() const = 0;
    // Run in a writing transaction: the history records the module's user code :USU_HIST and
    // where the writes come from, :ORI_HIST (WriteOrigin), for its writes; the second statement,
    // run before committing (empty when not needed), takes it back so that no writer after it
    // inherits it.
    // Whether the statements prepared on a connection end with it, without a word to the engine
    // each (a server frees them with the session); else each must be freed before it closes.
    virtual bool statementsEndWithConnection() const = 0;
    virtual QString historyUserStatement() const = 0;
    virtual QString historyUserClearStatement() const = 0;
    // Run in a writing transaction that applies a proposed change: the history records the
    // proposal :PRO_HIST for the transaction's writes; the second statement, run before
    // committing (empty when not needed), takes it back.
    virtual QString historyProposalStatement() const = 0;
    virtual QString historyProposalClearStatement() const = 0;
    // The role the session logged in as, as an SQL expression of text that no statement of the
    // session can change; empty where there are no roles.
    virtual QString sessionRoleExpression() const = 0;
    // Run in a writing transaction before numbering a company's proposals, so that two writers
    // number them one after the other; empty where one writer runs at a time.
    virtual QString proposalLockStatement() const = 0;
    // A statement letting every role of the server read `table`, as its owner runs it when it
    // makes the table; empty where there are no roles.
    virtual QString readableByEveryoneStatement(
        const QString &table, const QString &schema) const = 0;
    // Whether the history's triggers seal each row they write (HAS_HIST), by the commit; where
    // they cannot (SQLite has no SHA-256 of its own), the server seals the unsealed rows in order.
    virtual bool sealsHistoryInTriggers() const = 0;
    // A table of the session's own, `name` in its schema of temporary tables, as statements name
    // it: never a table of the database that bears the same name.
    virtual QString temporaryTable(const QString &name) const = 0;
    // A history row's columns as the text its seal covers: the time as stored, a number in
    // figures (a whole float without decimals).
    virtual QString historyTimeText(const QString &column) const = 0;
    QString historyValueText(const QString &expression, FieldType type) const;

    // Classifies what the driver reports when a statement fails.
    virtual bool isUniqueViolation(const QSqlError &error) const = 0;
    // The server went away or is shutting down.
    virtual bool isConnectionLost(const QSqlError &error) const = 0;
    // The role lacks a right the statement needs (owning a table, creating in a schema).
    virtual bool isPermissionDenied(const QSqlError &error) const = 0;
    // Another connection holds the database's write lock and the engine stopped waiting for it
    // (a SQLite file that another program writes).
    virtual bool isBusy(const QSqlError &error) const = 0;
    // The code of the write guard (GuardRefusal::code) that refused a statement, from the
    // engine's code and text of the failure; empty when no guard did.
    QString guardCodeOf(const QSqlError &error) const;
    virtual QString guardCodeIn(const QString &nativeCode, const QString &engineText) const = 0;
    // The engine's reason for `error`, without the statement the driver sent on our behalf
    // (PostgreSQL's driver runs its own "EXECUTE qpsqlpstmt_N (values)", and the engine quotes
    // it): that statement is none of ours and shows the values, not where they went.
    virtual QString reasonOf(const QSqlError &error) const;

    // How long a statement waits, by the engine's own means, for another connection's write
    // lock before it fails as busy; and the statement that sets a session's wait (empty where
    // the engine waits by other means).
    static constexpr int writeLockWaitMilliseconds = 5000;
    virtual QString writeLockWaitStatement(int milliseconds) const = 0;

    // Prepares `text` on `connection` in the way that runs fastest on the engine: SQLite's own
    // interface on the connection Qt opened, Qt's driver elsewhere. Raises SqlError.
    virtual std::unique_ptr<PreparedStatement> prepare(
        const QSqlDatabase &connection, const QString &text) const = 0;

    // `text` as an SQL string literal, alike on both engines.
    static QString textLiteral(const QString &text);

protected:
    SqlDialect() = default;

    // The column types whose names the engines do not share.
    virtual QString dateTimeColumnType() const = 0;
    virtual QString blobColumnType() const = 0;
    // A float column's value `expression` as the history's text.
    virtual QString historyFloatText(const QString &expression) const = 0;
};
