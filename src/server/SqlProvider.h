#pragma once

#include "DataProvider.h"

#include <QSet>
#include <QString>

class Database;
class MasterAnswerCache;

// A provider over the module's database. It runs the command text it receives, or its own
// statement when the text is empty, binding the named parameters (:NAME) as parameters, and
// applies changes to the table it is given, or its own table when none is given.
class SqlProvider : public DataProvider {
public:
    // `ownStatement` and `ownTable` may be empty: the provider then needs a command text, or a
    // table name, from its client. With `answers`, the statements it keeps are answered through it.
    SqlProvider(Database &database, QString name, QString ownStatement, QString ownTable,
        MasterAnswerCache *answers = nullptr);

    const QString &name() const { return m_name; }
    const QString &ownStatement() const { return m_ownStatement; }
    const QString &ownTable() const { return m_ownTable; }

    DataPacket execute(const QString &commandText, const QList<ParamValue> &params) override;
    void applyUpdates(const QString &tableName, const QList<RowUpdate> &updates) override;
    bool applyUpdatesWithProgress(const QString &tableName, const QList<RowUpdate> &updates,
        const ApplyProgress &progress) override;

private:
    DataPacket read(const QString &text, const QList<ParamValue> &params);
    // Every update in one transaction; with `inBatches`, runs of insertions of the same columns
    // as one statement each (SqlDialect::insertRowsStatement()). A batch the database refuses
    // raises BatchRefused, the transaction rolled back.
    bool applyAll(const QString &table, const QList<RowUpdate> &updates,
        const ApplyProgress &progress, bool inBatches);
    // How many updates from `first` on can go as one insertion of many rows.
    qsizetype insertionRun(const QList<RowUpdate> &updates, qsizetype first) const;
    // Inserts updates `first` to `first + count - 1` with one statement, telling `progress` of
    // each row as it is put in: Unsent when a value cannot travel that way (then nothing was
    // sent nor told), Stopped when `progress` said so.
    enum class Batch { Sent, Unsent, Stopped };
    Batch insertRows(const QString &table, const QList<RowUpdate> &updates, qsizetype first,
        qsizetype count, QSet<QString> &checked, const ApplyProgress &progress);
    // `checked` holds the field names already found in the table, which need no second look.
    void checkFields(const QString &table, const RowUpdate &update, QSet<QString> &checked);
    void applyOne(const QString &table, const RowUpdate &update, QSet<QString> &checked);
    // The key of a row to change: the fields the client flags in-key, else the table's primary
    // key in the schema.
    static bool isKey(const QString &table, const RowUpdate &update, const UpdateField &field);
    static ParamValue oldValueParam(const UpdateField &field);
    // Reads the row of `update` again by its key, locked for the rest of the transaction, and
    // compares its where-fields with the values the client read, read the same way: a value
    // stored in a layout of its own (another tool's time stamp) reads back as it read, where SQL
    // would compare it with the client's rewriting of it. Returns the WHERE clause that finds the
    // row by its key (its parameters are oldValueParam() of the key fields), or nothing when there
    // is no key or the key matches several rows; raises the conflict when the row is gone or
    // changed.
    QString lockByKey(const QString &table, const RowUpdate &update);

    Database &m_database;
    QString m_name;
    QString m_ownStatement;
    QString m_ownTable;
    MasterAnswerCache *m_answers;
};
