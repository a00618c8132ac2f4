#pragma once

#include "DataProvider.h"
#include "Field.h"
#include "Params.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Identifies one row of a dataset; a value type, cheap to copy. A null bookmark names no row.
struct Bookmark {
    qint64 row = -1;
    bool isNull() const { return row < 0; }
    friend bool operator==(const Bookmark &, const Bookmark &) = default;
};

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(LocateOptions)

// An index declared with the dataset (kept for its owner; rows stay in the provider's order).
struct IndexDefinition {
    QString name;
    QString fields; // names separated by ';'
    bool primary = false;
    bool unique = false;
};

// A client dataset: rows fetched from a DataProvider, browsed, filtered, edited and kept in a
// change log until applied. All of it runs in the user-interface thread.
//
// A record being edited never outlives a move away from it: moving the cursor, filtering,
// locating or applying while a record is being edited or inserted first posts it when it was
// modified (what was typed is kept), else cancels it (an untouched insert leaves no row);
// edit() on an empty dataset inserts; deleteRecord() while inserting cancels. Calculated and
// lookup fields of a row are computed when the row is asked for (by a field read, valueAt(),
// locate on them) and again each time the row becomes the current row; while editing or
// inserting, after every field write. Fields taken from a packet (no persistent fields) stay
// after close() and are reused while a later packet has the same columns.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert, CalcFields };
    using Handler = std::function<void(DataSet *)>;

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    // Fields. Persistent fields are declared before opening; a dataset without them takes its
    // fields from the columns of the first packet. Names compare without regard to case.
    Field *addField(const FieldDefinition &definition);
    const QList<Field *> &fields() const;
    int fieldCount() const;
    Field *findField(const QString &name) const;
    Field *fieldByName(const QString &name) const; // raises EDatabaseError when missing
    void addIndex(const QString &name, const QString &fields, bool primary, bool unique);
    const QList<IndexDefinition> &indexes() const;

    // Statement and parameters. Setting the command text offers one parameter per :NAME marker
    // outside quoted text, keeping those already declared under the same name; an empty command
    // text (the provider's own statement) leaves the declared parameters alone.
    QString commandText() const;
    void setCommandText(const QString &text);
    Params &params();
    DataProvider *provider() const;
    void setProvider(DataProvider *provider);
    QString tableName() const; // where applied changes go (empty: provider's own)
    void setTableName(const QString &table);

    void open();
    void close();
    // Reads the rows again, on the record that was current: the row whose key fields (those
    // with ProviderFlag::InKey) hold the same values, else, when it is gone or there are none,
    // the row at the same position. What is pending and not applied is dropped, as close() drops
    // it: settle it first. A closed dataset stays closed.
    void refresh();
    bool isActive() const;
    State state() const;

    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const; // rows that pass the filter
    int recNo() const; // 1-based position among them; 0 when none
                       // or while inserting
    int rowCount() const; // rows a view shows: recordCount(), plus the
                          // record being inserted, at currentRow()

    // Row access for views, without moving the cursor: `row` counts the rows that pass the
    // filter from 0. Calculated fields of a row are computed when it is asked for.
    // Rows are counted as rowCount() counts them; the row being edited or inserted shows the
    // values typed so far.
    QVariant valueAt(int row, int fieldIndex);
    QString displayTextAt(int row, int fieldIndex);
    // Rows, counted as valueAt() counts them, whose stored value of `field` is not one of its
    // type (text in a number field, a number beyond its range, a time stamp in no layout the
    // field reads), as another tool may write them: shown empty or as stored.
    QList<int> rowsWithUnshowableValues(const Field *field);
    int currentRow() const; // -1 when there is no current row
    void setCurrentRow(int row);

    void insert();
    void append();
    void edit();
    void post(); // runs the before-post handler, then the
                 // required-field check; the change enters the log
    void cancel();
    void deleteRecord();
    bool isModified() const; // a field was written since edit() or insert()
                             // (the new-record handler's writes excepted)
    bool isEdited() const; // a field was written after edit() or insert()
                           // returned: what the new-record, after-edit and
                           // before-post handlers write does not count

    int changeCount() const; // rows inserted, modified or deleted, not yet applied
    // Sends the change log to the provider; on success the log is merged into the rows.
    void applyUpdates();
    // Posts and applies at once; when the provider refuses, the record is back in edit or
    // insert mode with the user's values and the error propagates.
    void postAndApply();

    QString filter() const;
    void setFilter(const QString &expression); // raises EDatabaseError quoting a bad expression
    bool isFiltered() const;
    void setFiltered(bool filtered);

    // The order of the rows: by the values of one field (calculated fields too), ascending or
    // descending, empty values first, text as Spanish sorts it (ñ after n; case and accents only
    // break ties); rows of equal value keep their order. Bookmarks keep naming their rows and
    // the current row stays current; the filter keeps the order. A row posted while sorted takes
    // its place. An empty name puts the rows back in the order they came. Setting it first posts
    // or cancels a pending edit, as moving does; raises EDatabaseError on a closed dataset or an
    // unknown field. Closing forgets it: rows always open in the provider's order.
    void setSortOrder(const QString &fieldName, Qt::SortOrder order = Qt::AscendingOrder);
    QString sortField() const; // empty: the order the rows came in
    Qt::SortOrder sortOrder() const;

    Bookmark bookmark() const; // null while inserting or when empty
    bool bookmarkValid(const Bookmark &bookmark) const;
    void gotoBookmark(const Bookmark &bookmark);
    void freeBookmark(Bookmark &bookmark); // bookmarks are values: nothing to release

    bool locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options = {});
    // Key values: one value, or a QVariantList with one per key field. Text keys compare as
    // text (PartialKey: the field starts with the key), others as their field's type; a key that
    // does not convert to its field's type raises EVariantError. Rows are searched from the first
    // that passes the filter.
    // lookup(): the value of `resultField` (several names separated by ';': a QVariantList) in
    // the first matching row, null when none; the cursor does not move.
    QVariant lookup(
        const QString &keyFields, const QVariant &keyValues, const QString &resultField);

    void disableControls();
    void enableControls();
    bool controlsDisabled() const;

    void setOnNewRecord(Handler handler);
    void setAfterEdit(Handler handler);
    void setBeforePost(Handler handler);
    void setOnCalcFields(Handler handler);
    // Within the calculated-fields handler: whether the record calculated is the one being
    // edited or inserted (after a field write, or as the edit begins), not a stored row.
    bool isCalculatingEditedRecord() const;
    void setAfterOpen(Handler handler);
    void setAfterScroll(Handler handler);

signals:
    // For bound controls; held back while controls are disabled and sent once on enabling.
    void dataChanged(Field *field); // null: the whole current record
    void stateChanged();
    void layoutChanged(); // rows opened, closed, filtered, added or removed
    void currentRowChanged();
    // A field asks for the focus (Field::focusControl): the first control bound to it that can
    // take the focus does, and sets `taken` so that no later one does.
    void focusControlRequested(Field *field, bool &taken);

private:
    friend class Field;
    void registerField(Field *field);
    void unregisterField(Field *field);
    // The active record a field reads (null when there is none) and writes; old values as read.
    const QVariant *recordFor(const Field *field);
    void setFieldValue(Field *field, const QVariant &value);
    QVariant oldValueOf(const Field *field);
    struct Private;
    std::unique_ptr<Private> d;
};
