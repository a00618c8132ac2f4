/*
 * Turns table files into import rules or a code map by passing each header and row from
 * TableReader to callbacks. Rules::open loads the bytes and walks them once to check the header
 * and count the rows; Rules::read walks the same bytes again, so open must have succeeded first.
 * The free read chains the two into a list, while readMap goes through its file once, straight
 * from the path.
 */
#include "RuleFile.h"

#include "TableReader.h"

namespace {

TableReadOptions readOptions(const QString &name = {})
{
    TableReadOptions options;
    options.maxBytes = RuleFile::maxBytes;
    options.maxCellLength = RuleColumns::widestCell;
    options.name = name;
    return options;
}

// Reads a table from `path`, or from `content` when it is not null (`path` naming it), through
// `header` and `row`, which set `error` when they refuse.
bool readTable(const QString &path, const QByteArray &content,
    const TableReader::HeaderSink &header, const TableReader::RowSink &row, QString &error,
    TableSource *source = nullptr)
{
    TableError failure;
    QString refusal;
    // The wrappers keep the callback's own error text apart from the reader's failure.
    const TableReader::HeaderSink headerOrRefusal = [&](const QStringList &cells) {
        if (!header(cells)) {
            refusal = error;
            return false;
        }
        return true;
    };
    const TableReader::RowSink rowOrRefusal = [&](const TableRow &line) {
        if (!row(line)) {
            refusal = error;
            return false;
        }
        return true;
    };
    const bool read = content.isNull()
        ? TableReader::read(path, headerOrRefusal, rowOrRefusal, failure, readOptions(), source)
        : TableReader::read(
            content, headerOrRefusal, rowOrRefusal, failure, readOptions(path), source);
    if (!read) {
        error = failure.message;
        return false;
    }
    // A callback that returns false without setting an error leaves this null, so a plain stop, as
    // `take` may ask for in Rules::read, counts as success.
    if (!refusal.isNull()) {
        error = refusal;
        return false;
    }
    return true;
}

} // namespace

namespace RuleFile {

bool Rules::open(const QString &path, QString &error)
{
    // Resetting first keeps a reused object from adding the new rows to the previous file's count.
    m_path = path;
    m_count = 0;
    m_source = {};
    TableError failure;
    if (!TableReader::load(path, m_content, failure, readOptions())) {
        error = failure.message;
        return false;
    }
    ImportColumns columns;
    return readTable(
        path, m_content, [&](const QStringList &header) { return columns.read(header, error); },
        [&](const TableRow &) {
            ++m_count;
            return true;
        },
        error, &m_source);
}

// The column layout is rebuilt from the header on each pass, so passes share no state. The result
// is dropped: a caller can't tell a stop by `take` from the end of the file.
void Rules::read(const std::function<bool(const IncomingRule &rule)> &take) const
{
    // The bytes were read whole once: nothing refuses them now.
    ImportColumns columns;
    QString error;
    readTable(
        m_path, m_content, [&](const QStringList &header) { return columns.read(header, error); },
        [&](const TableRow &row) { return take(columns.rule(row.line, row.cells)); }, error);
}

bool read(const QString &path, QList<IncomingRule> &rules, QString &error)
{
    Rules file;
    if (!file.open(path, error))
        return false;
    // The count from open sizes the list up front; when open fails, `rules` is left untouched.
    rules.reserve(file.count());
    file.read([&rules](const IncomingRule &rule) {
        rules << rule;
        return true;
    });
    return true;
}

bool readMap(const QString &path, CodeRemap &remap, QString &error)
{
    return readTable(
        path, {}, [&](const QStringList &header) { return remap.readHeader(header, error); },
        [&](const TableRow &row) { return remap.readLine(row.line, row.cells, error); }, error);
}

} // namespace RuleFile
