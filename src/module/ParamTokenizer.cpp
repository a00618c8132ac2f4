/*
 * Splits the login's parameter text into items at blanks and double quotes, and picks out the item
 * that starts with AND. TokenizarParametros applies this to the global text and replaces it with
 * that item.
 */
#include "ParamTokenizer.h"

#include "TextFunctions.h"
#include "Ugnnorma.h"

namespace {
constexpr char16_t blank = u' ';
constexpr char16_t quote = u'"';

void skipSeparators(QStringView text, qsizetype &position)
{
    while (position < text.size() && text[position].unicode() <= blank)
        ++position;
}
} // namespace

ParamTokens tokenizeParams(QStringView text)
{
    ParamTokens tokens;
    qsizetype position = 0;
    skipSeparators(text, position);
    while (position < text.size()) {
        if (text[position] == quote) {
            const qsizetype open = position + 1;
            qsizetype close = text.indexOf(quote, open);
            // An unclosed quote runs to the end of the text; position then passes the end by one,
            // which the loop conditions tolerate.
            if (close < 0)
                close = text.size();
            tokens.items.append(Trim(text.sliced(open, close - open)));
            position = close + 1;
        } else {
            const qsizetype begin = position;
            // A quote also ends a bare item: A"B C"D gives A, B C and D.
            while (position < text.size() && text[position] != blank && text[position] != quote)
                ++position;
            tokens.items.append(Trim(text.sliced(begin, position - begin)));
            // A quote that ended the token opens the next one.
            if (position < text.size() && text[position] == blank)
                ++position;
        }
        skipSeparators(text, position);
    }
    for (const QString &item : std::as_const(tokens.items)) {
        // Only the first three letters count, in either case, and the last match wins.
        if (UpperCaseAscii(QStringView(item).left(3)) == u"AND")
            tokens.andItem = item;
    }
    return tokens;
}

// Run it once per login: a second run would split the AND item itself at its blanks. Without such
// an item gStParHpv ends up empty.
void TokenizarParametros()
{
    ParamTokens tokens = tokenizeParams(gStParHpv);
    gSlParams = std::move(tokens.items);
    gStParHpv = std::move(tokens.andItem);
}
