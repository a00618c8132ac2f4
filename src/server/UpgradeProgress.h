#pragma once

#include <QtGlobal>

// What whoever waits is shown while the first opening of a database brings it up to date under
// the schema's lock: the history's baseline of every rule, which a large rule set takes seconds
// to write, during which no other user can work.
class UpgradeProgress {
public:
    virtual ~UpgradeProgress() = default;

    // `done` of the baseline's `total` rows are written and sealed: told with 0 before the first
    // and after every batch, the last time with `done` equal to `total`.
    virtual void baselineWritten(qint64 done, qint64 total) = 0;

    // The process's, which every opening tells (the shell's terminal, the screen); null: none.
    static UpgradeProgress *current();
    static void setCurrent(UpgradeProgress *progress);
};

// Makes `progress` the process's while it lives, then puts back the one before, which `progress`
// may tell in turn (previous()).
class UpgradeProgressScope {
public:
    explicit UpgradeProgressScope(UpgradeProgress &progress);
    ~UpgradeProgressScope();
    UpgradeProgressScope(const UpgradeProgressScope &) = delete;
    UpgradeProgressScope &operator=(const UpgradeProgressScope &) = delete;

    UpgradeProgress *previous() const { return m_previous; }

private:
    UpgradeProgress *m_previous;
};
