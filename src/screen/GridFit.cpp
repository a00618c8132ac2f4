#include "GridFit.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <numeric>

namespace {

// The widest single word a column shows in its first rows, with the cell's margins: narrower
// than that, a word of it would be cut instead of wrapped.
int widestWord(const QTableView &grid, int column)
{
    const QAbstractItemModel *model = grid.model();
    const int rows = qMin(model->rowCount(), 500);
    const QFontMetrics metrics = grid.fontMetrics();
    const int margin
        = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1) + 4;
    int widest = 0;
    for (int row = 0; row < rows; ++row) {
        const QString text = model->index(row, column).data(Qt::DisplayRole).toString();
        const QStringList words
            = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString &word : words)
            widest = qMax(widest, metrics.horizontalAdvance(word) + margin);
    }
    return widest;
}

} // namespace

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
        const int width = grid.columnWidth(column);
        wanted << width;
        least << qMin(width,
            qMax(grid.horizontalHeader()->sectionSizeHint(column), widestWord(grid, column)));
    }
    // The room is taken from the grid's own width, which is right even before it is shown (its
    // viewport's is not yet). The rows grow as the last column wraps, so the vertical scroll bar
    // may come: its width is kept aside so that it does not bring a horizontal one with it.
    int room = grid.width() - 2 * grid.frameWidth();
    if (!grid.verticalHeader()->isHidden())
        room -= qMax(grid.verticalHeader()->width(), grid.verticalHeader()->sizeHint().width());
    const int scrollBar = grid.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
        ? 0
        : grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid.verticalScrollBar());
    room -= scrollBar;
    // Where even the floors leave the last column less than it should have, it gives up to half
    // of that; where that is not enough either, the floors go back to the titles alone.
    const int floors = std::accumulate(least.cbegin(), least.cend(), 0);
    int lastFloor = leastLastWidth;
    if (floors > room - lastFloor) {
        if (floors <= room - leastLastWidth / 2) {
            lastFloor = room - floors;
        } else {
            for (int column = 0; column < last; ++column)
                least[column]
                    = qMin(wanted.at(column), grid.horizontalHeader()->sectionSizeHint(column));
        }
    }
    const auto widthsUnder = [&](int cap) {
        int sum = 0;
        for (int column = 0; column < last; ++column)
            sum += qMin(wanted.at(column), qMax(cap, least.at(column)));
        return sum;
    };
    int cap = wanted.isEmpty() ? 0 : *std::max_element(wanted.cbegin(), wanted.cend());
    while (cap > 0 && widthsUnder(cap) > room - lastFloor)
        cap -= 4;
    int others = 0;
    for (int column = 0; column < last; ++column) {
        const int width = qMin(wanted.at(column), qMax(cap, least.at(column)));
        grid.setColumnWidth(column, width);
        others += width;
    }
    grid.setColumnWidth(last, qMax(room - others, lastFloor));
    grid.resizeRowsToContents();
    // Where the rows fit without the scroll bar, its room goes to the last column too.
    const int height = grid.height() - 2 * grid.frameWidth()
        - (grid.horizontalHeader()->isHidden() ? 0 : grid.horizontalHeader()->sizeHint().height());
    if (scrollBar > 0 && grid.verticalHeader()->length() <= height) {
        grid.setColumnWidth(last, grid.columnWidth(last) + scrollBar);
        grid.resizeRowsToContents();
    }
}
