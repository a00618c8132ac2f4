#pragma once

#include <QByteArrayView>

// The character between a CSV file's fields, found in its header record (TableReader says the
// rule), and the places of bytes in fields, for the reader's messages. Quotes are RFC 4180's: a
// quote opens or closes a quoted field, and a doubled one inside it opens and closes at once.
namespace CsvSeparator {

// Whether `line` holds nothing but commas, semicolons, tabs and its line end: a row of empty
// fields whichever of them separates the fields.
bool isBlank(QByteArrayView line);

// Whether a quoted field is still open at the end of `text`, read from `quoted`.
bool endsQuoted(QByteArrayView text, bool quoted);

// The header record's separator, or '\0' where it has none of them.
struct Found {
    char separator = '\0';
    // Where another splits it into as many fields: that one (`separator` being then the one that
    // comes first), and the field, from 1, split by `separator`, that holds it first. '\0' and 0
    // when none does.
    char rival = '\0';
    int column = 0;
    int fields = 1; // how many fields the separator makes of the header
};
Found find(QByteArrayView header);

// How many `separator`s stand outside quotes in `text` before `end`, read from `quoted`.
int separatorsBefore(QByteArrayView text, qsizetype end, char separator, bool quoted);

} // namespace CsvSeparator
