/*
 * Reads a signed 32-bit integer from text in one pass: sign, then base prefix, then digits.
 * TryStrToInt reports a refusal as an empty optional, and StrToInt turns that into an exception.
 */
#include "Conversions.h"

#include "Exceptions.h"
#include "TextFunctions.h"

#include <cstdint>

namespace {
int digitValue(QChar c, int base)
{
    const char16_t unit = c.unicode();
    // 16 is outside both bases, so a character that is no digit fails the final test, as does 'a'
    // (10) in base 10.
    int value = 16;
    if (unit >= u'0' && unit <= u'9')
        value = unit - u'0';
    else if (unit >= u'a' && unit <= u'f')
        value = unit - u'a' + 10;
    else if (unit >= u'A' && unit <= u'F')
        value = unit - u'A' + 10;
    return value < base ? value : -1;
}
} // namespace

std::optional<int> TryStrToInt(QStringView text)
{
    qsizetype position = 0;
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
        negative = text[position] == u'-';
        ++position;
    }
    int base = 10;
    if (text.mid(position).startsWith(u'$')) {
        base = 16;
        position += 1;
    } else if (text.mid(position).startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        position += 2;
    }
    // Refuses an empty text and also a bare sign or prefix, such as "-" or "$".
    if (position >= text.size())
        return std::nullopt;

    // Accumulated as a magnitude so that -2147483648 fits.
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t magnitude = 0;
    for (; position < text.size(); ++position) {
        const int digit = digitValue(text[position], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // Checked after every digit, so the magnitude never grows far enough to overflow 64 bits,
        // however long the text.
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int StrToInt(const QString &text)
{
    if (const std::optional<int> value = TryStrToInt(text))
        return *value;
    throw EConvertError(
        QStringLiteral("'%1' is not a valid integer value").arg(cutForMessage(text)));
}
