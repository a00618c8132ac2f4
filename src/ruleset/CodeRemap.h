#pragma once

#include "ItemType.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Which code of the target company stands for a code of the source company, master by master:
// what a copy of rules between companies translates. A code the map does not name is kept.
//
// As a file: a header "maestro,codigo_origen,codigo_destino" (any order, trimmed,
// case-insensitively), then one line per code. The masters are named "cuenta" (accounts, for the
// account and the counter-account), "gasto", and for the item of each item type "concepto",
// "parafiscal", "provision" and "otro".
class CodeRemap {
public:
    enum class Master { Account, Expense, Concept, Parafiscal, Provision, Other };

    static QString masterName(Master master);
    static std::optional<Master> masterNamed(const QString &name);
    // The master an item type's codes belong to.
    static Master itemMaster(const ItemType &type);
    // The master names, quoted, for messages.
    static QString masterList();

    // Translates `from` to `to` in `master`; a later translation of the same code replaces it.
    void add(Master master, const QString &from, const QString &to);
    // The target's code for `from`, nullopt when the map does not name it.
    std::optional<QString> find(Master master, const QString &from) const;
    bool isEmpty() const;

    // A map file read line by line: readHeader() with the header's cells, then readLine() with
    // each line's. False, with `error` the Spanish reason naming the line, for a header without
    // the three columns, an unknown master, a code that is not one of the master (a number for
    // every master but the accounts; an account as wide as the rule's) or a code translated
    // twice.
    bool readHeader(const QStringList &header, QString &error);
    bool readLine(int line, const QStringList &cells, QString &error);

private:
    std::array<QHash<QString, QString>, 6> m_codes;
    std::array<int, 3> m_columns { -1, -1, -1 };
};
