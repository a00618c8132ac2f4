#pragma once

// Tells a cache of answers read from the master tables whether they may still stand: whether
// anything another connection committed, or this connection wrote, may have changed those tables
// since it was last asked. Asked before every answer, so it asks the server itself at most once
// per user action.
class ChangeWatcher {
public:
    enum class Verdict {
        Unchanged, // nothing can have changed: the kept answers stand
        Changed, // something may have: drop the kept answers; what is read now may be kept
        Unsure, // it cannot tell (a transaction is open, the connection is lost or is not watched
                // yet): drop the kept answers and keep nothing read now
    };

    virtual ~ChangeWatcher() = default;
    virtual Verdict check() = 0;
};
