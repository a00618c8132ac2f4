#pragma once

#include <QString>

#include <chrono>

// What a writer does while another connection holds the database's write lock (on SQLite, another
// program writing the same file): the screen shows that it waits and lets the user give up; a
// writer without one waits as long as the engine does (SqlDialect::writeLockWaitMilliseconds).
class WriteLockWait {
public:
    virtual ~WriteLockWait() = default;

    // Asked between two attempts to take the lock, `waited` since the first failed: true to try
    // again, false to give up.
    virtual bool keepWaiting(std::chrono::milliseconds waited) = 0;
    // Told once after the last attempt of a wait that asked keepWaiting(), taken or given up.
    virtual void finished() = 0;
};

// The texts of a wait for another writer. `description` names the database ("el archivo ...").
namespace WriteLockTerms {

inline QString waiting(const QString &description)
{
    return QStringLiteral("Otro programa está escribiendo en %1. Se guardará en cuanto termine; "
                          "pulse Cancelar para no esperar más.")
        .arg(description);
}

inline QString gaveUp(const QString &description, int seconds)
{
    return QStringLiteral("Otro programa está escribiendo en %1 y no terminó en %2 segundos. No se "
                          "guardó nada; intente de nuevo cuando termine.")
        .arg(description)
        .arg(seconds);
}

inline QString stopped(const QString &description)
{
    return QStringLiteral("Se dejó de esperar a otro programa que está escribiendo en %1. No se "
                          "guardó nada; intente de nuevo cuando termine.")
        .arg(description);
}

} // namespace WriteLockTerms
