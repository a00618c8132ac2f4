/*
 * Either emits a dataset's change signals at once or, while the disable count is above zero, only
 * sets a flag for each kind. The enable() that brings the count back to zero sends what was held.
 */
#include "NotificationGate.h"

#include "DataSet.h"

#include <utility>

NotificationGate::NotificationGate(DataSet *dataSet)
    : m_dataSet(dataSet)
{ }

void NotificationGate::layoutChanged()
{
    if (m_disableCount > 0)
        m_pendingLayout = true;
    else
        emit m_dataSet->layoutChanged();
}

void NotificationGate::stateChanged()
{
    if (m_disableCount > 0)
        m_pendingState = true;
    else
        emit m_dataSet->stateChanged();
}

void NotificationGate::currentRowChanged()
{
    if (m_disableCount > 0)
        m_pendingCurrentRow = true;
    else
        emit m_dataSet->currentRowChanged();
}

void NotificationGate::dataChanged(Field *field)
{
    // The field is not remembered, so held news later goes out with a null field.
    if (m_disableCount > 0)
        m_pendingData = true;
    else
        emit m_dataSet->dataChanged(field);
}

void NotificationGate::disable()
{
    ++m_disableCount;
}

void NotificationGate::enable()
{
    // Disabling nests: two disable() calls need two enable() calls. A surplus enable() does
    // nothing, keeping the count from going negative.
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    // Flags are cleared before anything is emitted, so news held back by a slot that disables
    // again is not wiped.
    const bool layout = std::exchange(m_pendingLayout, false);
    const bool state = std::exchange(m_pendingState, false);
    const bool currentRow = std::exchange(m_pendingCurrentRow, false);
    const bool data = std::exchange(m_pendingData, false);
    if (layout)
        emit m_dataSet->layoutChanged();
    if (state)
        emit m_dataSet->stateChanged();
    if (currentRow)
        emit m_dataSet->currentRowChanged();
    if (data || layout || currentRow)
        emit m_dataSet->dataChanged(nullptr);
}
