#pragma once

#include "ImportPreview.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The preview of an import or a copy as a person or another program reads it.
namespace PreviewListing {

// The outcome as machines read it ("new", "changed", "same", "refused") and as people do.
QString outcomeKey(LineOutcome outcome);
QString outcomeLabel(LineOutcome outcome);

// What the detail column says of a line: its refusal and what it clashes with, its changes, its
// warnings, in that order, joined by "; ", on one line (a cell's line break shown as "⏎").
QString detail(const PreviewLine &line);

// An aligned table in Spanish: a title row and a line per incoming rule (line, outcome, type,
// item, expense, account, counter-account, detail; a line break in a cell shown as "⏎"), then
// the suggestions of a copy, the rules a replace deletes and the counts.
QString text(const ImportPreview &preview);

// An object with the keys
//   company      the target company's code
//   summary      {new, changed, same, refused, warnings, replaced}: counts
//   refusal      why nothing at all can be written, or null
//   lines        an array of {line, outcome, item_type, item, expense, account,
//                counter_account, message, details, changes: [{column, before, after}],
//                warnings: [text]}; cells as read, message and details null where absent
//   suggestions  an array of {master, code, suggested, name}
//   applied      whether the changes were written
//   result       what the apply said (written, or why nothing was), or null when it did not run
//   details      the database's details of its refusal, or null
// UTF-8. `result` is the apply's; null when only the preview was made.
QByteArray json(const ImportPreview &preview, const ApplyResult *result);

} // namespace PreviewListing
