/*
 * Holds the rows a provider returned, with a cursor over them, one buffer for the record being
 * edited and a log of changes not yet applied. open() fetches the packet, fits its columns to the
 * fields and loads the rows; fields then read through recordFor() and write through
 * setFieldValue(). A post moves the buffer into the row store and the log, and applying sends the
 * log to the provider. The cursor counts visible rows, so filtering, sorting, inserting and
 * deleting must each set it again. Handlers run in the middle of these steps and may call back
 * into the dataset.
 */
#include "DataSet.h"

#include "ChangeLog.h"
#include "DataSetError.h"
#include "Exceptions.h"
#include "FilterExpression.h"
#include "KeyMatcher.h"
#include "NotificationGate.h"
#include "RowOrder.h"
#include "RowStore.h"
#include "ValueText.h"

#include <QHash>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Dataset

namespace {

// What a post did, so that a refused apply can put the record back in edit or insert mode.
struct PostUndo {
    // Edit or Insert, as it was when the post began; it decides which half of undoPost() runs.
    DataSet::State state = DataSet::State::Browse;
    qint64 rowId = 0;
    QVariantList buffer;
    // This and the next two are filled for an edit; an insert is undone by removing its row.
    QVariantList previousValues;
    QVariantList previousOriginal;
    RowStatus previousStatus = RowStatus::Unchanged;
    // True when this very post put the row in the log. A row logged by an earlier post must keep
    // its entry after the undo.
    bool addedChange = false;
    bool edited = false;
    int insertPosition = -1;
    int insertRowIndex = -1;
    int cursorBeforeInsert = -1;
};

} // namespace

// The dataset's state and the steps its public methods share. cursor indexes rows.visible(), whose
// entries in turn index rows; -1 means no current row. A record being inserted lives in buffer
// alone until it is posted.
struct DataSet::Private {
    explicit Private(DataSet *owner)
        : q(owner)
        , notifications(owner)
    { }

    DataSet *q;
    QList<Field *> fields;
    QHash<QString, Field *> fieldsByName; // case-folded names
    QHash<QString, Field *> fieldsByExactName; // as declared: asked first, without folding
    QList<IndexDefinition> indexes;
    // While this is 0 the calculation steps are skipped altogether.
    int calculatedCount = 0;
    // The fields were made from a packet's columns, so they may be dropped and made again when the
    // columns change or a field is declared by hand.
    bool fieldsFromPacket = false;
    // Set while prepareFields() makes fields, which tells registerField() that they are not
    // declared by hand.
    bool creatingPacketFields = false;
    // Set while the dataset deletes its own fields: unregisterField() then returns at once instead
    // of closing the dataset and changing lists that are already emptied.
    bool removingFields = false;
    // Goes up whenever the field list changes. A filter bound under another number may hold wrong
    // field indexes and has to be bound again.
    int fieldsGeneration = 0;

    QString commandText;
    QString tableName;
    Params params;
    DataProvider *provider = nullptr;

    State state = State::Inactive;
    RowStore rows;
    int cursor = -1; // position among the visible rows
    // bof and eof tell that a move ran against an end, not that the cursor stands on the first or
    // last row. With 3 rows, the next() that reaches the third leaves eof false and the one after
    // it sets eof. first() and last() set their own mark at once.
    bool bof = true;
    bool eof = true;

    QVariantList buffer; // the record being edited or inserted
    // Something was written to buffer; checkBrowseMode() posts the record when this is set and
    // cancels it otherwise.
    bool modified = false;
    bool edited = false; // written since edit() or insert() returned, handlers' writes aside
    int insertPosition = -1; // where the record being inserted shows among the visible rows
    // Differs from insertPosition when a filter hides rows or when the visible rows start further
    // down the store.
    int insertRowIndex = -1; // where it goes among all rows
    int cursorBeforeInsert = -1;

    ChangeLog changes;

    QString sortField; // empty: the rows in the order they came
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    QString filterText;
    bool filtered = false;
    FilterExpression filter;
    int filterGeneration = -1; // fieldsGeneration the filter was bound for

    QVariant *calcRecord = nullptr; // the record whose calculated fields are being computed
    bool calculatingEdited = false; // calcRecord is the record being edited or inserted

    NotificationGate notifications;

    Handler onNewRecord;
    Handler afterEdit;
    Handler beforePost;
    Handler onCalcFields;
    Handler afterOpen;
    Handler afterScroll;

    // Names and types of the packet's columns the mapping was made for. Fields made from a packet
    // follow a column whose type changes (an expression typed by its first value, none on an
    // empty run), so that a number is not kept in a text field made before any row came.
    QList<std::pair<QString, FieldType>> lastColumns;
    std::vector<int> columnToField; // field index per packet column; -1: ignored

    // Being noreturn, it lets a function that must give a value, such as fieldByName(), end on it.
    [[noreturn]] void fail(const QString &message) const { failOn(*q, message); }

    void checkActive() const
    {
        if (state == State::Inactive)
            fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }

    bool isEditing() const { return state == State::Edit || state == State::Insert; }
    bool filterActive() const { return filtered && !filter.isEmpty(); }
    int visibleCount() const { return rows.visibleCount(); }
    const FilterExpression *activeFilter() const { return filterActive() ? &filter : nullptr; }

    // Goes through two indexes: the cursor picks a visible row, and that entry picks the row in
    // the store. Null when nothing is visible.
    Row *currentRowData()
    {
        if (cursor < 0 || cursor >= visibleCount())
            return nullptr;
        return &rows[std::size_t(rows.visible()[std::size_t(cursor)])];
    }

    // Notifies on a real change alone. calculate() assigns state directly instead, so views are
    // not told of the passing CalcFields state.
    void setState(State next)
    {
        if (state == next)
            return;
        state = next;
        notifications.stateChanged();
    }

    // Names no single field, since the whole record may be a different one.
    void recordChanged()
    {
        notifications.currentRowChanged();
        notifications.dataChanged(nullptr);
    }

    // Called directly and not through the notification gate, so the handler also runs while
    // controls are disabled.
    void runAfterScroll()
    {
        if (afterScroll)
            afterScroll(q);
    }

    // --- fields

    Field *findField(const QString &name) const
    {
        if (Field *field = fieldsByExactName.value(name, nullptr))
            return field;
        return fieldsByName.value(name.toCaseFolded(), nullptr);
    }

    void dropPacketFields()
    {
        removingFields = true;
        // Deletes from a copy, with the shared lists already empty, so that code reached from a
        // field's destructor finds no field that is about to go.
        const QList<Field *> dropped = fields;
        fields.clear();
        fieldsByName.clear();
        fieldsByExactName.clear();
        calculatedCount = 0;
        for (Field *field : dropped) {
            field->m_index = -1;
            delete field;
        }
        removingFields = false;
        fieldsFromPacket = false;
        ++fieldsGeneration;
        lastColumns.clear();
    }

    static QList<std::pair<QString, FieldType>> shapeOf(const QList<ColumnDescription> &columns)
    {
        QList<std::pair<QString, FieldType>> shape;
        shape.reserve(columns.size());
        for (const ColumnDescription &column : columns)
            shape.append({ column.name, column.type });
        return shape;
    }

    // An empty lastColumns means that no mapping holds, because none was made or the fields
    // changed since. Size and the required mark are not compared: a change in those alone keeps
    // both the fields and the mapping.
    bool sameShape(const QList<ColumnDescription> &columns) const
    {
        if (lastColumns.isEmpty() || columns.size() != lastColumns.size())
            return false;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).type != lastColumns.at(i).second
                || columns.at(i).name != lastColumns.at(i).first)
                return false;
        return true;
    }

    // Fields for a packet: persistent fields take the columns of their name; without them the
    // columns become fields (kept while later packets bring the same columns).
    void prepareFields(const QList<ColumnDescription> &columns)
    {
        // Asked at every opening: compared in place, the shape is made only when it changed.
        if (sameShape(columns))
            return;
        QList<std::pair<QString, FieldType>> shape = shapeOf(columns);
        if (fields.isEmpty() || fieldsFromPacket) {
            if (fieldsFromPacket)
                dropPacketFields();
            creatingPacketFields = true;
            // Clears the flag even when making a field raises, as registerField() does for a blank
            // name.
            auto done = qScopeGuard([this] { creatingPacketFields = false; });
            for (const ColumnDescription &column : columns) {
                FieldDefinition definition;
                definition.name = column.name;
                // Field names must be unique without regard to case, but a statement may repeat a
                // column name: a second "total" becomes "total_1" and a third "total_2".
                for (int suffix = 1; findField(definition.name); ++suffix)
                    definition.name = column.name + u'_' + QString::number(suffix);
                definition.type = column.type;
                definition.size = column.size;
                definition.required = column.required;
                // The dataset owns the field once it is registered, so the pointer need not be
                // kept here.
                new Field(q, definition);
            }
            fieldsFromPacket = true;
            // The field list was empty before the loop, so column i made field i.
            columnToField.resize(std::size_t(columns.size()));
            for (std::size_t i = 0; i < columnToField.size(); ++i)
                columnToField[i] = int(i);
        } else {
            // Declared fields: a column without a field stays at -1 and is ignored, and when the
            // statement repeats a name the first column of that name wins.
            columnToField.assign(std::size_t(columns.size()), -1);
            std::vector<bool> mapped(std::size_t(fields.size()), false);
            for (qsizetype c = 0; c < columns.size(); ++c) {
                Field *field = findField(columns.at(c).name);
                if (!field || field->isCalculated() || mapped[std::size_t(field->index())])
                    continue;
                columnToField[std::size_t(c)] = field->index();
                mapped[std::size_t(field->index())] = true;
            }
            // A declared data field without a column makes the opening fail here, rather than show
            // nulls that look like real data.
            for (Field *field : std::as_const(fields)) {
                if (!field->isCalculated() && !mapped[std::size_t(field->index())])
                    fail(
                        QStringLiteral("Field '%1' is not among the columns the statement returned")
                            .arg(field->fieldName()));
            }
        }
        // Stored last because registerField() clears lastColumns for each field made above.
        lastColumns = std::move(shape);
    }

    // Turns the names in a filter into field indexes. Calculated fields are refused because rows
    // are filtered as they are loaded, before anything is calculated; blobs are refused as well.
    void bindFilter(FilterExpression &expression) const
    {
        expression.bind([this](const QString &name) -> std::optional<FilterColumn> {
            const Field *field = findField(name);
            if (!field || field->isCalculated())
                return std::nullopt;
            FilterColumn column;
            column.index = field->index();
            switch (field->dataType()) {
            case FieldType::SmallInt:
            case FieldType::Integer:
            case FieldType::Float:
                column.type = FilterColumnType::Number;
                break;
            case FieldType::String:
                column.type = FilterColumnType::Text;
                column.ignoreTrailingBlanks = field->isFixedChar();
                break;
            case FieldType::DateTime:
                column.type = FilterColumnType::DateTime;
                break;
            case FieldType::Blob:
                return std::nullopt;
            }
            return column;
        });
    }

    // A filter may be set before any field exists, when a packet is still to bring them, so the
    // binding waits until here. Equal generations mean that the bound indexes still hold.
    void ensureFilterBound()
    {
        if (filter.isEmpty() || filterGeneration == fieldsGeneration)
            return;
        bindFilter(filter);
        filterGeneration = fieldsGeneration;
    }

    // --- order

    // Puts the rows in the order sortField and sortOrder ask for (the order they came in when
    // sortField is empty); rows of equal value keep their order. The current row stays current.
    void sortRows()
    {
        // The current row is remembered by its id, since reordering changes the indexes.
        const Row *current = currentRowData();
        const qint64 currentId = current ? current->id : -1;
        const Field *field = sortField.isEmpty() ? nullptr : findField(sortField);
        if (!field) {
            rows.reorder(rows.arrivalOrder());
        } else {
            std::vector<QVariant> values;
            values.reserve(rows.size());
            for (Row &row : rows) {
                // Calculated values are made on demand, so they must exist before they can serve
                // as sort keys.
                if (field->isCalculated())
                    ensureCalculated(row);
                values.push_back(field->normalized(rows.valuesOf(row)[field->index()]));
            }
            rows.reorder(RowOrder::of(values, field->dataType(), sortOrder));
        }
        // Sorting hides no row, so a row that was current still has a visible position, though
        // perhaps another one.
        if (currentId >= 0)
            cursor = rows[std::size_t(rows.indexOf(currentId))].visiblePosition;
    }

    // --- calculated and lookup fields

    void ensureCalculated(Row &row)
    {
        // A stored row is calculated when first needed and then marked, so reading it again costs
        // nothing. Moving the cursor onto a row or refiltering clears the mark.
        if (calculatedCount == 0 || row.calculated)
            return;
        calculate(rows.valuesOf(row));
        // Marked after the calculation has succeeded: if the handler raises, the row is tried
        // again at the next read.
        row.calculated = true;
    }

    // Points calcRecord at the record and switches the state, so that fields read by the handler
    // come from this record and setFieldValue() accepts its calculated fields alone. The former
    // values are saved and put back, even on a raise, because calculations can nest: a handler
    // that calls lookup() on this dataset may need another row calculated first.
    void calculate(QVariant *record)
    {
        QVariant *savedRecord = calcRecord;
        const State savedState = state;
        const bool savedEdited = calculatingEdited;
        // Must be worked out before state becomes CalcFields, after which isEditing() is false.
        calculatingEdited = isEditing() && record == buffer.constData();
        calcRecord = record;
        state = State::CalcFields;
        auto restore = qScopeGuard([&] {
            calcRecord = savedRecord;
            state = savedState;
            calculatingEdited = savedEdited;
        });
        // Starting from null keeps a result of an earlier run from surviving when the handler sets
        // nothing this time.
        for (Field *field : std::as_const(fields)) {
            if (field->isCalculated())
                record[field->index()] = QVariant();
        }
        // Lookups come before the handler, which can then build on their results.
        for (Field *field : std::as_const(fields)) {
            if (field->fieldKind() == FieldKind::Lookup)
                record[field->index()] = lookupValue(field, record);
        }
        if (onCalcFields)
            onCalcFields(q);
    }

    // Gives null when the source is missing or closed, or when any part of the key is null, so an
    // unset key does not match a source row whose own key is null.
    QVariant lookupValue(const Field *field, const QVariant *record)
    {
        DataSet *source = field->m_lookupDataSet.data();
        if (!source || !source->isActive() || field->m_lookupResultField.isEmpty())
            return QVariant();
        const QStringList keyNames = KeyMatcher::names(field->m_lookupKeyFields);
        QVariantList keys;
        keys.reserve(keyNames.size());
        for (const QString &name : keyNames) {
            const Field *key = q->fieldByName(name);
            const QVariant value = key->normalized(record[key->index()]);
            if (value.isNull())
                return QVariant();
            keys.append(value);
        }
        if (keys.isEmpty())
            return QVariant();
        // A single key goes as a bare value and several as one list, the same form refresh() hands
        // to locate().
        const QVariant result = source->lookup(field->m_lookupTargetKeys,
            keys.size() == 1 ? keys.first() : QVariant(keys), field->m_lookupResultField);
        return field->toStorage(result, false);
    }

    // --- record access for fields

    const QVariant *recordFor(const Field *field)
    {
        // The order of these tests matters. A calculation may concern any row, so its record comes
        // before the edit buffer; the buffer comes before the stored row, which keeps its old
        // values until the post. Null tells the field that there is nothing to read.
        if (calcRecord)
            return calcRecord;
        if (isEditing())
            return buffer.constData();
        if (state != State::Browse)
            return nullptr;
        Row *row = currentRowData();
        if (!row)
            return nullptr;
        if (field->isCalculated())
            ensureCalculated(*row);
        return rows.valuesOf(*row);
    }

    // A write goes to one of two places: the record under calculation, for calculated fields, or
    // the edit buffer, for the others. The stored row stays untouched until the post, which is why
    // cancel() can simply drop the buffer.
    void setFieldValue(Field *field, const QVariant &value)
    {
        const int index = field->index();
        if (index < 0)
            fail(QStringLiteral("Field '%1' belongs to no dataset").arg(field->fieldName()));
        if (calcRecord) {
            if (!field->isCalculated())
                fail(QStringLiteral(
                    "Field '%1' cannot be modified while calculated fields are computed")
                         .arg(field->fieldName()));
            calcRecord[index] = field->toStorage(value);
            return;
        }
        if (field->isCalculated())
            fail(QStringLiteral("Field '%1' cannot be modified").arg(field->fieldName()));
        if (!isEditing())
            fail(QStringLiteral("Dataset not in edit or insert mode"));
        buffer[index] = field->toStorage(value);
        modified = true;
        edited = true;
        // Calculated again after each write, so that calculated fields follow while the record is
        // still being edited. This comes before the notifications, so listeners read the new
        // results.
        if (calculatedCount > 0)
            calculate(buffer.data());
        notifications.dataChanged(field);
        if (calculatedCount > 0) {
            for (Field *calculated : std::as_const(fields)) {
                if (calculated->isCalculated())
                    notifications.dataChanged(calculated);
            }
        }
    }

    QVariant oldValueOf(const Field *field)
    {
        // No old value exists during a calculation, for a field outside a dataset, or for a record
        // still being inserted.
        if (calcRecord || field->index() < 0)
            return QVariant();
        if (state == State::Insert)
            return QVariant();
        if (state != State::Browse && state != State::Edit)
            return QVariant();
        Row *row = currentRowData();
        if (!row)
            return QVariant();
        // A calculated field has no earlier value to go back to, so its present one is given.
        if (field->isCalculated())
            return field->normalized(recordFor(field)[field->index()]);
        // A posted edit that is not yet applied leaves the values as read in row.original, and
        // those win. Otherwise the stored values serve, since an edit in progress is still in
        // buffer.
        const QVariant *values
            = row->original.isEmpty() ? rows.valuesOf(*row) : row->original.constData();
        return field->normalized(values[field->index()]);
    }

    // --- cursor

    void moveCursor(int position)
    {
        // Staying in place is no move: nothing is recalculated, notified or passed to afterScroll.
        if (position == cursor)
            return;
        cursor = position;
        // A row is fetched afresh when it becomes current: its calculated fields follow.
        if (Row *row = currentRowData())
            row->calculated = false;
        recordChanged();
        runAfterScroll();
    }

    // Ends an edit before anything moves or reshapes the rows: a record that was written to is
    // posted, an untouched one is cancelled. The post can raise, for an empty required field say,
    // so callers run this before they change anything of their own.
    void checkBrowseMode()
    {
        if (!isEditing())
            return;
        if (modified)
            q->post();
        else
            q->cancel();
    }

    // Builds the visible rows again and goes to the first of them; the record that was current is
    // not looked for.
    void refilter()
    {
        rows.rebuildVisible(activeFilter());
        rows.invalidateCalculated();
        // Makes moveCursor(0) below a real move even when the cursor was already at 0, since the
        // row there may now be another one.
        cursor = -1;
        bof = true;
        eof = rows.visible().empty();
        notifications.layoutChanged();
        if (!rows.visible().empty())
            moveCursor(0);
        else
            recordChanged();
    }

    // Leaves insert mode. The record was in buffer alone, so neither the row store nor the change
    // log has anything to take back.
    void discardInsert()
    {
        buffer.clear();
        modified = false;
        cursor
            = rows.visible().empty() ? -1 : std::clamp(cursorBeforeInsert, 0, visibleCount() - 1);
        if (Row *row = currentRowData())
            row->calculated = false;
        bof = rows.visible().empty();
        eof = rows.visible().empty();
        setState(State::Browse);
        notifications.layoutChanged();
        recordChanged();
    }

    void beginInsert(bool append)
    {
        checkActive();
        checkBrowseMode();
        // Read after checkBrowseMode(), whose post may move the cursor.
        cursorBeforeInsert = cursor;
        // A new record goes before the current one, or after the last when appending or when there
        // is no current row. If rows 0, 2 and 5 of the store are visible and the cursor is on the
        // second, insertPosition is 1 and insertRowIndex is 2; appending gives 3 and the number of
        // all rows.
        if (append || cursor < 0) {
            insertPosition = visibleCount();
            insertRowIndex = int(rows.size());
        } else {
            insertPosition = cursor;
            insertRowIndex = rows.visible()[std::size_t(cursor)];
        }
        buffer = QVariantList(fields.size());
        modified = false;
        edited = false;
        bof = false;
        eof = false;
        setState(State::Insert);
        notifications.layoutChanged();
        recordChanged();
        // If the calculation or onNewRecord raises, insert mode is left again before the error
        // goes on, so no half-prepared record remains.
        try {
            if (calculatedCount > 0)
                calculate(buffer.data());
            if (onNewRecord)
                onNewRecord(q);
        } catch (...) {
            discardInsert();
            throw;
        }
        // Default values written by onNewRecord do not count as changes: a new record left
        // untouched is cancelled by the next move instead of posted.
        modified = false;
        edited = false;
        runAfterScroll();
    }

    // Stops at the first empty required field and moves the focus there before raising, so the
    // user lands where the value is missing.
    void checkRequired() const
    {
        for (Field *field : fields) {
            if (field->isRequired() && !field->isCalculated()
                && field->normalized(buffer.at(field->index())).isNull()) {
                field->focusControl();
                throw EDatabaseError(
                    QStringLiteral("El campo '%1' es obligatorio").arg(field->displayLabel()));
            }
        }
    }

    // Moves the buffer into the row store and the change log and returns to browsing. beforePost
    // and checkRequired() come first because both may raise, and until then neither the store nor
    // the log has been touched. With `undo` given, it also saves what undoPost() needs to go back.
    void postRecord(PostUndo *undo)
    {
        if (!isEditing())
            return;
        if (beforePost) {
            // What the handler writes is the dataset's own doing, not the user's.
            const QScopedValueRollback keepEdited(edited);
            beforePost(q);
            // The handler may itself have posted, cancelled or closed the dataset.
            if (!isEditing())
                return;
        }
        checkRequired();

        if (undo) {
            undo->state = state;
            undo->buffer = buffer;
            undo->edited = edited;
            undo->insertPosition = insertPosition;
            undo->insertRowIndex = insertRowIndex;
            undo->cursorBeforeInsert = cursorBeforeInsert;
        }
        if (state == State::Insert) {
            const int rowIndex = std::clamp(insertRowIndex, 0, int(rows.size()));
            const qint64 rowId = rows.insert(rowIndex, buffer, activeFilter());
            Row &row = rows[std::size_t(rowIndex)];
            // The buffer already carries its calculated values, refreshed at each write, so the
            // row need not be calculated again.
            row.calculated = true;
            changes.logInsert(row);
            if (undo)
                undo->rowId = rowId;
            const int position = rows[std::size_t(rowIndex)].visiblePosition;
            // The filter may hide the new row at once. The cursor then goes to the row now at the
            // place of the insert, or to the last one when there is none.
            cursor = position >= 0
                ? position
                : (rows.visible().empty() ? -1 : std::min(insertPosition, visibleCount() - 1));
            notifications.layoutChanged();
        } else {
            Row &row = *currentRowData();
            if (undo) {
                undo->rowId = row.id;
                undo->previousValues = rows.copyOf(row);
                undo->previousOriginal = row.original;
                undo->previousStatus = row.status;
            }
            // Must come before the overwrite, because the log keeps the row as read at the first
            // edit and those values are about to be replaced.
            if (changes.logModify(row, rows) && undo)
                undo->addedChange = true;
            rows.overwrite(row, buffer);
            row.calculated = true;
            if (!rows.passes(row, activeFilter())) {
                // The edited row no longer passes the filter and disappears. The cursor keeps its
                // number, so it lands on the next row: 1 of 3 stays 1, while 2 of 3 becomes 1.
                const int position = cursor;
                rows.rebuildVisible(activeFilter());
                cursor = rows.visible().empty() ? -1 : std::min(position, visibleCount() - 1);
                notifications.layoutChanged();
            }
        }
        // A posted row takes its place in the order the rows are sorted in.
        if (!sortField.isEmpty()) {
            sortRows();
            notifications.layoutChanged();
        }
        buffer.clear();
        modified = false;
        bof = false;
        eof = rows.visible().empty();
        setState(State::Browse);
        recordChanged();
    }

    // Takes back a post whose apply was refused: first the row and its log entry, then the buffer
    // and the mode, so that the user can correct the record and try again.
    void undoPost(const PostUndo &undo)
    {
        const int rowIndex = rows.indexOf(undo.rowId);
        if (undo.state == State::Insert) {
            if (rowIndex >= 0)
                rows.remove(rowIndex);
            changes.forget(undo.rowId, UpdateKind::Insert);
            insertPosition = std::clamp(undo.insertPosition, 0, visibleCount());
            insertRowIndex = undo.insertRowIndex;
            cursorBeforeInsert = undo.cursorBeforeInsert;
            // During an insert the cursor stays on the row that was left; the new record shows
            // through insertPosition.
            cursor = cursorBeforeInsert;
            if (cursor >= visibleCount())
                cursor = visibleCount() - 1;
        } else if (rowIndex >= 0) {
            Row &row = rows[std::size_t(rowIndex)];
            rows.overwrite(row, undo.previousValues);
            row.original = undo.previousOriginal;
            row.status = undo.previousStatus;
            if (undo.addedChange)
                changes.forget(undo.rowId, UpdateKind::Modify);
            // The refused values may have hidden the row, so it must be made visible again before
            // its position is read.
            if (row.visiblePosition < 0 || !rows.passes(row, activeFilter()))
                rows.rebuildVisible(activeFilter());
            cursor = rows[std::size_t(rowIndex)].visiblePosition;
        }
        buffer = undo.buffer;
        // The restored record counts as changed, so that leaving it posts it again instead of
        // dropping what was typed.
        modified = true;
        edited = undo.edited;
        bof = false;
        eof = false;
        setState(undo.state);
        notifications.layoutChanged();
        recordChanged();
    }

    // With nothing logged this succeeds even without a provider. The log is emptied after
    // applyUpdates() has returned, so when the provider raises, the changes stay pending for
    // another try.
    void applyChanges()
    {
        if (changes.isEmpty())
            return;
        if (!provider)
            fail(QStringLiteral("Missing data provider"));
        const QList<RowUpdate> updates = changes.updates(rows, fields);
        provider->applyUpdates(tableName, updates);

        changes.markApplied(rows);
    }

    // --- locate and lookup

    int findRow(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
    {
        const KeyMatcher matcher(*q, keyFields, keyValues, options);
        // Goes through the visible rows in their shown order: of several matches the topmost wins,
        // and a row hidden by the filter is not found.
        for (std::size_t position = 0; position < rows.visible().size(); ++position) {
            Row &row = rows[std::size_t(rows.visible()[position])];
            // The calculation is passed as a callback, so the matcher can ask for it when a key
            // needs it.
            if (matcher.matches(rows.valuesOf(row), [&] { ensureCalculated(row); }))
                return int(position);
        }
        return -1;
    }

    // --- views

    const QVariant *recordAtViewRow(int row, bool needCalculated)
    {
        if (state == State::Inactive)
            return nullptr;
        // While inserting, views see one row more than the store has: view row insertPosition is
        // the buffer and those after it are shifted by one. With insertPosition 1, view row 2
        // reads visible row 1. While editing, the current row comes from the buffer, so views show
        // values not yet posted.
        if (state == State::Insert) {
            if (row == insertPosition)
                return buffer.constData();
            if (row > insertPosition)
                --row;
        } else if (state == State::Edit && row == cursor) {
            return buffer.constData();
        }
        if (row < 0 || row >= visibleCount())
            return nullptr;
        Row &data = rows[std::size_t(rows.visible()[std::size_t(row)])];
        if (needCalculated)
            ensureCalculated(data);
        return rows.valuesOf(data);
    }
};

DataSet::DataSet(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{ }

DataSet::~DataSet()
{
    // Fields go first, while the private part they report to still exists.
    d->removingFields = true;
    // The list is emptied before the loop, so nothing called from a field's destructor meets a
    // deleted field in it.
    const QList<Field *> fields = d->fields;
    d->fields.clear();
    for (Field *field : fields) {
        field->m_index = -1;
        delete field;
    }
}

// Works on a closed dataset alone, because rows have one slot per field. A field refused for its
// name enters none of the lists.
void DataSet::registerField(Field *field)
{
    if (d->state != State::Inactive)
        d->fail(QStringLiteral("Cannot add field '%1' to an open dataset").arg(field->fieldName()));
    if (field->fieldName().trimmed().isEmpty())
        d->fail(QStringLiteral("A field needs a name"));
    // The first field declared by hand replaces those made from a packet; the two kinds do not
    // live side by side.
    if (!d->creatingPacketFields && d->fieldsFromPacket)
        d->dropPacketFields();
    const QString key = field->fieldName().toCaseFolded();
    if (d->fieldsByName.contains(key))
        d->fail(QStringLiteral("Duplicate field name '%1'").arg(field->fieldName()));
    // The index is both the place in the list and the field's slot in each record.
    field->m_index = int(d->fields.size());
    d->fields.append(field);
    d->fieldsByName.insert(key, field);
    d->fieldsByExactName.insert(field->fieldName(), field);
    if (field->isCalculated())
        ++d->calculatedCount;
    ++d->fieldsGeneration;
    // Without this the next opening could take the old column mapping for a valid one.
    d->lastColumns.clear();
}

void DataSet::unregisterField(Field *field)
{
    if (d->removingFields)
        return;
    // The rows have a slot per field: they go with it.
    close();
    d->fields.removeOne(field);
    d->fieldsByName.remove(field->fieldName().toCaseFolded());
    d->fieldsByExactName.remove(field->fieldName());
    if (field->isCalculated())
        --d->calculatedCount;
    // Closes the gap the removed field left, since m_index must match the place in the list.
    for (int i = 0; i < d->fields.size(); ++i)
        d->fields[i]->m_index = i;
    field->m_index = -1;
    ++d->fieldsGeneration;
    d->lastColumns.clear();
}

// The dataset owns the field it returns and deletes it with itself, or earlier if the field set is
// replaced.
Field *DataSet::addField(const FieldDefinition &definition)
{
    return new Field(this, definition);
}

const QList<Field *> &DataSet::fields() const
{
    return d->fields;
}
int DataSet::fieldCount() const
{
    return int(d->fields.size());
}
Field *DataSet::findField(const QString &name) const
{
    return d->findField(name);
}

// Raises for an unknown name where findField() gives null, so callers can use the result without a
// test.
Field *DataSet::fieldByName(const QString &name) const
{
    if (Field *field = d->findField(name))
        return field;
    d->fail(QStringLiteral("Field '%1' not found").arg(name));
}

// Keeps the definition for whoever asks through indexes(); locate() scans the rows and sorting
// goes by field, without using it.
void DataSet::addIndex(const QString &name, const QString &fields, bool primary, bool unique)
{
    d->indexes.append(IndexDefinition { name, fields, primary, unique });
}

const QList<IndexDefinition> &DataSet::indexes() const
{
    return d->indexes;
}

QString DataSet::commandText() const
{
    return d->commandText;
}

void DataSet::setCommandText(const QString &text)
{
    d->commandText = text;
    // A blank text leaves the parameters alone: the provider then runs its own statement, whose
    // markers cannot be read here.
    if (!text.trimmed().isEmpty())
        d->params.assignNames(Params::markerNames(text));
}

Params &DataSet::params()
{
    return d->params;
}
DataProvider *DataSet::provider() const
{
    return d->provider;
}
void DataSet::setProvider(DataProvider *provider)
{
    d->provider = provider;
}
QString DataSet::tableName() const
{
    return d->tableName;
}
void DataSet::setTableName(const QString &table)
{
    d->tableName = table;
}

// Each step needs the one before: the packet brings the columns, the columns settle the fields,
// the filter is bound to those fields, and the rows are then loaded through both. The state stays
// Inactive meanwhile, since registerField() demands it and so that an error on the way leaves the
// dataset closed.
void DataSet::open()
{
    if (d->state != State::Inactive)
        return;
    if (!d->provider)
        d->fail(QStringLiteral("Missing data provider"));
    DataPacket packet = d->provider->execute(d->commandText, d->params.values());
    d->prepareFields(packet.columns);
    d->ensureFilterBound();

    d->rows.take(packet, d->columnToField, d->fields.size(), d->activeFilter());
    d->changes.clear();
    d->cursor = d->rows.visible().empty() ? -1 : 0;
    d->bof = true;
    d->eof = d->rows.visible().empty();
    d->modified = false;
    d->setState(State::Browse);
    d->notifications.layoutChanged();
    d->recordChanged();
    if (d->afterOpen)
        d->afterOpen(this);
    d->runAfterScroll();
}

// Reads everything again and returns to the same record by its key fields, or to its former number
// when there is no usable key or the record is gone. Closing also forgets changes that were not
// applied and the sort order.
void DataSet::refresh()
{
    if (!isActive())
        return;
    // The key of a record being inserted is not stored yet: the record stays where it would go.
    if (state() == State::Edit || state() == State::Insert)
        cancel();
    QStringList keyNames;
    QVariantList keyValues;
    for (const Field *field : fields())
        if (field->fieldKind() == FieldKind::Data
            && field->providerFlags().testFlag(ProviderFlag::InKey)) {
            // Name and value are taken now, as close() discards the rows.
            keyNames << field->fieldName();
            keyValues << field->value();
        }
    const bool hadRecord = !isEmpty();
    const int position = recNo();
    close();
    open();
    const bool nullKey = std::any_of(
        keyValues.cbegin(), keyValues.cend(), [](const QVariant &value) { return value.isNull(); });
    if (hadRecord && !keyNames.isEmpty() && !nullKey
        && locate(
            keyNames.join(u';'), keyValues.size() == 1 ? keyValues.first() : QVariant(keyValues)))
        return;
    // open() stands on the first row, so record 5 is four moves away; with fewer rows than before,
    // moveBy() stops at the last.
    if (position > 1)
        moveBy(position - 1);
}

void DataSet::close()
{
    if (d->state == State::Inactive)
        return;
    // Assigned directly, with the notifications held back until all is emptied, so that listeners
    // find a wholly closed dataset. An edit in progress is dropped, not posted, and so are logged
    // changes; the filter, the statement and its parameters stay for the next open().
    d->state = State::Inactive;
    d->buffer.clear();
    d->modified = false;
    d->rows.clear();
    d->changes.clear();
    d->sortField.clear();
    d->sortOrder = Qt::AscendingOrder;
    d->cursor = -1;
    d->bof = true;
    d->eof = true;
    d->notifications.stateChanged();
    d->notifications.layoutChanged();
    d->recordChanged();
}

bool DataSet::isActive() const
{
    return d->state != State::Inactive;
}
DataSet::State DataSet::state() const
{
    return d->state;
}

void DataSet::first()
{
    d->checkActive();
    d->checkBrowseMode();
    if (!d->rows.visible().empty())
        d->moveCursor(0);
    d->bof = true;
    d->eof = d->rows.visible().empty();
}

void DataSet::last()
{
    d->checkActive();
    d->checkBrowseMode();
    if (!d->rows.visible().empty())
        d->moveCursor(d->visibleCount() - 1);
    d->eof = true;
    d->bof = d->rows.visible().empty();
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

// Returns how far the cursor really went. From the second of 3 rows, moveBy(5) stops at the third,
// returns 1 and sets eof because the move asked for more.
int DataSet::moveBy(int distance)
{
    d->checkActive();
    d->checkBrowseMode();
    const int count = d->visibleCount();
    if (count == 0) {
        d->bof = true;
        d->eof = true;
        return 0;
    }
    // Added in 64 bits, so that a distance near the limits of int cannot overflow before the
    // clamp.
    const qint64 wanted = qint64(d->cursor) + distance;
    const int target = int(std::clamp<qint64>(wanted, 0, count - 1));
    const int moved = target - d->cursor;
    if (distance != 0) {
        d->bof = wanted < 0;
        d->eof = wanted > count - 1;
    }
    d->moveCursor(target);
    return moved;
}

// A record being inserted is a record to stand on, even in an empty dataset, so neither end is
// reported.
bool DataSet::eof() const
{
    return d->state == State::Insert ? false : d->eof;
}
bool DataSet::bof() const
{
    return d->state == State::Insert ? false : d->bof;
}

bool DataSet::isEmpty() const
{
    if (d->state == State::Inactive)
        return true;
    if (d->state == State::Insert)
        return false;
    return d->rows.visible().empty();
}

int DataSet::recordCount() const
{
    return d->state == State::Inactive ? 0 : d->visibleCount();
}

// Counts from 1; 0 stands for an empty or closed dataset and for a record being inserted, which
// has no number yet.
int DataSet::recNo() const
{
    if (d->state == State::Inactive || d->state == State::Insert)
        return 0;
    return d->cursor + 1;
}

// The rows a view has to draw: the record being inserted counts here, though not in recordCount().
int DataSet::rowCount() const
{
    return recordCount() + (d->state == State::Insert ? 1 : 0);
}

// Reads by view row without moving the cursor. A row or field out of range gives a null value
// instead of an error.
QVariant DataSet::valueAt(int row, int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= d->fields.size())
        return QVariant();
    const Field *field = d->fields.at(fieldIndex);
    const QVariant *record = d->recordAtViewRow(row, field->isCalculated());
    return record ? field->normalized(record[fieldIndex]) : QVariant();
}

QString DataSet::displayTextAt(int row, int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= d->fields.size())
        return QString();
    const Field *field = d->fields.at(fieldIndex);
    const QVariant *record = d->recordAtViewRow(row, field->isCalculated());
    return record ? field->displayTextOf(field->normalized(record[fieldIndex])) : QString();
}

// Gives view row numbers, so unposted values and a record being inserted are checked too.
// Calculated fields are left out.
QList<int> DataSet::rowsWithUnshowableValues(const Field *field)
{
    QList<int> found;
    if (!field || field->dataSet() != this || field->isCalculated())
        return found;
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant *record = d->recordAtViewRow(row, false);
        if (record && !field->canShow(record[field->index()]))
            found.append(row);
    }
    return found;
}

int DataSet::currentRow() const
{
    if (d->state == State::Insert)
        return d->insertPosition;
    return d->state == State::Inactive ? -1 : d->cursor;
}

void DataSet::setCurrentRow(int row)
{
    d->checkActive();
    d->checkBrowseMode();
    if (d->rows.visible().empty())
        return;
    // A direct jump runs against no end, so both marks are cleared even when it lands on the first
    // or last row.
    d->bof = false;
    d->eof = false;
    d->moveCursor(std::clamp(row, 0, d->visibleCount() - 1));
}

void DataSet::insert()
{
    d->beginInsert(false);
}

void DataSet::append()
{
    d->beginInsert(true);
}

// Works on a copy of the current row, so the stored one keeps its values until the post. On an
// empty dataset it starts an insert instead.
void DataSet::edit()
{
    d->checkActive();
    if (d->isEditing())
        return;
    if (d->rows.visible().empty()) {
        insert();
        return;
    }
    Row &row = *d->currentRowData();
    // The copy must include the calculated values, which are not worked out again before the first
    // write.
    d->ensureCalculated(row);
    d->buffer = d->rows.copyOf(row);
    d->modified = false;
    d->edited = false;
    d->setState(State::Edit);
    d->notifications.dataChanged(nullptr);
    if (d->afterEdit)
        d->afterEdit(this);
    // What afterEdit wrote is not the user's doing. modified keeps its value, though, so such
    // writes are still posted.
    d->edited = false;
}

void DataSet::post()
{
    d->postRecord(nullptr);
}

// Dropping the buffer is enough to end an edit. Ending an insert also brings back the row that was
// current before, so afterScroll runs; while browsing nothing happens.
void DataSet::cancel()
{
    if (d->state == State::Edit) {
        d->buffer.clear();
        d->modified = false;
        d->setState(State::Browse);
        d->notifications.dataChanged(nullptr);
    } else if (d->state == State::Insert) {
        d->discardInsert();
        d->runAfterScroll();
    }
}

void DataSet::deleteRecord()
{
    d->checkActive();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->rows.visible().empty())
        d->fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (d->state == State::Edit) {
        d->buffer.clear();
        d->modified = false;
        d->setState(State::Browse);
    }
    const int rowIndex = d->rows.visible()[std::size_t(d->cursor)];
    Row &row = d->rows[std::size_t(rowIndex)];
    // Logged while the row still exists, because the log takes the row's values from it.
    d->changes.logDelete(row, d->rows);
    d->rows.remove(rowIndex);
    // The next row moves up under the cursor, which keeps its number; deleting the last of 3 rows
    // takes it from 2 to 1.
    d->cursor = d->rows.visible().empty() ? -1 : std::min(d->cursor, d->visibleCount() - 1);
    // This row became current without moveCursor(), so its calculated values are marked stale
    // here.
    if (Row *current = d->currentRowData())
        current->calculated = false;
    d->bof = d->rows.visible().empty();
    d->eof = d->rows.visible().empty();
    d->notifications.layoutChanged();
    d->recordChanged();
    d->runAfterScroll();
}

bool DataSet::isModified() const
{
    return d->isEditing() && d->modified;
}
// Narrower than isModified(): what onNewRecord, afterEdit and beforePost write does not count.
bool DataSet::isEdited() const
{
    return d->isEditing() && d->edited;
}
int DataSet::changeCount() const
{
    return d->changes.count();
}

// When the provider refuses, the posted rows stay posted and their changes pending; postAndApply()
// is the one that returns to editing.
void DataSet::applyUpdates()
{
    d->checkActive();
    d->checkBrowseMode();
    d->applyChanges();
}

void DataSet::postAndApply()
{
    d->checkActive();
    if (!d->isEditing()) {
        d->applyChanges();
        return;
    }
    PostUndo undo;
    // Outside the try block: a post refused by beforePost or by a required field has not reached
    // the store or the log, so there is nothing to undo.
    d->postRecord(&undo);
    try {
        d->applyChanges();
    } catch (...) {
        // The apply sends all pending changes, but just this record's post is taken back; those
        // logged earlier stay pending.
        d->undoPost(undo);
        throw;
    }
}

QString DataSet::filter() const
{
    return d->filterText;
}

void DataSet::setFilter(const QString &expression)
{
    // Parsed and bound on the side, so an error in either step leaves the former filter in force.
    FilterExpression parsed = FilterExpression::parse(expression);
    if (!d->fields.isEmpty())
        d->bindFilter(parsed);
    const bool refilter = d->state != State::Inactive && d->filtered;
    if (refilter)
        d->checkBrowseMode();
    d->filterText = expression;
    d->filter = std::move(parsed);
    // With no fields yet the filter is unbound, and -1 makes ensureFilterBound() bind it at the
    // opening.
    d->filterGeneration = d->fields.isEmpty() ? -1 : d->fieldsGeneration;
    if (refilter)
        d->refilter();
}

bool DataSet::isFiltered() const
{
    return d->filtered;
}

void DataSet::setFiltered(bool filtered)
{
    if (d->filtered == filtered)
        return;
    if (d->state == State::Inactive) {
        d->filtered = filtered;
        return;
    }
    d->checkBrowseMode();
    // Comes before the flag changes, so that a filter that cannot be bound leaves the dataset as
    // it was.
    d->ensureFilterBound();
    d->filtered = filtered;
    d->refilter();
}

QString DataSet::sortField() const
{
    return d->sortField;
}
Qt::SortOrder DataSet::sortOrder() const
{
    return d->sortOrder;
}

void DataSet::setSortOrder(const QString &fieldName, Qt::SortOrder order)
{
    d->checkActive();
    // Resolved before checkBrowseMode(), so an unknown name raises without first posting the
    // user's edit. An empty name brings back the order of arrival.
    const Field *field = fieldName.isEmpty() ? nullptr : fieldByName(fieldName);
    d->checkBrowseMode();
    d->sortField = field ? field->fieldName() : QString();
    d->sortOrder = order;
    d->sortRows();
    d->notifications.layoutChanged();
    // The record is the same but its number may not be, so views are told while afterScroll does
    // not run.
    d->notifications.currentRowChanged();
}

// Holds the row's id and not its position, so it survives sorting and filtering. A record being
// inserted has no id yet and gives an empty bookmark.
Bookmark DataSet::bookmark() const
{
    if (d->state == State::Inactive || d->state == State::Insert || d->cursor < 0
        || d->cursor >= d->visibleCount())
        return Bookmark {};
    return Bookmark { d->rows[std::size_t(d->rows.visible()[std::size_t(d->cursor)])].id };
}

// A row hidden by the filter makes its bookmark invalid for the moment; it holds again once the
// row shows.
bool DataSet::bookmarkValid(const Bookmark &bookmark) const
{
    if (bookmark.isNull() || d->state == State::Inactive)
        return false;
    const int rowIndex = d->rows.indexOf(bookmark.row);
    return rowIndex >= 0 && d->rows[std::size_t(rowIndex)].visiblePosition >= 0;
}

void DataSet::gotoBookmark(const Bookmark &bookmark)
{
    d->checkActive();
    d->checkBrowseMode();
    // Asked after checkBrowseMode(), since posting the current edit may hide the very row the
    // bookmark names.
    if (!bookmarkValid(bookmark))
        d->fail(QStringLiteral("Record not found"));
    d->bof = false;
    d->eof = false;
    d->moveCursor(d->rows[std::size_t(d->rows.indexOf(bookmark.row))].visiblePosition);
}

// A bookmark is a plain row id, with nothing to release.
void DataSet::freeBookmark(Bookmark &)
{ }

// When nothing matches, the search itself moves nothing, though an edit in progress has already
// been posted or cancelled.
bool DataSet::locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    d->checkActive();
    d->checkBrowseMode();
    const int position = d->findRow(keyFields, keyValues, options);
    if (position < 0)
        return false;
    d->bof = false;
    d->eof = false;
    d->moveCursor(position);
    return true;
}

QVariant DataSet::lookup(
    const QString &keyFields, const QVariant &keyValues, const QString &resultField)
{
    // Unlike locate(), this neither moves the cursor nor ends an edit, so it searches the stored
    // values and not the buffer. No match gives null, and several result fields give a list in the
    // order of their names.
    d->checkActive();
    const int position = d->findRow(keyFields, keyValues, {});
    if (position < 0)
        return QVariant();
    Row &row = d->rows[std::size_t(d->rows.visible()[std::size_t(position)])];
    const QStringList names = KeyMatcher::names(resultField);
    if (names.size() == 1) {
        // A lookup field's case, once for every row shown: no list around the one value.
        const Field *field = fieldByName(names.first());
        if (field->isCalculated())
            d->ensureCalculated(row);
        return field->normalized(d->rows.valuesOf(row)[field->index()]);
    }
    QVariantList results;
    for (const QString &name : names) {
        const Field *field = fieldByName(name);
        if (field->isCalculated())
            d->ensureCalculated(row);
        results.append(field->normalized(d->rows.valuesOf(row)[field->index()]));
    }
    if (results.size() == 1)
        return results.first();
    return results;
}

void DataSet::disableControls()
{
    d->notifications.disable();
}
void DataSet::enableControls()
{
    d->notifications.enable();
}
bool DataSet::controlsDisabled() const
{
    return d->notifications.isDisabled();
}

void DataSet::setOnNewRecord(Handler handler)
{
    d->onNewRecord = std::move(handler);
}
void DataSet::setAfterEdit(Handler handler)
{
    d->afterEdit = std::move(handler);
}
void DataSet::setBeforePost(Handler handler)
{
    d->beforePost = std::move(handler);
}
// Lets an onCalcFields handler tell the record being edited from a stored row that is calculated
// for display, sorting or searching.
bool DataSet::isCalculatingEditedRecord() const
{
    return d->state == State::CalcFields && d->calculatingEdited;
}

void DataSet::setOnCalcFields(Handler handler)
{
    d->onCalcFields = std::move(handler);
}
void DataSet::setAfterOpen(Handler handler)
{
    d->afterOpen = std::move(handler);
}
void DataSet::setAfterScroll(Handler handler)
{
    d->afterScroll = std::move(handler);
}

const QVariant *DataSet::recordFor(const Field *field)
{
    return d->recordFor(field);
}
void DataSet::setFieldValue(Field *field, const QVariant &value)
{
    d->setFieldValue(field, value);
}
QVariant DataSet::oldValueOf(const Field *field)
{
    return d->oldValueOf(field);
}
