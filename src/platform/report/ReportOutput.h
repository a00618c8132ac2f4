#pragma once

#include "ReportLayout.h"

#include <QList>
#include <QString>

class QPrinter;
class QWidget;

// Output of a report, page by page: each page is laid out, painted and dropped before the next,
// so memory does not grow with the length of the report. Each function returns false when the
// progress callback cancels, and raises Exception with a message naming what failed.

// Writes a PDF file. It is written beside the target under a temporary name and renamed when
// complete, so a failure or a cancel leaves neither a partial file nor an old one changed.
bool writeReportPdf(const Report &report, const QString &fileName,
    const ReportProgress &progress = {}, const LayoutOptions &options = {});

// Prints on the process-wide printer (PrinterSettings) without asking. The report keeps its own
// paper; when the printer's orientation is the other one, pages are turned to fit the sheet.
bool printReport(
    const Report &report, const ReportProgress &progress = {}, const LayoutOptions &options = {});

// As printReport, for a user at the screen: where no printer was chosen and the system has none
// by default, the user first chooses one in a print dialog (PrintDialogImpresora, "Elegir
// impresora"), kept for the prints after; the orientation and copies stay the process-wide ones
// (portrait, one copy, unless changed). False, printing nothing, when the user cancels.
bool printReportChoosingPrinter(const Report &report, QWidget *parent,
    const ReportProgress &progress = {}, const LayoutOptions &options = {});

// Prints pages laid out already (a preview's) on `printer`, set up by the caller.
bool printPages(const Report &report, const QList<LayoutPage> &pages, QPrinter &printer,
    const ReportProgress &progress = {});
