#pragma once

#include <QColor>
#include <QObject>

class Field;
class TDBGrid;

// One column of a TDBGrid: which field it shows and how.
class TColumn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ fieldName WRITE setFieldName)
    Q_PROPERTY(QString TitleCaption READ titleCaption WRITE setTitleCaption)
    Q_PROPERTY(int Width READ width WRITE setWidth)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
public:
    // Which columns a grid wider than its columns widens first (TDBGrid::columnsGrow).
    enum class Growth { Later, First };

    explicit TColumn(TDBGrid *grid);

    TDBGrid *grid() const;
    Field *field() const; // null when the grid's dataset has no such field

    QString fieldName() const;
    void setFieldName(const QString &fieldName);

    // The heading: what was set, else the field's display label, else the field name.
    QString titleCaption() const;
    void setTitleCaption(const QString &caption);

    // Pixels: what was set (also by the user dragging the heading), else the field's own:
    // its display width in average characters of the grid's font, or the title's width when
    // wider, plus 4.
    int width() const;
    void setWidth(int pixels); // 0: the field's own
    bool hasOwnWidth() const;
    // Pixels the column's title takes whole, with the heading's margins and sort mark.
    int titleWidth() const;
    // Pixels the column's title and its field's text (at the field's display width) take whole.
    int wholeWidth() const;

    Growth growth() const { return m_growth; } // default Later
    void setGrowth(Growth growth);

    QColor color() const; // the cell background; the grid's colour by default
    void setColor(const QColor &color);
    bool hasOwnColor() const;

    bool isReadOnly() const; // default false
    void setReadOnly(bool readOnly);
    bool isVisible() const; // default true
    void setVisible(bool visible);

signals:
    void changed(); // what the column shows or its place changed

private:
    TDBGrid *m_grid;
    QString m_fieldName;
    QString m_titleCaption;
    int m_width = 0;
    QColor m_color;
    bool m_readOnly = false;
    bool m_visible = true;
    Growth m_growth = Growth::Later;
};
