/*
 * Translates codes master by master through one hash per master, filled either directly by add()
 * or from a table's cells. For a file, readHeader() must succeed first, since it records in
 * m_columns where each column stands; readLine() then finds its cells through those positions.
 * Each line is checked whole, its codes are brought to one spelling, and only then is it stored.
 * Lookups compare the exact text, so both paths depend on codes having that one spelling.
 */
#include "CodeRemap.h"

#include "CodePage.h"
#include "ImportTerms.h"
#include "RuleRecord.h"

#include <array>

namespace {

// In the order of CodeRemap::Master: a master's value is its index here and in m_codes, so the
// enum, this list and the size of m_codes change together.
constexpr std::array<QStringView, 6> names { u"cuenta", u"gasto", u"concepto", u"parafiscal",
    u"provision", u"otro" };
// readLine() asks for these by position: 0 the master, 1 the source code, 2 the target code.
constexpr std::array<QStringView, 3> columns { u"maestro", u"codigo_origen", u"codigo_destino" };

bool isCodeOf(CodeRemap::Master master, const QString &code)
{
    // An account is text, not a number: it must fit the rule's column and be writable in
    // Windows-1252.
    if (master == CodeRemap::Master::Account)
        return !code.isEmpty() && code.size() <= RuleRecord::width(RuleRecord::Column::Account)
            && CodePage::firstNonWindows1252(code) < 0;
    bool ok = false;
    // The conversion also checks the range: "32767" passes, while "40000", "12a" and an empty cell
    // do not.
    code.toShort(&ok);
    return ok;
}

// A number of another spelling ("007") is the same code.
QString canonical(CodeRemap::Master master, const QString &code)
{
    // Call it only on a code isCodeOf() accepted, since toShort() gives 0 for text it cannot read.
    // Accounts keep their leading zeros.
    return master == CodeRemap::Master::Account ? code : QString::number(code.toShort());
}

} // namespace

QString CodeRemap::masterName(Master master)
{
    return names[std::size_t(master)].toString();
}

std::optional<CodeRemap::Master> CodeRemap::masterNamed(const QString &name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name.compare(names[i], Qt::CaseInsensitive) == 0)
            return Master(i);
    return std::nullopt;
}

CodeRemap::Master CodeRemap::itemMaster(const ItemType &type)
{
    switch (type.kind) {
    case ItemKind::Concept:
        return Master::Concept;
    case ItemKind::Parafiscal:
        return Master::Parafiscal;
    case ItemKind::Provision:
        return Master::Provision;
    case ItemKind::Other:
        return Master::Other;
    }
    // Reached only by a kind outside the enumerators; with no default above, the compiler can warn
    // when a new kind lacks its case.
    return Master::Other;
}

QString CodeRemap::masterList()
{
    QStringList quoted;
    for (QStringView name : names)
        quoted << QStringLiteral("'%1'").arg(name);
    return quoted.join(QStringLiteral(", "));
}

// The codes are stored as given, without canonical(): a number added as "007" is not found as "7".
void CodeRemap::add(Master master, const QString &from, const QString &to)
{
    m_codes[std::size_t(master)].insert(from, to);
}

std::optional<QString> CodeRemap::find(Master master, const QString &from) const
{
    const QHash<QString, QString> &codes = m_codes[std::size_t(master)];
    const auto found = codes.constFind(from);
    if (found == codes.cend())
        return std::nullopt;
    return *found;
}

bool CodeRemap::isEmpty() const
{
    for (const QHash<QString, QString> &codes : m_codes)
        if (!codes.isEmpty())
            return false;
    return true;
}

bool CodeRemap::readHeader(const QStringList &header, QString &error)
{
    // Forgets the positions of an earlier header; the codes already in the map stay.
    m_columns.fill(-1);
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString name = header.at(i).trimmed();
        bool known = false;
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (name.compare(columns[c], Qt::CaseInsensitive) == 0) {
                if (m_columns[c] >= 0) {
                    error = ImportTerms::repeatedColumn(name);
                    return false;
                }
                // For the header "codigo_destino,maestro,codigo_origen" m_columns becomes { 1, 2,
                // 0 }.
                m_columns[c] = int(i);
                known = true;
            }
        if (!known) {
            error = ImportTerms::unknownColumn(
                name, QStringLiteral("'maestro', 'codigo_origen', 'codigo_destino'"));
            return false;
        }
    }
    QStringList missing;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (m_columns[c] < 0)
            missing << QStringLiteral("'%1'").arg(columns[c]);
    if (!missing.isEmpty()) {
        error = ImportTerms::missingColumns(missing.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool CodeRemap::readLine(int line, const QStringList &cells, QString &error)
{
    // value() gives an empty string for a position past the end or -1, so a short row is refused
    // by the checks below instead of being read out of range.
    const auto cell = [&](int column) { return cells.value(m_columns[column]).trimmed(); };
    const std::optional<Master> master = masterNamed(cell(0));
    if (!master) {
        error = ImportTerms::badMapMaster(line, cell(0), masterList());
        return false;
    }
    for (int column : { 1, 2 })
        if (!isCodeOf(*master, cell(column))) {
            error = ImportTerms::badMapCode(line, cell(column));
            return false;
        }
    const QString from = canonical(*master, cell(1));
    // Compared after canonical(), so "007" following "7" in the same master is a repetition. Codes
    // put in by add() count too, and two source codes may share a target.
    if (find(*master, from)) {
        error = ImportTerms::repeatedMapCode(line, masterName(*master), from);
        return false;
    }
    add(*master, from, canonical(*master, cell(2)));
    return true;
}
