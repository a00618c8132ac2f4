/*
 * Translates between UTF-16 text and single Windows-1252 bytes with one 32-entry table for 0x80 to
 * 0x9F; outside that block byte and code point are equal. Testing, encoding and the lossy
 * conversion all ask byteOf(), so they agree on which characters have a byte, while decoding
 * indexes the same table directly.
 */
#include "CodePage.h"

#include <array>

namespace {

// Unicode code points of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControlBlock = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

// Entry i of the table stands for byte 0x80 + i, so U+20AC (entry 0) gives 0x80 and U+0178 (entry
// 31) gives 0x9F. U+0081 is in the table as itself and gives 0x81; U+0080 is not in it and gives
// -1.
int byteOf(QChar character)
{
    const char16_t code = character.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return code;
    for (std::size_t i = 0; i < kHighControlBlock.size(); ++i) {
        if (kHighControlBlock[i] == code)
            return int(0x80 + i);
    }
    return -1;
}

} // namespace

namespace CodePage {

bool isWindows1252(QChar character)
{
    return byteOf(character) >= 0;
}

qsizetype firstNonWindows1252(const QString &text)
{
    const QChar *const units = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // Plain ASCII and Latin-1 letters are by far the common case: no table walk for them.
        const char16_t code = units[i].unicode();
        if (code >= 0x80 && (code < 0xA0 || code > 0xFF) && byteOf(QChar(code)) < 0)
            return i;
    }
    return -1;
}

// Works unit by unit, so the result has as many bytes as the text has UTF-16 units, and a
// surrogate pair gives two '?' where converted() gives one.
QByteArray toWindows1252(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = byteOf(text.at(i));
        bytes[i] = char(byte < 0 ? '?' : byte);
    }
    return bytes;
}

QString converted(const QString &text)
{
    if (firstNonWindows1252(text) < 0)
        return text;
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString result;
    result.reserve(composed.size());
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar character = composed.at(i);
        if (isWindows1252(character)) {
            result.append(character);
            continue;
        }
        result.append(u'?');
        // Steps over the low half so that a pair yields one '?'; a lone surrogate yields its own.
        if (character.isHighSurrogate() && i + 1 < composed.size()
            && composed.at(i + 1).isLowSurrogate())
            ++i;
    }
    return result;
}

QString fromWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(i));
        text[i]
            = (byte >= 0x80 && byte < 0xA0) ? QChar(kHighControlBlock[byte - 0x80]) : QChar(byte);
    }
    return text;
}

} // namespace CodePage
