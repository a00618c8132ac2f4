#include "SqlDialect.h"

#include "Exceptions.h"
#include "PostgresDialect.h"
#include "SqliteDialect.h"
#include "TextFunctions.h"
#include "ValueText.h"

#include <QDateTime>
#include <QSqlError>

#include <optional>

namespace {

// SQLite keeps date-times as this text; it sorts and compares like the time it holds.
constexpr auto storedDateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";

// Reads the stored layout by hand: QDateTime::fromString asks the C library for the local
// time zone about ten times per value, and the C library checks its zone file each time, which
// made reading the time stamps the dearest part of fetching rules. Any other text: nothing.
std::optional<QDateTime> storedDateTime(QStringView text)
{
    if (text.size() != 23 || text[4] != u'-' || text[7] != u'-' || text[10] != u' '
        || text[13] != u':' || text[16] != u':' || text[19] != u'.')
        return std::nullopt;
    bool ok = true;
    auto number = [&](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t digit = text[i].unicode();
            if (digit < u'0' || digit > u'9')
                ok = false;
            value = value * 10 + (digit - u'0');
        }
        return value;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
    if (!ok || !date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

} // namespace

const SqlDialect &SqlDialect::of(SqlBackend backend)
{
    // Never destroyed: a connection closed while the program ends still finds its dialect.
    static const SqlDialect *const sqlite = new SqliteDialect();
    static const SqlDialect *const postgres = new PostgresDialect();
    switch (backend) {
    case SqlBackend::SQLite:
        return *sqlite;
    case SqlBackend::PostgreSQL:
        return *postgres;
    }
    return *sqlite;
}

QString SqlDialect::columnType(FieldType type, int size) const
{
    switch (type) {
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Float:
        return QStringLiteral("DOUBLE PRECISION");
    case FieldType::String:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case FieldType::DateTime:
        return dateTimeColumnType();
    case FieldType::Blob:
        return blobColumnType();
    }
    return {};
}

QVariant SqlDialect::toDatabase(const QVariant &value, FieldType type, const QString &what) const
{
    if (value.isNull())
        return {};
    bool converted = true;
    QVariant result;
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        const qlonglong number = value.toLongLong(&converted);
        if (converted && type == FieldType::SmallInt && (number < -32768 || number > 32767))
            converted = false;
        result = number;
        break;
    }
    case FieldType::Float:
        result = value.toDouble(&converted);
        break;
    case FieldType::String:
        result = value.toString();
        break;
    case FieldType::DateTime: {
        const QDateTime time = value.toDateTime();
        converted = time.isValid();
        result = time.toString(QLatin1String(storedDateTimeFormat));
        break;
    }
    case FieldType::Blob:
        result = value.toByteArray();
        break;
    }
    if (!converted)
        throw EConvertError(QStringLiteral("'%1' no es un valor válido para %2.")
                                .arg(cutForMessage(value.toString()), what));
    return result;
}

QVariant SqlDialect::fromDatabase(const QVariant &value, FieldType type) const
{
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return value.toInt();
    case FieldType::Float: {
        bool converted = false;
        const double number = value.toDouble(&converted);
        // Text another tool stored in a number column is handed on as it is, to be shown as
        // stored rather than as a zero.
        return converted ? QVariant(number) : value;
    }
    case FieldType::String:
        // A number in a text column reads as a field writes numbers (ValueText): a whole one
        // without a decimal part.
        return value.typeId() == QMetaType::Double ? ValueText::formatFloat(value.toDouble())
                                                   : value.toString();
    case FieldType::DateTime:
        if (value.metaType().id() == QMetaType::QDateTime)
            return value;
        {
            const QString text = value.toString();
            if (const std::optional<QDateTime> stored = storedDateTime(text))
                return *stored;
            QDateTime time = QDateTime::fromString(text, QLatin1String(storedDateTimeFormat));
            if (!time.isValid())
                time = QDateTime::fromString(text, Qt::ISODateWithMs);
            // An unreadable text is handed on as it is: the dataset then says which field fails.
            return time.isValid() ? QVariant(time) : value;
        }
    case FieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

QString SqlDialect::historyValueText(const QString &expression, FieldType type) const
{
    if (type != FieldType::Float)
        return QStringLiteral("CAST(%1 AS TEXT)").arg(expression);
    // A tax number is a whole number, which each engine would otherwise print its own way.
    return historyFloatText(expression);
}

QString SqlDialect::guardCodeOf(const QSqlError &error) const
{
    return guardCodeIn(error.nativeErrorCode(), error.databaseText());
}

QString SqlDialect::reasonOf(const QSqlError &error) const
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

QString SqlDialect::textLiteral(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
}
