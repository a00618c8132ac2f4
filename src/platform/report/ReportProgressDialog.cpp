#include "ReportProgressDialog.h"

#include <QApplication>
#include <QProgressDialog>

#include <limits>

namespace {
constexpr qint64 ShowAfterMs = 500;
}

ReportProgressDialog::ReportProgressDialog(QWidget *parent, const QString &label)
    : m_label(label)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_dialog = std::make_unique<QProgressDialog>(label, QStringLiteral("Cancelar"), 0, 0, parent);
    m_dialog->setWindowTitle(QStringLiteral("Informe"));
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    // Shown by update() when preparing lasts; not by the dialog's own timer, which needs an
    // event loop that a running report does not give it.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->hide();
    m_clock.start();
}

ReportProgressDialog::~ReportProgressDialog() = default;

ReportProgress ReportProgressDialog::callback()
{
    return [this](int pagesDone) { return update(pagesDone); };
}

bool ReportProgressDialog::wasCancelled() const
{
    return m_dialog && m_dialog->wasCanceled();
}

bool ReportProgressDialog::update(int pagesDone)
{
    if (!m_dialog)
        return true;
    if (!m_dialog->isVisible() && m_clock.elapsed() >= ShowAfterMs)
        m_dialog->show();
    if (m_dialog->isVisible()) {
        // The page count is known only at the end: the bar stays a busy indicator.
        m_dialog->setLabelText(QStringLiteral("%1\nPágina %2").arg(m_label).arg(pagesDone));
        QCoreApplication::processEvents();
    }
    return !m_dialog->wasCanceled();
}
