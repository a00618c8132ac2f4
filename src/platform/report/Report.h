#pragma once

#include "ReportDataSource.h"
#include "ReportObjects.h"
#include "ReportVariables.h"

#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

// A banded report: one page description (paper, orientation, margins) and its bands in
// printing order, the datasets its expressions and master bands name, its variables and the
// handler that supplies variable values. The report owns its bands; datasets are borrowed
// unless handed over. Lengths are millimetres.
class Report {
public:
    // Asked for a variable that has no value, with the name exactly as the expression writes
    // it; leaving `value` null means "not answered".
    using ValueHandler = std::function<void(const QString &name, QVariant &value)>;

    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString name; // for messages and as the default document title
    QString title;

    // Paper: Letter portrait with 10 mm margins by default.
    QPageSize::PageSizeId paperSize() const { return m_paperSize; }
    void setPaperSize(QPageSize::PageSizeId paperSize);
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    QMarginsF margins() const { return m_margins; }
    void setMargins(const QMarginsF &margins) { m_margins = margins; }
    QSizeF pageSizeMm() const; // width and height as printed, orientation applied
    QRectF contentRectMm() const; // the page less its margins, where bands go
    QPageLayout pageLayout() const; // for printers and PDF writers, margins 0

    // Bands print in the order of BandKind whatever order they are added in; bands of one
    // kind keep the order they were added in.
    ReportBand &addBand(BandKind kind, const QString &name, qreal heightMm);
    ReportBand &addMasterData(const QString &name, qreal heightMm, const QString &dataSet);
    const std::vector<std::unique_ptr<ReportBand>> &bands() const { return m_bands; }
    QList<const ReportBand *> bands(BandKind kind) const;
    ReportBand *findBand(const QString &name) const;
    ReportObject *findObject(const QString &name) const;

    // Datasets by user name, compared exactly.
    void setDataSource(const QString &userName, ReportDataSource *source);
    void setDataSource(const QString &userName, std::unique_ptr<ReportDataSource> source);
    ReportDataSource *dataSource(const QString &userName) const;
    QStringList dataSourceNames() const;

    ReportVariables &variables() { return m_variables; }
    const ReportVariables &variables() const { return m_variables; }
    void setValueHandler(ValueHandler handler) { m_valueHandler = std::move(handler); }
    const ValueHandler &valueHandler() const { return m_valueHandler; }

    QString dateFormat = QStringLiteral("dd/MM/yyyy"); // for [DATE] and date values
    QString timeFormat = QStringLiteral("HH:mm:ss"); // for [TIME]

private:
    QPageSize::PageSizeId m_paperSize = QPageSize::Letter;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins { 10, 10, 10, 10 };
    std::vector<std::unique_ptr<ReportBand>> m_bands;
    QHash<QString, ReportDataSource *> m_sources;
    std::vector<std::unique_ptr<ReportDataSource>> m_ownedSources;
    ReportVariables m_variables;
    ValueHandler m_valueHandler;
};
