/*
 * Loads a module's shared library and looks up the functions the host calls in it, accepting the
 * library only if every one of them is there.
 */
#include "ModuleLibrary.h"

#include <QFile>
#include <QStringList>

#include <dlfcn.h>

ModuleLibrary::~ModuleLibrary()
{
    // Gives back the handle from a successful open(). As the library was opened with
    // RTLD_NODELETE, its code stays mapped even so.
    if (m_handle)
        dlclose(m_handle);
}

bool ModuleLibrary::open(const QString &path, QString &error)
{
    if (!QFile::exists(path)) {
        error = QStringLiteral("No se encuentra el módulo %1.").arg(path);
        return false;
    }
    // Never unmapped: libraries that come with the module may leave code behind in the host's
    // own (a registered server class, a Qt type), which runs until the process ends.
    void *handle
        = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        // dlerror() describes the most recent failure, so it is read before any other dl call.
        error = QStringLiteral("No se puede cargar el módulo %1: %2")
                    .arg(path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    ModuleEntryPoints points;
    QStringList missing;
    // The cast takes its type from the field being filled, so each pointer gets its declared
    // signature. Missing names are gathered instead of stopping at the first, which lets the
    // message list them all.
    const auto resolve = [&](auto &function, const char *name) {
        function
            = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (!function)
            missing.append(QString::fromLatin1(name));
    };
    resolve(points.VOpLoadDll, "VOpLoadDll");
    resolve(points.VOpLoadDllW, "VOpLoadDllW");
    resolve(points.VOpUnLoadDll, "VOpUnLoadDll");
    resolve(points.getServerGuidNet, "getServerGuidNet");
    resolve(points.getServerNameNet, "getServerNameNet");
    resolve(points.getServerPublicT, "getServerPublicT");
    resolve(points.getServerGuidNetW, "getServerGuidNetW");
    resolve(points.getServerNameNetW, "getServerNameNetW");
    resolve(points.getServerPublicTW, "getServerPublicTW");
    resolve(points.CambiarTamano, "CambiarTamano");
    resolve(points.CambiarTamanoW, "CambiarTamanoW");
    resolve(points.CambiarAltura, "CambiarAltura");
    if (!missing.isEmpty()) {
        dlclose(handle);
        error = QStringLiteral("%1 no es un módulo de Vardel: le faltan los puntos de entrada %2.")
                    .arg(path, missing.join(QStringLiteral(", ")));
        return false;
    }
    // Members are set only after everything was found, so a failed open() leaves them as they
    // were.
    m_handle = handle;
    m_entryPoints = points;
    return true;
}
