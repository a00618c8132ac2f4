#pragma once

#include "DataProvider.h"
#include "ItemType.h"
#include "TableReader.h"

#include <QString>

#include <functional>
#include <optional>

// The stored rules of one company written to a file, a row per rule with the columns of
// RuleColumns::all: codes as stored, the masters' names beside them as the screen shows them,
// the time as yyyy-MM-ddTHH:mm:ss. Rows come in the order of the screen's browse: by tab, item
// and expense. It costs one statement for the rules and one per master for the names, however
// many rules there are.
class RuleExport {
public:
    // `provider` runs any statement with bound parameters (the server's general-purpose
    // provider); not owned.
    explicit RuleExport(DataProvider *provider);

    // Told after each block of rows written how many of `total` are; false stops the export.
    using Progress = std::function<bool(int done, int total)>;

    // Writes the rules of `company` of the item type `only` (every type when null) to `path`.
    // Returns how many rules were written, or nothing when `progress` stopped it: then no file
    // is left, and whatever was at `path` stays. Raises Exception (the file cannot be written)
    // and what the provider raises; no file is left then either.
    std::optional<int> run(int company, const ItemType *only, TableFormat format,
        const QString &path, const Progress &progress = {});
    // The same over `rules` (RulesAsOf::packet(): the rules as of an instant, in the browse's
    // order) instead of the stored ones, named by the masters as they are now.
    std::optional<int> run(int company, const DataPacket &rules, const ItemType *only,
        TableFormat format, const QString &path, const Progress &progress = {});

private:
    std::optional<int> write(int company, const DataPacket &rules, TableFormat format,
        const QString &path, const Progress &progress);

    DataProvider *m_provider;
};
