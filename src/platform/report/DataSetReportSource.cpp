/*
 * Lets a report walk a dataset through the dataset's own cursor, so first and next move it for
 * everyone else using it too. Every access goes through isOpen, or a null check in hasField,
 * because the QPointer turns null when the dataset is destroyed.
 */
#include "DataSetReportSource.h"

#include "Field.h"

DataSetReportSource::DataSetReportSource(DataSet *dataSet)
    : m_dataSet(dataSet)
{ }

void DataSetReportSource::first()
{
    if (isOpen())
        m_dataSet->first();
}

void DataSetReportSource::next()
{
    if (isOpen())
        m_dataSet->next();
}

bool DataSetReportSource::eof() const
{
    // No usable dataset counts as the end, so a loop on eof stops at once.
    return !isOpen() || m_dataSet->isEmpty() || m_dataSet->eof();
}

bool DataSetReportSource::hasField(const QString &fieldName) const
{
    // Works on a closed dataset too, unlike value, which needs a current row.
    return m_dataSet && m_dataSet->findField(fieldName);
}

QVariant DataSetReportSource::value(const QString &fieldName) const
{
    const Field *field = currentField(fieldName);
    return field ? field->value() : QVariant();
}

QString DataSetReportSource::displayText(const QString &fieldName) const
{
    const Field *field = currentField(fieldName);
    if (!field)
        return {};
    // A picture's bytes have no text to print.
    if (field->dataType() == FieldType::Blob)
        return {};
    return field->displayText();
}

bool DataSetReportSource::isOpen() const
{
    return m_dataSet && m_dataSet->isActive();
}

Field *DataSetReportSource::currentField(const QString &fieldName) const
{
    if (!isOpen() || m_dataSet->isEmpty())
        return nullptr;
    return m_dataSet->findField(fieldName);
}
