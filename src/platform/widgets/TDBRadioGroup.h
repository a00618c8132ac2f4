#pragma once

#include "FieldDataLink.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class Field;
class TDataSource;

// A group of radio buttons, one per item, showing which of the stored values the field holds.
// Item i stands for Values[i], or for its caption when Values has no non-empty entry i.
// Choosing a button starts the dataset's edit mode and writes its value; a field holding none
// of the values checks no button. Items are laid out in Columns columns, filled top to bottom.
// A read-only group's buttons take no focus: Tab and Enter pass them by.
class TDBRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(QStringList Values READ values WRITE setValues)
    Q_PROPERTY(int Columns READ columns WRITE setColumns)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBRadioGroup(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    QString caption() const;
    void setCaption(const QString &caption);
    QStringList items() const;
    void setItems(const QStringList &items);
    QStringList values() const;
    void setValues(const QStringList &values);
    int columns() const; // default 1
    void setColumns(int columns);

    int itemIndex() const; // -1 when no button is checked
    void setItemIndex(int index); // as if the user chose it
    QString value() const; // the checked button's value, empty when none
    QString buttonValue(int index) const;

    bool isReadOnly() const; // default false
    void setReadOnly(bool readOnly);

    QColor color() const; // the Window palette role
    void setColor(const QColor &color);

private:
    void rebuildButtons();
    void applyFocusPolicy();
    void layoutButtons();
    void showField();
    void checkButton(int index);
    void buttonChosen(int index);

    FieldDataLink m_link;
    QButtonGroup *m_buttons;
    QGridLayout *m_layout;
    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    bool m_readOnly = false;
};
