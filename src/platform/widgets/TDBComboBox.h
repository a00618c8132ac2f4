#pragma once

#include "FieldDataLink.h"

#include <QComboBox>

class Field;
class TDataSource;

// A combo box whose text is the field's: the user types a text or picks one of Items, and it
// is written to the field at once. It is made editable; typing is followed only in the line
// edit it is made with.
class TDBComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBComboBox(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    QStringList items() const;
    void setItems(const QStringList &items);

    bool isReadOnly() const; // default false: no typing, no picking
    void setReadOnly(bool readOnly);

    QColor color() const; // the Base palette role
    void setColor(const QColor &color);

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void showField();
    void userChose(const QString &text);

    FieldDataLink m_link;
    bool m_readOnly = false;
    bool m_showing = false;
};
