#pragma once

#include "JournalComparison.h"
#include "SimulationTables.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

// A comparison of two journals as a person or another program reads it, its amounts as the
// simulation's tables write them for each (SimulationTables::Reader): "51.368.700,50" for a
// person, "51368700.50" for a program.
namespace ComparisonListing {

// A line's cells in the order of AsOfTerms::lineTitles; a side without the line leaves its
// three cells empty.
QVariantList cells(
    const ComparedLine &line, SimulationTables::Reader reader = SimulationTables::Reader::Program);

// Text, for a person: which journal is 1 and which 2, the lines both have (a "*" after each that
// differs), those only the first has, those only the second has, the totals, and whether they
// agree.
QString text(const ComparisonResult &result, const QString &first, const QString &second);

// CSV (RFC 4180): a row per line, the columns of AsOfTerms::lineTitles and "En" (ambos, primero,
// segundo).
QString csv(const ComparisonResult &result);

// JSON: {"first": "...", "second": "...", "by_expense": true, "lines": [...], "only_first":
// [...], "only_second": [...], "first_total": {...}, "second_total": {...}, "differing": 2,
// "agree": false}; a line {"account", "name", "expense", "first": {"debit", "credit",
// "balance"} or null, "second", "difference", "differs"}. UTF-8.
QByteArray json(const ComparisonResult &result, const QString &first, const QString &second);

} // namespace ComparisonListing
