#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Amounts of money as whole cents: exact, never rounded, never binary floating point. Every sum
// is checked, so that an amount too large for 64 bits is refused instead of wrapping round.
namespace Money {

// Why a text is not an amount.
enum class ParseError {
    None,
    NotANumber, // empty, letters, a comma, a thousands separator, a plus sign, blanks inside
    TooManyDecimals, // more than two digits after the point
    TooLarge, // more cents than 64 bits hold
};

// The cents of `text`: digits, optionally a minus sign first and a point before one or two
// decimals ("1234", "-1234.5", "0.05"). Blanks around the text are ignored.
std::optional<qint64> parse(QStringView text, ParseError *error = nullptr);

// "1234.00", "-0.05": a point and always two decimals, no thousands separators.
QString format(qint64 cents);

// `a + b`, or nothing where the sum leaves 64 bits.
std::optional<qint64> add(qint64 a, qint64 b);

} // namespace Money
