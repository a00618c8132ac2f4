#pragma once

#include "RuleSetCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The findings of a check as a person or another program reads them.
namespace FindingListing {

// The titles of the columns of text() and csv(), and a finding's values in them (absent ones
// empty, the severity as people read it).
QStringList columnTitles();
QStringList columnsOf(const Finding &finding);

// An aligned table in Spanish with a title row, a line per finding and, at the end, the counts
// per severity.
QString text(const QList<Finding> &findings);

// RFC 4180: the column titles, then a line per finding, every line ended by CR LF; a field with a
// comma, a quote or a line break is quoted, its quotes doubled; a text that a spreadsheet would
// run as a formula is written behind an apostrophe (ListingText::csv).
QString csv(const QList<Finding> &findings);

// An array of objects with the keys severity, code, item_type, item_code, item_name,
// expense_code, expense_name, account, counter_account and message: codes of items and expenses
// are numbers, absent values null. UTF-8.
QByteArray json(const QList<Finding> &findings);

} // namespace FindingListing
