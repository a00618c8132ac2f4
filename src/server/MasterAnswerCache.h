#pragma once

#include "DataProvider.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ChangeWatcher;
class Database;

// The answers to the lookups of a master row by its key (a name by its code), kept by the
// server so that asking again costs no trip to the database while nothing changed. Before every
// answer it asks the database's change watcher (SqlDialect::changeWatcher): a master another
// connection changed or this connection wrote drops the kept answers of the statements that name
// it (all of them when the watcher cannot tell which master changed), and a lost connection or a
// moment the watcher cannot vouch for drops every kept answer. A kept answer is the packet the
// database gave: the same values, types and nulls. Statements it was not told to keep are only
// passed through.
//
// A kept lookup told how to read its whole master (prefetch) reads, at its first miss for a
// company, every row of that company with one statement, and answers each later key of the
// company from them: the rows the key statement would give, or none with the same columns. A key
// it cannot compare as the database would (a parameter of another type than its column, a stored
// value of another type) goes to the database as any other miss.
class MasterAnswerCache {
public:
    // Runs a statement with its parameters on the database.
    using Reader = std::function<DataPacket(const QString &text, const QList<ParamValue> &params)>;

    // Which parameter of a key statement holds which of its answer's columns.
    struct KeyColumn {
        QString parameter;
        QString column;
    };

    explicit MasterAnswerCache(Database &database);
    ~MasterAnswerCache();
    MasterAnswerCache(const MasterAnswerCache &) = delete;
    MasterAnswerCache &operator=(const MasterAnswerCache &) = delete;

    // Keeps the answers of `statement` (matched with its blanks collapsed), which must read the
    // watched master tables (Schema::watchedMasters) and nothing else.
    void keep(const QString &statement);

    // Keeps `keyStatement` and answers it from `masterStatement`, which must give the same
    // columns for every row of the company named by `companyParameter` (its only parameter,
    // bound as the key statement got it); `keys` are the key statement's other parameters, each
    // compared with `=` against its column.
    void prefetch(const QString &keyStatement, const QString &masterStatement,
        const QString &companyParameter, const QList<KeyColumn> &keys);

    // The answer to `text` run with `params`: the kept one while nothing may have changed since
    // it was read, else what `read` gives, kept when `text` is one to keep.
    DataPacket answer(const QString &text, const QList<ParamValue> &params, const Reader &read);

    // Kept answers and kept master rows.
    qsizetype size() const { return m_answers.size() + m_masterRows; }

private:
    struct Master;
    struct Prefetch {
        QString masterStatement;
        unsigned masters = 0; // those masterStatement names
        QString companyParameter;
        QList<KeyColumn> keys;
        // The master last asked through this statement: a page asks each of its masters in
        // turn, each for the same company.
        ParamValue lastCompany;
        std::shared_ptr<const Master> lastMaster;
    };

    struct Decision {
        bool kept = false;
        unsigned masters = 0; // the watched masters the statement names, a bit each
        Prefetch *prefetch = nullptr; // into m_prefetches, which no longer grows then
    };
    const Decision &decide(const QString &text);
    std::optional<DataPacket> fromMaster(
        Prefetch &prefetch, const QList<ParamValue> &params, const Reader &read);
    // The company's whole master, read now unless it was kept; the last one of `prefetch` then.
    const Master *masterOf(Prefetch &prefetch, const ParamValue &company, const Reader &read);
    // Every kept answer and master of a statement naming one of `masters`.
    void forget(unsigned masters);
    unsigned mastersNamedIn(const QString &text) const;
    unsigned mastersOf(const QStringList &names) const; // every one when `names` is empty

    Database &m_database;
    QStringList m_watchedMasters; // upper case; a bit each
    unsigned m_everyMaster = 0;
    std::unique_ptr<ChangeWatcher> m_watcher; // made on first use
    QHash<QString, bool> m_keptTexts; // with blanks collapsed: whether to keep
    QHash<QString, Decision> m_decided; // each text as received
    struct Kept {
        DataPacket packet;
        unsigned masters = 0;
    };
    QHash<QByteArray, Kept> m_answers;
    QHash<QString, Prefetch> m_prefetches; // by key statement with blanks collapsed
    QHash<QByteArray, std::shared_ptr<const Master>> m_masters; // by statement and company
    qsizetype m_masterRows = 0;
    QByteArray m_key; // room for the key of each lookup, kept between them
};
