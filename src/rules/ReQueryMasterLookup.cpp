/*
 * Turns each master question into a re-query of one auxiliary dataset and reads the answer from
 * the row it is then on. Questions pass through reQuery(), which drops codes that are out of
 * range, sends the rest through the global DtmGnLibre and reports whether a row came back.
 * DtmGnLibre must therefore exist before the first question that is sent.
 */
#include "ReQueryMasterLookup.h"

#include "Field.h"
#include "Ugnlibre.h"
#include "Usclientdataset.h"

#include <algorithm>
#include <limits>

namespace {

// A rule written by another tool may hold a code beyond the small integers the masters are
// asked by (70000 in COD_CONC): no master row can have it, so it is never asked for.
bool askable(const QVariantList &values)
{
    // Only integers are range-checked, the company included; account codes and indicators are
    // texts and pass. 32767 is asked for, 32768 is not.
    return std::all_of(values.cbegin(), values.cend(), [](const QVariant &value) {
        return value.typeId() != QMetaType::Int
            || (value.toInt() >= std::numeric_limits<qint16>::min()
                && value.toInt() <= std::numeric_limits<qint16>::max());
    });
}

bool reQuery(SClientDataSet *master, const QVariantList &values)
{
    if (!askable(values))
        return false;
    // The values are handed over in the order given, company first, so each caller's list must
    // follow the order of its dataset's parameters.
    DtmGnLibre->ReConsultar(master, values);
    return master->recordCount() > 0;
}

QString fieldOf(const SClientDataSet *master, const QString &name)
{
    return master->fieldByName(name)->asString();
}

std::optional<QString> nameOf(
    SClientDataSet *master, const QVariantList &values, const QString &name)
{
    if (!reQuery(master, values))
        return std::nullopt;
    return fieldOf(master, name);
}

} // namespace

ReQueryMasterLookup::ReQueryMasterLookup(SClientDataSet *expenses, SClientDataSet *accounts,
    SClientDataSet *concepts, SClientDataSet *beneficiaries)
    : m_expenses(expenses)
    , m_accounts(accounts)
    , m_concepts(concepts)
    , m_beneficiaries(beneficiaries)
{ }

std::optional<ExpenseRow> ReQueryMasterLookup::expense(int company, int code)
{
    // Name and type are read from the same row after a single request, so nothing may re-query
    // this dataset in between.
    if (!reQuery(m_expenses, { company, code }))
        return std::nullopt;
    return ExpenseRow { fieldOf(m_expenses, QStringLiteral("NOM_GAST")),
        fieldOf(m_expenses, QStringLiteral("TIP_GAST")) };
}

std::optional<QString> ReQueryMasterLookup::accountName(int company, const QString &code)
{
    return nameOf(m_accounts, { company, code }, QStringLiteral("NOM_CUEN"));
}

std::optional<QString> ReQueryMasterLookup::conceptName(int company, int code)
{
    return nameOf(m_concepts, { company, code }, QStringLiteral("NOM_CONC"));
}

std::optional<QString> ReQueryMasterLookup::beneficiaryName(
    int company, int code, const QString &indicator)
{
    return nameOf(m_beneficiaries, { company, code, indicator }, QStringLiteral("NOM_PROV"));
}
