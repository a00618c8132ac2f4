#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// How the report engine reads rows. The engine walks a master band's dataset with
// first()/next() until eof(); any other dataset is read at whatever row it stands on.
class ReportDataSource {
public:
    virtual ~ReportDataSource();

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0; // true as well when there is no row at all

    virtual bool hasField(const QString &fieldName) const = 0;
    // The value on the current row; a null QVariant for a null value or when there is no row.
    virtual QVariant value(const QString &fieldName) const = 0;
    // What a memo prints for the field; by default reportDisplayText() of value().
    virtual QString displayText(const QString &fieldName) const;
};

// Report text of a value: empty for null, numbers without exponent or trailing zeros, dates
// and times in the given formats.
QString reportDisplayText(const QVariant &value,
    const QString &dateFormat = QStringLiteral("dd/MM/yyyy"),
    const QString &timeFormat = QStringLiteral("HH:mm:ss"));

// Rows held in memory; field names compare without regard to case, as datasets do.
class MemoryReportSource : public ReportDataSource {
public:
    explicit MemoryReportSource(QStringList fieldNames, QList<QVariantList> rows = {});

    void appendRow(const QVariantList &row); // one value per field name
    int rowCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; }

    void first() override;
    void next() override;
    bool eof() const override;
    bool hasField(const QString &fieldName) const override;
    QVariant value(const QString &fieldName) const override;

private:
    int fieldIndex(const QString &fieldName) const;

    QStringList m_fieldNames;
    QList<QVariantList> m_rows;
    int m_current = 0;
};
