#pragma once

#include "DataSet.h"
#include "ReportDataSource.h"

#include <QPointer>

// A platform dataset seen by the report engine. A master band walks the dataset's own cursor,
// with its filter in force, and leaves it open where the walk ended. A closed or deleted
// dataset reads as empty. Field names compare as the dataset compares them; values and texts
// are the fields' own.
class DataSetReportSource : public ReportDataSource {
public:
    explicit DataSetReportSource(DataSet *dataSet);

    DataSet *dataSet() const { return m_dataSet; }

    void first() override;
    void next() override;
    bool eof() const override;
    bool hasField(const QString &fieldName) const override;
    QVariant value(const QString &fieldName) const override;
    QString displayText(const QString &fieldName) const override;

private:
    bool isOpen() const;
    Field *currentField(const QString &fieldName) const;

    QPointer<DataSet> m_dataSet;
};
