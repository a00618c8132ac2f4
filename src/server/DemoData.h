#pragma once

#include <QByteArray>

class Database;

// A small, realistic data set for a new database: three companies with their logos, payroll
// concepts, beneficiaries of parafiscal contributions, provisions and other items, general and
// particular expenses, a chart of accounts, imputation rules on every item type, and the paths
// of the master programs.
class DemoData {
public:
    // Inserts the rows into the (empty) tables of `database`; raises EDatabaseError.
    static void seed(Database &database);

    // The logo of demo company `company` (1 to 3) as PNG data.
    static QByteArray logo(int company);
};
