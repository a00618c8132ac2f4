#pragma once

#include "RuleCore.h"

#include <map>
#include <tuple>
#include <utility>

// The masters' answers kept while one record is typed: a name is asked of the source once per
// code and company, however many fields are typed after it, so that each field written asks
// only the name whose code it changed. forget() drops them all; the record's next edit asks
// again, and so sees what a master became in between. The source is not owned.
class EditAnswers : public MasterLookup {
public:
    explicit EditAnswers(MasterLookup &source);

    void forget();

    std::optional<ExpenseRow> expense(int company, int code) override;
    std::optional<QString> accountName(int company, const QString &code) override;
    std::optional<QString> conceptName(int company, int code) override;
    std::optional<QString> beneficiaryName(
        int company, int code, const QString &indicator) override;

private:
    MasterLookup &m_source;
    std::map<std::pair<int, int>, std::optional<ExpenseRow>> m_expenses;
    std::map<std::pair<int, QString>, std::optional<QString>> m_accounts;
    std::map<std::pair<int, int>, std::optional<QString>> m_concepts;
    std::map<std::tuple<int, int, QString>, std::optional<QString>> m_beneficiaries;
};
