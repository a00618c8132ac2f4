#pragma once

#include "FieldDataLink.h"

#include <QCheckBox>

class Field;
class TDataSource;

// A check box over a field that holds one of two texts. ValueChecked and ValueUnchecked may
// each list several texts separated by ';' (compared without regard to case); the first is
// the one written. A null field, or one holding neither, shows the box partially checked.
class TDBCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString ValueChecked READ valueChecked WRITE setValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ valueUnchecked WRITE setValueUnchecked)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    QString valueChecked() const; // default "True"
    void setValueChecked(const QString &values);
    QString valueUnchecked() const; // default "False"
    void setValueUnchecked(const QString &values);

    bool isReadOnly() const; // default false
    void setReadOnly(bool readOnly);

    QColor color() const; // the Window palette role
    void setColor(const QColor &color);

protected:
    void nextCheckState() override;

private:
    void showField();

    FieldDataLink m_link;
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
    bool m_readOnly = false;
};
