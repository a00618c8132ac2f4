/*
 * Turns the values of one dataset column from their stored form into typed ones and back. Reads
 * start in value() or asString(), which take the active record from the dataset, pick the entry at
 * m_index and pass it through normalized() or textOf(); the typed getters then convert that result
 * or raise. Writes end in setValue(), which hands the unconverted value to the dataset, while
 * toStorage() holds the strict rules for what a column accepts. Reading is lenient and writing
 * strict: normalized() raises nothing itself, toStorage() refuses what does not fit. The class
 * keeps no value of its own, only the definition, the position and the lookup settings.
 */
#include "Field.h"

#include "CodePage.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "TextFunctions.h"
#include "ValueText.h"

#include <cmath>
#include <limits>

namespace {

// Day 0 of a date-time held as a floating-point number of days (asFloat of a DateTime field):
// the epoch of OLE automation dates.
QDateTime dayZero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// An invalid QVariant has no type name, so the message says "Empty" for it.
QString typeName(const QVariant &value)
{
    return QString::fromLatin1(value.typeName() ? value.typeName() : "Empty");
}

[[noreturn]] void invalidConversion(const QVariant &value, const char *target)
{
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(typeName(value), QLatin1String(target)));
}

// Also raised for real numbers that fit no integer; those callers pass the number already
// formatted as text.
[[noreturn]] void notAnInteger(const QString &text)
{
    throw EConvertError(
        QStringLiteral("'%1' is not a valid integer value").arg(cutForMessage(text)));
}

// Bool and the character types count as numbers, so true written to an Integer field is stored as
// 1.
bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isFloating(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// Milliseconds since day zero over the 86400000 of one day: 31/12/1899 12:00 is 129600000 ms, so
// 1.5.
double toPlatformDate(const QDateTime &value)
{
    return double(dayZero().msecsTo(value)) / 86400000.0;
}

// Inverse of toPlatformDate(). A fraction of a day is seldom exact in a double, so the product is
// rounded to the nearest millisecond; cutting it could land one millisecond early.
QDateTime fromPlatformDate(double days)
{
    return dayZero().addMSecs(qint64(std::llround(days * 86400000.0)));
}

} // namespace

Field::Field(DataSet *dataSet, const FieldDefinition &definition)
    : QObject(dataSet)
    , m_dataSet(dataSet)
    , m_definition(definition)
{
    // The test compares with the default value and cannot tell "left alone" from "asked for": a
    // calculated field defined with exactly InUpdate and InWhere loses them too. Calling
    // setProviderFlags() after construction gives them back.
    if (m_definition.kind != FieldKind::Data
        && m_definition.providerFlags == (ProviderFlag::InUpdate | ProviderFlag::InWhere))
        m_definition.providerFlags = {};
    // Comes last, once the definition is final. If registration raises, the constructor has not
    // completed, so ~Field() does not run and nothing is unregistered. Until m_index is set, which
    // no method of this class does, the field reads as null.
    if (m_dataSet)
        m_dataSet->registerField(this);
}

Field::~Field()
{
    // A negative index means the field is on no list. The call needs a dataset that is still
    // whole, yet QObject deletes children only after the derived destructor has finished, so a
    // dataset must delete or detach its fields before that point.
    if (m_dataSet && m_index >= 0)
        m_dataSet->unregisterField(this);
}

DataSet *Field::dataSet() const
{
    return m_dataSet;
}
int Field::index() const
{
    return m_index;
}
QString Field::fieldName() const
{
    return m_definition.name;
}
FieldType Field::dataType() const
{
    return m_definition.type;
}
FieldKind Field::fieldKind() const
{
    return m_definition.kind;
}
bool Field::isCalculated() const
{
    return m_definition.kind != FieldKind::Data;
}
int Field::size() const
{
    return m_definition.size;
}
bool Field::isFixedChar() const
{
    return m_definition.fixedChar;
}
bool Field::isRequired() const
{
    return m_definition.required;
}
// Only kept here: toStorage() lets null through for a required field as well, so enforcing the
// flag is up to whoever reads isRequired().
void Field::setRequired(bool required)
{
    m_definition.required = required;
}

QString Field::displayLabel() const
{
    return m_definition.displayLabel.isEmpty() ? m_definition.name : m_definition.displayLabel;
}

// An empty label brings back the field name, and the refusals of toStorage() use the new label
// from then on.
void Field::setDisplayLabel(const QString &label)
{
    m_definition.displayLabel = label;
}
ProviderFlags Field::providerFlags() const
{
    return m_definition.providerFlags;
}
void Field::setProviderFlags(ProviderFlags flags)
{
    m_definition.providerFlags = flags;
}
int Field::tag() const
{
    return m_tag;
}
void Field::setTag(int tag)
{
    m_tag = tag;
}

// The integer widths hold the longest values with their sign: -32768 takes 6 characters and
// -2147483648 takes 11. A String without a size falls back to 20.
int Field::displayWidth() const
{
    switch (m_definition.type) {
    case FieldType::SmallInt:
        return 6;
    case FieldType::Integer:
        return 11;
    case FieldType::Float:
        return 10;
    case FieldType::String:
        return m_definition.size > 0 ? m_definition.size : 20;
    case FieldType::DateTime:
        return 19;
    case FieldType::Blob:
        return 10;
    }
    return 10;
}

// Stores the names without checking or evaluating them, so a misspelt one is not noticed here. The
// lookup dataset is held by a QPointer, which turns null when that dataset is destroyed; readers
// must test it.
void Field::setLookup(const QString &keyFields, DataSet *lookupDataSet,
    const QString &lookupKeyFields, const QString &resultField)
{
    m_lookupKeyFields = keyFields;
    m_lookupDataSet = lookupDataSet;
    m_lookupTargetKeys = lookupKeyFields;
    m_lookupResultField = resultField;
}

// Goes through value(), so an empty stored text counts as null in a String field, and so does
// unreadable text in a DateTime field or the lack of a record.
bool Field::isNull() const
{
    return value().isNull();
}

// Follows the normal write path, so it is refused wherever setValue() is.
void Field::clear()
{
    setValue(QVariant());
}

// Answers without raising. Numbers are measured in 64 bits, before the narrowing to int that
// normalized() does: a stored 40000 is false for SmallInt and true for Integer. Null can be shown
// in a field of any type.
bool Field::canShow(const QVariant &stored) const
{
    if (stored.isNull())
        return true;
    switch (m_definition.type) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        qlonglong number = 0;
        // The type test makes the cast valid, and reading in place spares a conversion.
        if (stored.typeId() == QMetaType::Int) {
            number = *static_cast<const int *>(stored.constData());
        } else if (isFloating(stored)) {
            const double real = stored.toDouble();
            // Written as a negated "inside" test because NaN fails both comparisons and is thus
            // refused. The bounds lie just within the 64-bit range (about 9.22e18), so the
            // rounding that follows cannot overflow.
            if (!(real > -9.2e18 && real < 9.2e18))
                return false;
            number = ValueText::roundToInteger(real);
        } else {
            bool ok = false;
            number = stored.toLongLong(&ok);
            if (!ok)
                return false;
        }
        if (m_definition.type == FieldType::SmallInt)
            return number >= -32768 && number <= 32767;
        return number >= std::numeric_limits<int>::min()
            && number <= std::numeric_limits<int>::max();
    }
    case FieldType::Float: {
        if (stored.typeId() == QMetaType::Double)
            return std::isfinite(*static_cast<const double *>(stored.constData()));
        // normalized() returns text that is no number unchanged, so the type of its result shows
        // whether the conversion worked.
        const QVariant value = normalized(stored);
        return value.typeId() == QMetaType::Double && std::isfinite(value.toDouble());
    }
    case FieldType::DateTime: {
        if (stored.typeId() == QMetaType::QDateTime)
            return static_cast<const QDateTime *>(stored.constData())->isValid();
        // Text in no known layout comes back from normalized() as a null QVariant, which fails the
        // type test.
        const QVariant value = normalized(stored);
        return value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid();
    }
    case FieldType::String:
    case FieldType::Blob:
        return true;
    }
    return true;
}

// The read side: brings whatever the provider or another tool stored to the field's type. The
// result can still be of another type, as text that is no number stays text in a number field, so
// callers that depend on the type must test it, as textOf() and canShow() do.
QVariant Field::normalized(const QVariant &stored) const
{
    if (stored.isNull())
        return QVariant();
    switch (m_definition.type) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        if (stored.typeId() == QMetaType::Int)
            return stored;
        // Tested apart from the other types so that reals are rounded by the same function as in
        // toStorage(), and a value reads as it would have been written.
        if (isFloating(stored))
            return int(ValueText::roundToInteger(stored.toDouble()));
        bool ok = false;
        const qlonglong value = stored.toLongLong(&ok);
        return ok ? QVariant(int(value)) : stored;
    }
    case FieldType::Float: {
        if (stored.typeId() == QMetaType::Double)
            return stored;
        bool ok = false;
        const double value = stored.toDouble(&ok);
        return ok ? QVariant(value) : stored;
    }
    case FieldType::String:
        // Asked at every read of a field: the text is looked at where it lies, not copied.
        if (stored.typeId() == QMetaType::QString)
            return static_cast<const QString *>(stored.constData())->isEmpty() ? QVariant()
                                                                               : stored;
        if (stored.typeId() == QMetaType::QByteArray)
            return CodePage::fromWindows1252(stored.toByteArray());
        return stored.toString();
    case FieldType::DateTime:
        if (stored.typeId() == QMetaType::QDateTime)
            return stored;
        if (stored.typeId() == QMetaType::QDate)
            return QDateTime(stored.toDate(), QTime(0, 0));
        // Unlike in the number fields, text that does not parse becomes null here instead of
        // staying text.
        if (stored.typeId() == QMetaType::QString) {
            const std::optional<QDateTime> value = ValueText::parseDateTime(stored.toString());
            return value ? QVariant(*value) : QVariant();
        }
        return stored.toDateTime();
    case FieldType::Blob:
        if (stored.typeId() == QMetaType::QByteArray)
            return stored;
        if (stored.typeId() == QMetaType::QString)
            return CodePage::toWindows1252(stored.toString());
        return stored.toByteArray();
    }
    return stored;
}

// The write side: returns a value of the field's own type, or null, or raises. For an Integer
// field the text "12" becomes the int 12, a text that does not parse raises EConvertError, and a
// byte array raises EVariantError. Rounded reals are accepted.
QVariant Field::toStorage(const QVariant &value, bool checkText) const
{
    if (value.isNull())
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    // Decided before the switch, so the parsers below never see an empty text.
    if (isText && value.toString().isEmpty())
        return QVariant();

    switch (m_definition.type) {
    case FieldType::SmallInt:
    case FieldType::Integer: {
        qlonglong number = 0;
        if (isText) {
            const std::optional<qlonglong> parsed = ValueText::parseInteger(value.toString());
            if (!parsed)
                notAnInteger(value.toString());
            number = *parsed;
        } else if (isFloating(value)) {
            const double real = value.toDouble();
            // Refuses NaN, infinities and anything too large to round into 64 bits; smaller
            // excesses go on to the range test below, whose message names the limits.
            if (!(real > -9.2e18 && real < 9.2e18))
                notAnInteger(ValueText::formatFloat(real));
            number = ValueText::roundToInteger(real);
        } else if (isNumeric(value)) {
            number = value.toLongLong();
        } else {
            invalidConversion(
                value, m_definition.type == FieldType::SmallInt ? "SmallInt" : "Integer");
        }
        // The limits are 64-bit so that 3000000000 is compared as it is and refused, not wrapped
        // into an int first.
        const qlonglong low
            = m_definition.type == FieldType::SmallInt ? -32768 : std::numeric_limits<int>::min();
        const qlonglong high
            = m_definition.type == FieldType::SmallInt ? 32767 : std::numeric_limits<int>::max();
        if (number < low || number > high)
            throw EDatabaseError(QStringLiteral(
                "El valor %1 no es válido para el campo '%2': debe estar entre %3 y %4")
                                     .arg(number)
                                     .arg(displayLabel())
                                     .arg(low)
                                     .arg(high));
        // Narrowing loses nothing after the range test.
        return int(number);
    }
    case FieldType::Float: {
        if (isText) {
            const std::optional<double> parsed = ValueText::parseFloat(value.toString());
            if (!parsed)
                throw EConvertError(QStringLiteral("'%1' is not a valid floating point value")
                                        .arg(cutForMessage(value.toString())));
            return *parsed;
        }
        if (isNumeric(value))
            return value.toDouble();
        invalidConversion(value, "Double");
    }
    case FieldType::String: {
        QString text;
        // The order matters. Reals are numeric too, and QVariant can turn date-times and byte
        // arrays into text by itself; they are caught first so that they get the formats of
        // ValueText and the Windows-1252 decoding that reads use.
        if (isText)
            text = value.toString();
        else if (isFloating(value))
            text = ValueText::formatFloat(value.toDouble());
        else if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
            text = ValueText::formatDateTime(normalizedDateTime(value).toDateTime());
        else if (value.typeId() == QMetaType::QByteArray)
            text = CodePage::fromWindows1252(value.toByteArray());
        else if (isNumeric(value) || value.canConvert<QString>())
            text = value.toString();
        else
            invalidConversion(value, "String");
        // Catches values that become empty only by conversion, such as an empty byte array, so
        // that they are stored as null like an empty text.
        if (text.isEmpty())
            return QVariant();
        if (checkText) {
            // Windows-1252 has a byte for it, but a database would keep it or cut the text there.
            if (text.contains(QChar(u'\0')))
                throw EDatabaseError(
                    QStringLiteral("El campo '%1' no admite el carácter nulo (U+0000).")
                        .arg(displayLabel()));
            // The position of the first character without a Windows-1252 byte. The message quotes
            // both halves of a surrogate pair, since one half alone is not printable; a Greek
            // capital omega is reported as U+03a9.
            const qsizetype bad = CodePage::firstNonWindows1252(text);
            if (bad >= 0)
                throw EDatabaseError(QStringLiteral(
                    "El campo '%1' no admite el carácter '%2' (U+%3): solo admite caracteres de Windows-1252")
                                         .arg(displayLabel(),
                                             text.mid(bad, text.at(bad).isHighSurrogate() ? 2 : 1))
                                         .arg(uint(text.at(bad).unicode()), 4, 16,
                                             QLatin1Char('0')));
            // Comes after the code page test on purpose: by now each QChar is one character and
            // one byte, so size() is the width the column needs. A size of 0 means no limit.
            if (m_definition.size > 0 && text.size() > m_definition.size)
                throw EDatabaseError(QStringLiteral(
                    "El campo '%1' admite como máximo %2 caracteres y el valor tiene %3")
                                         .arg(displayLabel())
                                         .arg(m_definition.size)
                                         .arg(text.size()));
        }
        return text;
    }
    case FieldType::DateTime: {
        if (isText) {
            const std::optional<QDateTime> parsed = ValueText::parseDateTime(value.toString());
            if (!parsed)
                throw EConvertError(QStringLiteral("'%1' is not a valid date and time")
                                        .arg(cutForMessage(value.toString())));
            return *parsed;
        }
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
            return normalizedDateTime(value);
        // A real is a count of days, so what asFloat() gives for a DateTime field can be written
        // back with setAsFloat(). An int is not taken as days and raises EVariantError.
        if (isFloating(value))
            return fromPlatformDate(value.toDouble());
        invalidConversion(value, "Date");
    }
    // Bytes are kept as they are, even when empty; only text is checked and encoded. The width is
    // not tested for this type.
    case FieldType::Blob:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        if (isText) {
            const QString text = value.toString();
            if (checkText && CodePage::firstNonWindows1252(text) >= 0)
                throw EDatabaseError(
                    QStringLiteral("El campo '%1' solo admite texto de Windows-1252")
                        .arg(displayLabel()));
            return CodePage::toWindows1252(text);
        }
        invalidConversion(value, "Blob");
    }
    return value;
}

// A plain date becomes midnight of that day. Callers must have checked that the value is a QDate
// or QDateTime; KeyMatcher uses it as well, so keys and fields treat dates alike.
QVariant Field::normalizedDateTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    return value.toDateTime();
}

// Null gives an empty string for every type. The type tests are needed because normalized() may
// hand back text in a number field, which toInt() would turn into 0.
QString Field::textOf(const QVariant &stored) const
{
    const QVariant value = normalized(stored);
    if (value.isNull())
        return QString();
    switch (m_definition.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return value.typeId() == QMetaType::Int ? QString::number(value.toInt()) : value.toString();
    case FieldType::Float:
        // A text that is no number (another tool's) is shown as it is stored.
        return value.typeId() == QMetaType::Double ? ValueText::formatFloat(value.toDouble())
                                                   : value.toString();
    case FieldType::String:
        return value.toString();
    case FieldType::DateTime:
        return ValueText::formatDateTime(value.toDateTime());
    case FieldType::Blob:
        return CodePage::fromWindows1252(value.toByteArray());
    }
    return value.toString();
}

// A blob's content is never decoded for display; the case of the marker tells an empty field,
// "(blob)", from a filled one, "(BLOB)".
QString Field::displayTextOf(const QVariant &stored) const
{
    if (m_definition.type == FieldType::Blob)
        return stored.isNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    return textOf(stored);
}

// Names the field by its definition name, not by the display label that the refusals of
// toStorage() use.
void Field::accessError(const char *typeName) const
{
    throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type %2")
                             .arg(m_definition.name, QLatin1String(typeName)));
}

QString Field::asString() const
{
    // textOf() normalizes what is stored itself: no copy of the value on the way.
    if (m_dataSet && m_index >= 0)
        if (const QVariant *record = m_dataSet->recordFor(this);
            record && m_index < m_dataSet->fieldCount())
            return textOf(record[m_index]);
    // Reached without a dataset, position or record; the null value makes it an empty string. The
    // conditions above mirror those of value() and must change together with them.
    return textOf(QVariant());
}

void Field::setAsString(const QString &text)
{
    setValue(text);
}

// Null reads as 0. A DateTime or Blob field raises EDatabaseError, but only when it holds a value,
// as the null test comes first.
int Field::asInteger() const
{
    const QVariant current = value();
    if (current.isNull())
        return 0;
    switch (m_definition.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return current.toInt();
    case FieldType::Float: {
        const double real = current.toDouble();
        // Tested on the real itself, before the cast, and negated so that NaN is refused too.
        if (!(real >= std::numeric_limits<int>::min() && real <= std::numeric_limits<int>::max()))
            notAnInteger(ValueText::formatFloat(real));
        return int(ValueText::roundToInteger(real));
    }
    case FieldType::String: {
        const QString text = current.toString();
        const std::optional<qlonglong> parsed = ValueText::parseInteger(text);
        // The text is parsed in 64 bits and then held against the int range, so "3000000000"
        // raises the same error as a text that is no number.
        if (!parsed || *parsed < std::numeric_limits<int>::min()
            || *parsed > std::numeric_limits<int>::max())
            notAnInteger(text);
        return int(*parsed);
    }
    case FieldType::DateTime:
    case FieldType::Blob:
        accessError("Integer");
    }
    return 0;
}

void Field::setAsInteger(int value)
{
    setValue(value);
}

double Field::asFloat() const
{
    const QVariant current = value();
    if (current.isNull())
        return 0.0;
    switch (m_definition.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float:
        return current.toDouble();
    case FieldType::String: {
        const std::optional<double> parsed = ValueText::parseFloat(current.toString());
        if (!parsed)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value")
                                    .arg(cutForMessage(current.toString())));
        return *parsed;
    }
    // The count of days that fromPlatformDate() reads back.
    case FieldType::DateTime:
        return toPlatformDate(current.toDateTime());
    case FieldType::Blob:
        accessError("Float");
    }
    return 0.0;
}

void Field::setAsFloat(double value)
{
    setValue(value);
}

QDateTime Field::asDateTime() const
{
    const QVariant current = value();
    if (current.isNull())
        return QDateTime();
    switch (m_definition.type) {
    case FieldType::DateTime:
        return current.toDateTime();
    case FieldType::String: {
        const std::optional<QDateTime> parsed = ValueText::parseDateTime(current.toString());
        if (!parsed)
            throw EConvertError(QStringLiteral("'%1' is not a valid date and time")
                                    .arg(cutForMessage(current.toString())));
        return *parsed;
    }
    // Real numbers are read as days from day zero, the same rule toStorage() applies when a real
    // is written to a DateTime field. Integer fields raise instead.
    case FieldType::Float:
        return fromPlatformDate(current.toDouble());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Blob:
        accessError("DateTime");
    }
    return QDateTime();
}

// An invalid date-time is written as null, so the result of asDateTime() on a null field can be
// passed on unchanged.
void Field::setAsDateTime(const QDateTime &value)
{
    setValue(value.isValid() ? QVariant(value) : QVariant());
}

// Only a blob gives its raw bytes. Other types give their text encoded in Windows-1252: an Integer
// 12 becomes the two bytes of "12".
QByteArray Field::asBytes() const
{
    const QVariant current = value();
    if (current.isNull())
        return QByteArray();
    if (m_definition.type == FieldType::Blob)
        return current.toByteArray();
    return CodePage::toWindows1252(asString());
}

void Field::setAsBytes(const QByteArray &value)
{
    // toStorage() turns empty text into null but keeps an empty byte array, so the empty blob has
    // to be made null here.
    if (m_definition.type == FieldType::Blob)
        setValue(value.isEmpty() ? QVariant() : QVariant(value));
    else
        setValue(CodePage::fromWindows1252(value));
}

QString Field::displayText() const
{
    return displayTextOf(value());
}

// The field knows no controls; it asks through the dataset's signal, and without a connected slot
// the call has no effect.
void Field::focusControl()
{
    if (!m_dataSet)
        return;
    bool taken = false;
    emit m_dataSet->focusControlRequested(this, taken);
}

// Reads and writes go to the dataset's active record, which only the dataset knows.

QVariant Field::value() const
{
    // Without a dataset or a position there is nothing to read: null, not an error, unlike
    // setValue().
    if (!m_dataSet || m_index < 0)
        return QVariant();
    const QVariant *record = m_dataSet->recordFor(this);
    // The record is a bare pointer that carries no length, so the position is held against the
    // field count before it is indexed.
    if (!record || m_index >= m_dataSet->fieldCount())
        return QVariant();
    return normalized(record[m_index]);
}

// Whether the dataset's state allows the write is left to the dataset; only a field without one is
// refused here.
void Field::setValue(const QVariant &value)
{
    if (!m_dataSet)
        throw EDatabaseError(
            QStringLiteral("Field '%1' belongs to no dataset").arg(m_definition.name));
    m_dataSet->setFieldValue(this, value);
}

// The dataset's answer is returned as it comes, without passing through normalized() here.
QVariant Field::oldValue() const
{
    return m_dataSet ? m_dataSet->oldValueOf(this) : QVariant();
}

QVariant Field::newValue() const
{
    return value();
}
