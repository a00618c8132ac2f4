/*
 * Default cell reading, one virtual typedValue() call per column, each passing value() through the
 * dialect; engines may override either step.
 */
#include "PreparedStatement.h"

#include "SqlDialect.h"

QVariant PreparedStatement::typedValue(int column, FieldType type, const SqlDialect &dialect) const
{
    return dialect.fromDatabase(value(column), type);
}

void PreparedStatement::readRow(
    QVariant *cells, const FieldType *types, qsizetype count, const SqlDialect &dialect) const
{
    for (qsizetype i = 0; i < count; ++i)
        cells[i] = typedValue(int(i), types[i], dialect);
}
