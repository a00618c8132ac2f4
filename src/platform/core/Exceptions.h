#pragma once

#include <QString>

#include <exception>
#include <functional>

// The error model of the whole suite. Rules raise Exception with the message the user reads;
// the application object shows whatever escapes an event handler (see guard()). EAbort is the
// silent abort: it stops the handler and shows nothing. `details`, empty for none, is what the
// user may read beside the message on asking for it (the rules a refusal clashes with).
class Exception : public std::exception {
public:
    explicit Exception(QString message, QString details = {});
    const QString &message() const { return m_message; }
    const QString &details() const { return m_details; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_details;
    QByteArray m_utf8;
};

class EAbort : public Exception {
public:
    EAbort();
};

// A text that does not convert to the asked type ("'12a' is not a valid integer value").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A variant value that does not convert to the type of a field or column.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// A failed field access, a refused field value, a statement or connection failure.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// Raises the silent abort.
[[noreturn]] void Abort();

// Where errors that escape an event handler go. The host's application object installs its
// display (a message box, or standard error when headless); until then messages go to standard
// error. EAbort is never shown. A display that takes details also gets the error's details
// (empty for none); one that does not shows the message alone.
using ErrorDisplay = std::function<void(const QString &message)>;
using DetailedErrorDisplay = std::function<void(const QString &message, const QString &details)>;
void setErrorDisplay(ErrorDisplay display);
void setDetailedErrorDisplay(DetailedErrorDisplay display);
// Within a user action a message already shown is not shown again, whatever its details.
void showError(const QString &message, const QString &details = {});

// Shows the exception held by `error` through the error display (nothing for EAbort), with its
// details.
void handleException(std::exception_ptr error);

// One user action (an opening, a scroll, a calculation pass), while an object lives: within it
// a message already shown is not shown again, however many rows or controls raise the same
// error. Actions nest and the outermost one counts. Control going back to the user within it
// (a dialog's own loop waiting for input) starts afresh, since what the user does there is an
// action of its own; waiting on a message being shown does not.
class UserAction {
public:
    UserAction();
    ~UserAction();
    UserAction(const UserAction &) = delete;
    UserAction &operator=(const UserAction &) = delete;
};

// Runs an event handler's body as a user action; an exception escaping it is shown, never
// propagated into Qt. Returns false when the body raised.
template <class Body> bool guard(Body &&body)
{
    UserAction action;
    try {
        body();
        return true;
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}
