#pragma once

#include "DataProvider.h"
#include "RuleCore.h"
#include "SqlDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct SchemaColumn {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters, for String; 0 otherwise
    bool required = false; // NOT NULL
};

struct SchemaTable {
    QString name;
    QList<SchemaColumn> columns;
    QStringList primaryKey;

    const SchemaColumn *column(const QString &name) const; // case-insensitive; null when absent
};

// An index beside a table's primary key, for a lookup by other columns.
struct SchemaIndex {
    QString name;
    QString table;
    QStringList columns;
};

// The tables of the module's database. Names are upper case; a column name means the same type
// and width in every table that has it, so a result column can be typed by its name alone.
class Schema {
public:
    static const QList<SchemaTable> &tables();
    static const SchemaTable *table(const QString &name); // case-insensitive; null when absent
    static const SchemaColumn *column(const QString &name); // the first table's column of that name

    static QString createStatement(const SchemaTable &table, const SqlDialect &dialect);
    // Adds `column` of `table` to a table made before it; the rows it holds get no value, so
    // only a column that may be empty is ever added.
    static QString addColumnStatement(
        const SchemaTable &table, const SchemaColumn &column, const SqlDialect &dialect);
    static QList<SchemaIndex> indexes();
    static QString createIndexStatement(const SchemaIndex &index);

    // What the database refuses on every insert into NM_ICIMP and on every update that changes a
    // rule's company, item code, expense or letter, whoever writes, in the writing transaction: a
    // rule with a general expense beside any other rule of the same company, item code and
    // letter, and a rule with a particular expense beside one with a general expense (the rule
    // being updated not counted). The record rules check the same before posting; here the check
    // and the write are atomic, so two users writing at once cannot both pass. Likewise on every
    // update of an expense's kind (NM_GACON) that leaves a rule of its company with a general
    // expense beside other rules of an item that had no general expense (as the masters' load
    // asks the rule core): a rule written meanwhile and the change wait for each other's
    // transaction, so one of the two sees the other and refuses. Each refusal raises a code
    // fixed once given, which guardRefusal() reads back into this version's words.
    static QList<WriteGuard> writeGuards();
    // What the database refuses of a proposed change to the rules (NM_ICIMP_PROP): its
    // approval by the user who proposed it, and on an engine with roles by the role that
    // proposed it; a role of a proposal, its approval or its rejection other than the session's;
    // a proposal that skips the approval its company asks for; any change of what a proposal
    // says once written, and of the state of one applied, rejected or withdrawn.
    static QList<WriteGuard> proposalGuards(const SqlDialect &dialect);
    // Both kinds, as a database of the engine of `dialect` holds them.
    static QList<WriteGuard> allGuards(const SqlDialect &dialect);
    // What the user reads when a guard refuses a write with `code` (GuardRefusal::code): the rule
    // texts of this version, whatever text the guard of the database raised; empty for a code
    // no guard has.
    static QString guardRefusal(const QString &code);
    // The fault of the rule core a guard's `code` stands for; nullopt for a code no guard has.
    static std::optional<RuleFault> guardFault(const QString &code);
    static QString generalExpenseRefusal();
    static QString particularExpenseRefusal();
    static QString expenseKindRefusal();

    // The tables every role of the server may read, whatever its level: the companies' controls
    // on changes (NM_ICIMP_CONF), which every writer of rules asks, a role granted only the
    // rights of an earlier version included, so that its writes are held to them.
    static QStringList readableByEveryone() { return { QStringLiteral("NM_ICIMP_CONF") }; }

    // The master tables whose rows the server may answer from what it read before: every table
    // the lookups of a master row by its key read.
    static QStringList watchedMasters();

    // The history of every write to the rules: which fields of NM_ICIMP it records (every one
    // but the audit stamp), in the schema's order.
    static FieldHistory ruleHistory();

    // Tables that every database of the module has; a file without the first is not ours.
    static QString markerTable() { return QStringLiteral("NM_ICIMP"); }
};
