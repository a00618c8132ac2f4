// The text-to-integer conversion on arbitrary text: a value or EConvertError, never anything
// else, and every accepted decimal text reads back as the number it wrote.

#include "Conversions.h"
#include "Exceptions.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<int> value = TryStrToInt(text);
    try {
        const int converted = StrToInt(text);
        if (!value || *value != converted)
            __builtin_trap();
        if (TryStrToInt(QString::number(converted)) != converted)
            __builtin_trap();
    } catch (const EConvertError &) {
        if (value)
            __builtin_trap();
    }
    return 0;
}
