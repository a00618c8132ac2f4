#pragma once

#include "DataProvider.h"

#include <QString>

class Database;

// The rules as of an instant, put where a statement over the rules can read them: a temporary
// table of the session's own with the columns of NM_ICIMP, dropped with this object. What reads
// the stored rules with statements (the check) then reads these instead by the table's name.
class AsOfRuleTable {
public:
    // `rules` as RulesAsOf::packet() gives them, of `company`. Raises EDatabaseError.
    AsOfRuleTable(Database &database, int company, const DataPacket &rules);
    ~AsOfRuleTable();
    AsOfRuleTable(const AsOfRuleTable &) = delete;
    AsOfRuleTable &operator=(const AsOfRuleTable &) = delete;

    // The table's name as statements write it.
    QString name() const { return m_name; }

private:
    Database &m_database;
    QString m_name;
};
