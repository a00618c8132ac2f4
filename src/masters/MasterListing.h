#pragma once

#include "MasterLoad.h"

#include <QByteArray>
#include <QString>

// The preview of a load as a person or another program reads it.
namespace MasterListing {

// An aligned table in Spanish (line, status, key, detail: the changes "campo: antes -> después"
// or the reason of a refusal; a line break in a key or a value shown as "⏎"), then the counts per
// status and what was done.
QString text(const MasterLoadResult &result, bool dryRun);

// An object with the keys master, written, error (null unless the whole file was refused) and
// lines: an array of objects with line, status (new, changed, same, refused), key, changes (an
// array of objects with field, before, after) and message (null when there is none). UTF-8.
QByteArray json(const MasterLoadResult &result, const QString &master);

} // namespace MasterListing
