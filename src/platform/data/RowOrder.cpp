/*
 * Turns one column's values into a list of row indexes in sorted order and leaves the values
 * themselves untouched. Text gets one collation key per value up front, so the comparison lambda
 * compares ready keys instead of collating each pair again. Numeric fields compare as doubles. The
 * result has the form that RowStore::reorder takes.
 */
#include "RowOrder.h"

#include <QCollator>
#include <QDateTime>

#include <algorithm>
#include <numeric>

std::vector<int> RowOrder::of(
    const std::vector<QVariant> &values, FieldType type, Qt::SortOrder order)
{
    std::vector<int> indexes(values.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    // The rows hold Spanish text: ñ comes after n, and neither case nor accents split
    // words that are otherwise the same.
    std::vector<QCollatorSortKey> textKeys;
    if (type == FieldType::String) {
        QCollator collator { QLocale(QLocale::Spanish) };
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        textKeys.reserve(values.size());
        for (const QVariant &value : values)
            textKeys.push_back(collator.sortKey(value.toString()));
    }
    const auto less = [&](int a, int b) {
        const QVariant &left = values[std::size_t(a)];
        const QVariant &right = values[std::size_t(b)];
        if (left.isNull() || right.isNull())
            return left.isNull() && !right.isNull(); // empty values first
        switch (type) {
        case FieldType::String:
            return textKeys[std::size_t(a)].compare(textKeys[std::size_t(b)]) < 0;
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Float:
            return left.toDouble() < right.toDouble();
        case FieldType::DateTime:
            return left.toDateTime() < right.toDateTime();
        case FieldType::Blob:
            return left.toByteArray() < right.toByteArray();
        }
        return false;
    };
    // Descending swaps the arguments instead of reversing the result, so equal rows keep their
    // order both ways. For 2, null, 2 ascending gives 1, 0, 2 and descending gives 0, 2, 1, with
    // the null last.
    if (order == Qt::AscendingOrder)
        std::stable_sort(indexes.begin(), indexes.end(), less);
    else
        std::stable_sort(indexes.begin(), indexes.end(), [&](int a, int b) { return less(b, a); });
    return indexes;
}
