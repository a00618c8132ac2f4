#pragma once

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>

class DataSet;
class Field;
class TDataSource;

// What a data-aware control shares with every other: the data source and field it is bound
// to, when it must show the record again, and how it writes what the user typed.
//
// A control writes on every change the user makes, so whoever posts the record (a navigator,
// code, a grid moving away) sees exactly what is on screen; there is no pending value to
// flush first. A write the field refuses shows its message and leaves the control's text for
// the user to correct; the field keeps its last accepted value, and the control shows it again
// when the record is shown anew (another row, post, cancel).
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    enum class WriteResult { Written, NotEditable, Refused };

    explicit FieldDataLink(QObject *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);

    DataSet *dataSet() const; // the source's enabled dataset, or null
    Field *field() const; // null when unbound, closed or no such field
    bool hasRecord() const; // there is a current record to show
    bool canModify() const; // a data field of an open dataset with a record

    // Puts the dataset into edit mode (a browsing dataset with AutoEdit on), then runs
    // `assign` on the field. Errors are shown, never thrown; with `refusal` given, the field's
    // refusal of the value is kept there instead of shown (and emptied on success), for the
    // control to say when the user leaves or confirms what was typed.
    WriteResult write(
        const std::function<void(Field &)> &assign, std::exception_ptr *refusal = nullptr);

signals:
    void changed(); // what the control shows may have changed
    // The bound field asks for the focus and no control has taken it yet: a control that can
    // take it does, and sets `taken`.
    void focusRequested(bool &taken);
    // The data source's updateRecord(): see TDataSource::updateRecordRequested.
    void updateRecordRequested(bool &refused);

private:
    void notify();
    void fieldNotified(Field *field);

    QPointer<TDataSource> m_dataSource;
    QList<QMetaObject::Connection> m_connections;
    QString m_dataField;
    bool m_writing = false;
};
