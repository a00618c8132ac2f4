/*
 * Gets a PDF's text by running the pdftotext command and reading its standard output as UTF-8.
 */
#include "PdfText.h"

#include <QDebug>
#include <QProcess>

namespace VardelTest {

QString pdfText(const QString &fileName)
{
    QProcess process;
    process.start(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), fileName, QStringLiteral("-") });
    // A program that could not be started also ends here, as does one that takes over a minute.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << QStringLiteral("pdftotext %1 failed: %2")
                                    .arg(fileName,
                                        QString::fromLocal8Bit(process.readAllStandardError()));
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace VardelTest
