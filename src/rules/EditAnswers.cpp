/*
 * Each question goes through kept(), which looks in the map for that kind of master and turns to
 * the source only when the key is new. The company is part of every key, so answers for two
 * companies never mix.
 */
#include "EditAnswers.h"

namespace {

// A nullopt is stored like a row, so a missing code is not asked for again until forget(). ask()
// runs before the insertion: if it throws, nothing is kept and the next call asks again.
template <typename Answers, typename Key, typename Ask>
typename Answers::mapped_type kept(Answers &answers, const Key &key, Ask ask)
{
    auto found = answers.find(key);
    if (found == answers.end())
        found = answers.emplace(key, ask()).first;
    return found->second;
}

} // namespace

EditAnswers::EditAnswers(MasterLookup &source)
    : m_source(source)
{ }

void EditAnswers::forget()
{
    m_expenses.clear();
    m_accounts.clear();
    m_concepts.clear();
    m_beneficiaries.clear();
}

std::optional<ExpenseRow> EditAnswers::expense(int company, int code)
{
    return kept(
        m_expenses, std::pair(company, code), [&] { return m_source.expense(company, code); });
}

std::optional<QString> EditAnswers::accountName(int company, const QString &code)
{
    return kept(
        m_accounts, std::pair(company, code), [&] { return m_source.accountName(company, code); });
}

std::optional<QString> EditAnswers::conceptName(int company, int code)
{
    return kept(
        m_concepts, std::pair(company, code), [&] { return m_source.conceptName(company, code); });
}

std::optional<QString> EditAnswers::beneficiaryName(int company, int code, const QString &indicator)
{
    return kept(m_beneficiaries, std::tuple(company, code, indicator),
        [&] { return m_source.beneficiaryName(company, code, indicator); });
}
