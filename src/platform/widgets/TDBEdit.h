#pragma once

#include "FieldDataLink.h"

#include <QLineEdit>

#include <exception>

class Field;
class TDataSource;

// A one-line edit of one field of the current record. The first keystroke in a browsing
// dataset starts its edit mode; every change is written to the field at once (see
// FieldDataLink). A keystroke that cannot be written because the field cannot change (a
// calculated field, a closed dataset, AutoEdit off) is undone. A text the field refuses (a
// number out of its range) stays as typed, and the field keeps its last accepted value: the
// refusal is said when the user leaves the edit (Tab, Enter, a click elsewhere) or the record
// is about to be posted (TDataSource::updateRecord), and the focus comes back to the edit.
// Escape drops a refused text and shows the field's value again. When its field asks for the focus
// (Field::focusControl), a shown and enabled edit takes it.
//
// MaxLength is the most characters the user can type: by default the field's width (0 for a
// field without one), or what was set; 0 means no limit. It hides QLineEdit's maxLength,
// which callers through a QLineEdit pointer still see as the raw limit.
class TDBEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(int MaxLength READ maxLength WRITE setMaxLength RESET resetMaxLength)
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    QColor color() const; // the Base palette role
    void setColor(const QColor &color);

    int maxLength() const;
    void setMaxLength(int length);
    void resetMaxLength(); // back to the field's width

    // Whether the text on screen is one the field refused.
    bool holdsRefusedText() const { return bool(m_refusal); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void applyMaxLength();
    void userEdited(const QString &text);
    // Says why the text on screen was refused and takes the focus back; false when none was.
    bool reportRefusal();

    FieldDataLink m_link;
    int m_maxLength = -1; // -1: the field's width
    std::exception_ptr m_refusal;
};
