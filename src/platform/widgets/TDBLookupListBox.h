#pragma once

#include "FieldDataLink.h"
#include "LookupItems.h"

#include <QListWidget>

class Field;
class TDataSource;

// A list of the rows of another dataset (ListSource): it shows their ListField, selects the
// row whose KeyField equals the bound field, and writes the chosen row's key into the field.
class TDBLookupListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString KeyField READ keyField WRITE setKeyField)
    Q_PROPERTY(QString ListField READ listField WRITE setListField)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBLookupListBox(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    TDataSource *listSource() const;
    void setListSource(TDataSource *source);
    QString keyField() const;
    void setKeyField(const QString &fieldName);
    QString listField() const;
    void setListField(const QString &fieldName);
    QVariant keyValue() const; // the selected row's key; null when none

    bool isReadOnly() const; // default false
    void setReadOnly(bool readOnly);

    QColor color() const; // the Base palette role
    void setColor(const QColor &color);

private:
    void fillItems();
    void showField();
    void userChose(int row);

    FieldDataLink m_link;
    LookupItems m_lookup;
    bool m_readOnly = false;
    bool m_showing = false;
};
