/*
 * Shows a dataset as a table and keeps the view's current cell on the dataset's current row.
 * Changes in the data source rebuild the default columns, refresh the model and then move the
 * current cell through followDataSet(); a move by the user goes the other way, through
 * currentChanged() to the dataset, which may refuse it. m_following and m_applyingWidths mark
 * moves and widths the grid sets itself, so that they are not taken for the user's. Columns come
 * either from the dataset's fields or from addColumn(), never from both at once.
 */
#include "TDBGrid.h"

#include "ControlColor.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "TColumn.h"
#include "TDBGridModel.h"
#include "TDataSource.h"

#include <QApplication>
#include <QHeaderView>
#include <QMetaProperty>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {
constexpr int textMargin = 2; // pixels between a cell's edge and its text

// Draws every cell in the colour the grid decides, ignoring the style's selection look.
class TDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TDBGridDelegate(TDBGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        // Fills the copy with the cell's text, font and alignment from the model; the option
        // passed in is const.
        initStyleOption(&cell, index);
        const QColor background = m_grid->cellColor(index);
        painter->fillRect(cell.rect, background);
        const bool current = index == m_grid->currentIndex();
        QColor text = cell.palette.color(QPalette::Text);
        // Text on the current cell must stay readable on whatever focus colour was set: the
        // palette's own pair when the background is its highlight, else white on a dark colour
        // such as navy (lightness 0.25) and black on a pale one.
        if (current)
            text = background == cell.palette.color(QPalette::Highlight)
                ? cell.palette.color(QPalette::HighlightedText)
                : (background.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black));
        const QRect area = cell.rect.adjusted(textMargin, 0, -textMargin, 0);
        painter->save();
        painter->setPen(text);
        painter->setFont(cell.font);
        painter->drawText(area, int(cell.displayAlignment),
            cell.fontMetrics.elidedText(cell.text, Qt::ElideRight, area.width()));
        painter->restore();
    }

private:
    TDBGrid *m_grid;
};

// The styles only clip a title wider than its column; this heading cuts it to fit as the
// grid's elide mode says.
class TDBGridHeader : public QHeaderView {
public:
    explicit TDBGridHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    { }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // The style is asked, on a copy that has the section's real size, how wide the label may
        // be. The caller's option keeps its own rectangle, and only its text is shortened.
        QStyleOptionHeader measured = *option;
        measured.rect = QRect(0, 0, sectionSize(logicalIndex), height());
        const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &measured, this).width();
        option->text = option->fontMetrics.elidedText(option->text, textElideMode(), room);
    }
};
} // namespace

TDBGrid::TDBGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new TDBGridModel(this))
{
    // Installed before anything else touches the heading: the settings and connections below
    // belong to the header object in place at that time and would be lost with it if it were
    // replaced later.
    setHorizontalHeader(new TDBGridHeader(this));
    setModel(m_model);
    setItemDelegate(new TDBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Row heights and the heading are fixed, so the view never measures rows it does not show.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A font 16 pixels high gives rows of 20.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    // A title wider than its column reads from its start and ends in "…"; its tooltip has it
    // whole.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TDBGrid::sectionResized);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (TColumn *column = m_model->columnAt(section))
            emit titleClicked(column);
        // The heading flips its indicator on every click; it shows the dataset's order.
        guard([this] { showSortOrder(); });
    });
}

TDBGrid::~TDBGrid() = default;

TDataSource *TDBGrid::dataSource() const
{
    return m_dataSource;
}

void TDBGrid::setDataSource(TDataSource *dataSource)
{
    if (m_dataSource == dataSource)
        return;
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataSource = dataSource;
    if (dataSource) {
        // Wraps a handler in guard(), because an exception must not travel out through Qt's signal
        // delivery.
        const auto guarded = [this](void (TDBGrid::*handler)()) {
            return [this, handler] { guard([&] { (this->*handler)(); }); };
        };
        m_connections = {
            connect(
                dataSource, &TDataSource::dataSetChanged, this, guarded(&TDBGrid::dataSetReplaced)),
            connect(dataSource, &QObject::destroyed, this, guarded(&TDBGrid::dataSetReplaced)),
            connect(dataSource, &TDataSource::layoutChanged, this,
                guarded(&TDBGrid::dataSetLayoutChanged)),
            connect(dataSource, &TDataSource::currentRowChanged, this,
                guarded(&TDBGrid::dataSetRowChanged)),
            connect(dataSource, &TDataSource::stateChanged, this,
                guarded(&TDBGrid::dataSetStateChanged)),
            connect(dataSource, &TDataSource::dataChanged, this,
                [this](Field *field) { guard([&] { dataSetFieldChanged(field); }); }),
            connect(dataSource, &TDataSource::focusControlRequested, this,
                &TDBGrid::focusControlRequested),
            connect(dataSource, &TDataSource::updateRecordRequested, this,
                &TDBGrid::updateRecordRequested),
        };
    }
    // Runs for a null source too; the default columns then go, as there are no fields to make them
    // from.
    dataSetReplaced();
}

DataSet *TDBGrid::dataSet() const
{
    return m_dataSource ? m_dataSource->activeDataSet() : nullptr;
}

const QList<TColumn *> &TDBGrid::columns() const
{
    return m_columns;
}

TColumn *TDBGrid::column(int index) const
{
    // An index out of range gives null.
    return m_columns.value(index);
}

TColumn *TDBGrid::addColumn(const QString &fieldName)
{
    // The first column added by hand replaces all the default ones. They are deleted here, so
    // pointers to them taken earlier through columns() or column() no longer hold.
    if (!m_ownColumns) {
        qDeleteAll(m_columns);
        m_columns.clear();
        m_ownColumns = true;
    }
    auto *column = new TColumn(this);
    // The name is set before the signal is connected, so the grid does not lay itself out for a
    // column that is not yet in its list; columnChanged() does it once, after the append.
    column->setFieldName(fieldName);
    connect(column, &TColumn::changed, this, [this] { guard([this] { columnChanged(); }); });
    m_columns.append(column);
    columnChanged();
    return column;
}

void TDBGrid::clearColumns()
{
    qDeleteAll(m_columns);
    m_columns.clear();
    // Must be cleared before dataSetReplaced(), since rebuildDefaultColumns() does nothing while
    // it is set.
    m_ownColumns = false;
    dataSetReplaced();
}

bool TDBGrid::hasOwnColumns() const
{
    return m_ownColumns;
}

int TDBGrid::selectedIndex() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return current.column();
    // With no current cell the remembered column answers, held within the columns there are: 5
    // remembered with 3 columns gives 2, and no columns give -1.
    return fieldCount() > 0 ? qMin(m_selectedColumn, fieldCount() - 1) : -1;
}

void TDBGrid::setSelectedIndex(int index)
{
    if (index < 0 || index >= fieldCount())
        return;
    // Remembered even when there is no row to select, so that followDataSet() uses this column
    // once a row appears.
    m_selectedColumn = index;
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : (dataSet() ? dataSet()->currentRow() : -1);
    if (row >= 0 && row < m_model->rowCount())
        setCurrentIndex(m_model->index(row, index));
}

int TDBGrid::fieldCount() const
{
    return m_model->columnCount();
}

Field *TDBGrid::selectedField() const
{
    const TColumn *current = m_model->columnAt(selectedIndex());
    return current ? current->field() : nullptr;
}

bool TDBGrid::isReadOnly() const
{
    // There is no separate flag: read-only means that no edit trigger is set, so changing the
    // triggers directly changes this answer too.
    return editTriggers() == QAbstractItemView::NoEditTriggers;
}

void TDBGrid::setReadOnly(bool readOnly)
{
    setEditTriggers(readOnly
            ? QAbstractItemView::NoEditTriggers
            : QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

QColor TDBGrid::color() const
{
    return controlColor(this, QPalette::Base);
}

void TDBGrid::setColor(const QColor &color)
{
    setControlColor(this, QPalette::Base, color);
    viewport()->update();
}

QColor TDBGrid::colorFilaA() const
{
    return m_colorFilaA;
}

void TDBGrid::setColorFilaA(const QColor &color)
{
    m_colorFilaA = color;
    viewport()->update();
}

QColor TDBGrid::colorFilaB() const
{
    return m_colorFilaB;
}

void TDBGrid::setColorFilaB(const QColor &color)
{
    m_colorFilaB = color;
    viewport()->update();
}

QColor TDBGrid::colorFoco() const
{
    return m_colorFoco;
}

void TDBGrid::setColorFoco(const QColor &color)
{
    m_colorFoco = color;
    viewport()->update();
}

void TDBGrid::setMarkedRows(RowMark marked, const QColor &color)
{
    // The function is kept and asked again for each cell painted, so it should be quick. When its
    // answer changes for other reasons, remarkRows() has to be called to repaint.
    m_marked = std::move(marked);
    m_markColor = color;
    remarkRows();
}

void TDBGrid::remarkRows()
{
    viewport()->update();
}

QColor TDBGrid::cellColor(const QModelIndex &index) const
{
    // The first rule that applies wins: the current cell, a marked row, the column's own colour,
    // the alternating rows, then the grid's colour. A marked row therefore covers a column's
    // colour, but not the focused cell.
    if (index.isValid() && index == currentIndex())
        return m_colorFoco.isValid() ? m_colorFoco : palette().color(QPalette::Highlight);
    if (index.isValid() && m_marked && m_marked(index.row()))
        return m_markColor;
    const TColumn *column = m_model->columnAt(index.column());
    if (column && column->hasOwnColor())
        return column->color();
    // Both colours must be set for rows to alternate; rows 0 and 2 then take A, and row 1 takes B.
    if (m_colorFilaA.isValid() && m_colorFilaB.isValid())
        return index.row() % 2 == 0 ? m_colorFilaA : m_colorFilaB;
    return color();
}

TDBGridModel *TDBGrid::gridModel() const
{
    return m_model;
}

void TDBGrid::keyboardSearch(const QString &)
{
    // Searching by typing would read every row's text; the grid leaves search to its screen.
}

bool TDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    // The cell's editor is open with the user's first key: the record is being edited from now
    // on, so that what posts it (the navigator's keys) is offered while the cell is typed.
    DataSet *set = dataSet();
    // Only a browsing dataset with AutoEdit on, standing on the row of this cell, is put into edit
    // mode. In the other cases the editor stays open as it is.
    if (state() != EditingState || !set || set->state() != DataSet::State::Browse
        || !m_dataSource->autoEdit() || set->currentRow() != index.row())
        return true;
    // Entering edit mode repaints the row, which puts the field's value back into the editor:
    // what the user typed is kept across it.
    QWidget *editor = QApplication::focusWidget();
    // An editor's user property is the one that holds its value, such as the text of a QLineEdit,
    // so this works for whatever editor the cell opened. The focused widget counts only when it
    // lies inside the viewport.
    const QMetaProperty typed = editor && viewport()->isAncestorOf(editor)
        ? editor->metaObject()->userProperty()
        : QMetaProperty();
    const QVariant text = typed.isValid() ? typed.read(editor) : QVariant();
    guard([&] { set->edit(); });
    // Entering edit mode may have closed the editor or moved the focus, so the text goes back only
    // into the same editor, still open.
    if (typed.isValid() && state() == EditingState && QApplication::focusWidget() == editor)
        typed.write(editor, text);
    return true;
}

void TDBGrid::updateRecordRequested(bool &refused)
{
    QWidget *editor = QApplication::focusWidget();
    if (state() != EditingState || !editor || !viewport()->isAncestorOf(editor))
        return;
    // commitData() returns nothing, so a refusal is seen by the model's count going up, for
    // example from 3 to 4.
    const int refusedBefore = m_model->refusedWrites();
    commitData(editor);
    if (m_model->refusedWrites() != refusedBefore) {
        // The refusal has been shown; the cell stays open on what the user typed.
        refused = true;
        return;
    }
    // The value was accepted; NoHint closes the editor without opening one in another cell.
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // An invalid index leaves the remembered column alone, so the grid returns to it when a row is
    // current again.
    if (current.isValid())
        m_selectedColumn = current.column();
    // While followDataSet() moves the cell, the row comes from the dataset and must not be sent
    // back to it.
    if (m_following || !current.isValid())
        return;
    DataSet *set = dataSet();
    if (!set || current.row() == set->currentRow())
        return;
    // The dataset decides whether it may leave its row (posting an edit may be refused).
    if (!guard([&] { set->setCurrentRow(current.row()); }))
        followDataSet();
}

void TDBGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Columns that grow share the viewport's width, so a new size means sharing it again.
    guard([this] {
        m_model->refreshHeadings();
        applyWidths();
    });
}

void TDBGrid::dataSetReplaced()
{
    // The order matters: the model is reloaded for the new columns, widths and sort mark need its
    // sections, and the current cell needs its rows.
    rebuildDefaultColumns();
    m_model->reload();
    applyWidths();
    showSortOrder();
    followDataSet();
}

void TDBGrid::dataSetLayoutChanged()
{
    dataSetReplaced();
}

void TDBGrid::dataSetRowChanged()
{
    // A move to another row changes no cell values, so the model is not reloaded here.
    m_model->refreshHeadings();
    followDataSet();
}

void TDBGrid::dataSetStateChanged()
{
    // A state change can also open or close the dataset, which changes the default columns. Widths
    // are laid out again only when the number of columns differs, not on each switch between
    // browsing and editing.
    const int columnsBefore = m_model->columnCount();
    rebuildDefaultColumns();
    m_model->sync();
    if (m_model->columnCount() != columnsBefore)
        applyWidths();
    followDataSet();
}

void TDBGrid::dataSetFieldChanged(Field *field)
{
    const DataSet *set = dataSet();
    // A null field means that no single field is named, so the whole model is synchronised; a
    // named field only needs the current row read again.
    if (!field || !set) {
        m_model->sync();
        return;
    }
    m_model->refreshRow(set->currentRow());
}

void TDBGrid::focusControlRequested(Field *field, bool &taken)
{
    if (taken || !field || !isVisible() || !isEnabled())
        return;
    // The first column showing the field takes the focus. When none does, `taken` stays false and
    // another control can still answer.
    for (int section = 0; section < m_model->columnCount(); ++section) {
        if (m_model->columnAt(section)->field() == field) {
            setSelectedIndex(section);
            setFocus(Qt::OtherFocusReason);
            taken = true;
            return;
        }
    }
}

void TDBGrid::columnChanged()
{
    // Synchronised first, because a column shown or hidden changes which sections there are to
    // size.
    m_model->sync();
    applyWidths();
    showSortOrder();
    horizontalHeader()->viewport()->update();
    viewport()->update();
}

void TDBGrid::rebuildDefaultColumns()
{
    if (m_ownColumns)
        return;
    const DataSet *set = dataSet();
    QStringList names;
    // A closed dataset gives no names, so its default columns are removed below.
    if (set && set->isActive()) {
        for (const Field *field : set->fields())
            names << field->fieldName();
    }
    QStringList current;
    for (const TColumn *column : std::as_const(m_columns))
        current << column->fieldName();
    // Columns made for the same fields are kept, with whatever the screen set on them.
    if (names == current)
        return;
    qDeleteAll(m_columns);
    m_columns.clear();
    for (const QString &name : std::as_const(names)) {
        auto *column = new TColumn(this);
        column->setFieldName(name);
        connect(column, &TColumn::changed, this, [this] { guard([this] { columnChanged(); }); });
        m_columns.append(column);
    }
}

void TDBGrid::setColumnsGrow(bool grow)
{
    m_columnsGrow = grow;
    applyWidths();
}

void TDBGrid::setMarksCurrentRow(bool marks)
{
    if (m_marksCurrentRow == marks)
        return;
    m_marksCurrentRow = marks;
    // The heading keeps its width without the marker, so that the columns do not move.
    verticalHeader()->setMinimumWidth(marks ? 0 : verticalHeader()->width());
    m_model->refreshHeadings();
}

void TDBGrid::applyWidths()
{
    // setColumnWidth() makes the heading report a resize; without this flag sectionResized() would
    // store each computed width as one the user had dragged.
    const QScopedValueRollback applying(m_applyingWidths, true);
    const int count = m_model->columnCount();
    QList<int> widths;
    for (int section = 0; section < count; ++section)
        widths << m_model->columnAt(section)->width();
    if (m_columnsGrow && count > 0) {
        // What the columns leave free. Below zero they are already wider than the viewport, no
        // pass runs and they keep their widths.
        int room = viewport()->width();
        for (int width : std::as_const(widths))
            room -= width;
        // Every title read whole, then the names' texts, then the others'.
        enum class Pass { Titles, First, Later };
        for (const Pass pass : { Pass::Titles, Pass::First, Pass::Later }) {
            if (room <= 0)
                break;
            // Shared in proportion to what each column of the pass lacks.
            QList<int> lacking(count, 0);
            qint64 totalLacking = 0;
            for (int section = 0; section < count; ++section) {
                const TColumn *column = m_model->columnAt(section);
                // A column that does not belong to this pass wants 0 and so lacks nothing.
                int wanted = 0;
                if (pass == Pass::Titles)
                    wanted = column->titleWidth();
                else if ((column->growth() == TColumn::Growth::First) == (pass == Pass::First))
                    wanted = column->wholeWidth();
                // Measured against widths the earlier passes have already raised: a column of 60
                // widened to 80 for its title lacks only 20 towards a whole width of 100.
                lacking[section] = qMax(0, wanted - widths.at(section));
                totalLacking += lacking.at(section);
            }
            // Also keeps the division below from dividing by zero.
            if (totalLacking == 0)
                continue;
            // With 10 pixels of room and three columns lacking 7 each, 10 of the 21 are given:
            // each share rounds down to 3, which makes 9, and the pixel left over goes to the
            // first, for 4, 3 and 3.
            const int given = int(qMin<qint64>(room, totalLacking));
            int handedOut = 0;
            for (int section = 0; section < count; ++section) {
                const int share = int(lacking.at(section) * given / totalLacking);
                widths[section] += share;
                handedOut += share;
            }
            // What the rounding kept goes to the first column that lacks room.
            for (int section = 0; section < count && handedOut < given; ++section) {
                if (lacking.at(section) > 0) {
                    widths[section] += given - handedOut;
                    handedOut = given;
                }
            }
            room -= given;
        }
        // Once no column lacks anything, the last one takes the rest, so that the columns reach
        // the viewport's edge.
        if (room > 0)
            widths.last() += room;
    }
    for (int section = 0; section < count; ++section)
        setColumnWidth(section, widths.at(section));
}

void TDBGrid::followDataSet()
{
    // Restored on leaving, also by an exception or the early return below.
    const QScopedValueRollback following(m_following, true);
    const DataSet *set = dataSet();
    const int row = set ? set->currentRow() : -1;
    // No current row, or one the model does not hold, leaves the grid without a current cell.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    const QModelIndex current = currentIndex();
    // Keeps the user's column from row to row, limited to the last one when there are now fewer.
    const int column = qMin(m_selectedColumn, m_model->columnCount() - 1);
    const QModelIndex target = m_model->index(row, column);
    if (target != current)
        setCurrentIndex(target);
    // Done even when the cell is unchanged, as the user may have scrolled its row out of sight.
    scrollTo(target);
}

void TDBGrid::showSortOrder()
{
    const DataSet *set = dataSet();
    const QString sortField = set ? set->sortField() : QString();
    // Stays -1 when the dataset is unsorted or no column shows its sort field, and the mark is
    // then hidden.
    int section = -1;
    for (int column = 0; column < m_model->columnCount() && !sortField.isEmpty(); ++column) {
        if (m_model->columnAt(column)->fieldName().compare(sortField, Qt::CaseInsensitive) == 0) {
            section = column;
            break;
        }
    }
    QHeaderView *header = horizontalHeader();
    header->setSortIndicatorShown(section >= 0);
    header->setSortIndicator(section, set ? set->sortOrder() : Qt::AscendingOrder);
}

void TDBGrid::sectionResized(int section, int, int newSize)
{
    if (m_applyingWidths)
        return;
    if (TColumn *column = m_model->columnAt(section)) {
        // The heading already has this width. Letting changed() through would run applyWidths() in
        // the middle of the drag and lay all the columns out again under the user's hand.
        const QSignalBlocker blocker(column);
        column->setWidth(newSize);
    }
}
