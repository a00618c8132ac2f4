/*
 * Makes, measures and frees malloc'd UTF-16 strings that carry their byte length in front, and
 * converts them to and from QString. Allocation ends in SysAllocStringLen(), which writes prefix,
 * units and terminator; measuring and freeing step back over that prefix, so a non-null argument
 * must point at the first unit of such a block.
 */
#include "WideString.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr std::size_t prefixSize = sizeof(uint32_t);

uint32_t storedByteLength(BSTR string)
{
    // Copied with memcpy because reading a uint32_t through a cast pointer would break the
    // aliasing rules.
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char *>(string) - prefixSize, prefixSize);
    return bytes;
}
} // namespace

BSTR SysAllocString(const char16_t *text)
{
    if (!text)
        return nullptr;
    std::size_t length = 0;
    while (text[length] != u'\0')
        ++length;
    if (length > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return SysAllocStringLen(text, static_cast<uint32_t>(length));
}

BSTR SysAllocStringLen(const char16_t *units, uint32_t length)
{
    // The byte length must fit the 32-bit prefix.
    if (length > (std::numeric_limits<uint32_t>::max() - prefixSize) / sizeof(char16_t) - 1)
        return nullptr;
    // The longest length let through, 2147483644 units, makes 4294967288 bytes, which still fits.
    const uint32_t bytes = length * sizeof(char16_t);
    char *block = static_cast<char *>(std::malloc(prefixSize + bytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    std::memcpy(block, &bytes, prefixSize);
    auto *string = reinterpret_cast<char16_t *>(block + prefixSize);
    if (units)
        std::memcpy(string, units, bytes);
    else
        std::memset(string, 0, bytes);
    string[length] = u'\0';
    return string;
}

void SysFreeString(BSTR string)
{
    if (string)
        std::free(reinterpret_cast<char *>(string) - prefixSize);
}

uint32_t SysStringLen(BSTR string)
{
    return string ? storedByteLength(string) / sizeof(char16_t) : 0;
}

uint32_t SysStringByteLen(BSTR string)
{
    return string ? storedByteLength(string) : 0;
}

BSTR toBstr(const QString &text)
{
    BSTR string = SysAllocStringLen(
        reinterpret_cast<const char16_t *>(text.utf16()), static_cast<uint32_t>(text.size()));
    if (!string)
        throw std::bad_alloc();
    return string;
}

QString fromBstr(BSTR string)
{
    if (!string)
        return QString();
    return QString(reinterpret_cast<const QChar *>(string), qsizetype(SysStringLen(string)));
}

void assignBstr(BSTR *target, const QString &text)
{
    // Made before the old string is freed, so a failed allocation leaves *target as it was.
    BSTR fresh = toBstr(text);
    SysFreeString(*target);
    *target = fresh;
}
