#include "PreparedStatement.h"

#include "SqlDialect.h"

QVariant PreparedStatement::typedValue(int column, FieldType type, const SqlDialect &dialect) const
{
    return dialect.fromDatabase(value(column), type);
}
