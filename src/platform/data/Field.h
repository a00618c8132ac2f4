#pragma once

#include "DataProvider.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>

class DataSet;

enum class FieldKind { Data, Calculated, Lookup };

struct FieldDefinition {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters of 8-bit text, for String; 0 otherwise
    FieldKind kind = FieldKind::Data;
    bool required = false;
    bool fixedChar = false; // a blank-padded fixed-width column
    QString displayLabel; // empty: the field name
    ProviderFlags providerFlags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
};

// One column of a dataset, read and written on the dataset's active record (the current row,
// or the row being calculated while calculated fields are computed).
//
// Text fields hold 8-bit text of the Windows-1252 code page: writing a character outside it,
// or more characters than the width, raises EDatabaseError naming the display label; nothing
// is replaced or cut. Writing a calculated or lookup field outside the calculation, or any
// field while the dataset is browsing, raises EDatabaseError as well.
//
// Values, as value() returns them: int for SmallInt and Integer, double for Float, QString for
// String, QDateTime for DateTime, QByteArray for Blob. An empty text is null: setAsString("")
// clears a field of any type, so an edit the user empties stores no value, not an empty text.
//
// A field belongs to its dataset (its QObject parent), which deletes it; constructing one adds
// it to the dataset's field list (refused while the dataset is open or when the name is taken).
// Calculated and lookup fields left with the default provider flags get none.
class Field : public QObject {
    Q_OBJECT
public:
    Field(DataSet *dataSet, const FieldDefinition &definition);
    ~Field() override;

    DataSet *dataSet() const;
    int index() const; // position in the dataset's field list
    QString fieldName() const;
    FieldType dataType() const;
    FieldKind fieldKind() const;
    bool isCalculated() const; // calculated or lookup: never sent to the provider
    int size() const;
    bool isFixedChar() const;
    bool isRequired() const;
    void setRequired(bool required);
    QString displayLabel() const; // the field name when no label was given
    void setDisplayLabel(const QString &label);
    ProviderFlags providerFlags() const;
    void setProviderFlags(ProviderFlags flags);
    int tag() const;
    void setTag(int tag);
    int displayWidth() const; // characters a grid column needs by default

    // Lookup fields: the value of `resultField` in the row of `lookupDataSet` whose
    // `lookupKeyFields` equal this dataset's `keyFields` (names separated by ';').
    void setLookup(const QString &keyFields, DataSet *lookupDataSet, const QString &lookupKeyFields,
        const QString &resultField);

    QVariant value() const; // null QVariant when the field is null
    void setValue(const QVariant &value);
    bool isNull() const;
    void clear();

    // Conversions: null reads as "" / 0 / 0.0, so a reader needs no test for null first; a text
    // that does not convert raises EConvertError naming the text.
    QString asString() const;
    void setAsString(const QString &text);
    int asInteger() const;
    void setAsInteger(int value);
    double asFloat() const;
    void setAsFloat(double value);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime &value);
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray &value);
    QString displayText() const; // what a grid or edit shows

    // Hands the input focus to the first shown control bound to this field, as a refusal does
    // before it is raised, so the user lands where the correction goes. Nothing without one.
    void focusControl();

    // Values of the current record: as read from the provider, and as it stands now.
    QVariant oldValue() const;
    QVariant newValue() const;

private:
    friend class ChangeLog;
    friend class DataSet;
    friend class KeyMatcher;
    DataSet *m_dataSet = nullptr;
    FieldDefinition m_definition;
    int m_index = -1;
    int m_tag = 0;
    // Stored value as value() returns it (see above).
    QVariant normalized(const QVariant &stored) const;
    // Whether a stored value is one of the field's type: false for text in a number field, a
    // number beyond its range or not finite, a time stamp in no layout it reads.
    bool canShow(const QVariant &stored) const;
    // Converts a value being written; raises EDatabaseError, EConvertError or EVariantError.
    // `checkText`: refuse text outside the code page or wider than the field (off for lookup
    // results, which another dataset's field already holds).
    QVariant toStorage(const QVariant &value, bool checkText = true) const;
    QString textOf(const QVariant &stored) const;
    QString displayTextOf(const QVariant &stored) const;
    [[noreturn]] void accessError(const char *typeName) const;
    static QVariant normalizedDateTime(const QVariant &value);

    QString m_lookupKeyFields;
    QPointer<DataSet> m_lookupDataSet;
    QString m_lookupTargetKeys;
    QString m_lookupResultField;
};
