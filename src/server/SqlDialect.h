#pragma once

#include "DataProvider.h"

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

// A row a write guard refuses: when `condition` holds (an SQL condition in which NEW names the
// row being written, and OLD the row as it was before an update), the write fails with `code`,
// which is what the server knows the refusal by (SqlDialect::guardCodeOf), and `message` as the
// engine's error text, for whoever reads the engine's words alone. `code` is five upper-case
// letters or digits, of the class VD: an SQLSTATE of our own.
struct GuardRefusal {
    QString condition;
    QString code;
    QString message;
};

// A trigger run in the writing transaction before each insert into `table` or, when
// `updatedColumns` is not empty, before each update that changes one of those columns: it
// refuses the row with the first refusal whose condition holds. Writes with the same values of
// `serializeOn` (in the new row) run their checks one after the other, so two writes racing
// cannot both pass checks that each would fail after the other. `company` (an expression in NEW
// or OLD; empty for none) names the company whose rules the checks rest on: the guard holds a
// share of the company's lock (companyRulesLockStatement()) until its transaction ends, or the
// whole lock when `wholeCompany`, so a write that changes what the company's rules mean and the
// writes of those rules wait for each other's transaction instead of passing side by side.
struct WriteGuard {
    QString name;
    QString table;
    QStringList updatedColumns;
    QStringList serializeOn;
    QList<GuardRefusal> refusals;
    QString company;
    bool wholeCompany = false;
};

struct HistoryField {
    QString name;
    FieldType type = FieldType::String;
};

// A table whose every write the database itself records in `historyTable`, one row per field
// that the write gave, changed or took a value of: sequence number, time, user, the database
// role that wrote (PostgreSQL; none on SQLite), operation ("A" insert, "M" update, "E" delete,
// "L" a baseline of a row as found), the row's `key` (after the write; of the deleted row for a
// delete), the field's name and its old and new value as text.
struct FieldHistory {
    QString table;
    QString historyTable;
    QStringList key;
    QList<HistoryField> fields;
};

// Every difference between the database engines the server runs on. Nothing else in the
// system looks at which engine is behind a connection.
//
// Choices made once for both engines: text columns are VARCHAR, so nothing comes back padded;
// date-times travel as local times with millisecond precision; a result column is named as the
// schema names it (upper case), or by its alias as the statement spells the alias.
class SqlDialect {
public:
    explicit SqlDialect(SqlBackend backend);

    SqlBackend backend() const { return m_backend; }
    QString driverName() const; // the Qt SQL driver
    QString engineName() const; // for messages: "SQLite", "PostgreSQL"

    // What the engine's databases are: a file of this machine that the module creates on first
    // use (a single user's, fit for the demo), or a database on a server shared by many users,
    // whose connection can be lost and opened again.
    bool isEmbedded() const;
    bool canLoseConnection() const;

    // How a connection to the database `settings` name is opened on this engine.
    std::unique_ptr<ConnectionOpener> opener(const ConnectionSettings &settings) const;

    // What a connection refused with the engine's error code `sqlState` tells its user: an empty
    // code is a failure before any server answered (none reached). Other for any code that
    // tells nothing of the kind, and on an engine without servers.
    ConnectionProblem connectionProblem(const QString &sqlState) const;

    // Whether the engine's databases have roles with rights of their own on each table (a file
    // has none: whoever opens it reads and writes it all).
    bool hasRoles() const;
    // The role administration of the engine (group roles of the module's levels, members given
    // a level); null where there are no roles.
    std::unique_ptr<RoleAdministration> roleAdministration() const;
    // An SQL condition, true when the session's role holds `privilege` ("SELECT", "INSERT",
    // "UPDATE", "DELETE") on `table`; empty where there are no roles.
    QString tablePrivilegeCondition(const QString &table, const QString &privilege) const;
    // A statement returning the session's role; empty where there are no roles.
    QString currentRoleStatement() const;

    // Whether the file behind `connection` no longer stands at its path (moved, renamed or
    // deleted while open); false for a database that is no file.
    bool hasMoved(const QSqlDatabase &connection) const;

    // The marker of positional parameter `position` (1-based); a position may repeat.
    QString parameterMarker(int position) const;

    // The column type of a CREATE TABLE for a schema column of `type`; `size` in characters.
    QString columnType(FieldType type, int size) const;

    QString beginTransactionStatement() const;
    // Appended to a SELECT in a writing transaction so that the rows read stay as read until it
    // ends; empty where beginning the transaction already does that.
    QString lockRowsClause() const;

    // How the engine's catalog spells an unquoted name written in any case.
    QString catalogName(const QString &identifier) const;

    // Statements run once on every new connection.
    QStringList sessionStatements() const;

    // The name a result column is reported under: `reported` is what the driver says,
    // `statement` the text that produced it.
    QString columnName(const QString &reported, const QString &statement) const;

    // A value as it is bound for a parameter of `type`, and a value read from a column of `type`
    // as the dataset expects it. Null stays null. Raises EConvertError for a value that does not
    // fit the type, naming `what` (the parameter or field).
    QVariant toDatabase(const QVariant &value, FieldType type, const QString &what) const;
    QVariant fromDatabase(const QVariant &value, FieldType type) const;

    // The schema the module's tables live in, or are created in when there are none yet: a
    // statement returning it, empty where the engine has no schemas. The functions of ours that
    // the statements below make resolve names in it (then the engine's own catalog before it),
    // never first among a session's temporary tables; that choice is made once, when they are
    // written, with the name it returned.
    QString schemaStatement() const;

    // Statements (re)creating `guard` (and on PostgreSQL its function, named after it), in the
    // tables' `schema`.
    QStringList guardStatements(const WriteGuard &guard, const QString &schema) const;
    // A statement returning a row when `guard` stands as guardStatements() makes it: a guard of
    // an earlier version (another condition, code, message or setting) does not. On PostgreSQL
    // its trigger, and its function with that body, rights and settings; on SQLite its trigger
    // with that text.
    QString guardCurrentStatement(const WriteGuard &guard, const QString &schema) const;
    // Statements removing `guard` (and its function), for a transaction that makes it again.
    QStringList dropGuardStatements(const WriteGuard &guard) const;
    // Run in a writing transaction: takes the whole lock of the company :COD_EMPR's rules, for
    // which the guards' checks of those rules hold a share (WriteGuard::company), so that the
    // transaction may change what the rules mean (an expense's kind) and check the rules after
    // every writer of them has ended; empty where one writer runs at a time.
    QString companyRulesLockStatement() const;
    // A statement returning a row when trigger `name` of `table` exists.
    QString triggerExistsStatement(const QString &name, const QString &table) const;
    // A statement returning a row when index `name` exists in the tables' `schema`.
    QString indexExistsStatement(const QString &name, const QString &schema) const;
    // The trigger that tells connections listening on changeChannel(), at the commit of any
    // write to `table`, that it changed: its name, and the statements creating it (and its
    // function); none where connections learn of other connections' commits without it.
    QString changeSignalName(const QString &table) const;
    QStringList changeSignalStatements(const QString &table, const QString &schema) const;
    // A statement returning a row when the signal of `table` stands as changeSignalStatements()
    // makes it; empty where there is none.
    QString changeSignalCurrentStatement(const QString &table, const QString &schema) const;
    static QString changeChannel() { return QStringLiteral("vardel_masters"); }
    // How a connection learns whether the watched master tables may have changed.
    std::unique_ptr<ChangeWatcher> changeWatcher(Database &database) const;

    // Run first in a transaction that changes the schema, so that two processes opening one
    // database at once change it one after the other; empty when beginning the transaction does.
    QString schemaLockStatement() const;

    // Statements (re)creating the triggers that write `history`, with what they need, in a
    // transaction that holds schemaLockStatement(); historyTriggerNames() are the triggers of
    // `history.table` to look for.
    //
    // PostgreSQL: the rows of a write are kept aside, unnumbered, while its transaction goes on;
    // at its commit a trigger deferred to it takes the history's lock (historyLockStatement()),
    // numbers and seals them after the last row committed, and moves them into the history. So
    // writers of different rules never wait for each other but for that moment, and the numbers
    // follow the commits without a gap.
    QStringList historyStatements(const FieldHistory &history, const QString &schema) const;
    QStringList historyTriggerNames(const FieldHistory &history) const;
    // A statement returning a row when everything behind the history's triggers is as
    // historyStatements() makes it; empty where the triggers have no function of their own.
    QString historyFunctionCurrentStatement(
        const FieldHistory &history, const QString &schema) const;
    // A statement writing a baseline row for every field of every row of `history.table`, with
    // its value as new value, unsealed; run after historyLockStatement().
    QString historyBaselineStatement(const FieldHistory &history) const;
    // Makes the history rows that writers append wait for each other until each commits, so
    // that their numbers follow one another without a gap; empty when beginning does.
    QString historyLockStatement() const;
    // Run in a writing transaction: the history records the module's user code :USU_HIST for
    // its writes; the second statement, run before committing (empty when not needed), takes it
    // back so that no writer after it inherits it.
    QString historyUserStatement() const;
    QString historyUserClearStatement() const;
    // Whether the history's triggers seal each row they write (HAS_HIST), by the commit; where
    // they cannot (SQLite has no SHA-256 of its own), the server seals the unsealed rows in order.
    bool sealsHistoryInTriggers() const;
    // A history row's columns as the text its seal covers: the time as stored, a number in
    // figures (a whole float without decimals).
    QString historyTimeText(const QString &column) const;
    QString historyValueText(const QString &expression, FieldType type) const;

    // Classifies what the driver reports when a statement fails.
    bool isUniqueViolation(const QSqlError &error) const;
    bool isConnectionLost(const QSqlError &error) const; // the server went away or is shutting down
    // The role lacks a right the statement needs (owning a table, creating in a schema).
    bool isPermissionDenied(const QSqlError &error) const;
    // Another connection holds the database's write lock and the engine stopped waiting for it
    // (a SQLite file that another program writes).
    bool isBusy(const QSqlError &error) const;
    // The code of the write guard (GuardRefusal::code) that refused a statement, from the
    // engine's code and text of the failure; empty when no guard did.
    QString guardCodeOf(const QSqlError &error) const;
    QString guardCodeIn(const QString &nativeCode, const QString &engineText) const;
    // The engine's reason for `error`, without the statement the driver sent on our behalf
    // (PostgreSQL's driver runs its own "EXECUTE qpsqlpstmt_N (values)", and the engine quotes
    // it): that statement is none of ours and shows the values, not where they went.
    QString reasonOf(const QSqlError &error) const;

    // How long a statement waits, by the engine's own means, for another connection's write
    // lock before it fails as busy; and the statement that sets a session's wait (empty where
    // the engine waits by other means).
    static constexpr int writeLockWaitMilliseconds = 5000;
    QString writeLockWaitStatement(int milliseconds) const;

    // Prepares `text` on `connection` in the way that runs fastest on the engine: SQLite's own
    // interface on the connection Qt opened, Qt's driver elsewhere. Raises SqlError.
    std::unique_ptr<PreparedStatement> prepare(
        const QSqlDatabase &connection, const QString &text) const;

private:
    // The bodies of the PostgreSQL functions that keep a write's rows of `history` aside, and
    // that number, seal and move them at the commit.
    QString historyFunctionBody(const FieldHistory &history, const QString &schema) const;
    QString historySealFunctionBody(const FieldHistory &history, const QString &schema) const;

    SqlBackend m_backend;
};
