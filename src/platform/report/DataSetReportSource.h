#pragma once

#include "DataSet.h"
#include "ReportDataSource.h"

#include <QPointer>

// A platform dataset seen by the report engine. The report walks the dataset's own cursor, so
// a master band leaves it on its last row (past it, at eof); the dataset stays open. Field
// names compare as the dataset compares them; values and texts are the fields' own.
class DataSetReportSource : public ReportDataSource {
public:
    explicit DataSetReportSource(DataSet *dataSet) : m_dataSet(dataSet) {}

    DataSet *dataSet() const { return m_dataSet; }

    void first() override
    {
        if (isOpen())
            m_dataSet->first();
    }
    void next() override
    {
        if (isOpen())
            m_dataSet->next();
    }
    bool eof() const override { return !isOpen() || m_dataSet->isEmpty() || m_dataSet->eof(); }
    bool hasField(const QString &fieldName) const override
    {
        return m_dataSet && m_dataSet->findField(fieldName);
    }
    QVariant value(const QString &fieldName) const override
    {
        Field *field = currentField(fieldName);
        return field ? field->value() : QVariant();
    }
    QString displayText(const QString &fieldName) const override
    {
        Field *field = currentField(fieldName);
        return field ? field->displayText() : QString();
    }

private:
    bool isOpen() const { return m_dataSet && m_dataSet->isActive(); }
    Field *currentField(const QString &fieldName) const
    {
        if (!isOpen() || m_dataSet->isEmpty())
            return nullptr;
        return m_dataSet->findField(fieldName);
    }

    QPointer<DataSet> m_dataSet;
};
