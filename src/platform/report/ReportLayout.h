#pragma once

#include "Report.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

// Where everything of a report lands, page by page, before anything is painted. Coordinates are
// millimetres from the top-left corner of the paper. A layout points into its report's band and
// object descriptions: the report must outlive it.

struct LayoutLine {
    QString text;
    QPointF origin; // left end of the text's baseline
    qreal widthMm = 0;
};

struct LayoutItem {
    const ReportObject *object = nullptr;
    QRectF rect; // memo, line, shape: the object's box as stretched and
                 // shifted; picture: where the image goes, fitted and centred
    QList<LayoutLine> lines; // memo: its resolved text, line by line, as printed
    QImage image; // picture: never null (a picture without one is left out)

    QString name() const { return object ? object->name : QString(); }
    QString text() const; // memo lines joined with '\n'
};

struct LayoutBand {
    const ReportBand *band = nullptr;
    QRectF rect; // full content width; height as stretched
    int row = -1; // master data: 0-based row of its dataset; -1 otherwise
    QList<LayoutItem> items; // in the band's object order, pictures without image left out
};

struct LayoutPage {
    int number = 0; // from 1
    QSizeF sizeMm;
    QList<LayoutBand> bands; // top to bottom, the page footer last

    QList<const LayoutBand *> bandsOf(const QString &bandName) const;
    // The first item of that name on the page, or null.
    const LayoutItem *findItem(const QString &objectName) const;
    QList<const LayoutItem *> findItems(const QString &objectName) const;
};

struct LayoutOptions {
    QDateTime now; // for [DATE] and [TIME]; invalid: when the layout starts
};

// Lays a report out one page at a time, walking the master datasets as it goes, so that a long
// report never has to be held whole. Rules:
// - each page opens with the page header and column header bands and closes with the page
//   footer at the bottom of the margins;
// - master, footer and summary bands follow in order; a band instance that does not fit in
//   what is left above the page footer moves whole to the next page, unless the page holds no
//   such band yet (a band taller than an empty page is placed there and runs over);
// - a master band's repeatedHeading is printed again, below the column header, on every page
//   its rows continue on; the heading itself moves to the next page when its first row would
//   not follow it on this one;
// - COUNT(band) counts the instances of a master band placed so far.
// Raises Exception when a master band names a dataset the report does not have.
class ReportLayouter {
public:
    explicit ReportLayouter(const Report &report, const LayoutOptions &options = {});
    ~ReportLayouter();
    ReportLayouter(const ReportLayouter &) = delete;
    ReportLayouter &operator=(const ReportLayouter &) = delete;

    // Fills `page` with the next page; false once the report is complete.
    bool nextPage(LayoutPage &page);
    bool atEnd() const;

    int count(const ReportBand *masterBand) const; // instances placed so far

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Called after each page with the number of pages done; returning false cancels.
using ReportProgress = std::function<bool(int pagesDone)>;

// Every page at once, for a preview. Nothing when cancelled.
std::optional<QList<LayoutPage>> layoutReport(
    const Report &report, const LayoutOptions &options = {}, const ReportProgress &progress = {});
