// Comma-text splitting on arbitrary text never crashes, and joining what was split splits back
// to the same entries.

#include "CommaText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList entries = splitCommaText(text);
    if (splitCommaText(joinCommaText(entries)) != entries)
        __builtin_trap();
    return 0;
}
