#pragma once

#include <QString>

// How a connection to one engine's database is opened: the checks made before anything is
// created, the driver's options, the checks made once it is open, and what to undo when opening
// fails later on (the schema or the initial data refused).
class ConnectionOpener {
public:
    virtual ~ConnectionOpener() = default;

    // The database as messages name it: "el archivo ..." / "la base de datos ... del servidor ...".
    virtual QString description() const = 0;

    // Adds connection `connectionName` with the engine's driver and opens it. Raises
    // EDatabaseError naming description() when the database cannot be opened or is not the
    // module's (it is then left as it was).
    virtual void open(const QString &connectionName) = 0;

    // Undoes what open() made (a file it created); called once the connection is closed.
    virtual void discard() { }
};
