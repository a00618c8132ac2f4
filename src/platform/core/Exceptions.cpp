/*
 * Carries errors from where they are raised to one replaceable display, and drops repeated
 * messages. handleException sorts the caught error and passes its text to showError, which
 * consults the messages already shown in the current user action. That record is shared by nested
 * actions and emptied when the outermost ends or the event loop is about to wait.
 */
#include "Exceptions.h"

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <cstdio>

Exception::Exception(QString message, QString details)
    : m_message(std::move(message))
    , m_details(std::move(details))
    , m_utf8(m_message.toUtf8())
{ }

EAbort::EAbort()
    : Exception(QStringLiteral("Operation aborted"))
{ }

void Abort()
{
    throw EAbort();
}

namespace {
DetailedErrorDisplay &currentDisplay()
{
    static DetailedErrorDisplay display;
    return display;
}

// What the user action in progress has shown. Actions run in the user-interface thread only.
struct ActionMessages {
    int depth = 0;
    int displaying = 0;
    QSet<QString> shown;
    QPointer<QAbstractEventDispatcher> watched;
};

ActionMessages &actionMessages()
{
    static ActionMessages messages;
    return messages;
}

// The event loop waits for the user again: whatever comes next is a new action.
void watchForTheUser(ActionMessages &messages)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // The QPointer turns null when its dispatcher is destroyed, so a new one gets connected while
    // the same one is never connected twice.
    if (!dispatcher || messages.watched == dispatcher)
        return;
    messages.watched = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [] {
        ActionMessages &current = actionMessages();
        // A message box waits in a loop of its own; clearing the record then would let the same
        // message appear again behind it.
        if (current.displaying == 0)
            current.shown.clear();
    });
}
} // namespace

UserAction::UserAction()
{
    ActionMessages &messages = actionMessages();
    if (messages.depth++ == 0)
        watchForTheUser(messages);
}

UserAction::~UserAction()
{
    ActionMessages &messages = actionMessages();
    if (--messages.depth == 0)
        messages.shown.clear();
}

void setErrorDisplay(ErrorDisplay display)
{
    if (display)
        currentDisplay() = [display = std::move(display)](
                               const QString &message, const QString &) { display(message); };
    else
        currentDisplay() = {};
}

void setDetailedErrorDisplay(DetailedErrorDisplay display)
{
    currentDisplay() = std::move(display);
}

void showError(const QString &message, const QString &details)
{
    ActionMessages &messages = actionMessages();
    // Outside any user action nothing is recorded, so a repeated message is shown each time.
    if (messages.depth > 0) {
        if (messages.shown.contains(message))
            return;
        messages.shown.insert(message);
    }
    ++messages.displaying;
    // Lowers the count even when the display throws; otherwise the record would no longer be
    // cleared on waiting.
    const auto shown = qScopeGuard([&messages] { --messages.displaying; });
    if (currentDisplay())
        currentDisplay()(message, details);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void handleException(std::exception_ptr error)
{
    try {
        // Must come before Exception, its base class, which would otherwise catch the silent abort
        // and show it.
        std::rethrow_exception(error);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        showError(e.message(), e.details());
    } catch (const std::exception &e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(QStringLiteral("Error desconocido"));
    }
}
