#pragma once

#include "JournalComparison.h"
#include "Report.h"

#include <QString>

class DataProvider;

// The comparison of two journals printed: under the suite's company header (ListingFrame), which
// journal is 1 and which 2, then the lines both have, those only the
// first has, those only the second has, and the totals with whether they agree; each a section
// with its heading and column titles, amounts right-aligned with two decimals. The result is
// borrowed and read as the report is laid out: it must outlive the listing.
class ComparisonReport {
public:
    ComparisonReport(
        const ComparisonResult &result, int company, const QString &first, const QString &second);
    ComparisonReport(const ComparisonReport &) = delete;
    ComparisonReport &operator=(const ComparisonReport &) = delete;

    // The header's company row, read through the server's "DtsPRptGnEmpre" provider; raises
    // Exception when the company does not exist.
    void loadCompany(DataProvider *companyProvider);
    // What the page footer prints as the user and the program.
    void setFooter(const QString &userCode, const QString &programName);

    const Report &report() const { return m_report; }

private:
    const ComparisonResult &m_result;
    int m_company;
    QList<ComparedLine> m_sections[3];
    ComparedLine m_totals;
    Report m_report;
    QString m_userCode;
    QString m_programName;
};
