/*
 * Supplies the default text of report values and a data source that walks rows held in memory. A
 * source that does not override displayText has its value formatted by reportDisplayText, which
 * picks the form from the type stored in the QVariant. MemoryReportSource keeps a row index that
 * first and next move, and value and eof read it.
 */
#include "ReportDataSource.h"

#include <QDateTime>
#include <QLocale>

ReportDataSource::~ReportDataSource() = default;

QString ReportDataSource::displayText(const QString &fieldName) const
{
    return reportDisplayText(value(fieldName));
}

QString reportDisplayText(
    const QVariant &value, const QString &dateFormat, const QString &timeFormat)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. The C locale
        // keeps the '.' whatever the system uses.
        return QLocale::c().toString(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(dateFormat);
    case QMetaType::QTime:
        return value.toTime().toString(timeFormat);
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        // Midnight is taken as a date without a time, so only the date prints.
        if (dateTime.time() == QTime(0, 0))
            return dateTime.date().toString(dateFormat);
        return dateTime.toString(dateFormat + u' ' + timeFormat);
    }
    case QMetaType::QByteArray:
        return {}; // binary data has no text
    default:
        return value.toString();
    }
}

MemoryReportSource::MemoryReportSource(QStringList fieldNames, QList<QVariantList> rows)
    : m_fieldNames(std::move(fieldNames))
    , m_rows(std::move(rows))
{ }

void MemoryReportSource::appendRow(const QVariantList &row)
{
    m_rows.append(row);
}

void MemoryReportSource::first()
{
    m_current = 0;
}

void MemoryReportSource::next()
{
    // The index stops at the row count, one past the last row. A row appended at that point
    // becomes the current one.
    if (m_current < m_rows.size())
        ++m_current;
}

bool MemoryReportSource::eof() const
{
    return m_current >= m_rows.size();
}

bool MemoryReportSource::hasField(const QString &fieldName) const
{
    return fieldIndex(fieldName) >= 0;
}

QVariant MemoryReportSource::value(const QString &fieldName) const
{
    const int index = fieldIndex(fieldName);
    if (index < 0 || eof())
        return {};
    const QVariantList &row = m_rows.at(m_current);
    // A row may be shorter than the list of names; its missing fields read as null.
    return index < row.size() ? row.at(index) : QVariant();
}

int MemoryReportSource::fieldIndex(const QString &fieldName) const
{
    // The first match wins, so of two names that differ only in case the later is unreachable.
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldNames.at(i).compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
