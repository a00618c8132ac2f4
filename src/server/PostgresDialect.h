#pragma once

#include "PostgresSchemaWriter.h"
#include "SqlDialect.h"

// A database on a server shared by many users, each logged in as a role with rights of its own;
// writers run side by side, and the connection can be lost.
class PostgresDialect : public SqlDialect {
public:
    PostgresDialect();

    SqlBackend backend() const override { return SqlBackend::PostgreSQL; }
    QString driverName() const override;
    QString engineName() const override;
    bool isEmbedded() const override { return false; }
    bool canLoseConnection() const override { return true; }
    std::unique_ptr<ConnectionOpener> opener(const ConnectionSettings &settings) const override;
    ConnectionProblem connectionProblem(const QString &sqlState) const override;
    bool hasRoles() const override { return true; }
    std::unique_ptr<RoleAdministration> roleAdministration() const override;
    QString tablePrivilegeCondition(const QString &table, const QString &privilege) const override;
    QString currentRoleStatement() const override;
    bool hasMoved(const QSqlDatabase &connection) const override;
    QString parameterMarker(int position) const override;
    QString beginTransactionStatement() const override;
    QString lockRowsClause() const override;
    QString insertRowsStatement(const QString &table, const QStringList &columns) const override;
    QString catalogName(const QString &identifier) const override;
    QStringList sessionStatements() const override;
    QString columnName(const QString &reported, const QString &statement) const override;
    QString schemaStatement() const override;
    const SchemaWriter &schemaWriter() const override { return m_schemaWriter; }
    QString companyRulesLockStatement() const override;
    QString triggerExistsStatement(const QString &name, const QString &table) const override;
    QString indexExistsStatement(const QString &name, const QString &schema) const override;
    QString columnsExistStatement(
        const QString &table, const QStringList &columns, const QString &schema) const override;
    std::unique_ptr<ChangeWatcher> changeWatcher(Database &database) const override;
    QString schemaLockStatement() const override;
    QString historyLockStatement() const override;
    bool statementsEndWithConnection() const override { return true; }
    QString historyUserStatement() const override;
    QString historyUserClearStatement() const override;
    QString historyProposalStatement() const override;
    QString historyProposalClearStatement() const override;
    QString sessionRoleExpression() const override;
    QString proposalLockStatement() const override;
    QString readableByEveryoneStatement(const QString &table, const QString &schema) const override;
    bool sealsHistoryInTriggers() const override { return true; }
    QString temporaryTable(const QString &name) const override;
    QString historyTimeText(const QString &column) const override;
    bool isUniqueViolation(const QSqlError &error) const override;
    bool isConnectionLost(const QSqlError &error) const override;
    bool isPermissionDenied(const QSqlError &error) const override;
    bool isBusy(const QSqlError &error) const override;
    QString guardCodeIn(const QString &nativeCode, const QString &engineText) const override;
    QString reasonOf(const QSqlError &error) const override;
    QString writeLockWaitStatement(int milliseconds) const override;
    std::unique_ptr<PreparedStatement> prepare(
        const QSqlDatabase &connection, const QString &text) const override;

    // What the dialect and its schema writer share.
    //
    // A name quoted, so that it reads exactly as the catalog spells it; and an unquoted name of
    // ours (upper case, as the schema writes it) in `schema`.
    static QString quotedName(const QString &name);
    static QString inSchema(const QString &schema, const QString &name);
    // The settings every session starts with, as libpq's options of the connection.
    static QString sessionOptions();
    // The one-number advisory lock key of company `company`'s rules (an SQL expression): one key
    // per 16-bit code, all above the schema's and the history's keys.
    static QString companyLockKey(const QString &company);
    // The one-number advisory lock key of the history's sequence (the schema lock's is one
    // below).
    static constexpr auto historyLockKey = "7265111";
    // The module's user code of the writing transaction, which the history's triggers read.
    static constexpr auto historyUserSetting = "vardel.usuario";
    // Where the transaction's writes come from (WriteOrigin), which the triggers read too.
    static constexpr auto historyOriginSetting = "vardel.origen";
    // The proposed change the writing transaction applies, likewise.
    static constexpr auto historyProposalSetting = "vardel.propuesta";

protected:
    QString dateTimeColumnType() const override;
    QString blobColumnType() const override;
    QString historyFloatText(const QString &expression) const override;

private:
    PostgresSchemaWriter m_schemaWriter;
};
