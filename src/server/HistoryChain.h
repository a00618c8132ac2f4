#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

class Database;

// Where the rules' history stops holding: the first row, by SEC_HIST, that was changed, removed,
// put in out of turn or left without its seal since it was sealed.
struct ChainBreak {
    enum class Kind {
        Missing, // no row holds the number `sequence`: removed
        Changed, // its content is not what its seal covers, though the next row follows it
        OutOfTurn, // its seal does not follow from the row before it: put in or renumbered
        Unsealed, // no seal where the engine's triggers seal every row: not written by them
        SealRemoved, // no seal where the server had sealed: a sealed row follows, or the server
                     // sealed up to a later row
    };
    Kind kind = Kind::Changed;
    qint64 sequence = 0;
    QString message; // for the user, naming SEC_HIST
};

struct ChainCheck {
    qint64 rows = 0; // sealed rows walked
    std::optional<ChainBreak> breaks;
};

// The seal chain of the rules' history (NM_ICIMP_HIST). Each row's HAS_HIST is the lower-case
// hex SHA-256 of the UTF-8 text made of the previous row's HAS_HIST followed by the row's own
// SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, COD_EMPR, TIP_CONC, COD_CONC, COD_GAST, CAM_HIST,
// VAL_ANTE and VAL_NUEV, each as its length in characters, ":" and its text, or "-" for a null
// (the first row's previous seal is null), and then, only when the row has one, ROL_HIST the
// same way, and, only when the row has one, originMark and ORI_HIST the same way, and then,
// only when the row has one, proposalMark and PRO_HIST (the proposal the write applied) the
// same way: a row without a role, an origin and a proposal (the rows written before the history
// recorded them; on SQLite, which has no roles, the rows before origins) is sealed as it always
// was, and the marks keep an origin or a proposal from reading as a role or as each other.
// Numbers are in figures, the time as
// "yyyy-MM-dd HH:mm:ss.zzz". PostgreSQL's triggers seal each row they write, at its commit; on
// SQLite the server seals the unsealed rows, in order, in its writing transactions, and keeps
// the number of the last row it sealed in NM_ICIMP_HIST_SEL, so that a seal removed afterwards
// is not sealed again.
class UpgradeProgress;

class HistoryChain {
public:
    static constexpr int userCodeSize = 64; // USU_HIST
    static constexpr int originSize = 16; // ORI_HIST
    static constexpr QStringView originMark = u"o";
    static constexpr QStringView proposalMark = u"p";

    // The seal of a row whose texts (in the order above; null for a null, the role only when
    // the row has one) follow `previous`; `origin` is the row's ORI_HIST (null: none).
    // `proposal` its PRO_HIST (null: none).
    static QString sealOf(const QVariant &previous, const QVariantList &content,
        const QVariant &origin = {}, const QVariant &proposal = {});

    // Seals the unsealed rows in order, in the caller's writing transaction. Only rows that
    // follow the last sealed row, without a gap, after the last row the server sealed, are
    // sealed; otherwise nothing is, and EDatabaseError says where the history was altered, so
    // that the transaction writes nothing. Raises EDatabaseError as well when the history cannot
    // be read or written.
    static void seal(Database &database);

    // Writes the baseline of every rule (each field with a value, as the rule stands, in the
    // order of the rules' key) after the last row of the history, sealed, in the caller's
    // writing transaction after SqlDialect::historyLockStatement(), in a few statements: the
    // seals in one pass over a batch of rows at a time, telling `progress` (when set) the rows
    // written and sealed after each. Rows that other programs appended unsealed are sealed too;
    // raises EDatabaseError as seal() does when the history was altered, or cannot be read or
    // written.
    static void writeBaseline(Database &database, UpgradeProgress *progress);

    // Walks the whole chain, a page of rows at a time, and stops at the first break. Where the
    // server seals, it first seals what other programs wrote since, in a transaction of its
    // own, unless the history was altered. Raises EDatabaseError when the history cannot be
    // read.
    static ChainCheck verify(Database &database) { return verify(database, std::nullopt); }
    // The same up to the row `upTo` (and the row after it, which tells a row changed from one put
    // in out of turn): what the rules as of an instant rest on. Rows after it are not read.
    static ChainCheck verify(Database &database, std::optional<qint64> upTo);
};
