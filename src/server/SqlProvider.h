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
    // `checked` holds the field names already found in the table, which need no second look.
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
