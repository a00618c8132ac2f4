#pragma once

#include <QColor>
#include <QPointer>
#include <QTableView>

#include <functional>

class DataSet;
class Field;
class TColumn;
class TDataSource;
class TDBGridModel;

// A grid over the rows of a data source's dataset, one row per record that passes the filter.
// The grid's current row is the dataset's: moving in the grid moves the dataset, and the
// dataset moving moves the grid.
//
// Columns: without columns of its own the grid shows one per field, in field order, rebuilt
// when the dataset's fields change; addColumn() gives it columns of its own.
// Typing into a cell starts the edit mode of a browsing dataset at once, as typing into an edit
// does; the cell's text is written when the user leaves or confirms the cell, or when the
// record is about to be posted (TDataSource::updateRecord), whose posting a refused text stops.
// Cells are drawn by the grid: the current cell in ColorFoco, other cells in their column's
// own colour when it has one, else alternately ColorFilaA (even rows, from 0) and ColorFilaB
// when both are set, else in the grid's Color. Cell editing writes through the dataset, unless
// the grid or the column is read-only or the field is calculated. When a field asks for the
// focus (Field::focusControl), a shown grid with a visible column of it takes the focus on that
// column.
// Titles and cell texts read from their start, cut with "…" at the end where the column is too
// narrow; the tooltip of a title or a cell shows it whole. Column widths are the columns' own;
// with columnsGrow on, a grid wider than its columns shares the room out: first so that every
// title reads whole (TColumn::titleWidth), then to the columns whose growth is First up to what
// their text takes whole (TColumn::wholeWidth), then to the others up to theirs, and what is
// left to the last column. The columns' own
// widths stay the least they take, so a narrower grid gives the room back; a width the user
// drags a heading to becomes the column's own.
// The heading marks the column whose field the dataset is sorted by, with the sort order.
class TDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int SelectedIndex READ selectedIndex WRITE setSelectedIndex)
    Q_PROPERTY(int FieldCount READ fieldCount)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(QColor ColorFilaA READ colorFilaA WRITE setColorFilaA)
    Q_PROPERTY(QColor ColorFilaB READ colorFilaB WRITE setColorFilaB)
    Q_PROPERTY(QColor ColorFoco READ colorFoco WRITE setColorFoco)
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);
    DataSet *dataSet() const; // the data source's enabled dataset, or null

    const QList<TColumn *> &columns() const; // every column, the hidden ones included
    TColumn *column(int index) const; // null outside columns()
    TColumn *addColumn(const QString &fieldName);
    void clearColumns(); // back to one column per field
    bool hasOwnColumns() const;

    // The current column, counted among the visible columns from 0; -1 when there is none.
    int selectedIndex() const;
    void setSelectedIndex(int index);
    int fieldCount() const; // visible columns
    Field *selectedField() const;

    bool isReadOnly() const; // default false
    void setReadOnly(bool readOnly);

    bool columnsGrow() const { return m_columnsGrow; } // default false
    void setColumnsGrow(bool grow);

    // Whether the heading marks the dataset's current row (default true). Off, no row reads as
    // chosen, as when a search found none.
    bool marksCurrentRow() const { return m_marksCurrentRow; }
    void setMarksCurrentRow(bool marks);

    QColor color() const; // the Base palette role
    void setColor(const QColor &color);
    QColor colorFilaA() const; // invalid (the default): no alternating colours
    void setColorFilaA(const QColor &color);
    QColor colorFilaB() const;
    void setColorFilaB(const QColor &color);
    QColor colorFoco() const; // invalid (the default): the Highlight role
    void setColorFoco(const QColor &color);

    // Rows drawn in `color` but for the current cell, whatever their columns' and the rows'
    // colours: those `marked` says, asked by the row as the model counts it, each time a cell is
    // drawn. An empty function marks none. The grid draws again when marks are set or
    // remarkRows() says they changed.
    using RowMark = std::function<bool(int row)>;
    void setMarkedRows(RowMark marked, const QColor &color);
    void remarkRows();

    // The background the grid draws for a cell, by the rules above.
    QColor cellColor(const QModelIndex &index) const;

    TDBGridModel *gridModel() const;

    void keyboardSearch(const QString &search) override;

signals:
    // A click on the title of a column; what it does is the grid's user's business.
    void titleClicked(TColumn *column);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // A resize lays the columns out again, picking up display labels changed meanwhile.
    void resizeEvent(QResizeEvent *event) override;

private:
    void dataSetReplaced();
    void dataSetLayoutChanged();
    void dataSetRowChanged();
    void dataSetStateChanged();
    void dataSetFieldChanged(Field *field);
    void focusControlRequested(Field *field, bool &taken);
    void updateRecordRequested(bool &refused);
    void columnChanged();
    void rebuildDefaultColumns();
    void applyWidths();
    void followDataSet();
    void showSortOrder();
    void sectionResized(int section, int oldSize, int newSize);

    TDBGridModel *m_model;
    QPointer<TDataSource> m_dataSource;
    QList<QMetaObject::Connection> m_connections;
    QList<TColumn *> m_columns;
    int m_selectedColumn = 0; // kept while the grid has no current cell
    bool m_ownColumns = false;
    bool m_following = false;
    bool m_applyingWidths = false;
    bool m_columnsGrow = false;
    bool m_marksCurrentRow = true;
    QColor m_colorFilaA;
    QColor m_colorFilaB;
    QColor m_colorFoco;
    RowMark m_marked;
    QColor m_markColor;
};
