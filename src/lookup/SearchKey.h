#pragma once

#include "DataProvider.h"

#include <QString>
#include <QVariant>

#include <optional>

// The incremental search's text as a key of the type the searched column's value has in the
// current row: a whole number for SmallInt and Integer (TryStrToInt, within the column type's
// range), a number for Float (the system locale's decimal separator, or a point), a date in
// the process's short date format for DateTime, the text itself for String and Blob. No type (a
// null cell, or no row at all) searches as text. Raises EVariantError when the text does not
// convert.
QVariant SearchKey(const QString &text, std::optional<FieldType> valueType);
