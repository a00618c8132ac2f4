#pragma once

#include "Report.h"

#include <QString>
#include <QStringView>

#include <memory>

class DataProvider;
class MemoryReportSource;

// The frame every listing of the suite prints in, as the rules' listing was designed: a 25 mm
// page header with the company's logo, name and tax number, the listing's title and description
// and, at the right, page, date and time; a 4 mm page footer with the program, the user and the
// credit line. The header reads the dataset companyDataSet (fields NOM_EMPR, NIT_EMPR and
// BMP_REPO); the footer asks for the variables gStNomProg and gStCodUsua.
namespace ListingFrame {

inline constexpr QStringView companyDataSet = u"QryGnEmpre";

// Adds the page header band "PageHeader1". `title` goes where the rules' listing prints
// "NOMINA - Imputación Contable", `description` below it.
void addCompanyHeader(Report &report, const QString &title, const QString &description);

// Adds the page footer band "PageFooter1".
void addPageFooter(Report &report);

// Declares the footer's variables, answered from `userCode` and `programName` as they are when
// the report runs (both must outlive `report`), and the header's company dataset, empty until
// readCompany's row takes its place.
void addFrameData(Report &report, const QString &userCode, const QString &programName);

// The header's company row read through `companyProvider` (the server's "DtsPRptGnEmpre", which
// takes the company in P_COD_EMPR). Raises Exception when there is no such company.
std::unique_ptr<MemoryReportSource> readCompany(DataProvider *companyProvider, int company);

} // namespace ListingFrame
