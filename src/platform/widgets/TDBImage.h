#pragma once

#include "FieldDataLink.h"

#include <QLabel>

class Field;
class TDataSource;

// A picture held in a binary field (any format Qt reads). Unless read-only, the user pastes a
// picture from the clipboard (Ctrl+V), cuts it (Ctrl+X) or clears it (Delete); Ctrl+C copies
// it. A pasted picture is stored as PNG. Stretch scales the picture to the control, keeping
// its proportions; otherwise it is shown at its own size, centred.
class TDBImage : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Stretch READ stretch WRITE setStretch)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
public:
    explicit TDBImage(QWidget *parent = nullptr);

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    QString dataField() const;
    void setDataField(const QString &fieldName);
    Field *field() const;

    QImage picture() const; // null when the field holds none
    bool isReadOnly() const; // default false
    void setReadOnly(bool readOnly);
    bool stretch() const; // default false
    void setStretch(bool stretch);

    QColor color() const; // the Window palette role, default the Base colour
    void setColor(const QColor &color);

    void pasteFromClipboard();
    void copyToClipboard() const;
    void clearPicture();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showField();
    void showPicture();
    void store(const QImage &image);

    FieldDataLink m_link;
    QImage m_picture;
    bool m_readOnly = false;
    bool m_stretch = false;
};
