/*
 * Runs one SQL statement through Qt's QSqlQuery and turns driver failures into SqlError. The mode
 * decides the path: a prepared statement is parsed in the constructor and run() only binds and
 * executes, while a direct one sends its text anew on each run. Rows are then walked with next()
 * and read with value() until finish() ends the run.
 */
#include "QtSqlStatement.h"

#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

namespace {

// Types not listed, an invalid one included, fall to String, the one type for which
// reportedColumns() passes on a length.
FieldType typeOfDriverField(const QSqlField &field)
{
    switch (field.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

} // namespace

QtSqlStatement::QtSqlStatement(
    const QSqlDatabase &connection, SqlStatement statement, const SqlDialect &dialect, Mode mode)
    : PreparedStatement(std::move(statement))
    , m_dialect(dialect)
    , m_mode(mode)
    , m_query(connection)
{
    // Qt wants this set before the query is prepared or executed; rows can then only be walked
    // forwards.
    m_query.setForwardOnly(true);
    // The parameter hides the method of the same name and has been moved from, hence `this->`.
    if (m_mode == Mode::Prepared && !m_query.prepare(this->statement().prepared()))
        fail();
}

// Always throws. The first matching test decides the kind.
void QtSqlStatement::fail() const
{
    const QSqlError error = m_query.lastError();
    SqlError::Kind kind = SqlError::Kind::Other;
    if (m_dialect.isUniqueViolation(error))
        kind = SqlError::Kind::UniqueViolation;
    else if (m_dialect.isConnectionLost(error))
        kind = SqlError::Kind::ConnectionLost;
    else if (m_dialect.isBusy(error))
        kind = SqlError::Kind::Busy;
    throw SqlError(m_dialect.reasonOf(error), kind, m_dialect.guardCodeOf(error));
}

void QtSqlStatement::run(const QVariantList &values)
{
    // Nothing is bound in this mode, so `values` is ignored.
    if (m_mode == Mode::Direct) {
        if (!m_query.exec(statement().prepared()))
            fail();
        return;
    }
    for (int i = 0; i < int(values.size()); ++i)
        m_query.bindValue(i, values.at(i));
    if (!m_query.exec())
        fail();
}

bool QtSqlStatement::returnsRows() const
{
    return m_query.isSelect();
}

QList<ReportedColumn> QtSqlStatement::reportedColumns()
{
    QList<ReportedColumn> columns;
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        const FieldType type = typeOfDriverField(field);
        // Drivers report an unknown length as -1, which becomes 0; a length of 40 stays 40.
        columns << ReportedColumn { field.name(), type,
            type == FieldType::String ? qMax(0, field.length()) : 0 };
    }
    return columns;
}

bool QtSqlStatement::next()
{
    if (m_query.next())
        return true;
    // QSqlQuery returns false both after the last row and on a failed fetch; only the error tells
    // them apart.
    if (m_query.lastError().isValid())
        fail();
    return false;
}

QVariant QtSqlStatement::value(int column) const
{
    return m_query.value(column);
}

int QtSqlStatement::rowsAffected() const
{
    return m_query.numRowsAffected();
}

void QtSqlStatement::finish()
{
    m_query.finish();
}
