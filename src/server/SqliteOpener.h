#pragma once

#include "ConnectionOpener.h"
#include "ConnectionSettings.h"

// Opens the SQLite file the settings name, creating it (readable only by its owner) when it does
// not exist yet. A file that is not a database of the module, or that the engine could not work
// with (a folder, a read-only folder, a name that is no valid text), is refused untouched.
class SqliteOpener : public ConnectionOpener {
public:
    SqliteOpener(const ConnectionSettings &settings, const SqlDialect &dialect);

    QString description() const override;
    void open(const QString &connectionName) override;
    void discard() override; // removes the file when open() created it

private:
    QString m_path;
    QString m_driverName;
    QString m_description;
    bool m_created = false;
};
