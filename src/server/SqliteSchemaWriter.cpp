#include "SqliteSchemaWriter.h"

#include "HistoryChain.h"
#include "SqliteDialect.h"
#include "WriteOrigin.h"

namespace {

// The dialect's, by the short names the statements below are written with.
QString textLiteral(const QString &text)
{
    return SqlDialect::textLiteral(text);
}

// SQLite raises no code of its own: the code leads the text, which the server reads it from.
QString raisedText(const GuardRefusal &refusal)
{
    return refusal.code + QStringLiteral(": ") + refusal.message;
}

// The one-row table of the transaction's user and origin (SqliteDialect::historyUserStatement()).
QString userTableStatement()
{
    return QStringLiteral("CREATE TABLE %1 (UNO INTEGER PRIMARY KEY CHECK (UNO = 1), USU_HIST "
                          "VARCHAR(64), ORI_HIST VARCHAR(%2))")
        .arg(QLatin1String(SqliteDialect::historyUserTable),
            QString::number(HistoryChain::originSize));
}

} // namespace

SqliteSchemaWriter::SqliteSchemaWriter(const SqliteDialect &dialect)
    : SchemaWriter(dialect)
{ }

QStringList SqliteSchemaWriter::guardStatements(const WriteGuard &guard, const QString &) const
{
    // SQLite has one writer at a time (writes begin with BEGIN IMMEDIATE; a lone statement that
    // finds its snapshot stale fails instead of writing), so the checks and the write are atomic
    // without more.
    const GuardEvent fired = guardEvent(guard);
    QString body;
    for (const GuardRefusal &refusal : guard.refusals)
        body += QStringLiteral(" SELECT RAISE(ABORT, %1) WHERE %2;")
                    .arg(textLiteral(raisedText(refusal)), refusal.condition);
    return { QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(guard.name),
        QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW%4 BEGIN%5 END")
            .arg(guard.name, fired.event, guard.table, fired.when, body) };
}

QString SqliteSchemaWriter::guardCurrentStatement(
    const WriteGuard &guard, const QString &schema) const
{
    // SQLite keeps a trigger's statement as it was given.
    return QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = %1 "
                          "AND tbl_name = %2 AND sql = %3")
        .arg(textLiteral(guard.name), textLiteral(guard.table),
            textLiteral(guardStatements(guard, schema).constLast()));
}

QStringList SqliteSchemaWriter::dropGuardStatements(const WriteGuard &guard) const
{
    return { QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(guard.name) };
}

QStringList SqliteSchemaWriter::changeSignalStatements(const QString &, const QString &) const
{
    return {};
}

QString SqliteSchemaWriter::changeSignalCurrentStatement(const QString &, const QString &) const
{
    return {};
}

QStringList SqliteSchemaWriter::historyTriggerStatements(const FieldHistory &history) const
{
    const QString table = history.table;
    const QString historyTable = history.historyTable;
    const QStringList triggers = historyTriggerNames(history);
    QStringList creations;
    for (int i = 0; i < 3; ++i) {
        const HistoryOperation &operation = historyOperations[i];
        QStringList key;
        for (const QString &column : history.key)
            key << QLatin1String(operation.row) + u'.' + column;
        QString body;
        for (const HistoryField &field : history.fields) {
            const RecordedField rows = recordedField(operation, field);
            body += QStringLiteral(
                " INSERT INTO %1 (%2, PRO_HIST) SELECT (SELECT COALESCE(MAX(SEC_HIST), 0) + 1 "
                "FROM %1), %3, %4, %11, '%5', %6, '%7', %8, %9, (SELECT PRO_HIST FROM %12) WHERE "
                "%10;")
                        .arg(historyTable, historyColumns(history), historyNow(), historyWriter(),
                            QLatin1String(operation.code), key.join(QStringLiteral(", ")),
                            field.name, rows.before, rows.after)
                        .arg(rows.when, historyOrigin(),
                            QLatin1String(SqliteDialect::historyProposalTable));
        }
        creations << QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON %3 FOR EACH ROW BEGIN%4 END")
                         .arg(triggers.at(i), QLatin1String(operation.event), table, body);
    }
    return creations;
}

QStringList SqliteSchemaWriter::historyStatements(
    const FieldHistory &history, const QString &) const
{
    // The user's table is made again as it is now: it holds a row only inside a writing
    // transaction, and an earlier one lacks the origin.
    QStringList statements { QStringLiteral("DROP TABLE IF EXISTS %1")
                                 .arg(QLatin1String(SqliteDialect::historyUserTable)),
        userTableStatement(),
        // The proposal a transaction applies, beside its user (PendingChanges).
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (UNO INTEGER PRIMARY KEY CHECK (UNO = 1), "
                       "PRO_HIST INTEGER NOT NULL)")
            .arg(QLatin1String(SqliteDialect::historyProposalTable)) };
    const QStringList triggers = historyTriggerNames(history);
    const QStringList creations = historyTriggerStatements(history);
    for (int i = 0; i < 3; ++i)
        statements << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(triggers.at(i))
                   << creations.at(i);
    return statements << unsealedIndexStatement(history);
}

QString SqliteSchemaWriter::historyFunctionCurrentStatement(
    const FieldHistory &history, const QString &) const
{
    // SQLite keeps each trigger's creation as it was given: triggers made by an earlier version
    // read differently, as does the user's table without the origin.
    const QStringList triggers = historyTriggerNames(history);
    const QStringList creations = historyTriggerStatements(history);
    QStringList same;
    for (int i = 0; i < 3; ++i)
        same << QStringLiteral("EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND "
                               "name = %1 AND sql = %2)")
                    .arg(textLiteral(triggers.at(i)), textLiteral(creations.at(i)));
    same << QStringLiteral("EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                           "%1 AND sql = %2)")
                .arg(textLiteral(QLatin1String(SqliteDialect::historyUserTable)),
                    textLiteral(userTableStatement()));
    return QStringLiteral("SELECT 1 WHERE ") + same.join(QStringLiteral(" AND "));
}

QString SqliteSchemaWriter::differ(const QString &a, const QString &b) const
{
    return a + QStringLiteral(" IS NOT ") + b;
}

QString SqliteSchemaWriter::historyNow() const
{
    return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}

QString SqliteSchemaWriter::historyWriter() const
{
    // The module's user code handed over for the transaction, else "?": a file has no users.
    return QStringLiteral("COALESCE((SELECT NULLIF(USU_HIST, '') FROM %1), '?')")
        .arg(QLatin1String(SqliteDialect::historyUserTable));
}

QString SqliteSchemaWriter::historyRole() const
{
    return {};
}

QString SqliteSchemaWriter::historyOrigin() const
{
    return QStringLiteral("COALESCE((SELECT NULLIF(ORI_HIST, '') FROM %1), '%2')")
        .arg(QLatin1String(SqliteDialect::historyUserTable), WriteOrigin::other);
}

QString SqliteSchemaWriter::historySealBatchStatement(const FieldHistory &history) const
{
    // substr() of a blob counts bytes: each seal is found at once, wherever it lies.
    return QStringLiteral("UPDATE %1 SET HAS_HIST = CAST(substr(:SELLOS, (SEC_HIST - :DESDE - 1) "
                          "* %2 + 1, %2) AS TEXT) WHERE SEC_HIST > :DESDE AND SEC_HIST <= :HASTA")
        .arg(history.historyTable, QString::number(sealWidth));
}
