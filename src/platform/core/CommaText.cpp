/*
 * Turns one line of comma text into a list of strings and back. The splitter walks the text with a
 * single position, which its helpers take by reference and move forward, so each one must leave it
 * where the next step starts. The joiner quotes the entries that the splitter would otherwise cut
 * in pieces or read as quoted.
 */
#include "CommaText.h"

namespace {
constexpr char16_t quote = u'"';
constexpr char16_t delimiter = u',';

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= u' ';
}

void skipBlanks(QStringView text, qsizetype &position)
{
    while (position < text.size() && isBlankOrControl(text[position]))
        ++position;
}

// Reads a quoted entry starting at the opening quote; leaves `position` after the closing one.
QString readQuoted(QStringView text, qsizetype &position)
{
    QString entry;
    ++position;
    while (position < text.size()) {
        const QChar c = text[position++];
        // A quote is decided by the character after it: in "a""b" the second quote is followed by
        // a third, so one quote is kept and the entry is a"b.
        if (c != quote) {
            entry.append(c);
        } else if (position < text.size() && text[position] == quote) {
            entry.append(c);
            ++position;
        } else {
            break;
        }
    }
    return entry;
}

bool needsQuotes(const QString &entry)
{
    for (const QChar c : entry) {
        if (isBlankOrControl(c) || c == quote || c == delimiter)
            return true;
    }
    return false;
}
} // namespace

QStringList splitCommaText(QStringView text)
{
    QStringList entries;
    qsizetype position = 0;
    skipBlanks(text, position);
    while (position < text.size()) {
        if (text[position] == quote) {
            entries.append(readQuoted(text, position));
        } else {
            const qsizetype begin = position;
            while (position < text.size() && !isBlankOrControl(text[position])
                && text[position] != delimiter)
                ++position;
            // In a,,b the position stands on the second comma here, so begin equals position and
            // an empty entry is added.
            entries.append(text.sliced(begin, position - begin).toString());
        }
        skipBlanks(text, position);
        if (position < text.size() && text[position] == delimiter) {
            ++position;
            if (position == text.size())
                entries.append(QString());
            skipBlanks(text, position);
        }
    }
    return entries;
}

QString joinCommaText(const QStringList &entries)
{
    // Joined plainly, this list would give an empty text, which splits into no entries at all.
    if (entries.size() == 1 && entries.first().isEmpty())
        return QStringLiteral("\"\"");
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text.append(delimiter);
        const QString &entry = entries[i];
        if (needsQuotes(entry)) {
            QString quoted = entry;
            quoted.replace(QString(quote), QStringLiteral("\"\""));
            text.append(quote).append(quoted).append(quote);
        } else {
            text.append(entry);
        }
    }
    return text;
}
