#pragma once

#include <QAbstractTableModel>
#include <QList>

class DataSet;
class TColumn;
class TDBGrid;

// The rows of a grid's dataset as a table of its visible columns. It asks the dataset only for
// the cells a view asks for (DataSet::displayTextAt), so a view over many rows computes the
// calculated fields of the rows on screen only. The vertical heading marks the current row:
// "►" browsing, "I" editing, "*" inserting.
class TDBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDBGridModel(TDBGrid *grid);

    TColumn *columnAt(int column) const; // null outside the visible columns
    int fieldIndexAt(int column) const; // -1 when the column's field is missing

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Reads the rows and columns again (dataset opened, closed, filtered, columns changed).
    void reload();
    // The dataset's rows are the same: refresh what the views show of `row` (-1: all rows).
    void refreshRow(int row);
    void refreshHeadings();
    // Reloads when the number of rows changed behind the model's back, else refreshes.
    void sync();
    // Writes of a cell the field refused, counted from the model's creation.
    int refusedWrites() const { return m_refusedWrites; }

private:
    struct VisibleColumn {
        TColumn *column = nullptr;
        int fieldIndex = -1;
    };

    DataSet *dataSet() const;
    QList<VisibleColumn> readColumns() const;

    TDBGrid *m_grid;
    QList<VisibleColumn> m_columns;
    int m_rowCount = 0;
    int m_refusedWrites = 0;
};
