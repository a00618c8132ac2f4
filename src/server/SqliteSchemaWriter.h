#pragma once

#include "SchemaWriter.h"

class SqliteDialect;

// SQLite's guards and history are triggers whose statements the file keeps as given; there are
// no change signals, since a connection learns of other connections' commits from the file.
class SqliteSchemaWriter : public SchemaWriter {
public:
    explicit SqliteSchemaWriter(const SqliteDialect &dialect);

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

protected:
    QString differ(const QString &a, const QString &b) const override;
    QString historyNow() const override;
    QString historyWriter() const override;
    QString historyRole() const override;
    QString historyOrigin() const override;

private:
    // The creations of the history's three triggers, in historyTriggerNames() order.
    QStringList historyTriggerStatements(const FieldHistory &history) const;
};
