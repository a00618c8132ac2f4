/*
 * Converts typed search text to a key of the column's type and throws EVariantError through refuse
 * when it does not fit.
 */
#include "SearchKey.h"

#include "Conversions.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "TextFunctions.h"

#include <QDateTime>
#include <QLocale>

namespace {
[[noreturn]] void refuse(const QString &text, const char *typeName)
{
    throw EVariantError(QStringLiteral("El texto '%1' no se puede convertir a %2")
                            .arg(cutForMessage(text), QString::fromUtf8(typeName)));
}
} // namespace

QVariant SearchKey(const QString &text, std::optional<FieldType> valueType)
{
    if (!valueType)
        return text;
    switch (*valueType) {
    case FieldType::SmallInt: {
        const std::optional<int> number = TryStrToInt(text);
        // The conversion yields a full int, so the 16-bit limits need their own test: 32767 passes
        // and 32768 is refused.
        if (!number || *number < -32768 || *number > 32767)
            refuse(text, "un entero corto");
        return *number;
    }
    case FieldType::Integer: {
        const std::optional<int> number = TryStrToInt(text);
        if (!number)
            refuse(text, "un entero");
        return *number;
    }
    case FieldType::Float: {
        bool ok = false;
        // The order decides between two notations: where the system uses a decimal comma, 1,5 is
        // read by this attempt and 1.5 by the next.
        double number = QLocale::system().toDouble(text, &ok);
        if (!ok)
            number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            refuse(text, "un número");
        return number;
    }
    case FieldType::DateTime: {
        const QDate date = QDate::fromString(text, ShortDateFormat());
        if (!date.isValid())
            refuse(text, "una fecha");
        // The text holds only a date, so the key is midnight of that day.
        return QDateTime(date, QTime(0, 0));
    }
    case FieldType::String:
    case FieldType::Blob:
        break;
    }
    return text;
}
