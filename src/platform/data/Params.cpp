/*
 * Keeps a command's named, typed parameters and finds the parameter names in its text. markerNames
 * scans the text for markers, and assignNames rebuilds the list from such names while keeping the
 * parameters that already exist. Values are then set through the individual parameters and copied
 * out together by values(). Names compare without regard to case throughout.
 */
#include "Params.h"

#include "Exceptions.h"

#include <algorithm>

Param::Param(QString name, FieldType type, QVariant value)
    : m_name(std::move(name))
    , m_type(type)
    , m_value(std::move(value))
{ }

void Param::setAsSmallInt(int value)
{
    // The check comes before any assignment, so a refused value leaves the parameter's type and
    // value as they were.
    if (value < -32768 || value > 32767)
        throw EConvertError(QStringLiteral(
            "%1 is out of range for parameter '%2', a small integer (-32768 to 32767)")
                                .arg(value)
                                .arg(m_name));
    m_type = FieldType::SmallInt;
    m_value = value;
}

void Param::setAsInteger(int value)
{
    m_type = FieldType::Integer;
    m_value = value;
}

void Param::setAsString(const QString &value)
{
    m_type = FieldType::String;
    m_value = value;
}

ParamValue Param::toParamValue() const
{
    return ParamValue { m_name, m_type, m_value };
}

Param &Params::add(const QString &name, FieldType type, const QVariant &value)
{
    // Each parameter has its own allocation, so references handed out earlier stay valid when the
    // vector grows. A repeated name is not refused; find() then returns the first one.
    m_params.push_back(std::make_unique<Param>(name, type, value));
    return *m_params.back();
}

Param *Params::find(const QString &name)
{
    for (const auto &param : m_params) {
        if (param->name().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    }
    return nullptr;
}

Param &Params::byName(const QString &name)
{
    if (Param *param = find(name))
        return *param;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

Param &Params::at(int index)
{
    if (index < 0 || index >= count())
        throw EDatabaseError(QStringLiteral("Parameter index %1 out of bounds (%2 parameters)")
                                 .arg(index)
                                 .arg(count()));
    return *m_params[std::size_t(index)];
}

int Params::count() const
{
    return int(m_params.size());
}

void Params::clear()
{
    m_params.clear();
}

QList<ParamValue> Params::values() const
{
    QList<ParamValue> values;
    values.reserve(qsizetype(m_params.size()));
    for (const auto &param : m_params)
        values.append(param->toParamValue());
    return values;
}

// Walks the text once, skipping quoted parts and comments, and collects each name that follows a
// single colon. For "a = :Id and b = ':x' or c = :id" the result is just Id.
QStringList Params::markerNames(const QString &commandText)
{
    QStringList names;
    const qsizetype n = commandText.size();
    auto isNameStart = [](QChar c) { return c.isLetter() || c == u'_'; };
    auto isNamePart = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = commandText.at(i);
        const QChar next = i + 1 < n ? commandText.at(i + 1) : QChar();
        if (c == u'\'' || c == u'"') {
            // Quoted text or a quoted name; a doubled quote stays inside.
            ++i;
            // In 'it''s' the doubled quote is stepped over as a pair, so the scan stays inside the
            // text. A quote that is never closed runs to the end.
            while (i < n) {
                if (commandText.at(i) == c) {
                    if (i + 1 < n && commandText.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == u'-' && next == u'-') {
            while (i < n && commandText.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = commandText.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':' && next == u':') {
            // Both colons are consumed together; otherwise the second one in "x::int" would start
            // a marker named int.
            i += 2;
        } else if (c == u':' && isNameStart(next)) {
            const qsizetype start = ++i;
            while (i < n && isNamePart(commandText.at(i)))
                ++i;
            const QString name = commandText.mid(start, i - start);
            // A repeated marker is listed once, in its first spelling and position.
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        } else {
            ++i;
        }
    }
    return names;
}

// The result follows the order of the given names. A parameter whose name matches moves over with
// its type, value and old spelling, new names start as String, and parameters not named are
// destroyed, along with the validity of references to them.
void Params::assignNames(const QStringList &names)
{
    std::vector<std::unique_ptr<Param>> assigned;
    assigned.reserve(std::size_t(names.size()));
    for (const QString &name : names) {
        auto kept = std::find_if(
            m_params.begin(), m_params.end(), [&](const std::unique_ptr<Param> &param) {
                // Entries already moved out are null and must be skipped, so a name given twice
                // gets a new parameter the second time.
                return param && param->name().compare(name, Qt::CaseInsensitive) == 0;
            });
        if (kept != m_params.end())
            assigned.push_back(std::move(*kept));
        else
            assigned.push_back(std::make_unique<Param>(name, FieldType::String));
    }
    m_params = std::move(assigned);
}
