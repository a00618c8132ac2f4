/*
 * Opens the shared library that handles workbooks and looks up its two entry points. load() does
 * this on its first call and keeps the outcome, the functions or a failure message, in one static
 * that all callers share.
 */
#include "XlsxLibrary.h"

#include "TabularMessages.h"

#include <dlfcn.h>

namespace {

struct Loaded {
    XlsxLibrary library;
    QString failure;
};

Loaded loadLibrary()
{
    Loaded loaded;
    // Found where this library's own run path says, beside it; never unloaded, as the writers it
    // makes run its code.
    void *handle = dlopen(VARDEL_XLSX_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        loaded.failure = TabularMessages::workbookLibraryMissing(
            QStringLiteral(VARDEL_XLSX_LIBRARY), QString::fromLocal8Bit(dlerror()));
        return loaded;
    }
    loaded.library.read
        = reinterpret_cast<XlsxLibrary::ReadFunction>(dlsym(handle, "vardelReadXlsxTable"));
    loaded.library.openWriter
        = reinterpret_cast<XlsxLibrary::WriterFunction>(dlsym(handle, "vardelOpenXlsxWriter"));
    // dlsym gives null for a name the library does not export. One missing name fails the whole
    // load, so a caller never gets half a table.
    if (!loaded.library.read || !loaded.library.openWriter)
        loaded.failure
            = TabularMessages::workbookLibraryMissing(QStringLiteral(VARDEL_XLSX_LIBRARY),
                QStringLiteral("no es la biblioteca de esta versión"));
    return loaded;
}

} // namespace

const XlsxLibrary *XlsxLibrary::load(QString &error)
{
    // Initialised once, even when threads call together. A failure is kept as well: later calls
    // repeat its message without trying again.
    static const Loaded loaded = loadLibrary();
    if (!loaded.failure.isEmpty()) {
        error = loaded.failure;
        return nullptr;
    }
    return &loaded.library;
}
