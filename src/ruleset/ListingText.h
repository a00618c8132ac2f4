#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Tables of text as the shell's listings print them: the first row holds the titles.
namespace ListingText {

// Columns padded to their widest cell, two blanks apart, a line per row; a line break inside a
// cell becomes a blank, so that the table stays a table.
QString aligned(const QList<QStringList> &rows);
// The same a row at a time, for tables too long to hold: widen() grows `widths` to fit `row`,
// and alignedLine() is the row's line once every row has widened them.
void widen(QList<qsizetype> &widths, const QStringList &row);
QString alignedLine(const QStringList &row, const QList<qsizetype> &widths);

// RFC 4180: every line ended by CR LF; a field with a comma, a quote or a line break is quoted,
// its quotes doubled. A field a spreadsheet program would run as a formula goes behind an
// apostrophe (SpreadsheetText), except a number in one of `numberColumns` (from 0).
QString csv(const QList<QStringList> &rows, const QList<qsizetype> &numberColumns = {});
// One row of csv(), with its CR LF.
QString csvLine(const QStringList &row, const QList<qsizetype> &numberColumns = {});

} // namespace ListingText
