#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Reads a table of text cells from a CSV (RFC 4180, UTF-8, optional byte-order mark) or an XLSX
// workbook (its first sheet), told apart by the content's first bytes, never by the file's name.
// Rows are handed over one at a time, so a file of any length is read in memory flat in its
// number of rows (an XLSX workbook's shared strings excepted, within the size limit).
//
// A CSV's fields are separated by a comma, a semicolon (as spreadsheets save them where the comma
// is the decimal mark) or a tab, whichever splits the header line into the most fields outside
// quotes; the lines before it that hold nothing but those characters are blank. A header without
// any of them is one field. A header that two of them split into as many fields is refused,
// never guessed. The header's fields are counted in its first megabyte, should a quote left open
// carry it on past its line.
enum class TableFormat { Csv, Xlsx };

// How a file was read: its format and, for a CSV, the character between its fields.
struct TableSource {
    TableFormat format = TableFormat::Csv;
    // ',', ';' or '\t'; '\0' for a workbook, and for a CSV header with none of them (one field).
    char separator = '\0';
};

// Where a file is refused, and why, in Spanish. `line` is the CSV line (from 1, the header
// being line 1) or the sheet's row number; `column` the cell's position from 1. Either is 0
// where it does not apply (an empty file, a zip that is not a workbook).
struct TableError {
    int line = 0;
    int column = 0;
    QString message; // the whole text to show, naming the line and column when they apply
};

// One row of the body. Cells are the text as stored: a CSV field unquoted; an XLSX string as
// written, a number in its shortest round-trip form ("510506", "1234.56"), an empty cell "".
// Rows shorter than the header are padded with "", so `cells.size()` is the header's size; a row
// longer than the header is refused. Rows whose every cell is empty are skipped.
struct TableRow {
    int line = 0;
    QStringList cells;
};

struct TableReadOptions {
    // Files past this size are refused before a byte of them is parsed.
    qint64 maxBytes = 256LL * 1024 * 1024;
    // The widest column the table's cells can fill, in characters; 0 for no bound. A longer cell
    // is refused as soon as it is read, with its line and column, so that no such text is ever
    // held once per cell (an XLSX shared string that long is kept as its length only).
    qsizetype maxCellLength = 0;
    // What messages call a table read from memory, as they would name its file; empty for none.
    QString name;
};

class TableReader {
public:
    // Called once with the header row's cells (trimmed), before any row. Returns false to stop.
    using HeaderSink = std::function<bool(const QStringList &header)>;
    // Called for each body row in order. Returns false to stop (then read() returns true).
    using RowSink = std::function<bool(const TableRow &row)>;

    // Reads the file at `path`. Returns false with `error` set when the file cannot be read or is
    // refused: missing, unreadable, past the size limit, empty, no header, a CSV header split
    // alike by two separators, a zip that is not a workbook, text that is not UTF-8, a row longer
    // than the header, a malformed quote, a cell longer than `options.maxCellLength`. `source`,
    // when given, is filled before the header is handed over.
    static bool read(const QString &path, const HeaderSink &header, const RowSink &row,
        TableError &error, const TableReadOptions &options = {}, TableSource *source = nullptr);

    // The same over bytes already in memory.
    static bool read(const QByteArray &content, const HeaderSink &header, const RowSink &row,
        TableError &error, const TableReadOptions &options = {}, TableSource *source = nullptr);

    // The bytes of the file at `path`, to be read from memory as often as needed and the same
    // each time; refused as read() refuses a file it cannot open (missing, a folder, past the
    // size limit, unreadable, empty).
    static bool load(const QString &path, QByteArray &content, TableError &error,
        const TableReadOptions &options = {});
};
