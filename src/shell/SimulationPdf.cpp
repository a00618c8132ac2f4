/*
 * Simulates a payroll posting, then lays it out as a PDF. The run hands its journal lines to a
 * list in memory, from which the report is built once the run succeeds. Failures of either stage
 * end as text in `message`.
 */
#include "SimulationPdf.h"

#include "Exceptions.h"
#include "ReportOutput.h"
#include "SimulationReport.h"

#include <QGuiApplication>

#include <memory>

std::unique_ptr<QGuiApplication> guiForFonts()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps using argc and argv for as long as it lives, well after
    // this function returns.
    static int argc = 1;
    static char name[] = "vardel";
    static char *argv[] = { name, nullptr };
    return std::make_unique<QGuiApplication>(argc, argv);
}

std::optional<SimulationResult> writeSimulationPdf(
    const SimulationPdfRequest &request, QString &message)
{
    // Declared first so that it is destroyed last, after the report whose text it provides fonts
    // for.
    const std::unique_ptr<QGuiApplication> gui = guiForFonts();
    QList<JournalLine> journal;
    SimulationError error;
    std::optional<SimulationResult> result = PostingSimulation::run(
        request.provider, request.company, request.amounts,
        [&journal](const JournalLine &line) { journal.append(line); }, request.findings, {}, error,
        request.rules);
    if (!result) {
        message = error.message;
        return std::nullopt;
    }
    try {
        SimulationReport listing(*result, journal);
        listing.loadCompany(request.companyProvider);
        listing.setFooter(request.userCode, QStringLiteral("vardel simulate"));
        writeReportPdf(listing.report(), request.out);
    } catch (const Exception &exception) {
        message = exception.message();
        return std::nullopt;
    }
    return result;
}
