#pragma once

#include "ItemType.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class MasterLookup;
class DataProvider;
struct DataPacket;

// One stored rule, as the posting needs it.
struct PostingRule {
    int expense = 0;
    QString account;
    QString counterAccount; // null where the rule has none (or only blanks)
};

// What the stored rules answer for one item and expense.
struct Resolution {
    const PostingRule *rule = nullptr; // the one rule that answers; null for none or several
    QList<const PostingRule *> candidates; // every rule that answers, by expense
    bool isAmbiguous() const { return candidates.size() > 1; }
};

// The stored rules of one company, read with one statement and indexed by item, so that
// resolving a line costs no statement.
class PostingRules {
public:
    // Reads the rules of `company`; `masters` says which of their expenses are general (the
    // expense master, read once). Raises what the provider raises.
    PostingRules(DataProvider *provider, MasterLookup &masters, int company);
    // The same over rules already read: TIP_CONC, COD_CONC, COD_GAST, COD_CUEN and COD_CTRP first,
    // in that order (RuleColumns::recordColumns' order), such as the rules as of an instant.
    PostingRules(const DataPacket &rules, MasterLookup &masters, int company);
    ~PostingRules();

    // The item's rules for a general expense, together with its rule for `expense`, each once.
    Resolution resolve(const ItemType &type, int item, int expense) const;

private:
    struct ItemRules {
        QList<int> general; // indexes into m_rules
        QHash<int, int> byExpense;
    };
    static quint32 key(const ItemType &type, int item);

    QList<PostingRule> m_rules;
    QHash<quint32, ItemRules> m_items;
};
