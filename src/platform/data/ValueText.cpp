/*
 * Converts between field values and text with free functions that share no state, so they can be
 * called in any order. The parsers take the whole text or give nullopt, which keeps unreadable
 * input apart from a real zero.
 */
#include "ValueText.h"

#include <QLocale>

#include <cmath>

namespace ValueText {

// Only leading blanks are skipped: "  +42" gives 42, while "42 " stops before the end and fails. A
// lone sign or empty text has no digits and fails too.
std::optional<qlonglong> parseInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    const qsizetype digits = i;
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9')
        ++i;
    if (i == digits || i != text.size())
        return std::nullopt;
    // The scan checks only the form; digits beyond the range of qlonglong are caught here.
    bool ok = false;
    const qlonglong value = QStringView(text).mid(start).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> parseFloat(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // A comma counts as the decimal point only when there is no point: "1,5" becomes 1.5, but
    // "1.234,5" keeps its comma and is refused below.
    if (!trimmed.contains(u'.'))
        trimmed.replace(u',', u'.');
    for (QChar c : trimmed) {
        // QLocale would also take "inf", "nan" and group separators: none of them is a number
        // a field holds.
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const char *const formats[] = {
        "d/M/yyyy H:m:s",
        "d/M/yyyy H:m",
        "d/M/yyyy",
        "d/M/yyyy H:m:s.z",
    };
    for (const char *format : formats) {
        const QDateTime value = QDateTime::fromString(trimmed, QLatin1String(format));
        if (value.isValid())
            return value;
    }
    // ISO text is tried last; a blank between date and time gets a second try as T.
    QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!iso.isValid())
        iso = QDateTime::fromString(QString(trimmed).replace(u' ', u'T'), Qt::ISODateWithMs);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

// Rewrites Qt's exponent: "1e+20" becomes 1E20 and "1.5e-07" becomes 1.5E-7.
QString formatFloat(double value)
{
    QString text = QString::number(value, 'g', 15);
    const qsizetype exponent = text.indexOf(u'e');
    if (exponent >= 0) {
        QString mantissa = text.left(exponent);
        QString power = text.mid(exponent + 1);
        if (power.startsWith(u'+'))
            power.remove(0, 1);
        const bool negative = power.startsWith(u'-');
        if (negative)
            power.remove(0, 1);
        while (power.size() > 1 && power.startsWith(u'0'))
            power.remove(0, 1);
        text = mantissa + u'E' + (negative ? QStringLiteral("-") : QString()) + power;
    }
    return text;
}

QString formatDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    // Milliseconds are not written, yet half a second past midnight still prints 00:00:00.
    if (value.time() == QTime(0, 0))
        return value.toString(QStringLiteral("dd/MM/yyyy"));
    return value.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ')
        --end;
    return end == text.size() ? text : text.left(end);
}

// Relies on the default rounding mode: 2.5 gives 2, 3.5 gives 4. The result must fit in qlonglong.
qlonglong roundToInteger(double value)
{
    return qlonglong(std::nearbyint(value));
}

} // namespace ValueText
