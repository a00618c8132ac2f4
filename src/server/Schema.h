#pragma once

#include "DataProvider.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqlDialect;

struct SchemaColumn {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;           // characters, for String; 0 otherwise
    bool required = false;  // NOT NULL
};

struct SchemaTable {
    QString name;
    QList<SchemaColumn> columns;
    QStringList primaryKey;

    const SchemaColumn *column(const QString &name) const; // case-insensitive; null when absent
};

// The tables of the module's database. Names are upper case; a column name means the same type
// and width in every table that has it, so a result column can be typed by its name alone.
class Schema {
public:
    static const QList<SchemaTable> &tables();
    static const SchemaTable *table(const QString &name);   // case-insensitive; null when absent
    static const SchemaColumn *column(const QString &name); // the first table's column of that name

    static QString createStatement(const SchemaTable &table, const SqlDialect &dialect);

    // What the database refuses on every insert into NM_ICIMP, whoever inserts, in the inserting
    // transaction: a rule with a general expense beside any other rule of the same company, item
    // code and letter, and a rule with a particular expense beside one with a general expense.
    // The record rules check the same before posting; here the check and the insert are atomic,
    // so two users inserting at once cannot both pass. Edits are not guarded.
    static QString insertGuardName() { return QStringLiteral("NM_ICIMP_GASTOS"); }
    static QStringList insertGuardStatements(const SqlDialect &dialect); // creates it
    static QString insertGuardExistsStatement(const SqlDialect &dialect); // a row when it exists
    // The guard's message within what the engine said about a failed insert; empty when the
    // failure is another.
    static QString insertRefusalIn(const QString &engineText);
    static QString generalExpenseRefusal();
    static QString particularExpenseRefusal();

    // Tables that every database of the module has; a file without the first is not ours.
    static QString markerTable() { return QStringLiteral("NM_ICIMP"); }
};
