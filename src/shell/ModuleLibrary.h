#pragma once

#include "VNmIcimp.h"

#include <QString>

// The module's twelve entry points, looked up by name.
struct ModuleEntryPoints {
    VOpLoadDllFn VOpLoadDll = nullptr;
    VOpLoadDllWFn VOpLoadDllW = nullptr;
    VOpUnLoadDllFn VOpUnLoadDll = nullptr;
    getServerStringFn getServerGuidNet = nullptr;
    getServerStringFn getServerNameNet = nullptr;
    getServerStringFn getServerPublicT = nullptr;
    getServerStringWFn getServerGuidNetW = nullptr;
    getServerStringWFn getServerNameNetW = nullptr;
    getServerStringWFn getServerPublicTW = nullptr;
    CambiarTamanoFn CambiarTamano = nullptr;
    CambiarTamanoWFn CambiarTamanoW = nullptr;
    CambiarAlturaFn CambiarAltura = nullptr;
};

// A module library opened as any outside host would: dlopen, then dlsym of every entry point.
// Released when destroyed (unload the module first), but kept mapped until the process ends.
class ModuleLibrary {
public:
    ModuleLibrary() = default;
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;
    ~ModuleLibrary();

    // False, with `error` saying what failed, when the file does not load or lacks an entry
    // point.
    bool open(const QString &path, QString &error);
    const ModuleEntryPoints &entryPoints() const { return m_entryPoints; }

private:
    void *m_handle = nullptr;
    ModuleEntryPoints m_entryPoints;
};
