#pragma once

#include "CodeRemap.h"
#include "RuleColumns.h"
#include "TableReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The files an import and a copy read: a file of rules, and a map of codes. Either is CSV (RFC
// 4180, UTF-8, its fields separated by commas, semicolons or tabs as TableReader finds them) or
// an XLSX workbook (its first sheet), told apart by its content.
namespace RuleFile {

// Files past this size are refused before they are read.
inline constexpr qint64 maxBytes = 64LL * 1024 * 1024;

// A file of rules, read by its header (ImportColumns). Its bytes are held (at most maxBytes) and
// every line is read once as it opens, so that what refuses the whole file is found before any
// line is checked; its rules can then be read as often as a check asks, the same each time,
// without a list of them in memory. A cell longer than RuleColumns::widestCell refuses the file.
class Rules {
public:
    // False, with `error` the Spanish reason naming the line and column where they apply, for a
    // file that cannot be read or is refused (missing, too big, empty, not UTF-8, a zip that is
    // not a workbook, a malformed line, a cell too long, a wrong header).
    bool open(const QString &path, QString &error);

    // Hands each rule of the file to `take`, in the file's order; false from `take` stops.
    void read(const std::function<bool(const IncomingRule &rule)> &take) const;
    // How many rules the file holds.
    int count() const { return m_count; }
    // How the file was read: a workbook, or a CSV and its separator.
    const TableSource &source() const { return m_source; }

private:
    QString m_path;
    QByteArray m_content;
    int m_count = 0;
    TableSource m_source;
};

// Reads the rules of the file at `path` into `rules`; false with `error` as Rules::open().
bool read(const QString &path, QList<IncomingRule> &rules, QString &error);

// Reads a map of codes (CodeRemap's layout) into `remap`; false with `error` as above.
bool readMap(const QString &path, CodeRemap &remap, QString &error);

} // namespace RuleFile
