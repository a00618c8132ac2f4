#pragma once

#include "SchemaWriter.h"

class PostgresDialect;

// PostgreSQL's guards, history and change signals are triggers that run functions of ours, made
// in the tables' schema; what stands is compared with the catalog's text of each function.
class PostgresSchemaWriter : public SchemaWriter {
public:
    explicit PostgresSchemaWriter(const PostgresDialect &dialect);

    QStringList guardStatements(const WriteGuard &guard, const QString &schema) const override;
    QString guardCurrentStatement(const WriteGuard &guard, const QString &schema) const override;
    QStringList dropGuardStatements(const WriteGuard &guard) const override;
    QStringList changeSignalStatements(const QString &table, const QString &schema) const override;
    QString changeSignalCurrentStatement(
        const QString &table, const QString &schema) const override;
    QStringList historyStatements(
        const FieldHistory &history, const QString &schema) const override;
    QString historyFunctionCurrentStatement(
        const FieldHistory &history, const QString &schema) const override;
    QString historySealBatchStatement(const FieldHistory &history) const override;
    QStringList historyBaselineFunctionStatements(
        const FieldHistory &history, const QString &schema) const override;
    QString historyBaselineRowCountStatement(const FieldHistory &history) const override;
    QString historyBaselineBatchStatement(const FieldHistory &history) const override;
    QStringList historyBaselineEndStatements(const FieldHistory &history) const override;

protected:
    QString differ(const QString &a, const QString &b) const override;
    QString historyNow() const override;
    QString historyWriter() const override;
    QString historyRole() const override;
    QString historyOrigin() const override;

private:
    // The bodies of the functions that keep a write's rows of `history` aside, and that number,
    // seal and move them at the commit.
    QString historyFunctionBody(const FieldHistory &history, const QString &schema) const;
    QString historySealFunctionBody(const FieldHistory &history, const QString &schema) const;
};
