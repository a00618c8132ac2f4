// What libvardel_tabular looks up in this library when it loads it (XlsxLibrary.h), by these
// unmangled names.

#include "XlsxLibrary.h"
#include "XlsxTableReader.h"
#include "XlsxTableWriter.h"

#include <type_traits>

extern "C" {

__attribute__((visibility("default"))) bool vardelReadXlsxTable(const QString &path,
    const QByteArray &content, const QString &name, qint64 maxBytes, TableAssembler &assembler,
    TableError &error)
{
    return readXlsxTable(path, content, name, maxBytes, assembler, error);
}

__attribute__((visibility("default"))) TableWriter *vardelOpenXlsxWriter(
    const QString &path, QString &error)
{
    return openXlsxTableWriter(path, error).release();
}

} // extern "C"

// The names above and the types XlsxLibrary calls them through must agree.
static_assert(std::is_same_v<decltype(&vardelReadXlsxTable), XlsxLibrary::ReadFunction>);
static_assert(std::is_same_v<decltype(&vardelOpenXlsxWriter), XlsxLibrary::WriterFunction>);
