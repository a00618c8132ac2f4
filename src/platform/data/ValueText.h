#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Text forms of field values, as the original platform writes and reads them: numbers with a
// '.' decimal point, dates as dd/MM/yyyy followed by hh:mm:ss unless the time is midnight.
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

// Rounds half to even, as the platform's Round does.
qlonglong roundToInteger(double value);

} // namespace ValueText
