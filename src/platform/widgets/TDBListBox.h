#pragma once

#include "FieldDataLink.h"

#include <QListWidget>

class Field;
class TDataSource;

// A list of texts (Items) of which the field holds one: the item equal to the field's text is
// selected, and choosing an item writes its text to the field.
class TDBListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBListBox(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    QStringList items() const;
    void setItems(const QStringList &items);

    bool isReadOnly() const; // default false
    void setReadOnly(bool readOnly);

    QColor color() const; // the Base palette role
    void setColor(const QColor &color);

private:
    void showField();
    void userChose(int row);

    FieldDataLink m_link;
    bool m_readOnly = false;
    bool m_showing = false;
};
