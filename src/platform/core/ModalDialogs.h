#pragma once

#include <functional>

class QDialog;

// The dialogs a module runs modally, kept so that they can all be closed at once. A host may end
// a module from an event that one of those dialogs' loops dispatches (a timer, a close request);
// the code that opened the dialog is still on the stack then and goes on with the module's
// objects once the dialog returns, so they may be freed only after it has returned too.
namespace ModalDialogs {

// Shows `dialog` application-modal and waits for it, as QDialog::exec does, and returns its
// result. While the dialogs are being closed (closeAll), shows nothing and returns
// QDialog::Rejected. A message box is made wide enough for its whole title, as the window
// system writes it (the application's name after it).
int exec(QDialog &dialog);

// True while a dialog runs through exec.
bool anyOpen();

// True from closeAll until its `finished` has run.
bool isClosing();

// Rejects every dialog running through exec, innermost first, with any dialog opened above
// them (a file or print dialog of their own), and keeps new ones from opening. `finished` runs
// at once when none is open; otherwise once the outermost one has returned and control has
// gone back to the event loop that dispatched the event which opened it (a deferred deletion,
// so QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete) from the host's own
// level runs it too).
void closeAll(std::function<void()> finished);

} // namespace ModalDialogs
