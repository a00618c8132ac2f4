/*
 * Keeps categories and variables in one flat list, in the order they were added, told apart only
 * by a leading blank in the name. A variable's category is not stored: the queries recover it by
 * walking the list and remembering the last category passed, so the order of the add calls decides
 * the grouping.
 */
#include "ReportVariables.h"

#include "Exceptions.h"

namespace {
bool isCategory(const QString &name)
{
    return name.startsWith(u' ');
}
} // namespace

void ReportVariables::addCategory(const QString &name)
{
    m_entries.append({ isCategory(name) ? name : u' ' + name, {} });
}

void ReportVariables::addVariable(const QString &name, const QVariant &value)
{
    // A name with a leading blank would be read back as a category, so it is refused along with
    // empty ones.
    if (name.trimmed().isEmpty() || isCategory(name))
        throw Exception(QStringLiteral("Nombre de variable no válido: «%1».").arg(name));
    m_entries.append({ name, value });
}

bool ReportVariables::contains(const QString &name) const
{
    return find(name) != nullptr;
}

QVariant ReportVariables::value(const QString &name) const
{
    const Entry *entry = find(name);
    // Undeclared and declared without a value look the same here; contains() tells them apart.
    return entry ? entry->value : QVariant();
}

void ReportVariables::setValue(const QString &name, const QVariant &value)
{
    for (auto &entry : m_entries) {
        if (!isCategory(entry.name) && entry.name == name) {
            entry.value = value;
            return;
        }
    }
    throw Exception(QStringLiteral("La variable «%1» no está declarada en el informe.").arg(name));
}

QStringList ReportVariables::categories() const
{
    QStringList result;
    for (const auto &entry : m_entries) {
        if (isCategory(entry.name))
            result.append(entry.name);
    }
    return result;
}

QStringList ReportVariables::variables(const QString &category) const
{
    QStringList result;
    QString current;
    for (const auto &entry : m_entries) {
        // Variables added before the first category are met while current is still empty, so an
        // empty argument lists exactly those.
        if (isCategory(entry.name))
            current = entry.name;
        else if (current == category)
            result.append(entry.name);
    }
    return result;
}

QString ReportVariables::categoryOf(const QString &name) const
{
    QString current;
    for (const auto &entry : m_entries) {
        if (isCategory(entry.name))
            current = entry.name;
        else if (entry.name == name)
            return current;
    }
    return {};
}

const ReportVariables::Entry *ReportVariables::find(const QString &name) const
{
    if (isCategory(name))
        return nullptr;
    // Adding does not check for repeated names; the first entry wins, here as in setValue and
    // categoryOf.
    for (const auto &entry : m_entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}
