/*
 * Trims text by character code, upper-cases ASCII letters and cuts text for quoting in messages.
 * The quoting functions step around surrogate pairs, so a character outside the basic plane is not
 * split.
 */
#include "TextFunctions.h"

#include <QDir>

namespace {
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= u' ';
}
} // namespace

QStringView TrimView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    // In a text of blanks alone the first loop takes begin up to end, so the second does nothing
    // and the view is empty.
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
    qsizetype length = qMax<qsizetype>(maximum, 0);
    // With maximum 5 and a pair at indexes 4 and 5, the cut falls back to 4 units.
    if (length > 0 && text[length - 1].isHighSurrogate())
        --length;
    return text.first(length).toString() + u'…';
}

QString cutPathForMessage(const QString &path)
{
    constexpr qsizetype quotedPathLength = 200;
    return cutForMessage(QDir::toNativeSeparators(path), quotedPathLength);
}

QStringView characterAt(QStringView text, qsizetype index)
{
    // A lone surrogate half comes back as one unit.
    const bool pair = text.at(index).isHighSurrogate() && index + 1 < text.size()
        && text.at(index + 1).isLowSurrogate();
    return text.sliced(index, pair ? 2 : 1);
}
