#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Text forms of field values, the same whatever the machine's locale, so that a value written as
// text reads the same on every machine: numbers with a '.' decimal point, dates as dd/MM/yyyy
// followed by hh:mm:ss unless the time is midnight.
namespace ValueText {

// Optional leading blanks and sign, then decimal digits; nothing else, nothing after.
std::optional<qlonglong> parseInteger(const QString &text);
// Blanks around, optional sign, digits with one decimal point ('.' or ','), optional exponent.
std::optional<double> parseFloat(const QString &text);
// dd/MM/yyyy [hh:mm[:ss]] (day and month may have one digit) or ISO 8601.
std::optional<QDateTime> parseDateTime(const QString &text);

QString formatFloat(double value); // up to 15 significant digits, exponent as 1E20
QString formatDateTime(const QDateTime &value);

QString withoutTrailingBlanks(const QString &text);

// Rounds half to even: halves go up and down alike, so rounding many values one by one does not
// drift their sum upwards.
qlonglong roundToInteger(double value);

} // namespace ValueText
