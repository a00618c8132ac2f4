/*
 * Marks a user action as begun and lets a queued call, run by the event loop, end it.
 */
#include "ChangeWatcher.h"

#include <QObject>

UserActionTurn::UserActionTurn()
    : m_receiver(std::make_unique<QObject>())
{ }

UserActionTurn::~UserActionTurn() = default;

void UserActionTurn::begin()
{
    if (m_begun)
        return;
    m_begun = true;
    QMetaObject::invokeMethod(
        m_receiver.get(), [this] { m_begun = false; }, Qt::QueuedConnection);
}
