#pragma once

#include "RuleCore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class DataProvider;

// The masters for many rules at once: the first question about a company reads that master's
// rows of the company with one statement, and every later question about it is answered from
// them. A whole rule set of one company so costs one statement per master, however many rules
// it has. Answers equal ReQueryMasterLookup's: the same rows count (codes of 0 or below are
// never offered), codes and indicators compare exactly.
//
// `provider` runs any statement with bound parameters (the server's general-purpose provider);
// not owned. It raises what the provider raises. What is read stays as read: make a new lookup
// to see later changes of the masters.
class BatchMasterLookup : public MasterLookup {
public:
    explicit BatchMasterLookup(DataProvider *provider);
    ~BatchMasterLookup() override;

    std::optional<ExpenseRow> expense(int company, int code) override;
    std::optional<QString> accountName(int company, const QString &code) override;
    std::optional<QString> conceptName(int company, int code) override;
    std::optional<QString> beneficiaryName(
        int company, int code, const QString &indicator) override;

private:
    struct CompanyMasters;
    CompanyMasters &masters(int company);
    QList<QVariantList> rowsOf(const QString &statement, int company);

    DataProvider *m_provider;
    QHash<int, std::shared_ptr<CompanyMasters>> m_companies;
};
