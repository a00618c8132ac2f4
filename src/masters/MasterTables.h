#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct SchemaColumn;

// A column of a master as a file names it. Its type, width and whether it is required are the
// schema's column's.
struct MasterField {
    QString header; // the file's header name, lower case, Spanish
    QString column; // the schema's column
    bool key = false; // part of what identifies the row (with the company, under one)
    bool digitsOnly = false; // a code kept as text whose characters are all digits
    QStringList allowed; // the only letters it may hold; empty for any text
    QString allowedMeaning; // how a message explains them: "G (general) o P (particular)"

    const SchemaColumn &schemaColumn() const;
};

// One of the masters a company starts with, as the load reads it from a file.
struct MasterTable {
    QString name; // the command's name for it: "empresas", "cuentas", ...
    QString table; // GN_EMPRE, NM_CTACO, ...
    bool underCompany = true; // whose rows belong to one company (COD_EMPR, not in the file)
    QList<MasterField> fields;
    // Rows of NM_ICIMP of company :COD_EMPR that use a row of the master, counted per row: the
    // key fields' values in their order, then the count. Names shown in rules come from here.
    QString usageStatement;

    const MasterField *field(const QString &header) const; // case-insensitive; null when absent
    QStringList headers() const;
    // The widest cell a file of the master holds: its widest text column's width. A longer cell
    // fills no column.
    int widestCell() const;
};

namespace MasterTables {

// Companies, chart of accounts, expenses, concepts, beneficiaries: in the order a new company
// loads them.
const QList<MasterTable> &all();
const MasterTable *find(const QString &name); // null when no master is named so
QStringList names();

} // namespace MasterTables
