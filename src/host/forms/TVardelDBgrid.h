#pragma once

#include "TDBGrid.h"

// The suite's grid: a TDBGrid that reports a double click on a row (not on a heading) as
// rowDoubleClicked, which the forms use to open the record, and sorts the rows by a column when
// its title is clicked: ascending, the other way on the next click. The order is the
// dataset's (DataSet::setSortOrder): it lasts until the dataset is closed.
class TVardelDBgrid : public TDBGrid {
    Q_OBJECT
public:
    explicit TVardelDBgrid(QWidget *parent = nullptr);

    // What a click on the column's title does; a column without a field sorts nothing.
    void sortByColumn(TColumn *column);

signals:
    void rowDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
