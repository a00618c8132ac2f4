#pragma once

#include "DataSet.h"

#include <QObject>
#include <QPointer>

class Field;

// Binds data-aware controls and grids to one dataset. Forwards the dataset's notifications,
// so a control keeps working when the data source is pointed at another dataset. A disabled
// data source shows its controls empty, as if no dataset were bound.
class TDataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool AutoEdit READ autoEdit WRITE setAutoEdit)
public:
    explicit TDataSource(QObject *parent = nullptr);

    DataSet *dataSet() const; // the bound dataset, also when disabled
    void setDataSet(DataSet *dataSet);

    bool isEnabled() const; // default true
    void setEnabled(bool enabled);

    // Whether typing into a control puts a browsing dataset into edit mode (default true).
    // Off, controls refuse typing until the dataset is put in edit or insert mode.
    bool autoEdit() const;
    void setAutoEdit(bool autoEdit);

    DataSet *activeDataSet() const; // the dataset when enabled, else null
    DataSet::State state() const; // Inactive when there is no enabled dataset

    // Before the record is posted: every control holding input it has not written yet (a grid
    // cell being edited) writes it now, and one holding a text its field refused says why and
    // takes the focus. False when something was refused: the record is not ready to post.
    bool updateRecord();

signals:
    void dataChanged(Field *field); // null: the whole current record
    void stateChanged();
    void layoutChanged();
    void currentRowChanged();
    void dataSetChanged(); // another dataset, or enabled toggled
    void focusControlRequested(Field *field, bool &taken); // see DataSet
    // updateRecord(): a control that cannot hand over what it holds sets `refused` (once one
    // has, the others only write).
    void updateRecordRequested(bool &refused);

private:
    QPointer<DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    bool m_enabled = true;
    bool m_autoEdit = true;
};
