/*
 * Prepares a search key once and then compares it with stored values row by row. The constructor
 * pairs each key field name with its value by position and converts the value to the field's type,
 * raising if that fails. keyMatches() brings a stored value to the same type through
 * Field::normalized() and compares the two under the locate options. The prepared keys point to
 * the dataset's fields, which must outlive the matcher.
 */
#include "KeyMatcher.h"

#include "DataSetError.h"
#include "Exceptions.h"
#include "ValueText.h"

#include <optional>

namespace {

QString variantTypeName(const QVariant &value)
{
    return QString::fromLatin1(value.typeName() ? value.typeName() : "Empty");
}

} // namespace

// Splits a list of names, trims them and drops the empty ones: " A; B;;" gives A and B. Order and
// repeats are kept, since the key values are paired with the names by position.
QStringList KeyMatcher::names(const QString &list)
{
    // One name, the common case, without splitting.
    if (!list.contains(u';')) {
        const QString trimmed = list.trimmed();
        return trimmed.isEmpty() ? QStringList() : QStringList { trimmed };
    }
    QStringList result;
    for (const QString &name : list.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

KeyMatcher::KeyMatcher(const DataSet &dataSet, const QString &keyFields, const QVariant &keyValues,
    LocateOptions options)
    : m_options(options)
{
    const QStringList keyNames = names(keyFields);
    if (keyNames.isEmpty())
        failOn(dataSet, QStringLiteral("No key fields given"));
    QVariantList values;
    if (keyNames.size() == 1) {
        // A single key may come bare or as a list of one, which is unwrapped.
        if (keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1)
            values.append(keyValues.toList().first());
        else
            values.append(keyValues);
    } else {
        // Several keys need a list of exactly as many values, checked before any pairing so that
        // values.at(i) below stays in range.
        if (keyValues.typeId() != QMetaType::QVariantList
            || keyValues.toList().size() != keyNames.size())
            failOn(dataSet,
                QStringLiteral("%1 key values are needed for the key fields \"%2\"")
                    .arg(keyNames.size())
                    .arg(keyFields));
        values = keyValues.toList();
    }
    m_keys.reserve(std::size_t(keyNames.size()));
    for (qsizetype i = 0; i < keyNames.size(); ++i) {
        Key key;
        key.field = dataSet.fieldByName(keyNames.at(i));
        const QVariant &value = values.at(i);
        const bool isText = value.typeId() == QMetaType::QString;
        // Empty text means null, as it does when a field is written, so searching for "" finds the
        // rows where the field is null. No conversion is tried, whatever the field's type.
        if (value.isNull() || (isText && value.toString().isEmpty())) {
            key.isNull = true;
            m_keys.push_back(std::move(key));
            continue;
        }
        auto refuse = [&](const char *target) {
            throw EVariantError(
                QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                    .arg(variantTypeName(value), QLatin1String(target)));
        };
        switch (key.field->dataType()) {
        case FieldType::String:
            key.isText = true;
            // Uses the same formats as Field::toStorage(), so a key given as a real matches the
            // text a String field stored from that real.
            key.text = value.typeId() == QMetaType::QDateTime
                ? ValueText::formatDateTime(value.toDateTime())
                : (value.typeId() == QMetaType::Double ? ValueText::formatFloat(value.toDouble())
                                                       : value.toString());
            // Stripped once here and from the stored text in keyMatches(), so "C" finds "C   ".
            if (key.field->isFixedChar())
                key.text = ValueText::withoutTrailingBlanks(key.text);
            break;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Float: {
            // All number fields compare as double. The text "3.5" is therefore a valid key for an
            // Integer field; it just equals no whole number.
            std::optional<double> number;
            if (isText) {
                number = ValueText::parseFloat(value.toString());
            } else {
                bool ok = false;
                const double converted = value.toDouble(&ok);
                if (ok && value.typeId() != QMetaType::QDateTime)
                    number = converted;
            }
            // refuse() throws on every call, so the value is dereferenced only when there is one.
            if (!number)
                refuse(key.field->dataType() == FieldType::Float ? "Double" : "Integer");
            key.value = *number;
            break;
        }
        case FieldType::DateTime: {
            std::optional<QDateTime> moment;
            if (isText)
                moment = ValueText::parseDateTime(value.toString());
            else if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
                moment = Field::normalizedDateTime(value).toDateTime();
            if (!moment)
                refuse("Date");
            key.value = *moment;
            break;
        }
        case FieldType::Blob:
            key.value = value.toByteArray();
            break;
        }
        m_keys.push_back(std::move(key));
    }
}

// A null key matches null alone, and a null stored value matches no other key; both are settled
// before any comparison by type.
bool KeyMatcher::keyMatches(const Key &key, const QVariant &stored) const
{
    const QVariant value = key.field->normalized(stored);
    if (key.isNull)
        return value.isNull();
    if (value.isNull())
        return false;
    if (key.isText) {
        QString text = value.toString();
        if (key.field->isFixedChar())
            text = ValueText::withoutTrailingBlanks(text);
        const Qt::CaseSensitivity sensitivity = m_options.testFlag(LocateOption::CaseInsensitive)
            ? Qt::CaseInsensitive
            : Qt::CaseSensitive;
        // With PartialKey the stored text only has to begin with the key: "Gar" finds "Garza". The
        // options apply to text keys; the types below compare for plain equality.
        return m_options.testFlag(LocateOption::PartialKey)
            ? text.startsWith(key.text, sensitivity)
            : text.compare(key.text, sensitivity) == 0;
    }
    switch (key.field->dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
        // Every int is exact in a double, so integer keys compare exactly; reals must be equal
        // without tolerance.
        return value.toDouble() == key.value.toDouble();
    case FieldType::DateTime:
        return value.toDateTime() == key.value.toDateTime();
    case FieldType::Blob:
        return value.toByteArray() == key.value.toByteArray();
    // Non-null String keys have isText set and returned above; the case keeps the switch complete.
    case FieldType::String:
        break;
    }
    return true;
}
