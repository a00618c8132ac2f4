/*
 * Builds the SQL text that engine-specific writers share for the history, the write guards and the
 * change signals; nothing here runs a statement. Engine differences come in through the virtual
 * hooks (differ, historyNow, historyWriter, historyRole, historyOrigin) and through the dialect's
 * historyValueText().
 */
#include "SchemaWriter.h"

#include "SqlDialect.h"

// A delete has no NEW row, so its key must come from OLD; an update carries the key as it stands
// after the write.
const SchemaWriter::HistoryOperation SchemaWriter::historyOperations[3]
    = { { "A", "INSERT", "NEW" }, { "M", "UPDATE", "NEW" }, { "E", "DELETE", "OLD" } };

// Only a reference is kept, so the dialect must outlive its writer.
SchemaWriter::SchemaWriter(const SqlDialect &dialect)
    : m_dialect(dialect)
{ }

QString SchemaWriter::changeSignalName(const QString &table) const
{
    return table.toUpper() + QStringLiteral("_CHANGED");
}

// The suffixes repeat the codes of historyOperations by hand, so a change to one list needs the
// same change here.
QStringList SchemaWriter::historyTriggerNames(const FieldHistory &history) const
{
    QStringList names;
    for (const char *operation : { "A", "M", "E" })
        names << history.historyTable + u'_' + QLatin1String(operation);
    return names;
}

QString SchemaWriter::historyBaselineStatement(const FieldHistory &history) const
{
    // Each field becomes one SELECT that skips nulls, with ORD_HIST keeping the order of the
    // fields within a row.
    const QString key = history.key.join(QStringLiteral(", "));
    QStringList perField;
    for (qsizetype i = 0; i < history.fields.size(); ++i) {
        const HistoryField &field = history.fields.at(i);
        perField << QStringLiteral(
            "SELECT %1, %2 AS ORD_HIST, '%3' AS CAM_HIST, %4 AS VAL_HIST FROM %5 WHERE %3 IS NOT "
            "NULL")
                        .arg(key, QString::number(i + 1), field.name,
                            m_dialect.historyValueText(field.name, field.type), history.table);
    }
    const QString role = historyRole();
    const bool withRole = !role.isEmpty();
    // Numbering continues after the highest SEC_HIST: with 40 there the first row gets 41, and an
    // empty history starts at 1. The single arg() call replaces all markers in one pass, so a
    // percent sign inside inserted SQL is not taken for a marker.
    return QStringLiteral(
        "INSERT INTO %1 (%2%3) SELECT (SELECT COALESCE(MAX(SEC_HIST), 0) FROM %1) + ROW_NUMBER() "
        "OVER (ORDER BY %4, ORD_HIST), %5, %6, %9, 'L', %4, CAM_HIST, NULL, VAL_HIST%7 FROM (%8) "
        "AS BASE_HIST")
        .arg(history.historyTable, historyColumns(history),
            withRole ? QStringLiteral(", ROL_HIST") : QString(), key, historyNow(), historyWriter(),
            withRole ? QStringLiteral(", ") + role : QString(),
            perField.join(QStringLiteral(" UNION ALL ")), historyOrigin());
}

SchemaWriter::RecordedField SchemaWriter::recordedField(
    const HistoryOperation &operation, const HistoryField &field) const
{
    const QString oldValue = QStringLiteral("OLD.") + field.name;
    const QString newValue = QStringLiteral("NEW.") + field.name;
    const QLatin1String code(operation.code);
    if (code == "A")
        return { newValue + QStringLiteral(" IS NOT NULL"), QStringLiteral("NULL"),
            m_dialect.historyValueText(newValue, field.type) };
    if (code == "E")
        return { oldValue + QStringLiteral(" IS NOT NULL"),
            m_dialect.historyValueText(oldValue, field.type), QStringLiteral("NULL") };
    // A field set from null to a value is recorded too, since differ() counts null as different
    // from any value.
    return { differ(newValue, oldValue), m_dialect.historyValueText(oldValue, field.type),
        m_dialect.historyValueText(newValue, field.type) };
}

SchemaWriter::GuardEvent SchemaWriter::guardEvent(const WriteGuard &guard) const
{
    if (guard.updatedColumns.isEmpty())
        return { QStringLiteral("INSERT"), QString() };
    QStringList changed;
    for (const QString &column : guard.updatedColumns)
        changed << differ(QStringLiteral("NEW.") + column, QStringLiteral("OLD.") + column);
    // UPDATE OF fires when a column is merely named in the SET list, so the WHEN condition drops
    // updates that leave every watched value unchanged.
    return { QStringLiteral("UPDATE OF ") + guard.updatedColumns.join(QStringLiteral(", ")),
        QStringLiteral(" WHEN (%1)").arg(changed.join(QStringLiteral(" OR "))) };
}

// The baseline's SELECT fills these columns by position, so both orders must change together;
// ROL_HIST, when present, follows last.
QString SchemaWriter::historyColumns(const FieldHistory &history)
{
    return QStringLiteral(
        "SEC_HIST, FEC_HIST, USU_HIST, ORI_HIST, OPE_HIST, %1, CAM_HIST, VAL_ANTE, VAL_NUEV")
        .arg(history.key.join(QStringLiteral(", ")));
}

// Being partial, the index holds only rows without a seal, and a row leaves it once HAS_HIST is
// set.
QString SchemaWriter::unsealedIndexStatement(const FieldHistory &history)
{
    return QStringLiteral(
        "CREATE INDEX IF NOT EXISTS %1_SIN_SELLO ON %1 (SEC_HIST) WHERE HAS_HIST IS NULL")
        .arg(history.historyTable);
}

QStringList SchemaWriter::historyBaselineFunctionStatements(
    const FieldHistory &, const QString &) const
{
    return {};
}

QString SchemaWriter::historyBaselineRowCountStatement(const FieldHistory &) const
{
    return {};
}

QString SchemaWriter::historyBaselineBatchStatement(const FieldHistory &) const
{
    return {};
}

QStringList SchemaWriter::historyBaselineEndStatements(const FieldHistory &) const
{
    return {};
}
