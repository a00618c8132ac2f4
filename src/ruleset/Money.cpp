/*
 * Reads written amounts into whole cents, writes cents back as text and adds them with an overflow
 * check. parse() takes off the outer blanks and a leading minus, split() cuts the rest into plain
 * unit digits and a view of the decimals as the notation allows, and parse() then builds the cents
 * step by checked step. A refusal leaves through refuse(), as an empty result with its reason.
 * Nothing is kept between calls.
 */
#include "Money.h"

#include "TextFunctions.h"

#include <QList>
#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace {

// ASCII digits alone: QChar::isDigit() would also take the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<qint64> refuse(Money::ParseError reason, Money::ParseError *error)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// True for empty text too; split() counts on that for an amount without decimals and refuses empty
// units by itself.
bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isDigit);
}

bool isGrouping(QChar c)
{
    return c == u'.' || c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// The digits of units grouped by threes with `mark` ("1.234.567"), or nothing where they are not
// grouped so.
std::optional<QString> ungrouped(QStringView units, QChar mark)
{
    // "1.234.567" splits into "1", "234" and "567". A different grouping character stays inside
    // its group and fails there: "1.234 567" gives the group "234 567", seven characters long.
    const QList<QStringView> groups = units.split(mark);
    if (groups.first().isEmpty() || groups.first().size() > 3 || groups.first().startsWith(u'0'))
        return std::nullopt;
    QString digits;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if ((g > 0 && groups.at(g).size() != 3) || !allDigits(groups.at(g)))
            return std::nullopt;
        digits += groups.at(g);
    }
    return digits;
}

// The units and decimals of an amount without its sign, as digits, in `notation`; false with
// `reason` where the text does not write one.
bool split(QStringView text, Money::Notation notation, QString &units, QStringView &decimals,
    Money::ParseError &reason)
{
    using enum Money::ParseError;
    using Money::Notation;
    // The reason for each plain `return false` below; the ambiguous cases overwrite it.
    reason = NotANumber;
    const auto marks = [&](QChar c) { return text.count(c); };
    qsizetype point = -1;
    switch (notation) {
    case Notation::Point:
        // The first point: in "1.2.3" the second one falls into the decimals, which then are not
        // all digits.
        point = text.indexOf(u'.');
        break;
    case Notation::DecimalComma:
        if (marks(u',') > 1)
            return false;
        point = text.indexOf(u',');
        break;
    case Notation::EitherMark:
        if (marks(u'.') + marks(u',') > 1)
            return false;
        // indexOf() gives -1 for a missing mark, so the larger index is the mark present, or -1
        // for neither.
        point = std::max(text.indexOf(u'.'), text.indexOf(u','));
        break;
    }
    const QStringView whole = point < 0 ? text : text.first(point);
    decimals = point < 0 ? QStringView() : text.sliced(point + 1);
    if (whole.isEmpty() || (point >= 0 && decimals.isEmpty()) || !allDigits(decimals))
        return false;
    // This comes before parse() counts decimals, so "1.234" is Ambiguous while "1.2345" is
    // TooManyDecimals.
    if (notation == Notation::EitherMark && point >= 0 && decimals.size() == 3) {
        reason = Ambiguous;
        return false;
    }
    if (allDigits(whole)) {
        units = whole.toString();
        return true;
    }
    if (notation != Notation::DecimalComma)
        return false;
    const auto grouping = std::find_if(whole.begin(), whole.end(), isGrouping);
    if (grouping == whole.end())
        return false;
    const std::optional<QString> digits = ungrouped(whole, *grouping);
    if (!digits)
        return false;
    // "1.234": a thousand and more, or one and some thousandths, alike.
    if (*grouping == u'.' && point < 0 && whole.count(u'.') == 1) {
        reason = Ambiguous;
        return false;
    }
    units = *digits;
    return true;
}

} // namespace

namespace Money {

std::optional<qint64> parse(QStringView text, Notation notation, ParseError *error)
{
    using enum ParseError;
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.sliced(1);
    QString units;
    QStringView decimals;
    ParseError reason = None;
    if (!split(text, notation, units, decimals, reason))
        return refuse(reason, error);
    if (decimals.size() > 2)
        return refuse(TooManyDecimals, error);
    // Built as a positive number and negated at the end, so the most negative 64-bit value is
    // refused as TooLarge and the negation cannot overflow.
    qint64 cents = 0;
    for (QChar c : units)
        if (qMulOverflow(cents, qint64(10), &cents)
            || qAddOverflow(cents, qint64(c.digitValue()), &cents))
            return refuse(TooLarge, error);
    qint64 fraction = 0;
    // Always two steps, a missing decimal counting as zero: "5" gives 50, "05" gives 5, none gives
    // 0.
    for (qsizetype i = 0; i < 2; ++i)
        fraction = fraction * 10 + (i < decimals.size() ? decimals[i].digitValue() : 0);
    if (qMulOverflow(cents, qint64(100), &cents) || qAddOverflow(cents, fraction, &cents))
        return refuse(TooLarge, error);
    if (error)
        *error = None;
    return negative ? -cents : cents;
}

QString format(qint64 cents)
{
    // The magnitude of the most negative value has no positive twin in 64 bits.
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    // The sign comes from `cents`, not from the units, which are 0 for -5: that gives "-0.05".
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString(), QString::number(magnitude / 100))
        .arg(magnitude % 100, 2, 10, QChar(u'0'));
}

QString spanish(qint64 cents)
{
    const quint64 magnitude = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString(), spanishNumber(qint64(magnitude / 100)))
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
