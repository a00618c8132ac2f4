#pragma once

#include "RuleCore.h"

class SClientDataSet;

// The masters as the maintenance screen asks them: the host's re-query service on the record
// rules' auxiliary datasets (expenses, accounts, concepts, beneficiaries), one request per
// question, each answered by the dataset's filtered rows. A code beyond the small integers the
// masters are asked by is answered "no row" without a request. The datasets are not owned.
class ReQueryMasterLookup : public MasterLookup {
public:
    ReQueryMasterLookup(SClientDataSet *expenses, SClientDataSet *accounts,
        SClientDataSet *concepts, SClientDataSet *beneficiaries);

    std::optional<ExpenseRow> expense(int company, int code) override;
    std::optional<QString> accountName(int company, const QString &code) override;
    std::optional<QString> conceptName(int company, int code) override;
    std::optional<QString> beneficiaryName(
        int company, int code, const QString &indicator) override;

private:
    SClientDataSet *m_expenses;
    SClientDataSet *m_accounts;
    SClientDataSet *m_concepts;
    SClientDataSet *m_beneficiaries;
};
