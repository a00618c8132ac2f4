/*
 * Holds one format text behind a getter and a setter; the first call to either reads the system
 * locale.
 */
#include "FormatSettings.h"

#include <QLocale>

namespace {
QString &shortDateFormat()
{
    static QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    return format;
}
} // namespace

QString ShortDateFormat()
{
    return shortDateFormat();
}

void SetShortDateFormat(const QString &format)
{
    shortDateFormat() = format;
}
