#include "GridFit.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

void fitLastColumn(QTableView &grid, int leastLastWidth)
{
    QAbstractItemModel *model = grid.model();
    if (!model || model->columnCount() == 0)
        return;
    grid.setWordWrap(true);
    grid.horizontalHeader()->setStretchLastSection(false);
    const int last = model->columnCount() - 1;
    grid.resizeColumnsToContents();
    QList<int> wanted;
    QList<int> least;
    for (int column = 0; column < last; ++column) {
        wanted << grid.columnWidth(column);
        least << grid.horizontalHeader()->sectionSizeHint(column);
    }
    const int room = grid.viewport()->width();
    const auto widthsUnder = [&](int cap) {
        int sum = 0;
        for (int column = 0; column < last; ++column)
            sum += qMin(wanted.at(column), qMax(cap, least.at(column)));
        return sum;
    };
    int cap = wanted.isEmpty() ? 0 : *std::max_element(wanted.cbegin(), wanted.cend());
    while (cap > 0 && widthsUnder(cap) > room - leastLastWidth)
        cap -= 4;
    int others = 0;
    for (int column = 0; column < last; ++column) {
        const int width = qMin(wanted.at(column), qMax(cap, least.at(column)));
        grid.setColumnWidth(column, width);
        others += width;
    }
    grid.setColumnWidth(last, qMax(room - others, leastLastWidth));
    grid.resizeRowsToContents();
}
