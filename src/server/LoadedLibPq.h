#pragma once

#include <libpq-fe.h>

// libpq's functions, taken from the copy Qt's PostgreSQL driver loaded: linking libpq would load
// it, and the many libraries it needs, at every start, SQLite ones too. Only for code that runs
// once the driver is loaded (a connection of Qt's driver was added).
struct LoadedLibPq {
    decltype(&PQstatus) status = nullptr;
    decltype(&PQconsumeInput) consumeInput = nullptr;
    decltype(&PQisBusy) isBusy = nullptr;
    decltype(&PQgetResult) getResult = nullptr;
    decltype(&PQclear) clear = nullptr;
    decltype(&PQtransactionStatus) transactionStatus = nullptr;
    decltype(&PQnotifies) notifies = nullptr;
    decltype(&PQfreemem) freemem = nullptr;
    decltype(&PQconnectStartParams) connectStartParams = nullptr;
    decltype(&PQconnectPoll) connectPoll = nullptr;
    decltype(&PQsocket) socket = nullptr;
    decltype(&PQerrorMessage) errorMessage = nullptr;
    decltype(&PQconnectionNeedsPassword) connectionNeedsPassword = nullptr;
    decltype(&PQsetErrorVerbosity) setErrorVerbosity = nullptr;
    decltype(&PQfinish) finish = nullptr;

    // Null when the process has no libpq loaded, or one without these functions.
    static const LoadedLibPq *get();
};
