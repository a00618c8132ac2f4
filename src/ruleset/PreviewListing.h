#pragma once

#include "ImportPreview.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

// The preview of an import or a copy as a person or another program reads it.
namespace PreviewListing {

// The outcome as machines read it ("new", "changed", "same", "refused") and as people do.
QString outcomeKey(LineOutcome outcome);
QString outcomeLabel(LineOutcome outcome);

// What the detail column says of a line: its refusal and what it clashes with, its changes, its
// warnings, in that order, joined by "; ", on one line (a cell's line break shown as "⏎").
QString detail(const PreviewLine &line);

// Writes a preview to a device as its lines are decided (RuleImport::check's sink), so that a
// preview of any length is listed without being held: line() for each line in order, then
// finish(). A preview's held lines alone can be listed too: the lines it only counted are then
// said in one line ("… y 6.699.000 líneas más").
class Writer {
public:
    virtual ~Writer() = default;

    // An aligned table in Spanish: why nothing at all can be written (when it cannot), a title
    // row and a line per incoming rule (line, outcome, type, item, expense, account,
    // counter-account, detail; a line break in a cell shown as "⏎"), then the suggestions of a
    // copy, the rules a replace deletes, the separator of a file separated by semicolons or tabs
    // ("Separador: punto y coma"), the counts and what the apply said. The columns are as wide
    // as the widest cell of the first ImportPreview::heldLines lines.
    static std::unique_ptr<Writer> text(QIODevice &output);
    // An object with the keys
    //   company      the target company's code
    //   refusal      why nothing at all can be written, or null
    //   separator    the CSV file's separator (",", ";" or a tab), or null for a workbook, a
    //                header of one field or a copy
    //   lines        an array of {line, outcome, item_type, item, expense, account,
    //                counter_account, message, details, changes: [{column, before, after}],
    //                warnings: [text]}; cells as read, message and details null where absent
    //   unlisted     how many lines the array leaves out (0 when it holds every line)
    //   suggestions  an array of {master, code, suggested, name}
    //   summary      {new, changed, same, refused, warnings, replaced}: counts of every line
    //   applied      whether the changes were written
    //   result       what the apply said (written, or why nothing was), or null when it did not run
    //   details      the database's details of its refusal, or null
    // UTF-8.
    static std::unique_ptr<Writer> json(QIODevice &output);

    // The character between the fields of the CSV file the lines come from (TableSource's),
    // told before the first line; '\0', as before it is told, for none.
    void setSeparator(char separator) { m_separator = separator; }

    // `line`, with the preview as far as it goes.
    virtual void line(const ImportPreview &preview, const PreviewLine &line) = 0;
    // What follows the lines; `result` is the apply's, null when only the preview was made.
    virtual void finish(const ImportPreview &preview, const ApplyResult *result) = 0;

    // The preview's held lines, then finish().
    void write(const ImportPreview &preview, const ApplyResult *result);

protected:
    int m_listed = 0; // lines written so far
    char m_separator = '\0';
};

} // namespace PreviewListing
