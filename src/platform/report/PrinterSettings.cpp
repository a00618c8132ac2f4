/*
 * Holds one set of print choices for the process and carries it to and from QPrinter objects.
 * applyTo loads a printer before use, and readFrom stores what a dialog left in it;
 * execSetupDialog chains both around the dialog.
 */
#include "PrinterSettings.h"

#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

PrinterSettings &PrinterSettings::instance()
{
    static PrinterSettings settings;
    return settings;
}

void PrinterSettings::setCopies(int copies)
{
    m_copies = std::max(1, copies);
}

void PrinterSettings::applyTo(QPrinter &printer) const
{
    if (!m_outputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_outputFileName);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        if (!m_printerName.isEmpty())
            printer.setPrinterName(m_printerName);
    }
    printer.setPageOrientation(m_orientation);
    printer.setCopyCount(m_copies);
}

void PrinterSettings::readFrom(const QPrinter &printer)
{
    m_orientation = printer.pageLayout().orientation();
    m_copies = std::max(1, printer.copyCount());
    // With PDF output the printer name says nothing about the user's choice, so the stored one is
    // kept.
    if (printer.outputFormat() == QPrinter::NativeFormat)
        m_printerName = printer.printerName();
}

bool PrinterSettings::execSetupDialog(QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    applyTo(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Configurar impresora"));
    // Cancelling skips readFrom, so the settings stay as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    readFrom(printer);
    return true;
}
