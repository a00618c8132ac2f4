/*
 * Ties a control to one field of whatever dataset its data source currently offers. Dataset and
 * field are looked up again on each call, from source to active dataset to field name, so neither
 * pointer is kept between calls. Data, state, layout and row signals of the source come out as
 * changed(), except while write() runs, when m_writing holds them back.
 */
#include "FieldDataLink.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "TDataSource.h"

#include <QScopedValueRollback>

FieldDataLink::FieldDataLink(QObject *parent)
    : QObject(parent)
{ }

TDataSource *FieldDataLink::dataSource() const
{
    return m_dataSource;
}

void FieldDataLink::setDataSource(TDataSource *dataSource)
{
    if (m_dataSource == dataSource)
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataSource = dataSource;
    if (dataSource) {
        // The list is kept so that a later source can cut exactly these connections. By the time
        // destroyed() arrives the QPointer is already null, so the control then finds no field and
        // shows none.
        m_connections = {
            connect(dataSource, &TDataSource::dataChanged, this, &FieldDataLink::fieldNotified),
            connect(dataSource, &TDataSource::stateChanged, this, &FieldDataLink::notify),
            connect(dataSource, &TDataSource::layoutChanged, this, &FieldDataLink::notify),
            connect(dataSource, &TDataSource::currentRowChanged, this, &FieldDataLink::notify),
            connect(dataSource, &TDataSource::dataSetChanged, this, &FieldDataLink::notify),
            connect(dataSource, &QObject::destroyed, this, &FieldDataLink::notify),
            connect(dataSource, &TDataSource::focusControlRequested, this,
                [this](Field *asking, bool &taken) {
                    if (!taken && asking && asking == field())
                        emit focusRequested(taken);
                }),
            connect(dataSource, &TDataSource::updateRecordRequested, this,
                &FieldDataLink::updateRecordRequested),
        };
    }
    emit changed();
}

QString FieldDataLink::dataField() const
{
    return m_dataField;
}

void FieldDataLink::setDataField(const QString &fieldName)
{
    if (m_dataField == fieldName)
        return;
    m_dataField = fieldName;
    emit changed();
}

DataSet *FieldDataLink::dataSet() const
{
    return m_dataSource ? m_dataSource->activeDataSet() : nullptr;
}

Field *FieldDataLink::field() const
{
    DataSet *set = dataSet();
    if (!set || !set->isActive() || m_dataField.isEmpty())
        return nullptr;
    return set->findField(m_dataField);
}

bool FieldDataLink::hasRecord() const
{
    const DataSet *set = dataSet();
    if (!set || !set->isActive())
        return false;
    const DataSet::State state = set->state();
    // A record being edited or inserted counts even when the dataset reports no current row, that
    // is -1.
    return state == DataSet::State::Edit || state == DataSet::State::Insert
        || set->currentRow() >= 0;
}

bool FieldDataLink::canModify() const
{
    const Field *bound = field();
    return bound && bound->fieldKind() == FieldKind::Data && hasRecord();
}

FieldDataLink::WriteResult FieldDataLink::write(
    const std::function<void(Field &)> &assign, std::exception_ptr *refusal)
{
    if (!canModify())
        return WriteResult::NotEditable;
    DataSet *set = dataSet();
    // Our own write must not make the control reload what it is showing: the text on screen
    // is the user's, and stays even when the field refuses it.
    const QScopedValueRollback writing(m_writing, true);
    // A dataset already in Edit or Insert skips this step; a browsing one must allow AutoEdit and
    // enter edit mode without an error.
    if (set->state() == DataSet::State::Browse) {
        if (!m_dataSource->autoEdit() || !guard([&] { set->edit(); }))
            return WriteResult::NotEditable;
    }
    // Looked up only after edit(), so that no field pointer from before the state change is used.
    Field *bound = field();
    if (!bound)
        return WriteResult::NotEditable;
    // Without a place to keep the refusal, guard() deals with the error; with one, the exception
    // is stored for the control and nothing is shown here.
    if (!refusal)
        return guard([&] { assign(*bound); }) ? WriteResult::Written : WriteResult::Refused;
    try {
        const UserAction action;
        assign(*bound);
        *refusal = nullptr;
        return WriteResult::Written;
    } catch (...) {
        *refusal = std::current_exception();
        return WriteResult::Refused;
    }
}

void FieldDataLink::notify()
{
    if (!m_writing)
        emit changed();
}

void FieldDataLink::fieldNotified(Field *changedField)
{
    if (m_writing)
        return;
    // A null field names no particular one, so it counts as a change to the bound field too.
    if (!changedField || changedField == field())
        emit changed();
}
