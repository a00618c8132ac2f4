#pragma once

#include "TDBGrid.h"

// The suite's grid: a TDBGrid that reports a double click on a row (not on a heading) as
// rowDoubleClicked, which the forms use to open the record.
class TVardelDBgrid : public TDBGrid {
    Q_OBJECT
public:
    explicit TVardelDBgrid(QWidget *parent = nullptr);

signals:
    void rowDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
