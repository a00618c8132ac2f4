#include "TVardelDBgrid.h"

#include <QMouseEvent>

TVardelDBgrid::TVardelDBgrid(QWidget *parent)
    : TDBGrid(parent)
{ }

void TVardelDBgrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    TDBGrid::mouseDoubleClickEvent(event);
    if (onRow)
        emit rowDoubleClicked();
}
