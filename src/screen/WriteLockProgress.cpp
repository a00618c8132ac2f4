/*
 * Keeps the user informed while Database::beginWriting() retries a transaction that another
 * program's lock refuses. Each refused attempt calls keepWaiting(), which builds the dialog the
 * first time and reuses it later; a false answer ends the retries. finished() deletes the dialog,
 * which leaves the QPointer null, so the next wait starts with a new one.
 */
#include "WriteLockProgress.h"

#include "ModalDialogs.h"

#include <QApplication>

WriteLockProgress::WriteLockProgress(QWidget *parent, QString description)
    : m_parent(parent)
    , m_description(std::move(description))
{ }

WriteLockProgress::~WriteLockProgress()
{
    delete m_dialog;
}

bool WriteLockProgress::keepWaiting(std::chrono::milliseconds)
{
    if (!m_dialog) {
        QWidget *over = QApplication::activeModalWidget();
        m_dialog = new QProgressDialog(WriteLockTerms::waiting(m_description),
            QStringLiteral("Cancelar"), 0, 0, over ? over : m_parent.data());
        m_dialog->setObjectName(QStringLiteral("PrgEsperaEscritura"));
        m_dialog->setWindowTitle(QStringLiteral("Esperando a otro programa"));
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        // A busy bar never shows itself: shown here, its events handled at each attempt.
        m_dialog->show();
    }
    m_dialog->setValue(0);
    // This is what lets a click on Cancelar register between attempts. The events may also destroy
    // the dialog together with its parent, hence the null test of m_dialog before it is asked
    // anything.
    QCoreApplication::processEvents();
    return m_dialog && !m_dialog->wasCanceled() && !ModalDialogs::isClosing();
}

void WriteLockProgress::finished()
{
    delete m_dialog;
}
