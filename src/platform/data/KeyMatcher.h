#pragma once

#include "DataSet.h"

#include <QStringList>
#include <QVariant>

#include <vector>

// Compares records with key values as locate() and lookup() do: text keys as text (PartialKey:
// the field starts with the key; CaseInsensitive), others as their field's type; an empty or
// null key matches only a null value. The key values are converted once, when the matcher is
// made.
class KeyMatcher {
public:
    // The names of a list separated by ';', trimmed, empty ones left out.
    static QStringList names(const QString &list);

    // Raises EDatabaseError for no key fields, a missing field or a wrong number of values, and
    // EVariantError for a key that does not convert to its field's type.
    KeyMatcher(const DataSet &dataSet, const QString &keyFields, const QVariant &keyValues,
        LocateOptions options);

    // Whether `record` (one value per field of the dataset) matches. `calculate` makes the
    // record's calculated fields current; it is called only when a calculated key is reached,
    // so rows that fail on an earlier key are never calculated.
    template <typename Calculate> bool matches(const QVariant *record, Calculate &&calculate) const
    {
        for (const Key &key : m_keys) {
            if (key.field->isCalculated())
                calculate();
            if (!keyMatches(key, record[key.field->index()]))
                return false;
        }
        return true;
    }

private:
    struct Key {
        Field *field = nullptr;
        bool isNull = false;
        bool isText = false;
        QString text;
        QVariant value;
    };

    bool keyMatches(const Key &key, const QVariant &stored) const;

    std::vector<Key> m_keys;
    LocateOptions m_options;
};
