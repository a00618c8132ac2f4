/*
 * Lays the comparison out as a report, with the company's data loaded and the user in the footer,
 * and writes it as a PDF.
 */
#include "ComparisonPdf.h"

#include "ComparisonReport.h"
#include "ReportOutput.h"

void writeComparisonPdf(const ComparisonPdfRequest &request, const ComparisonResult &result,
    const QString &first, const QString &second)
{
    ComparisonReport listing(result, request.company, first, second);
    listing.loadCompany(request.companyProvider);
    listing.setFooter(request.userCode, QStringLiteral("vardel compare"));
    writeReportPdf(listing.report(), request.out);
}
