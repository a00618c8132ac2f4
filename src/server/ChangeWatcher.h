#pragma once

#include <QStringList>

#include <memory>

class QObject;

// Tells a cache of answers read from the master tables whether they may still stand: whether
// anything another connection committed, or this connection wrote, may have changed those tables
// since it was last asked. Asked before every answer, so it asks the server itself at most once
// per user action.
class ChangeWatcher {
public:
    enum class Verdict {
        Unchanged, // nothing can have changed: the kept answers stand
        Changed, // something may have: drop the kept answers of the masters named; what is read
                 // now may be kept
        Unsure, // it cannot tell (a transaction is open, the connection is lost or is not watched
                // yet): drop the kept answers and keep nothing read now
    };

    struct Changes {
        Verdict verdict = Verdict::Unchanged;
        // With Changed: the masters that may have changed, in upper case; empty when any may.
        QStringList masters;
    };

    virtual ~ChangeWatcher() = default;
    virtual Changes check() = 0;
};

// The user's action in progress, as a watcher tells one from the next: whether control has been
// back in the event loop since begin() was last called. Without an event loop, one action lasts
// for good.
class UserActionTurn {
public:
    UserActionTurn();
    ~UserActionTurn();
    UserActionTurn(const UserActionTurn &) = delete;
    UserActionTurn &operator=(const UserActionTurn &) = delete;

    bool isNew() const { return !m_begun; }
    void begin(); // until control is back in the event loop
    void forget() { m_begun = false; }

private:
    bool m_begun = false;
    std::unique_ptr<QObject> m_receiver; // its going cancels the end posted to it
};
