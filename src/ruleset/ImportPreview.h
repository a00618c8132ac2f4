#pragma once

#include "RuleColumns.h"
#include "WriteOrigin.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>

// What an import or a copy will do to the target company's rules, line by line, before it does
// anything: the result of RuleImport::check(), handed back to RuleImport::apply().

enum class LineOutcome {
    New, // no stored rule has the line's key: it is inserted
    Changed, // the stored rule of the key differs: it is updated
    Same, // the stored rule of the key is the line: nothing is written
    Refused, // the line breaks a rule: the file writes nothing
};

// A rule as an import writes it into the target company.
struct ImportedRule {
    QString itemType; // one of the item types' letters
    int item = 0;
    int expense = 0;
    QString account;
    QString counterAccount; // empty for none
    std::optional<double> beneficiary; // the beneficiary's tax number; nullopt for none
    QString remarks; // empty for none
};

// A field of a stored rule the line changes, named by its column; values as people read them.
struct FieldChange {
    QString column;
    QString before;
    QString after;
};

struct PreviewLine {
    int line = 0; // the incoming rule's line
    LineOutcome outcome = LineOutcome::Refused;
    IncomingRule incoming; // as read: what a listing shows of the line
    QString message; // Refused: why, in Spanish; a line break is one carriage return
    QString details; // Refused: what the line clashes with; empty for nothing in particular
    QList<FieldChange> changes; // Changed: every field that differs, in the columns' order
    // Names that are not the masters', faults the check finds in the rule as the line leaves
    // it: never a refusal.
    QStringList warnings;
    ImportedRule rule; // the rule to write; meaningful unless Refused
    QVariantList stored; // Changed and Same: the stored rule as read, to find it when writing
};

// A code of a copy's source that the target's master lacks, and a code of the target whose name
// is the same (case, accents and blanks aside): what a map of codes could say.
struct CodeSuggestion {
    QString master; // as a map of codes names it ("cuenta", "gasto", ...)
    QString code; // the source's
    QString suggested; // the target's
    QString name; // the target's name of `suggested`
};

struct ImportPreview {
    // How many lines a preview holds, the first ones: the others are counted, and handed only to
    // whoever lists them as they are checked (RuleImport::check's sink).
    static constexpr int heldLines = 1000;

    int company = 0; // the target
    QString userCode; // who the written rules are stamped with
    // Where its writes come from, for the history (WriteOrigin): an import's or a copy's.
    QString origin = WriteOrigin::import.toString();
    std::function<QDateTime()> clock; // when, asked once as the apply starts
    // Why nothing at all can be written (the user code cannot be stamped); null for none.
    QString refusal;
    QList<PreviewLine> lines; // the first heldLines incoming rules, in the order they came
    int lineCount = 0; // every incoming rule
    // The new and changed lines, as apply() writes them (without what only a listing shows);
    // none once a line is refused, as nothing can then be written.
    QList<PreviewLine> writes;
    // The stored rules deleted before any line is written (a copy that replaces), as read.
    QList<QVariantList> replaced;
    QList<CodeSuggestion> suggestions; // a copy's; empty for an import

    // Counts a line in the preview: held when among the first, kept for the apply when written.
    void add(const PreviewLine &line);

    int count(LineOutcome outcome) const { return m_counts[std::size_t(outcome)]; }
    int warningCount() const { return m_warnings; }
    // The lines counted but not held.
    int unheldLines() const { return lineCount - int(lines.size()); }
    // Nothing refused: apply() writes every new and changed line.
    bool canApply() const { return refusal.isNull() && count(LineOutcome::Refused) == 0; }

private:
    std::array<int, 4> m_counts {};
    int m_warnings = 0;
};

// What RuleImport::apply() did.
struct ApplyResult {
    enum class Status {
        Applied, // every change is written, in one transaction
        Cancelled, // stopped by its progress: nothing is written
        Refused, // refused lines, or the database refused: nothing is written
    };
    Status status = Status::Refused;
    QString message; // Spanish: what was written, or why nothing was
    QString details; // the database's details of its refusal (the rules it clashes with)
    int added = 0;
    int changed = 0;
    int removed = 0;
};
