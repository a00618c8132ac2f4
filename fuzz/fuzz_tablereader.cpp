// The table reader on arbitrary bytes, as a CSV or zip file and as the first sheet or the shared
// strings of an otherwise sound workbook, with and without a bound on the cells: it must end,
// never read out of bounds, and hand over only rows as wide as the header whose cells are within
// the bound, or refuse with a message.

#include "TableReader.h"
#include "ZipMaker.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void read(const QByteArray &content, qsizetype maxCellLength)
{
    TableReadOptions options;
    options.maxCellLength = maxCellLength;
    const auto bounded = [maxCellLength](const QStringList &cells) {
        for (const QString &cell : cells)
            if (maxCellLength > 0 && cell.size() > maxCellLength)
                return false;
        return true;
    };
    qsizetype width = -1;
    TableError error;
    const bool ok = TableReader::read(
        content,
        [&](const QStringList &header) {
            check(width < 0 && !header.isEmpty() && bounded(header));
            width = header.size();
            return true;
        },
        [&](const TableRow &row) {
            check(width > 0 && row.cells.size() == width && row.line > 0 && bounded(row.cells));
            return true;
        },
        error, options);
    check(ok ? width > 0 : !error.message.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype maxCellLength = (data[0] / 3) % 2 ? 8 : 0;
    switch (data[0] % 3) {
    case 0:
        read(bytes, maxCellLength);
        break;
    case 1:
        read(VardelTest::makeZip(VardelTest::workbookMembers(bytes)), maxCellLength);
        break;
    default:
        read(VardelTest::makeZip(VardelTest::workbookMembers(
                 "<row r=\"1\"><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>", bytes)),
            maxCellLength);
        break;
    }
    return 0;
}
