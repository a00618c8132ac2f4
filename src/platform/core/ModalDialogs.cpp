#include "ModalDialogs.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>

#include <utility>

namespace {

constexpr const char *widenedProperty = "vardelWidenedToTitle";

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

// Pixels a title bar spends besides its text: the window's icon and buttons, its margins.
constexpr int titleBarChrome = 140;

// A message box is as wide as its text and buttons ask, whatever its title: the window system
// then cuts the title ("Confir... Vardel"). It is made as wide as the whole title takes, as the
// window system writes it (with the application's name after it), within the screen.
void widenToTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || box.property(widenedProperty).toBool())
        return;
    QString title = box.windowTitle();
    const QString application = QGuiApplication::applicationDisplayName();
    if (!application.isEmpty() && !title.contains(application))
        title += QStringLiteral(" — ") + application;
    QFont font = box.font();
    font.setBold(true);
    int wanted = QFontMetrics(font).horizontalAdvance(title) + titleBarChrome;
    if (const QScreen *screen = box.screen())
        wanted = qMin(wanted, screen->availableGeometry().width() * 9 / 10);
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(wanted - margins.left() - margins.right(), 0,
                      QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
    box.setProperty(widenedProperty, true);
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
    if (auto *box = qobject_cast<QMessageBox *>(&dialog))
        widenToTitle(*box);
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
