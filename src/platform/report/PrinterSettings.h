#pragma once

#include <QPageLayout>
#include <QString>

class QPrinter;
class QWidget;

// The process-wide printer: what every print of the process uses until someone changes it.
// Defaults: the system's default printer, portrait, one copy.
class PrinterSettings {
public:
    static PrinterSettings &instance();

    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    int copies() const { return m_copies; }
    void setCopies(int copies); // at least 1
    QString printerName() const { return m_printerName; }
    void setPrinterName(const QString &name) { m_printerName = name; } // empty: system default
    // Prints into this PDF file instead of a printer (empty: a printer).
    QString outputFileName() const { return m_outputFileName; }
    void setOutputFileName(const QString &fileName) { m_outputFileName = fileName; }

    void applyTo(QPrinter &printer) const;
    void readFrom(const QPrinter &printer); // after a print or printer set-up dialog

    // Lets the user pick printer, orientation and copies; true when accepted and stored.
    bool execSetupDialog(QWidget *parent = nullptr);

private:
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    int m_copies = 1;
    QString m_printerName;
    QString m_outputFileName;
};
