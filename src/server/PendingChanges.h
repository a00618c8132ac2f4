#pragma once

#include "DataProvider.h"
#include "RuleCore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class Database;

// A stored rule's values besides its key, as a proposal found them or as it would leave them.
struct ProposedValues {
    QVariant account;
    QVariant counterAccount;
    QVariant beneficiary;
    QVariant remarks;
};

// One change to a rule that waits (NM_ICIMP_PROP): for another user's approval, for the date
// it takes effect from, or both.
struct Proposal {
    int company = 0;
    qint64 id = 0;
    WriteKind kind = WriteKind::Insert;
    RuleKey key; // the key the write leaves; for a deletion, the rule's
    std::optional<RuleKey> before; // the stored rule's key, for an edit or a deletion
    ProposedValues values; // the rule as the write leaves it
    std::optional<ProposedValues> base; // the stored rule it was proposed over
    QDateTime baseTime; // that rule's stamp (ACT_HORA)
    std::optional<QDate> effectiveFrom;
    QString proposer;
    QString proposerRole; // empty where the engine has no roles
    QDateTime proposedAt;
    QString state; // PendingTerms
    QString decider; // who approved, rejected or withdrew it
    QString deciderRole;
    QDateTime decidedAt;
    QString reason;
    QDateTime appliedAt;
    QString origin; // where the write came from (WriteOrigin); empty where it did not say
    // Why it cannot be approved or applied now: another open proposal on the same rule, or the
    // rule changed since. Filled by PendingChanges::list() for open proposals.
    QStringList conflicts;

    bool isOpen() const;
    // The fields the write changes: the column of NM_ICIMP, its value in force (null for an
    // insertion) and the proposed one (null for a deletion).
    struct FieldChange {
        QString column;
        QVariant before;
        QVariant after;
    };
    QList<FieldChange> changes() const;
    // As a person reads it: its number, state, proposer and date, the rule, each field it
    // changes (in force -> proposed), its decision and its conflicts; one line each.
    QString description() const;
};

// The changes that wait, over the module's database: the company's setting, the proposals a
// write of the rules becomes, and their approval, rejection and application. NM_ICIMP holds the
// rules in force only; a proposal reaches it in one transaction that runs the rule decision again
// against the rules then in force and records the proposal in the history. Every statement binds
// its values. Raises EDatabaseError with a message the user can act on.
class PendingChanges {
public:
    using Clock = std::function<QDateTime()>;

    // `clock` says what day it is for the effective dates; the process's clock by default.
    explicit PendingChanges(Database &database, Clock clock = {});
    // The process's clock, which every PendingChanges made without one reads (the applying of
    // due changes at an open among them): the system's unless a program stands in for it (a test
    // of the days passing); an empty one gives the system's back.
    static void setProcessClock(Clock clock);

    // Whether a change of `company`'s rules waits for another user's approval.
    bool approvalRequired(int company);
    // Turns that on or off, in a transaction of its own. On PostgreSQL only the tables' owner
    // may, which the levels' rights say.
    void setApprovalRequired(int company, bool on);

    // Whether a write of `company`'s rules is written as a proposal: its approval is required,
    // or `effectiveFrom` is later than today.
    bool divertsWrites(int company, const std::optional<QDate> &effectiveFrom);
    // Writes `update` (of NM_ICIMP, as a client applies it) as a proposal of the database's user,
    // taking effect from `effectiveFrom` (none: when approved), in the caller's transaction.
    // Returns its number. Raises EDatabaseError when the rule it changes is gone or changed, or
    // when the rule core refuses it against the rules in force as the proposals this object
    // wrote before would leave them (one apply's deletions, say, before its insertions).
    qint64 propose(const RowUpdate &update, const std::optional<QDate> &effectiveFrom);

    // The company's proposals, oldest first: the open ones (awaiting approval or their date)
    // with their conflicts, or every one with `all`.
    QList<Proposal> list(int company, bool all = false);
    // The proposal's rules keys that are open: what the screen marks as pending.
    QList<RuleKey> pendingKeys(int company);

    // Approves proposal `id` as the database's user and, unless its date is still to come,
    // applies it: one transaction. Returns what was done; raises EDatabaseError when it may not
    // be approved (not awaiting approval, the proposer's own, in conflict, refused by the rules
    // in force now, the session's role of the reading level).
    QString approve(int company, qint64 id);
    // Rejects proposal `id`, or withdraws it when the database's user proposed it: `reason` is
    // kept with it. Returns what was done.
    QString reject(int company, qint64 id, const QString &reason);
    // Renews proposal `id`, the database's user's own: the same change proposed again over the
    // rule in force now (decided again), the old one withdrawn naming the new. Returns what was
    // done; raises when the rule it changed is gone (or, for an insertion, now exists).
    QString renew(int company, qint64 id);

    struct DueResult {
        int applied = 0;
        QStringList problems; // one per due proposal not applied, and why
    };
    // Applies every approved proposal (of any company) whose date has come, each in a
    // transaction of its own, oldest first.
    DueResult applyDue();
    // Whether any is due: one statement.
    bool hasDue();
    // The same as an SQL condition, for `today`, with nothing bound; and the day the process's
    // clock says it is.
    static QString dueCondition(const QDate &today);
    static QDate processDate();

private:
    QDate today() const;
    std::optional<Proposal> read(int company, qint64 id, bool lock);
    QStringList conflictsOf(const Proposal &proposal, const QList<Proposal> &open);
    // Why the rule core refuses `proposal` now, against the rules in force as the proposals
    // `earlier` of the same apply would leave them; nullopt when it may go.
    std::optional<QString> refusalNow(
        const Proposal &proposal, const QList<Proposal> &earlier = {});
    // Writes `proposal` (its base, date and proposer) under the company's next number.
    qint64 store(const Proposal &proposal);
    void write(const Proposal &proposal);
    QString sessionRole();

    Database &m_database;
    Clock m_clock;
    QList<Proposal> m_written; // by propose(), in order: one apply's proposals
};
