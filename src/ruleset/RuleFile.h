#pragma once

#include "CodeRemap.h"
#include "RuleColumns.h"

#include <QList>
#include <QString>

// The files an import and a copy read: a file of rules, and a map of codes. Either is CSV (RFC
// 4180, UTF-8) or an XLSX workbook (its first sheet), told apart by its content.
namespace RuleFile {

// Files past this size are refused before they are read.
inline constexpr qint64 maxBytes = 64LL * 1024 * 1024;

// Reads the rules of the file at `path`, by its header (ImportColumns). False, with `error` the
// Spanish reason naming the line and column where they apply, for a file that cannot be read or
// is refused (missing, too big, empty, not UTF-8, a zip that is not a workbook, a malformed line,
// a wrong header).
bool read(const QString &path, QList<IncomingRule> &rules, QString &error);

// Reads a map of codes (CodeRemap's layout) into `remap`; false with `error` as above.
bool readMap(const QString &path, CodeRemap &remap, QString &error);

} // namespace RuleFile
