#pragma once

#include "DataProvider.h"

#include <QList>
#include <QString>
#include <QStringList>

class SqlDialect;

// A row a write guard refuses: when `condition` holds (an SQL condition in which NEW names the
// row being written, and OLD the row as it was before an update), the write fails with `code`,
// which is what the server knows the refusal by (SqlDialect::guardCodeOf), and `message` as the
// engine's error text, for whoever reads the engine's words alone. `code` is five upper-case
// letters or digits, of the class VD: an SQLSTATE of our own.
struct GuardRefusal {
    QString condition;
    QString code;
    QString message;
};

// A trigger run in the writing transaction before each insert into `table` or, when
// `updatedColumns` is not empty, before each update that changes one of those columns: it
// refuses the row with the first refusal whose condition holds. Writes with the same values of
// `serializeOn` (in the new row) run their checks one after the other, so two writes racing
// cannot both pass checks that each would fail after the other. `company` (an expression in NEW
// or OLD; empty for none) names the company whose rules the checks rest on: the guard holds a
// share of the company's lock (companyRulesLockStatement()) until its transaction ends, or the
// whole lock when `wholeCompany`, so a write that changes what the company's rules mean and the
// writes of those rules wait for each other's transaction instead of passing side by side.
struct WriteGuard {
    QString name;
    QString table;
    QStringList updatedColumns;
    QStringList serializeOn;
    QList<GuardRefusal> refusals;
    QString company;
    bool wholeCompany = false;
};

struct HistoryField {
    QString name;
    FieldType type = FieldType::String;
};

// A table whose every write the database itself records in `historyTable`, one row per field
// that the write gave, changed or took a value of: sequence number, time, user, the database
// role that wrote (PostgreSQL; none on SQLite), operation ("A" insert, "M" update, "E" delete,
// "L" a baseline of a row as found), the row's `key` (after the write; of the deleted row for a
// delete), the field's name and its old and new value as text.
struct FieldHistory {
    QString table;
    QString historyTable;
    QStringList key;
    QList<HistoryField> fields;
};

// The statements of one engine that make the database keep its own rules: the write guards,
// the history's triggers and the change signals, and whether each stands as this version makes
// it. Each dialect has one (SqlDialect::schemaWriter()).
class SchemaWriter {
public:
    explicit SchemaWriter(const SqlDialect &dialect);
    virtual ~SchemaWriter() = default;
    SchemaWriter(const SchemaWriter &) = delete;
    SchemaWriter &operator=(const SchemaWriter &) = delete;

    // Statements (re)creating `guard` (and on PostgreSQL its function, named after it), in the
    // tables' `schema`.
    virtual QStringList guardStatements(const WriteGuard &guard, const QString &schema) const = 0;
    // A statement returning a row when `guard` stands as guardStatements() makes it: a guard of
    // an earlier version (another condition, code, message or setting) does not. On PostgreSQL
    // its trigger, and its function with that body, rights and settings; on SQLite its trigger
    // with that text.
    virtual QString guardCurrentStatement(const WriteGuard &guard, const QString &schema) const = 0;
    // Statements removing `guard` (and its function), for a transaction that makes it again.
    virtual QStringList dropGuardStatements(const WriteGuard &guard) const = 0;

    // The trigger that tells connections listening on SqlDialect::changeChannel(), at the commit
    // of any write to `table`, that it changed: its name, and the statements creating it (and
    // its function); none where connections learn of other connections' commits without it.
    QString changeSignalName(const QString &table) const;
    virtual QStringList changeSignalStatements(
        const QString &table, const QString &schema) const = 0;
    // A statement returning a row when the signal of `table` stands as changeSignalStatements()
    // makes it; empty where there is none.
    virtual QString changeSignalCurrentStatement(
        const QString &table, const QString &schema) const = 0;

    // Statements (re)creating the triggers that write `history`, with what they need, in a
    // transaction that holds SqlDialect::schemaLockStatement(); historyTriggerNames() are the
    // triggers of `history.table` to look for.
    //
    // PostgreSQL: the rows of a write are kept aside, unnumbered, while its transaction goes on;
    // at its commit a trigger deferred to it takes the history's lock
    // (SqlDialect::historyLockStatement()), numbers and seals them after the last row committed,
    // and moves them into the history. So writers of different rules never wait for each other
    // but for that moment, and the numbers follow the commits without a gap.
    virtual QStringList historyStatements(
        const FieldHistory &history, const QString &schema) const = 0;
    QStringList historyTriggerNames(const FieldHistory &history) const;
    // A statement returning a row when everything behind the history's triggers is as
    // historyStatements() makes it; empty where the triggers have no function of their own.
    virtual QString historyFunctionCurrentStatement(
        const FieldHistory &history, const QString &schema) const = 0;
    // A statement writing a baseline row for every field of every row of `history.table`, with
    // its value as new value, unsealed; run after SqlDialect::historyLockStatement().
    QString historyBaselineStatement(const FieldHistory &history) const;
    // Where the engine seals in SQL (empty elsewhere): the statements that number the rows of
    // the baseline, in the order historyBaselineStatement() numbers them, and make the function
    // writing them, for this transaction only. historyBaselineRowCountStatement() returns how
    // many rows there are; historyBaselineBatchStatement() writes rows :DESDE (excluded) to
    // :HASTA as the history's rows :BASE plus their number, each sealed after the row before, in
    // one pass, and returns how many it wrote; historyBaselineEndStatements() drop what the first
    // made. Run after SqlDialect::historyLockStatement().
    virtual QStringList historyBaselineFunctionStatements(
        const FieldHistory &history, const QString &schema) const;
    virtual QString historyBaselineRowCountStatement(const FieldHistory &history) const;
    virtual QString historyBaselineBatchStatement(const FieldHistory &history) const;
    virtual QStringList historyBaselineEndStatements(const FieldHistory &history) const;
    // A statement giving the history's rows :DESDE (excluded) to :HASTA, which follow one
    // another without a gap, their seals in turn out of :SELLOS (the seals' texts one after the
    // other, as bytes), for the server's sealing.
    virtual QString historySealBatchStatement(const FieldHistory &history) const = 0;

protected:
    // One history row per field the write gave, changed or took a value of.
    struct HistoryOperation {
        const char *code;
        const char *event;
        const char *row; // whose key the rows carry
    };
    static const HistoryOperation historyOperations[3];

    // When `operation` records `field`, and its value before and after as text.
    struct RecordedField {
        QString when, before, after;
    };
    RecordedField recordedField(const HistoryOperation &operation, const HistoryField &field) const;

    // The event a guard's trigger fires on, and the condition it fires under ("" or " WHEN
    // (...)"): an update only when it really changes a watched column, since one that leaves
    // them as they were cannot make the rows break a rule they kept before.
    struct GuardEvent {
        QString event, when;
    };
    GuardEvent guardEvent(const WriteGuard &guard) const;

    // A seal is the hex text of a SHA-256: 64 digits, as HAS_HIST holds it.
    static constexpr int sealWidth = 64;

    // The history's columns the triggers and the baseline write, the sequence number first.
    static QString historyColumns(const FieldHistory &history);
    // The index that leads the server to the rows it has still to seal.
    static QString unsealedIndexStatement(const FieldHistory &history);

    // A condition that holds when `a` and `b` differ, a null differing from any value.
    virtual QString differ(const QString &a, const QString &b) const = 0;
    // What a history row records as its time, its user (the module's user code handed over for
    // the transaction, else the engine's idea of who writes), its role (empty where the engine
    // has none) and where the write came from (as handed over for the transaction, WriteOrigin;
    // a session that handed none over is another program's).
    virtual QString historyNow() const = 0;
    virtual QString historyWriter() const = 0;
    virtual QString historyRole() const = 0;
    virtual QString historyOrigin() const = 0;

    const SqlDialect &m_dialect;
};
