// Writes the sample listing to a PDF, for looking at: report_sample FILE [ROWS]
#include "Exceptions.h"
#include "ReportOutput.h"
#include "SampleListing.h"

#include <QGuiApplication>

#include <cstdio>

// Exits with 0 on success, 1 when writing throws an Exception and 2 without a file name.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Taken from the application, as Qt removes the options it handles itself, such as -platform.
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: report_sample FILE.pdf [ROWS]\n");
        return 2;
    }
    // Text that is no number becomes 0, a listing without rows.
    SampleListing sample(arguments.size() > 2 ? arguments.at(2).toInt() : 12);
    try {
        writeReportPdf(sample.report, arguments.at(1));
    } catch (const Exception &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
