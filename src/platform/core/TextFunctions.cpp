/*
 * Stateless helpers that trim, shorten and format text, mostly for messages. Lengths and indexes
 * count UTF-16 units, so the cutting code takes care not to split a surrogate pair.
 */
#include "TextFunctions.h"

#include <QDir>

namespace {
// Blanks above U+0020, such as the no-break space, do not count and survive trimming.
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= u' ';
}
} // namespace

// The result points into the caller's characters and is valid only as long as they are.
QStringView TrimView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString Trim(QStringView text)
{
    return TrimView(text).toString();
}

QString UpperCaseAscii(QStringView text)
{
    QString result = text.toString();
    for (QChar &c : result) {
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return result;
}

QString cutForMessage(QStringView text, qsizetype maximum)
{
    if (text.size() <= maximum)
        return text.toString();
    // The ellipsis comes on top of `maximum`; a negative maximum counts as 0.
    qsizetype length = qMax<qsizetype>(maximum, 0);
    if (length > 0 && text[length - 1].isHighSurrogate())
        --length;
    return text.first(length).toString() + u'…';
}

QString cutPathForMessage(const QString &path)
{
    constexpr qsizetype quotedPathLength = 200;
    return cutForMessage(QDir::toNativeSeparators(path), quotedPathLength);
}

// `index` must lie inside the text; an unpaired surrogate comes back as one unit.
QStringView characterAt(QStringView text, qsizetype index)
{
    const bool pair = text.at(index).isHighSurrogate() && index + 1 < text.size()
        && text.at(index + 1).isLowSurrogate();
    return text.sliced(index, pair ? 2 : 1);
}

QString spanishNumber(qint64 number)
{
    // Negating as unsigned keeps the lowest qint64 right, whose magnitude does not fit in a
    // qint64.
    const QString digits = QString::number(number < 0 ? -quint64(number) : quint64(number));
    QString grouped = number < 0 ? QStringLiteral("-") : QString();
    // The first group takes the odd digits: 1234567 has 7, so "1" comes first, then ".234" and
    // ".567".
    const qsizetype first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    grouped += digits.first(first);
    for (qsizetype i = first; i < digits.size(); i += 3)
        grouped += u'.' + digits.sliced(i, 3);
    return grouped;
}

QString spanishCount(qint64 count, QStringView singular, QStringView plural)
{
    return spanishNumber(count) + u' ' + (count == 1 ? singular : plural).toString();
}

QString onOneLine(QStringView text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == u'\r' || character == u'\n') {
            line += u'⏎';
            // A CR LF pair is one line break and gives one mark.
            if (character == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line += character;
        }
    }
    return line;
}
