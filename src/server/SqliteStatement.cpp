#include "SqliteStatement.h"

#include "SqlDialect.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

SqliteStatement::SqliteStatement(sqlite3 *connection, SqlStatement statement)
    : PreparedStatement(std::move(statement))
    , m_connection(connection)
{
    const QByteArray text = this->statement().prepared().toUtf8();
    if (sqlite3_prepare_v2(m_connection, text.constData(), int(text.size()), &m_statement, nullptr)
        != SQLITE_OK)
        fail();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
    releaseTextBlock();
}

namespace {

constexpr qsizetype largestTextBlock = 8192; // UTF-16 code units
constexpr qsizetype smallestTextBlock = 512;
constexpr int pooledTextLimit = 512; // bytes; longer texts get their own allocation
// A run's first texts get their own allocation: a lookup by key brings one or two values, which
// a block would keep alive with all its unused room for as long as the value is held.
constexpr int ownAllocationTexts = 32;
// Distinct time stamps a run keeps; beyond them each is made from its text.
constexpr qsizetype maximumRunTimes = 4096;

// Decodes well-formed UTF-8 into `out` (room for `bytes` units); returns the units written, or
// -1 when the text is not well-formed (the caller then lets Qt decode it, replacements and all).
// Written out rather than QStringDecoder::appendToBuffer: the decoder's set-up per value cost
// about a sixth more on opening a 100,000-row lookup.
qsizetype decodeUtf8(const unsigned char *in, int bytes, char16_t *out)
{
    char16_t *const start = out;
    const unsigned char *const end = in + bytes;
    while (in < end) {
        // Runs of ASCII, the bulk of most texts: eight bytes at a time, then one by one.
        while (end - in >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, in, sizeof chunk);
            if (chunk & 0x8080808080808080ULL)
                break;
            for (int i = 0; i < 8; ++i)
                out[i] = char16_t(in[i]);
            in += 8;
            out += 8;
        }
        while (in < end && *in < 0x80)
            *out++ = char16_t(*in++);
        if (in == end)
            break;
        const unsigned char lead = *in;
        char32_t code = 0;
        int extra = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            return -1;
        }
        if (end - in <= extra)
            return -1;
        for (int i = 1; i <= extra; ++i) {
            const unsigned char next = in[i];
            if ((next & 0xC0) != 0x80)
                return -1;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return -1;
        in += extra + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            *out++ = char16_t(0xD800 + (code >> 10));
            *out++ = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            *out++ = char16_t(code);
        }
    }
    return out - start;
}

} // namespace

void SqliteStatement::releaseTextBlock() const
{
    if (m_textBlock && !m_textBlock->deref())
        QTypedArrayData<char16_t>::deallocate(m_textBlock);
    m_textBlock = nullptr;
    m_textFree = nullptr;
    m_textLeft = 0;
}

QString SqliteStatement::text(const char *utf8, int bytes) const
{
    if (bytes <= 0 || bytes > pooledTextLimit || ++m_runTexts <= ownAllocationTexts)
        return QString::fromUtf8(utf8, bytes);
    // A UTF-8 text never needs more UTF-16 units than it has bytes; one more for the terminator.
    if (m_textLeft < bytes + 1) {
        releaseTextBlock();
        // Blocks grow with the run, so the room a run leaves unused stays below what it used.
        const qsizetype size = qBound(smallestTextBlock, m_runTextUnits, largestTextBlock);
        auto [header, data] = QTypedArrayData<char16_t>::allocate(size);
        if (!header)
            return QString::fromUtf8(utf8, bytes);
        m_textBlock = header;
        m_textFree = data;
        m_textLeft = size;
    }
    const qsizetype units
        = decodeUtf8(reinterpret_cast<const unsigned char *>(utf8), bytes, m_textFree);
    if (units < 0)
        return QString::fromUtf8(utf8, bytes);
    char16_t *const begin = m_textFree;
    begin[units] = u'\0';
    m_textFree += units + 1;
    m_textLeft -= units + 1;
    m_runTextUnits += units + 1;
    m_textBlock->ref();
    return QString(QString::DataPointer(m_textBlock, begin, units));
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
    SqlError::Kind kind = SqlError::Kind::Other;
    if (unique)
        kind = SqlError::Kind::UniqueViolation;
    else if ((code & 0xff) == SQLITE_BUSY)
        kind = SqlError::Kind::Busy;
    throw SqlError(message, kind,
        SqlDialect::of(SqlBackend::SQLite).guardCodeIn(QString::number(code), message));
}

void SqliteStatement::run(const QVariantList &values)
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    releaseTextBlock();
    m_runTexts = 0;
    m_runTextUnits = 0;
    m_runTimes.clear();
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
                result = sqlite3_bind_blob64(m_statement, i + 1, bytes.constData(),
                    sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = value.toString().toUtf8();
                result = sqlite3_bind_text64(m_statement, i + 1, text.constData(),
                    sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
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

namespace {

// A declared column type read by SQLite's own affinity rules, so that a column has the same type
// whether or not a run brings rows, and whatever its first value holds. Time stamps, which
// SQLite keeps as numbers or text under a numeric affinity, are read as the other engine reads
// them.
FieldType typeOfDeclaration(const QByteArray &declared)
{
    const QByteArray upper = declared.toUpper();
    if (upper.contains("INT"))
        return FieldType::Integer;
    if (upper.contains("CHAR") || upper.contains("CLOB") || upper.contains("TEXT"))
        return FieldType::String;
    if (upper.contains("BLOB"))
        return FieldType::Blob;
    if (upper.contains("REAL") || upper.contains("FLOA") || upper.contains("DOUB"))
        return FieldType::Float;
    if (upper.contains("DATE") || upper.contains("TIME"))
        return FieldType::DateTime;
    return FieldType::Float;
}

FieldType typeOfValue(int storageClass)
{
    switch (storageClass) {
    case SQLITE_INTEGER:
        return FieldType::Integer;
    case SQLITE_FLOAT:
        return FieldType::Float;
    case SQLITE_BLOB:
        return FieldType::Blob;
    default:
        return FieldType::String;
    }
}

} // namespace

QList<ReportedColumn> SqliteStatement::reportedColumns()
{
    QList<ReportedColumn> columns;
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i) {
        ReportedColumn column;
        column.name = QString::fromUtf8(sqlite3_column_name(m_statement, i));
        const char *declared = sqlite3_column_decltype(m_statement, i);
        if (declared && *declared)
            column.type = typeOfDeclaration(QByteArray(declared));
        else if (m_onRow)
            // An expression has no declared type: its first value says what it holds.
            column.type = typeOfValue(sqlite3_column_type(m_statement, i));
        else
            column.untyped = true;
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
    QVariant cell;
    if (!readDirect(column, type, cell))
        cell = PreparedStatement::typedValue(column, type, dialect);
    return cell;
}

void SqliteStatement::readRow(
    QVariant *cells, const FieldType *types, qsizetype count, const SqlDialect &dialect) const
{
    for (qsizetype i = 0; i < count; ++i) {
        const int column = int(i);
        if (readDirect(column, types[i], cells[i]))
            continue;
        if (types[i] != FieldType::DateTime
            || sqlite3_column_type(m_statement, column) != SQLITE_TEXT) {
            cells[i] = PreparedStatement::typedValue(column, types[i], dialect);
            continue;
        }
        const auto *stored
            = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        const int bytes = sqlite3_column_bytes(m_statement, column);
        const auto known = m_runTimes.constFind(QByteArray::fromRawData(stored, bytes));
        if (known != m_runTimes.constEnd()) {
            cells[i] = known.value();
            continue;
        }
        cells[i] = PreparedStatement::typedValue(column, types[i], dialect);
        if (m_runTimes.size() < maximumRunTimes)
            m_runTimes.insert(QByteArray(stored, bytes), cells[i]);
    }
}

namespace {

// A null cell becomes the value where it lies, rather than taking it over from a temporary.
template <typename T> void place(QVariant &cell, T &&value)
{
    std::destroy_at(&cell);
    std::construct_at(&cell, std::forward<T>(value));
}

} // namespace

bool SqliteStatement::readDirect(int column, FieldType type, QVariant &cell) const
{
    // The values a packet holds most, read once into their final form; the rest as the
    // dialect converts them.
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return true;
    case SQLITE_TEXT:
        if (type == FieldType::String) {
            const auto *utf8
                = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
            place(cell, text(utf8, sqlite3_column_bytes(m_statement, column)));
            return true;
        }
        return false;
    case SQLITE_INTEGER:
        if (type == FieldType::Integer || type == FieldType::SmallInt) {
            const sqlite3_int64 number = sqlite3_column_int64(m_statement, column);
            if (number >= std::numeric_limits<int>::min()
                && number <= std::numeric_limits<int>::max()) {
                place(cell, int(number));
                return true;
            }
        }
        return false;
    case SQLITE_FLOAT:
        if (type == FieldType::Float) {
            place(cell, sqlite3_column_double(m_statement, column));
            return true;
        }
        return false;
    default:
        return false;
    }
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
    releaseTextBlock();
}
