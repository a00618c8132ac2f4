#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Amounts of money as whole cents: exact, never rounded, never binary floating point. Every sum
// is checked, so that an amount too large for 64 bits is refused instead of wrapping round.
namespace Money {

// How a text writes an amount: an optional minus sign first, the units, then at most two
// decimals after the decimal mark. Blanks around the text are ignored; a plus sign, an exponent,
// letters or a currency sign make it no amount.
enum class Notation {
    // "-1234.56": a point before the decimals and no thousands grouped. A comma-separated file's
    // and a workbook's.
    Point,
    // "-1.234.567,56", "1 234,5", "1234,5": a comma before the decimals; a point, a blank or a
    // no-break space (U+00A0, U+202F) groups the units by threes: one to three digits first, then
    // groups of exactly three, one grouping character throughout. A semicolon-separated file's.
    // A point with no comma after it and a single group of three after it ("1.234", "-12.345")
    // reads as thousands or as decimals alike: it is ambiguous, never read either way.
    DecimalComma,
    // "-1234.56" or "-1234,56": one point or one comma before the decimals, no thousands grouped.
    // A tab-separated file's, which either kind of spreadsheet saves. A single mark followed by
    // exactly three digits ("1.234", "1,234") is ambiguous as above.
    EitherMark,
};

// Why a text is not an amount.
enum class ParseError {
    None,
    NotANumber, // empty, letters, a mark or grouping the notation does not allow, blanks inside
    TooManyDecimals, // more than two digits after the decimal mark
    TooLarge, // more cents than 64 bits hold
    Ambiguous, // a mark that may group thousands or end the units alike (see Notation)
};

// The cents of `text` written in `notation` ("1234", "-1234.5", "0.05" in Point).
std::optional<qint64> parse(QStringView text, Notation notation, ParseError *error = nullptr);
inline std::optional<qint64> parse(QStringView text, ParseError *error = nullptr)
{
    return parse(text, Notation::Point, error);
}

// "1234.00", "-0.05": a point and always two decimals, no thousands separators. For files and
// programs.
QString format(qint64 cents);

// "51.368.700,50", "-0,05": as a person reads money here, the units grouped by threes with
// points (spanishNumber) and a comma before the two decimals. For screens and listings.
QString spanish(qint64 cents);

// `a + b`, or nothing where the sum leaves 64 bits.
std::optional<qint64> add(qint64 a, qint64 b);

} // namespace Money
