/*
 * Shows an application-modal progress bar, with no cancel button, while baseline rows are written.
 * The first unfinished report creates the dialog, later ones update it, and the one reaching the
 * total deletes it.
 */
#include "UpgradeProgressDialog.h"

#include "HistoryTerms.h"

#include <QApplication>

UpgradeProgressDialog::UpgradeProgressDialog(QWidget *parent)
    : m_parent(parent)
    , m_scope(*this)
{ }

UpgradeProgressDialog::~UpgradeProgressDialog()
{
    delete m_dialog;
}

void UpgradeProgressDialog::baselineWritten(qint64 done, qint64 total)
{
    if (UpgradeProgress *previous = m_scope.previous())
        previous->baselineWritten(done, total);
    // A report of 0 of 0 also ends here, so no dialog appears for it.
    if (done >= total) {
        delete m_dialog;
        return;
    }
    if (!m_dialog) {
        QWidget *over = QApplication::activeModalWidget();
        m_dialog = new QProgressDialog(over ? over : m_parent.data());
        m_dialog->setObjectName(QStringLiteral("PrgPuestaAlDia"));
        m_dialog->setWindowTitle(HistoryTerms::upgradeTitle.toString());
        m_dialog->setCancelButton(nullptr);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        m_dialog->show();
    }
    // The bar counts in thousands of rows: a history of millions fits its range.
    m_dialog->setMaximum(int((total + 999) / 1000));
    // Rounded down against a maximum rounded up, so unfinished work never fills the bar: 2499 of
    // 2500 rows gives 2 of 3.
    m_dialog->setValue(int(done / 1000));
    m_dialog->setLabelText(HistoryTerms::baselineProgress(done, total));
    // Lets the dialog repaint between reports, while clicks and keys stay queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
