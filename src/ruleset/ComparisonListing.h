#pragma once

#include "JournalComparison.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>

// A comparison of two journals as a person or another program reads it. Amounts are texts with
// a point and two decimals ("1234.00"), as the simulation shows them.
namespace ComparisonListing {

// A line's cells in the order of AsOfTerms::lineTitles; a side without the line leaves its
// three cells empty.
QVariantList cells(const ComparedLine &line);

// Text: which journal is 1 and which 2, the lines both have (a "*" after each that differs),
// those only the first has, those only the second has, the totals, and whether they agree.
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
