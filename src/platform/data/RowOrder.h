#pragma once

#include "DataProvider.h"

#include <QVariant>

#include <vector>

// The order of rows by the values of one field: empty values first, text as Spanish sorts it
// (ñ after n; case and accents only break ties), numbers, time stamps and bytes as such; rows of
// equal value keep their order.
class RowOrder {
public:
    // The indexes of `values` (one normalized value per row) in that order.
    static std::vector<int> of(
        const std::vector<QVariant> &values, FieldType type, Qt::SortOrder order);
};
