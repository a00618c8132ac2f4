#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

class Database;

struct TableRowCount {
    QString table;
    qint64 rows = 0;
};

// A small, realistic data set for a new database: four companies with their logos, payroll
// concepts, beneficiaries of parafiscal contributions, provisions and other items, general and
// particular expenses, a chart of accounts, imputation rules on every item type, and the paths
// of the master programs. The fourth company's rules hold a few faults of each kind the review of
// a rule set finds; the first two companies share a rule set whose only error is on purpose.
class DemoData {
public:
    // Who the demo's rules are stamped with, and whose writes the history records them as.
    static constexpr QStringView userCode = u"ADMIN";

    // Inserts the rows into the (empty) tables of `database`; raises EDatabaseError.
    static void seed(Database &database);
    // Inserts the rules stored before the write guards existed, which the guards would refuse:
    // called on the new tables before the guards are made, in the same transaction as seed.
    static void seedEarlierRules(Database &database);

    // Seeds the demo into `database` when no table of the schema holds a row, in one transaction
    // that makes the write guards again around the earlier rules. Otherwise writes nothing and
    // returns the tables that hold rows, with how many, in the schema's order. Raises
    // EDatabaseError.
    static QList<TableRowCount> seedIntoEmpty(Database &database);

    // The name of the file the demo database is made in where no database is named.
    static QString fileName();

    // The logo of demo company `company` (1 to 4) as PNG data.
    static QByteArray logo(int company);
};
