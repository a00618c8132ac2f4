#pragma once

#include "PostingSimulation.h"

#include <QByteArray>
#include <QString>

// The results of a posting simulation as a person or another program reads them. The journal
// and the findings are written a line at a time, as the simulation makes them; the rest once it
// is done.
namespace SimulationListing {

// Text, for a person: amounts as money ("51.368.700,50"), each journal line with its account's
// name last. The journal as a table of fixed columns (its heading, then a line per journal line),
// then the aligned tables of the totals per account and per expense, the balance, the findings
// and the counts (with, for an amounts file separated by semicolons or tabs, the separator it
// was read by: "Separador: punto y coma"), all in Spanish. Written as textJournalHeading(),
// textJournalLine() for each line, textTotals(), the findings' table when there are any
// (textFindingTitles() above a row of textFindingCells() per finding, aligned as ListingText
// aligns), then textSummary().
QString textJournalHeading();
QString textJournalLine(const JournalLine &line);
QString textTotals(const SimulationResult &result);
QStringList textFindingTitles();
QStringList textFindingCells(const SimulationFinding &finding);
QString textSummary(const SimulationResult &result);

// JSON: one object, {"journal": [...], "accounts": [...], "total_debit": "0.00", "total_credit",
// "difference", "balanced": true, "separator": ";", "findings": [...]}, written as jsonHead(),
// jsonJournalLine() for each line (`first` for the first), jsonTotals(), jsonFinding() for each
// finding, then jsonTail(). Every amount is a string with a point and two decimals; codes and
// line numbers are numbers; the separator is the amounts file's (",", ";" or a tab), or null for
// a workbook or a header of one field. UTF-8.
QByteArray jsonHead();
QByteArray jsonJournalLine(const JournalLine &line, bool first);
QByteArray jsonTotals(const SimulationResult &result);
QByteArray jsonFinding(const SimulationFinding &finding, bool first);
QByteArray jsonTail();

} // namespace SimulationListing
