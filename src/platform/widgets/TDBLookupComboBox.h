#pragma once

#include "FieldDataLink.h"
#include "LookupItems.h"

#include <QComboBox>

class Field;
class TDataSource;

// A drop-down list of the rows of another dataset (ListSource): it shows their ListField and
// writes the chosen row's KeyField value into the bound field.
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString KeyField READ keyField WRITE setKeyField)
    Q_PROPERTY(QString ListField READ listField WRITE setListField)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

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
    QVariant keyValue() const; // the shown row's key; null when none

    bool isReadOnly() const; // default false
    void setReadOnly(bool readOnly);

    QColor color() const; // the Base palette role
    void setColor(const QColor &color);

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void fillItems();
    void showField();
    void userChose(int index);

    FieldDataLink m_link;
    LookupItems m_lookup;
    bool m_readOnly = false;
};
