#pragma once

#include "FieldDataLink.h"

#include <QPlainTextEdit>

class Field;
class TDataSource;

// A multi-line edit of a text field; like TDBEdit, typing starts the dataset's edit mode and
// every change is written at once. Its length is the field's business: a text too long for
// the field is refused with the field's message and stays on screen.
class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBMemo(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    QColor color() const; // the Base palette role
    void setColor(const QColor &color);

private:
    void showField();
    void userEdited();

    FieldDataLink m_link;
    bool m_showing = false;
};
