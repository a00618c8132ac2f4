/*
 * Gives the server the SQL text, error tests and helper objects that fit SQLite. What SQLite has
 * no use for, such as roles, row locks or a schema, is answered with an empty string, null or
 * false. prepare() has the named parameters numbered through parameterMarker() and runs on the
 * native handle when there is one; the error tests work on SQLite's native codes, whose low byte
 * is the primary code.
 */
#pragma once

#include "SqlDialect.h"
#include "SqliteSchemaWriter.h"

// A file of this machine, one writer at a time, no roles and no server to lose.
class SqliteDialect : public SqlDialect {
public:
    SqliteDialect();

    SqlBackend backend() const override { return SqlBackend::SQLite; }
    QString driverName() const override;
    QString engineName() const override;
    bool isEmbedded() const override { return true; }
    bool canLoseConnection() const override { return false; }
    std::unique_ptr<ConnectionOpener> opener(const ConnectionSettings &settings) const override;
    ConnectionProblem connectionProblem(const QString &sqlState) const override;
    bool hasRoles() const override { return false; }
    std::unique_ptr<RoleAdministration> roleAdministration() const override;
    QString tablePrivilegeCondition(const QString &table, const QString &privilege) const override;
    QString currentRoleStatement() const override;
    // False also when the connection has no native SQLite handle or the engine cannot answer.
    bool hasMoved(const QSqlDatabase &connection) const override;
    QString parameterMarker(int position) const override;
    QString beginTransactionStatement() const override;
    QString lockRowsClause() const override;
    QString insertRowsStatement(const QString &table, const QStringList &columns) const override;
    QString catalogName(const QString &identifier) const override;
    // To be run outside a transaction, since SQLite ignores foreign_keys inside one. The negative
    // cache size counts KiB, so -32768 is 32 MiB.
    QStringList sessionStatements() const override;
    QString columnName(const QString &reported, const QString &statement) const override;
    QString schemaStatement() const override;
    const SchemaWriter &schemaWriter() const override { return m_schemaWriter; }
    QString companyRulesLockStatement() const override;
    QString triggerExistsStatement(const QString &name, const QString &table) const override;
    QString indexExistsStatement(const QString &name, const QString &schema) const override;
    // Yields a row only when the count of matching columns equals columns.size(), so the names
    // must be distinct: A, A, B asks for 3 and finds at most 2.
    QString columnsExistStatement(
        const QString &table, const QStringList &columns, const QString &schema) const override;
    // The watcher unhooks itself from the raw handle when destroyed, so it must go before the
    // connection closes.
    std::unique_ptr<ChangeWatcher> changeWatcher(Database &database) const override;
    QString schemaLockStatement() const override;
    QString historyLockStatement() const override;
    bool statementsEndWithConnection() const override { return false; }
    QString historyUserStatement() const override;
    QString historyUserClearStatement() const override;
    QString historyProposalStatement() const override;
    QString historyProposalClearStatement() const override;
    QString sessionRoleExpression() const override { return {}; }
    QString proposalLockStatement() const override { return {}; }
    QString readableByEveryoneStatement(const QString &, const QString &) const override
    {
        return {};
    }
    bool sealsHistoryInTriggers() const override { return false; }
    QString temporaryTable(const QString &name) const override;
    QString historyTimeText(const QString &column) const override;
    bool isUniqueViolation(const QSqlError &error) const override;
    bool isConnectionLost(const QSqlError &error) const override;
    bool isPermissionDenied(const QSqlError &error) const override;
    // Extended codes count too: 517 & 0xff is 5, SQLITE_BUSY.
    bool isBusy(const QSqlError &error) const override;
    // "VDA01: text" gives VDA01, and a text without such a start gives an empty string. An empty
    // native code skips the constraint test and leaves the text to decide.
    QString guardCodeIn(const QString &nativeCode, const QString &engineText) const override;
    QString writeLockWaitStatement(int milliseconds) const override;
    std::unique_ptr<PreparedStatement> prepare(
        const QSqlDatabase &connection, const QString &text) const override;

    // The one-row table that carries the module's user code of the writing transaction and
    // where its writes come from to the history's triggers, in the main schema so that the triggers
    // see it; SQLite's single writer keeps one transaction's user from being another's.
    static constexpr auto historyUserTable = "NM_ICIMP_HIST_USU";
    // The proposal the transaction applies, likewise.
    static constexpr auto historyProposalTable = "NM_ICIMP_HIST_PRO";

protected:
    QString dateTimeColumnType() const override;
    QString blobColumnType() const override;
    // A whole real loses its decimals, 3.0 becoming 3, while 2.5 keeps them.
    QString historyFloatText(const QString &expression) const override;

private:
    SqliteSchemaWriter m_schemaWriter;
};
