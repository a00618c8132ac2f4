#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Text to integer. Accepted: an optional sign ('+' or '-') followed by
// decimal digits, or by hexadecimal digits after "$", "0x" or "0X"; the value must lie in the
// signed 32-bit range (-2147483648 .. 2147483647, hexadecimal included). Nothing else is
// accepted: no blanks, no digits other than ASCII ones, no text after the number.
std::optional<int> TryStrToInt(QStringView text);

// As TryStrToInt; raises EConvertError "'<text>' is not a valid integer value" otherwise.
int StrToInt(const QString &text);
