#pragma once

#include "FieldDataLink.h"

#include <QLabel>

class Field;
class TDataSource;

// A label showing a field's display text; the user cannot change it.
class TDBText : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBText(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    QColor color() const; // the Window palette role
    void setColor(const QColor &color);

private:
    void showField();

    FieldDataLink m_link;
};
