#pragma once

#include "DataProvider.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class ChangeWatcher;
class Database;

// The answers to the lookups of a master row by its key (a name by its code), kept by the
// server so that asking again costs no trip to the database while nothing changed. Before every
// answer it asks the database's change watcher (SqlDialect::changeWatcher): a change another
// connection committed, a write of this connection, a lost connection or a moment the watcher
// cannot vouch for drops every kept answer. A kept answer is the packet the database gave:
// the same values, types and nulls. Statements it was not told to keep are only passed through.
class MasterAnswerCache {
public:
    explicit MasterAnswerCache(Database &database);
    ~MasterAnswerCache();
    MasterAnswerCache(const MasterAnswerCache &) = delete;
    MasterAnswerCache &operator=(const MasterAnswerCache &) = delete;

    // Keeps the answers of `statement` (matched with its blanks collapsed), which must read the
    // watched master tables (Schema::watchedMasters) and nothing else.
    void keep(const QString &statement);

    // The answer to `text` run with `params`: the kept one while nothing may have changed since
    // it was read, else what `read` returns, kept when `text` is one to keep.
    DataPacket answer(const QString &text, const QList<ParamValue> &params,
        const std::function<DataPacket()> &read);

    qsizetype size() const { return m_answers.size(); }

private:
    bool isKept(const QString &text);

    Database &m_database;
    std::unique_ptr<ChangeWatcher> m_watcher; // made on first use
    QHash<QString, bool> m_keptTexts; // with blanks collapsed: whether to keep
    QHash<QString, bool> m_decided; // each text as received: whether to keep
    QHash<QByteArray, DataPacket> m_answers;
};
