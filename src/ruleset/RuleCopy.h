#pragma once

#include "CodeRemap.h"
#include "RuleImport.h"

#include <QList>
#include <QString>

#include <optional>

class DataProvider;

// What a copy of rules between companies takes, and where it puts it.
struct CopyRequest {
    int source = 0;
    ImportTarget target; // the target company, its user and clock; see `replace`
    QList<const ItemType *> types; // the item types copied; empty: every type
    bool replace = false; // the target's rules of the copied types are deleted first
    CodeRemap remap;
};

// A code of the source's copied rules that the target's master lacks and the map does not
// translate: what a map of codes has to say before the copy can go.
struct MissingCode {
    CodeRemap::Master master = CodeRemap::Master::Account;
    QString code;
    QString name; // the source's name of `code`
    QString suggested; // the target's code of the same name; empty for none
    QString suggestedName;
};

// A copy is the source company's rules, their codes translated, imported into the target: the
// same check, preview and all-or-nothing apply as a file (RuleImport). A code is kept unless the
// map translates it; a code the target's master lacks and the map does not translate refuses
// its rule, naming the master and the code (unless the target holds the rule as it is: then it
// writes nothing), and is offered the target's codes of the same name as suggestions. Items of the
// type without a master ("O") are never refused for their code. Names from the source's masters
// travel with the rules, so a code whose name differs in the target is a warning.
class RuleCopy {
public:
    // `provider` as RuleImport's; not owned. Raises what it raises.
    explicit RuleCopy(DataProvider *provider);

    // The source's rules, translated, as the lines an import reads (numbered from 1, by type
    // in the order of the tabs, item and expense), and the suggestions for their missing codes.
    QList<IncomingRule> lines(const CopyRequest &request, QList<CodeSuggestion> *suggestions);

    // Every code missing for the copy, once per master and code, in the order the lines meet
    // them: the expense, the accounts, then the item of each rule.
    QList<MissingCode> missingCodes(const CopyRequest &request);

    // How many rules of `types` (empty: every type) the target holds: what a replace deletes.
    int storedRuleCount(int company, const QList<const ItemType *> &types);

    // The preview of the copy; nullopt when `progress` stopped it. Apply it with RuleImport.
    std::optional<ImportPreview> check(
        const CopyRequest &request, const RuleImport::Progress &progress = {});
    // The same, every line handed to `sink` as it is decided (RuleImport::check).
    std::optional<ImportPreview> check(const CopyRequest &request, const RuleImport::LineSink &sink,
        const RuleImport::Progress &progress = {});

private:
    QList<IncomingRule> lines(const CopyRequest &request, QList<CodeSuggestion> *suggestions,
        QList<MissingCode> *missing);

    DataProvider *m_provider;
};
