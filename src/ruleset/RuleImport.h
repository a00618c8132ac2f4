#pragma once

#include "ImportPreview.h"
#include "ItemType.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DataProvider;

// Into which company an import writes, as whom, and what it replaces.
struct ImportTarget {
    int company = 0;
    QString userCode; // stamped on every new and changed rule
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // The item types whose stored rules are deleted before the lines are written: they then
    // count for nothing, and every line of them is new. Empty: nothing is deleted.
    QList<const ItemType *> replacedTypes;
};

// The one way rules come into a company from outside, a file or another company: every line that
// would write is weighed as the screen weighs the same write (the rule core, against the target's
// masters and the general/particular expense rule), beside the stored rules and the lines before
// it, and then all of them are written in one transaction, or none.
//
// The check costs a fixed number of statements however many lines there are: one for the stored
// rules and one per master. `provider` runs any statement with bound parameters and applies
// changes to the table it is told (the server's general-purpose provider); not owned. The check
// raises what the provider raises; apply() reports it.
class RuleImport {
public:
    explicit RuleImport(DataProvider *provider);

    // Told how many of `total` steps are done; false stops.
    using Progress = std::function<bool(int done, int total)>;
    // Hands each incoming rule, in order, to `take`; false from `take` stops. A check asks twice
    // and is handed the same rules each time.
    using IncomingRules
        = std::function<void(const std::function<bool(const IncomingRule &)> &take)>;
    // Told of each line once it is decided, in order, with the preview as far as it goes (its
    // company, refusal and replaced rules known, the line counted).
    using LineSink = std::function<void(const ImportPreview &preview, const PreviewLine &line)>;

    // What writing `rules` into `target` would do, line by line; nullopt when `progress` stopped
    // the check. The preview of a refused line holds its Spanish message: a line is refused for
    //  - a missing or empty required cell, a type that is not an item type's letter, a code that
    //    is not an integer of 16 bits, a tax number that is not a number;
    //  - a text too long for its field or with a character outside Windows-1252;
    //  - a key (type, item, expense) an earlier line has;
    //  - a write the rule core refuses, in the tools' words: a code missing from the target's
    //    masters, an empty counter-account, a new rule that a stored rule or an earlier line keeps
    //    out by the general/particular expense rule (the details name the other rule);
    //  - a reason the incoming rule carries (a copy's code without a translation).
    // A line whose key is stored is that rule's update: changed or the same. A line the same as
    // its stored rule writes nothing and is never refused; it, and a changed line, are warned of
    // the faults the check finds in the rule as they leave it.
    //
    // The preview holds the first ImportPreview::heldLines lines and counts every one; its
    // memory grows with the keys of the lines and the rules it will write, not with the lines.
    std::optional<ImportPreview> check(const ImportTarget &target, const QList<IncomingRule> &rules,
        const Progress &progress = {});
    // The same over rules read as often as asked (a file's), every line handed to `sink` as it is
    // decided: the whole preview is listed without being held.
    std::optional<ImportPreview> check(const ImportTarget &target, const IncomingRules &rules,
        const LineSink &sink, const Progress &progress = {});

    // Writes what `preview` says in one transaction: the replaced rules deleted and the changed
    // lines updated, then the new ones inserted, each part in the order of the rules' keys (item,
    // expense, letter), each stamped with the preview's user, the
    // time the apply starts and "A" or "M". Writes nothing when the preview cannot be applied,
    // when `progress` stops it (rolled back), or when the database refuses any change (a rule
    // changed meanwhile by someone else, the database's expense guards).
    ApplyResult apply(const ImportPreview &preview, const Progress &progress = {});

private:
    DataProvider *m_provider;
};
