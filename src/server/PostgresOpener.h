#pragma once

#include "ConnectionOpener.h"
#include "ConnectionSettings.h"

// Connects to the PostgreSQL database the settings name, on host[:port] or a socket folder, as
// their role. The password goes to the driver only. A connection that fails raises
// EConnectionError saying why in the user's terms (see ConnectionProblem).
class PostgresOpener : public ConnectionOpener {
public:
    PostgresOpener(const ConnectionSettings &settings, const SqlDialect &dialect);

    QString description() const override;
    void open(const QString &connectionName) override;

private:
    ConnectionSettings m_settings;
    const SqlDialect &m_dialect;
    QString m_driverName;
    QString m_description;
};
