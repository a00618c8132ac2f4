#pragma once

// Qt's own texts that the screens show (the standard buttons of message boxes and dialogs, the
// print, page set-up and file dialogs, the edit menus of text fields) and that a command line
// parser prints (its help's headings, its complaints) in Spanish, from the translation built
// into this library. Debian ships no Qt 6 translations of its own.
// User-interface thread only; a QCoreApplication must exist.

// Installs the translation in the running application, unless Qt's texts are translated
// already (a host's own translation wins); true when it installed it. Installing twice is
// installing once.
bool installSpanishQtTexts();

// Takes out the translation installSpanishQtTexts() installed; nothing when it installed none.
// Who loads this library and unloads it again calls it first.
void removeSpanishQtTexts();
