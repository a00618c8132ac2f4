// The report's memo-text parser on arbitrary text: parsing never fails, and when nothing
// resolves the text reads back whole.

#include "ReportExpression.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ParsedText parsed = parseReportText(text);
    const QString unresolved
        = resolveReportText(parsed, [](const TextSegment &) { return std::optional<QString>(); });
    if (unresolved != text)
        __builtin_trap();
    resolveReportText(parsed, [](const TextSegment &segment) {
        return std::optional<QString>(segment.name + segment.dataSet);
    });
    return 0;
}
