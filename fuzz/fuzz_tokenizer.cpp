// The parameter tokenizer on arbitrary text: it must end, never read out of bounds, and keep
// its promises on every input. The bytes are tried both as UTF-8 and as raw UTF-16 units.

#include "ParamTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void tokenize(const QString &text)
{
    const ParamTokens tokens = tokenizeParams(text);
    qsizetype characters = 0;
    bool andItemFound = tokens.andItem.isEmpty();
    for (const QString &item : tokens.items) {
        // Items are trimmed of everything up to U+0020.
        check(item.isEmpty() || (item.front().unicode() > u' ' && item.back().unicode() > u' '));
        characters += item.size();
        andItemFound = andItemFound || item == tokens.andItem;
    }
    // Nothing is invented: the items together are never longer than the text.
    check(characters <= text.size());
    check(andItemFound);
    check(tokens.andItem.isEmpty()
        || (tokens.andItem.size() >= 3 && (tokens.andItem[0].unicode() | 0x20) == u'a'
            && (tokens.andItem[1].unicode() | 0x20) == u'n'
            && (tokens.andItem[2].unicode() | 0x20) == u'd'));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tokenize(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    tokenize(QString::fromUtf16(units.data(), qsizetype(units.size())));
    return 0;
}
