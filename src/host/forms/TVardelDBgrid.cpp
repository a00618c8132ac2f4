/*
 * Turns title clicks into a sort order on the dataset and double clicks on a row into a signal.
 */
#include "TVardelDBgrid.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "TColumn.h"

#include <QMouseEvent>

TVardelDBgrid::TVardelDBgrid(QWidget *parent)
    : TDBGrid(parent)
{
    // Sorting may post a pending edit, which the rules can refuse: the user sees why.
    connect(this, &TDBGrid::titleClicked, this,
        [this](TColumn *column) { guard([&] { sortByColumn(column); }); });
}

void TVardelDBgrid::sortByColumn(TColumn *column)
{
    DataSet *set = dataSet();
    const Field *field = column ? column->field() : nullptr;
    if (!set || !set->isActive() || !field)
        return;
    // Names compare without letter case. A first click on a column sorts ascending, the second
    // descending, the third ascending again; another column starts ascending.
    const bool again = set->sortField().compare(field->fieldName(), Qt::CaseInsensitive) == 0;
    const Qt::SortOrder order = again && set->sortOrder() == Qt::AscendingOrder
        ? Qt::DescendingOrder
        : Qt::AscendingOrder;
    set->setSortOrder(field->fieldName(), order);
}

void TVardelDBgrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Tested before the base class handles the event, as that may change what lies under the
    // pointer.
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    TDBGrid::mouseDoubleClickEvent(event);
    if (onRow)
        emit rowDoubleClicked();
}
