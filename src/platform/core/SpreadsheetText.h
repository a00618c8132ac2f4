#pragma once

#include <QString>
#include <QStringView>

// Text cells of a CSV file as a spreadsheet program opens it. The program runs a cell that
// begins with =, +, -, @, a tab or a carriage return as a formula (a link that sends the sheet's
// data away, a command); behind an apostrophe it shows the same cell as text. A text that begins
// with apostrophes followed by such a character gets one more apostrophe too, so that taking one
// away on reading gives back every text exactly as it was written.
namespace SpreadsheetText {

// Whether `text`, past any leading apostrophes, begins with one of the characters above.
bool readsAsFormula(QStringView text);

// The cell to write for `text`: behind one more apostrophe where it readsAsFormula().
QString guarded(const QString &text);

// The text a cell written by guarded() stands for: without its first apostrophe where the cell
// begins with one and readsAsFormula(); any other cell as it is.
QString unguarded(const QString &cell);

// Whether `text` is a plain number that a spreadsheet takes as one and no more: an optional
// sign, then digits, with single points or commas between digits ("-2.50", "1.234,56", "+7").
bool isNumber(QStringView text);

} // namespace SpreadsheetText
