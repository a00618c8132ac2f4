#pragma once

#include "AccessLevel.h"

#include <QString>
#include <QStringList>

class Database;

// What giving a role its level changed.
struct LevelGrant {
    QString role; // as the server quotes it where a statement names it
    QStringList leftGroups; // the other level's group, when the role was its member
    bool superuser = false; // the role may do everything whatever its level
};

// The roles of a database server as the module's levels use them: one group role per level
// (NOLOGIN), holding exactly that level's rights on the tables of each database it was prepared
// in, and login roles made members of one group. Group roles belong to the whole server, so
// preparing another database of it finds them made; the rights are each database's.
class RoleAdministration {
public:
    virtual ~RoleAdministration() = default;

    // Creates the level groups the server lacks and gives each, on this database, exactly its
    // level's rights (CONNECT on the database, USAGE on the schema, then the tables'; none on
    // anything else of the module). Run by the owner of the tables; again at any time, it
    // changes nothing that is right. Returns the groups it created. Raises EDatabaseError
    // naming what to run when the role may not create roles or does not own the tables.
    virtual QStringList prepareLevels(Database &database) = 0;

    // Makes the existing login role `role` (named as the server's catalog spells it) a member of
    // `level`'s group, and of no other level's. The name reaches the statements only as the
    // server itself quotes it. Raises EDatabaseError when the role or the groups do not exist,
    // the role is a level's group, or the session may not grant the membership.
    virtual LevelGrant grantLevel(Database &database, const QString &role, AccessLevel level) = 0;
};

// The messages of the roles' commands that are no engine's own.
namespace RoleTerms {
// Where the engine has no roles: the SQLite file `file`.
QString noRoles(const QString &file);
} // namespace RoleTerms
