#include "ModalDialogs.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <utility>

namespace {

struct State {
    // Outermost first.
    QList<QPointer<QDialog>> open;
    bool closing = false;
    QList<std::function<void()>> finished;
};

State &state()
{
    static State theState;
    return theState;
}

void finishClosing()
{
    State &current = state();
    const QList<std::function<void()>> finished = std::exchange(current.finished, {});
    current.closing = false;
    for (const std::function<void()> &step : finished)
        if (step)
            step();
}

// Runs finishClosing once control is back in the loop that dispatched the current event: a
// deferred deletion is delivered there and not in any loop (or processEvents call) nested
// inside it.
void finishAfterReturn()
{
    auto *marker = new QObject;
    QObject::connect(marker, &QObject::destroyed, [] { finishClosing(); });
    marker->deleteLater();
}

void rejectVisible(QDialog *dialog)
{
    if (dialog && dialog->isVisible())
        dialog->reject();
}

} // namespace

int ModalDialogs::exec(QDialog &dialog)
{
    State &current = state();
    if (current.closing) {
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    QPointer<QDialog> guard(&dialog);
    current.open.append(guard);
    const bool wasShowModal = dialog.testAttribute(Qt::WA_ShowModal);
    dialog.setAttribute(Qt::WA_ShowModal, true);
    // Shown before its loop starts: a dialog closed while it shows (its show handler may open
    // another dialog, which an unload closes) would otherwise wait in a loop nobody ends.
    dialog.show();
    int result = QDialog::Rejected;
    if (guard && dialog.isVisible() && !current.closing)
        result = dialog.exec();
    else if (guard)
        result = dialog.result();
    if (guard)
        dialog.setAttribute(Qt::WA_ShowModal, wasShowModal);

    // Nested dialogs return in the reverse order of their opening.
    current.open.removeLast();
    if (current.open.isEmpty() && current.closing)
        finishAfterReturn();
    return result;
}

bool ModalDialogs::anyOpen()
{
    return !state().open.isEmpty();
}

bool ModalDialogs::isClosing()
{
    return state().closing;
}

void ModalDialogs::closeAll(std::function<void()> finished)
{
    State &current = state();
    if (current.open.isEmpty()) {
        if (finished)
            finished();
        return;
    }
    current.closing = true;
    current.finished.append(std::move(finished));
    const QList<QPointer<QDialog>> open = current.open;
    for (auto dialog = open.crbegin(); dialog != open.crend(); ++dialog) {
        if (!*dialog)
            continue;
        const QList<QDialog *> above = (*dialog)->findChildren<QDialog *>();
        for (auto child = above.crbegin(); child != above.crend(); ++child)
            rejectVisible(*child);
        rejectVisible(*dialog);
    }
}
