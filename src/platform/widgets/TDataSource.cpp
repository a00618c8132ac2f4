/*
 * Relays one dataset's signals as its own, so controls connect here once and stay connected when
 * the dataset changes. The enabled flag does not stop the relay; it decides whether
 * activeDataSet() and state() see the dataset.
 */
#include "TDataSource.h"

TDataSource::TDataSource(QObject *parent)
    : QObject(parent)
{ }

DataSet *TDataSource::dataSet() const
{
    return m_dataSet;
}

void TDataSource::setDataSet(DataSet *dataSet)
{
    if (m_dataSet == dataSet)
        return;
    // Left connected, the old dataset would go on notifying the controls beside the new one.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        // When the dataset is destroyed the QPointer is already null, so listeners to
        // dataSetChanged find none bound.
        m_connections = {
            connect(dataSet, &DataSet::dataChanged, this, &TDataSource::dataChanged),
            connect(dataSet, &DataSet::stateChanged, this, &TDataSource::stateChanged),
            connect(dataSet, &DataSet::layoutChanged, this, &TDataSource::layoutChanged),
            connect(dataSet, &DataSet::currentRowChanged, this, &TDataSource::currentRowChanged),
            connect(dataSet, &DataSet::focusControlRequested, this,
                &TDataSource::focusControlRequested),
            connect(dataSet, &QObject::destroyed, this, &TDataSource::dataSetChanged),
        };
    }
    emit dataSetChanged();
}

bool TDataSource::isEnabled() const
{
    return m_enabled;
}

void TDataSource::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit dataSetChanged();
}

bool TDataSource::autoEdit() const
{
    return m_autoEdit;
}

void TDataSource::setAutoEdit(bool autoEdit)
{
    m_autoEdit = autoEdit;
}

DataSet *TDataSource::activeDataSet() const
{
    return m_enabled ? m_dataSet.data() : nullptr;
}

bool TDataSource::updateRecord()
{
    // The listeners share this flag by reference; with none connected it stays false and the
    // answer is true.
    bool refused = false;
    emit updateRecordRequested(refused);
    return !refused;
}

DataSet::State TDataSource::state() const
{
    const DataSet *dataSet = activeDataSet();
    return dataSet ? dataSet->state() : DataSet::State::Inactive;
}
