/*
 * Sends each message to a single process-wide sink when one is installed, and otherwise shows it
 * in a modal box that blocks until it is closed.
 */
#include "LookupMessages.h"

#include "ModalDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace {
LookupMessageSink &currentSink()
{
    // Shared by the whole process and empty at first; the reference returned lets
    // setLookupMessageSink swap it in place.
    static LookupMessageSink sink;
    return sink;
}

void show(LookupMessageKind kind, const QString &text)
{
    if (const LookupMessageSink &sink = currentSink()) {
        sink(kind, text);
        return;
    }
    QMessageBox box(kind == LookupMessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
        kind == LookupMessageKind::Error ? QStringLiteral("Error")
                                         : QApplication::applicationDisplayName(),
        text, QMessageBox::Ok, QApplication::activeWindow());
    ModalDialogs::exec(box);
}
} // namespace

LookupMessageSink setLookupMessageSink(LookupMessageSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}

void ShowMessage(const QString &text)
{
    show(LookupMessageKind::Plain, text);
}

void ShowErrorMessage(const QString &text)
{
    show(LookupMessageKind::Error, text);
}
