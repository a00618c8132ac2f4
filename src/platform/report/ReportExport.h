#pragma once

#include "ReportLayout.h"

#include <QChar>
#include <QString>
#include <QStringConverter>

class QIODevice;

// Text exports of a report: its printed texts, walked page by page from the layout (pictures,
// lines and shapes have no text and are left out). A band's texts are grouped into rows by
// their top; each row's texts go left to right.
//
// - PlainText: each row a line, every text starting at the column of its left edge (one
//   column per CharacterWidthMm, at least one blank between texts); pages end with a form feed.
// - Html: one document, every page a table of the band rows, texts escaped.
// - Csv: a line per row of the bands that carry data (column headers once, master data,
//   footers, summaries), values separated by `separator` and quoted when they need it; page
//   headers and footers are left out. A text that is not a plain number and that a spreadsheet
//   would run as a formula is written behind an apostrophe (SpreadsheetText).
enum class ExportFormat { PlainText, Html, Csv };

struct ExportOptions {
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    QChar separator = u','; // Csv only
    QString title; // Html only; empty: the report's title
};

constexpr qreal CharacterWidthMm = 2.0;

QString exportReportText(const Report &report, ExportFormat format,
    const ExportOptions &options = {}, const LayoutOptions &layoutOptions = {});

// Writes the export into a file, atomically as writeReportPdf() does. False when cancelled.
bool exportReport(const Report &report, const QString &fileName, ExportFormat format,
    const ExportOptions &options = {}, const ReportProgress &progress = {},
    const LayoutOptions &layoutOptions = {});
