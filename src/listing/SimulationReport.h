#pragma once

#include "PostingSimulation.h"
#include "Report.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class DataProvider;
class ReportDataSource;

// The posting simulation's listing: under the suite's company header (ListingFrame), the
// journal, the totals per account and per expense, the balance check and the findings, each a
// section with its heading and column titles, headed again on every page it goes on to; amounts
// right-aligned as money ("51.368.700,50"), each journal line with its account's name. Sections
// are master bands in that order:
//
//   JournalHeading, Journal (a band per journal line), AccountsHeading, Accounts,
//   ExpensesHeading, Expenses, Balance (total debit, total credit, difference and whether the
//   journal balances), FindingsHeading, Findings (a band per finding kept by the result) or
//   NoFindings, and OmittedFindings (a band per line of the result's omittedNotes(): how many
//   are shown, then the others counted per code).
//
// The result and the journal are borrowed and read as the report is laid out: they must outlive
// the listing, and a long journal is never copied.
class SimulationReport {
public:
    SimulationReport(const SimulationResult &result, const QList<JournalLine> &journal);
    ~SimulationReport();
    SimulationReport(const SimulationReport &) = delete;
    SimulationReport &operator=(const SimulationReport &) = delete;

    // The header's company row, read through the server's "DtsPRptGnEmpre" provider; raises
    // Exception when the company does not exist. Without it the header prints no company.
    void loadCompany(DataProvider *companyProvider);
    // What the page footer prints as the user and the program; empty by default.
    void setFooter(const QString &userCode, const QString &programName);

    const Report &report() const { return m_report; }
    Report &report() { return m_report; }

private:
    void buildPage();

    const SimulationResult &m_result;
    const QList<JournalLine> &m_journal;
    QStringList m_omittedNotes;
    Report m_report;
    QString m_userCode;
    QString m_programName;
};
