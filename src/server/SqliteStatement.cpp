#include "SqliteStatement.h"

#include <sqlite3.h>

#include <limits>

SqliteStatement::SqliteStatement(sqlite3 *connection, SqlStatement statement)
    : PreparedStatement(std::move(statement))
    , m_connection(connection)
{
    const QByteArray text = this->statement().prepared().toUtf8();
    if (sqlite3_prepare_v2(m_connection, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
        fail();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::fail()
{
    const int code = sqlite3_extended_errcode(m_connection);
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_connection));
    if (m_statement)
        sqlite3_reset(m_statement);
    m_rowPending = false;
    m_onRow = false;
    const bool unique = code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE;
    throw SqlError(message, unique ? SqlError::Kind::UniqueViolation : SqlError::Kind::Other);
}

void SqliteStatement::run(const QVariantList &values)
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_rowPending = false;
    m_onRow = false;
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant &value = values.at(i);
        int result = SQLITE_OK;
        if (value.isNull()) {
            result = sqlite3_bind_null(m_statement, i + 1);
        } else {
            switch (value.metaType().id()) {
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UInt:
            case QMetaType::Bool:
                result = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
                break;
            case QMetaType::Double:
                result = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                result = sqlite3_bind_blob64(m_statement, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()),
                                             SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = value.toString().toUtf8();
                result = sqlite3_bind_text64(m_statement, i + 1, text.constData(), sqlite3_uint64(text.size()),
                                             SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (result != SQLITE_OK)
            fail();
    }
    step();
    m_rowPending = m_onRow;
    m_changes = sqlite3_changes(m_connection);
}

void SqliteStatement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        m_onRow = true;
        return;
    }
    m_onRow = false;
    if (result != SQLITE_DONE)
        fail();
    // Done: the implicit read transaction ends here, not when the statement is next run.
    sqlite3_reset(m_statement);
}

bool SqliteStatement::returnsRows() const
{
    return sqlite3_column_count(m_statement) > 0;
}

QList<ReportedColumn> SqliteStatement::reportedColumns()
{
    QList<ReportedColumn> columns;
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i) {
        ReportedColumn column;
        column.name = QString::fromUtf8(sqlite3_column_name(m_statement, i));
        // An expression has no declared type: its first value says what it holds.
        switch (m_onRow ? sqlite3_column_type(m_statement, i) : SQLITE_TEXT) {
        case SQLITE_INTEGER:
            column.type = FieldType::Integer;
            break;
        case SQLITE_FLOAT:
            column.type = FieldType::Float;
            break;
        case SQLITE_BLOB:
            column.type = FieldType::Blob;
            break;
        default:
            column.type = FieldType::String;
            break;
        }
        columns << column;
    }
    return columns;
}

bool SqliteStatement::next()
{
    if (m_rowPending) {
        m_rowPending = false;
        return true;
    }
    if (!m_onRow)
        return false;
    step();
    return m_onRow;
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
    }
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        return QByteArray(bytes, sqlite3_column_bytes(m_statement, column));
    }
    default:
        return {};
    }
}

QVariant SqliteStatement::typedValue(int column, FieldType type, const SqlDialect &dialect) const
{
    // The values a packet holds most, read once into their final form; the rest as the
    // dialect converts them.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT:
        if (type == FieldType::String) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
            return QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
        }
        break;
    case SQLITE_INTEGER:
        if (type == FieldType::Integer || type == FieldType::SmallInt) {
            const sqlite3_int64 number = sqlite3_column_int64(m_statement, column);
            if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
                return int(number);
        }
        break;
    case SQLITE_FLOAT:
        if (type == FieldType::Float)
            return sqlite3_column_double(m_statement, column);
        break;
    default:
        break;
    }
    return PreparedStatement::typedValue(column, type, dialect);
}

int SqliteStatement::rowsAffected() const
{
    return m_changes;
}

void SqliteStatement::finish()
{
    m_rowPending = false;
    m_onRow = false;
    sqlite3_reset(m_statement);
}
