#pragma once

#include "PostingSimulation.h"

#include <QString>

#include <memory>
#include <optional>

class DataProvider;
class QGuiApplication;

// The GUI application whose fonts the report engine measures text with, which a command run
// without a display has not loaded (offscreen unless QT_QPA_PLATFORM says otherwise); null when
// the process has an application already. Made before the database is opened, so that the
// connection, whose driver the application's plugins provide, goes before the application does.
std::unique_ptr<QGuiApplication> guiForFonts();

// `vardel simulate --format pdf`: the simulation's listing, as the screen prints it, written to a
// PDF file. The file appears, complete, only when the whole run has been simulated and laid out.
struct SimulationPdfRequest {
    DataProvider *provider = nullptr; // the server's general-purpose provider
    DataProvider *companyProvider = nullptr; // the listing header's ("DtsPRptGnEmpre")
    int company = 0;
    QString amounts; // the run's totals, CSV or XLSX
    QString out; // the PDF written
    QString userCode; // what the page footer prints as the user
    // Told every finding as it is made (the listing prints the first ones and counts the others);
    // may be empty.
    PostingSimulation::FindingSink findings;
    // The rules as of an instant (RulesAsOf::packet()); null for the stored ones.
    const DataPacket *rules = nullptr;
};

// The run's results once the PDF is written; nothing, with `message` saying why in words the
// user can act on, when the file is refused, the company does not exist or the PDF cannot be
// written. Creates the GUI application the report engine's fonts need when there is none
// (offscreen unless QT_QPA_PLATFORM says otherwise).
std::optional<SimulationResult> writeSimulationPdf(
    const SimulationPdfRequest &request, QString &message);
