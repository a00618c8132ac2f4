// While the first opening writes the history's baseline under the schema's lock, the screen shows
// how far it is in a dialog without Cancelar, gone at the last batch, and tells the progress that
// was there before it (the shell's terminal) the same.

#include "HistoryTerms.h"
#include "UpgradeProgressDialog.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps each call as "done/total" in the order it came, so that the test can compare the whole
// sequence that reached the progress standing before the dialog.
struct RecordedProgress : UpgradeProgress {
    QStringList reports;
    void baselineWritten(qint64 done, qint64 total) override
    {
        reports << QStringLiteral("%1/%2").arg(done).arg(total);
    }
};

// Gives null both when the form has no such dialog and when it has one that is hidden, so callers
// need not care which of the two the screen does.
QProgressDialog *shownProgress(QWidget &form)
{
    auto *dialog = form.findChild<QProgressDialog *>(QStringLiteral("PrgPuestaAlDia"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

} // namespace

class TestUpgradeProgress : public QObject {
    Q_OBJECT

private slots:
    void theDialogShowsTheRowsWrittenUntilTheLastBatch();
    void aBaselineWithoutRowsShowsNothing();
};

void TestUpgradeProgress::theDialogShowsTheRowsWrittenUntilTheLastBatch()
{
    QWidget form;
    form.show();
    RecordedProgress terminal;
    // Must come before the dialog is built: the terminal is then the current progress the dialog
    // takes over from, passes the reports on to and gives the place back to.
    const UpgradeProgressScope before(terminal);
    {
        UpgradeProgressDialog screen(&form);
        QCOMPARE(UpgradeProgress::current(), &screen);
        UpgradeProgress::current()->baselineWritten(0, 45000);
        QProgressDialog *dialog = shownProgress(form);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), HistoryTerms::upgradeTitle.toString());
        QCOMPARE(dialog->labelText(), HistoryTerms::baselineProgress(0, 45000));
        QCOMPARE(dialog->findChildren<QPushButton *>().size(), 0);
        // The bar counts thousands of rows, so 45000 rows make a maximum of 45 and 30000 written
        // rows a value of 30.
        QCOMPARE(dialog->maximum(), 45);

        UpgradeProgress::current()->baselineWritten(30000, 45000);
        QCOMPARE(shownProgress(form), dialog);
        QCOMPARE(dialog->value(), 30);
        QCOMPARE(dialog->labelText(), HistoryTerms::baselineProgress(30000, 45000));

        UpgradeProgress::current()->baselineWritten(45000, 45000);
        QCOMPARE(shownProgress(form), nullptr);
    }
    QCOMPARE(UpgradeProgress::current(), &terminal);
    QCOMPARE(terminal.reports,
        QStringList({ QStringLiteral("0/45000"), QStringLiteral("30000/45000"),
            QStringLiteral("45000/45000") }));
}

void TestUpgradeProgress::aBaselineWithoutRowsShowsNothing()
{
    QWidget form;
    form.show();
    UpgradeProgressDialog screen(&form);
    // With a total of 0 the first report is already the last one, so no dialog may stay on the
    // screen.
    screen.baselineWritten(0, 0);
    QCOMPARE(shownProgress(form), nullptr);
}

QTEST_MAIN(TestUpgradeProgress)
#include "tst_upgradeprogress.moc"
