/*
 * Borrows libpq's functions from the copy already in the process and hands them out as one table,
 * looked up at the first call and shared by every later one.
 */
#include "LoadedLibPq.h"

#include <optional>
#include <type_traits>

#include <dlfcn.h>

const LoadedLibPq *LoadedLibPq::get()
{
    // Made once, and a null result is kept too: a call before the driver is loaded leaves get()
    // null for the rest of the process.
    static const std::optional<LoadedLibPq> functions = []() -> std::optional<LoadedLibPq> {
        // RTLD_NOLOAD only finds a library already loaded. The handle stays open, which keeps the
        // addresses valid.
        void *library = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            return std::nullopt;
        LoadedLibPq found;
        bool complete = true;
        const auto resolve = [library, &complete](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                dlsym(library, name));
            // One missing name gives up the whole table, so callers need not test each pointer.
            complete = complete && function != nullptr;
        };
        resolve(found.status, "PQstatus");
        resolve(found.consumeInput, "PQconsumeInput");
        resolve(found.isBusy, "PQisBusy");
        resolve(found.getResult, "PQgetResult");
        resolve(found.clear, "PQclear");
        resolve(found.transactionStatus, "PQtransactionStatus");
        resolve(found.notifies, "PQnotifies");
        resolve(found.freemem, "PQfreemem");
        resolve(found.connectStartParams, "PQconnectStartParams");
        resolve(found.connectPoll, "PQconnectPoll");
        resolve(found.socket, "PQsocket");
        resolve(found.errorMessage, "PQerrorMessage");
        resolve(found.connectionNeedsPassword, "PQconnectionNeedsPassword");
        resolve(found.setErrorVerbosity, "PQsetErrorVerbosity");
        resolve(found.finish, "PQfinish");
        if (!complete)
            return std::nullopt;
        return found;
    }();
    return functions ? &*functions : nullptr;
}
