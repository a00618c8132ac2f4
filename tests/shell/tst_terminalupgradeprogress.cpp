// The terminal's progress of the history's baseline: one line written over at every batch and
// ended at the last, and nothing where the output is no terminal.

#include "HistoryTerms.h"
#include "TerminalUpgradeProgress.h"

#include <QTest>

#include <cstdio>

namespace {

// What `progress` wrote to a file while told 0, 30000 and 45000 of 45000 rows.
QByteArray writtenFor(bool isTerminal)
{
    std::FILE *out = std::tmpfile();
    TerminalUpgradeProgress progress(out, isTerminal);
    for (qint64 done : { 0, 30000, 45000 })
        progress.baselineWritten(done, 45000);
    std::rewind(out);
    QByteArray written;
    char buffer[512];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, out))
        written.append(buffer, qsizetype(read));
    std::fclose(out);
    return written;
}

} // namespace

class TestTerminalUpgradeProgress : public QObject {
    Q_OBJECT

private slots:
    void onATerminalOneLineIsWrittenOverAndEnded();
    void elsewhereNothingIsWritten();
};

void TestTerminalUpgradeProgress::onATerminalOneLineIsWrittenOverAndEnded()
{
    QByteArray expected;
    for (qint64 done : { 0, 30000, 45000 })
        expected += '\r' + HistoryTerms::baselineProgress(done, 45000).toLocal8Bit();
    expected += '\n';
    QCOMPARE(writtenFor(true), expected);
}

void TestTerminalUpgradeProgress::elsewhereNothingIsWritten()
{
    QCOMPARE(writtenFor(false), QByteArray());
}

QTEST_GUILESS_MAIN(TestTerminalUpgradeProgress)
#include "tst_terminalupgradeprogress.moc"
