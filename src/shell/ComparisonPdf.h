#pragma once

#include "JournalComparison.h"

#include <QString>

class DataProvider;

// `vardel compare --format pdf`: the comparison's listing written to a PDF file, which appears
// complete or not at all.
struct ComparisonPdfRequest {
    DataProvider *companyProvider = nullptr; // the listing header's ("DtsPRptGnEmpre")
    int company = 0;
    QString out; // the PDF written
    QString userCode; // what the page footer prints as the user
};

// Raises Exception when the company does not exist or the PDF cannot be written. Needs a GUI
// application (guiForFonts()).
void writeComparisonPdf(const ComparisonPdfRequest &request, const ComparisonResult &result,
    const QString &first, const QString &second);
