#pragma once

#include "RoleAdministration.h"

// The module's levels on a PostgreSQL server: group roles vardel_lectura and vardel_edicion.
class PostgresRoles : public RoleAdministration {
public:
    QStringList prepareLevels(Database &database) override;
    LevelGrant grantLevel(Database &database, const QString &role, AccessLevel level) override;
};
