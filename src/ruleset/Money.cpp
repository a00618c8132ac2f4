/*
 * Converts between decimal text and whole cents using integers alone. parse() checks the form of
 * the whole text before it computes, so text with a stray character is NotANumber however long it
 * is, and every step that could leave 64 bits is checked.
 */
#include "Money.h"

#include <QtNumeric>

#include <limits>

namespace {

bool isDigit(QChar c)
{
    // Only ASCII digits count; QChar::isDigit() would also accept those of other scripts.
    return c >= u'0' && c <= u'9';
}

std::optional<qint64> refuse(Money::ParseError reason, Money::ParseError *error)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

namespace Money {

std::optional<qint64> parse(QStringView text, ParseError *error)
{
    using enum ParseError;
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.sliced(1);
    const qsizetype point = text.indexOf(u'.');
    const QStringView units = point < 0 ? text : text.first(point);
    const QStringView decimals = point < 0 ? QStringView() : text.sliced(point + 1);
    // Digits are needed on both sides of a point: ".5" and "5." are refused, and so is a lone
    // minus sign.
    if (units.isEmpty() || (point >= 0 && decimals.isEmpty()))
        return refuse(NotANumber, error);
    for (QStringView part : { units, decimals })
        for (QChar c : part)
            if (!isDigit(c))
                return refuse(NotANumber, error);
    if (decimals.size() > 2)
        return refuse(TooManyDecimals, error);
    // Holds whole units until the multiplication by 100 below: "-1234.5" gives 1234, then 123400 +
    // 50 = 123450, and the sign comes last.
    qint64 cents = 0;
    for (QChar c : units)
        if (qMulOverflow(cents, qint64(10), &cents)
            || qAddOverflow(cents, qint64(c.digitValue()), &cents))
            return refuse(TooLarge, error);
    // A missing second decimal counts as zero, so "5" is 50 cents and "05" is 5.
    qint64 fraction = 0;
    for (qsizetype i = 0; i < 2; ++i)
        fraction = fraction * 10 + (i < decimals.size() ? decimals[i].digitValue() : 0);
    if (qMulOverflow(cents, qint64(100), &cents) || qAddOverflow(cents, fraction, &cents))
        return refuse(TooLarge, error);
    if (error)
        *error = None;
    // The magnitude is at most the largest qint64, so negating it cannot overflow.
    return negative ? -cents : cents;
}

QString format(qint64 cents)
{
    // The magnitude of the most negative value has no positive twin in 64 bits.
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString(), QString::number(magnitude / 100))
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

std::optional<qint64> add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

} // namespace Money
