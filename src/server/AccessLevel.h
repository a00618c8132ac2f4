#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Database;

// What a role may do with the module's tables: nothing, read everything the screen, the check,
// the export, the history and the simulation read (level "lectura"), or that and write the rules
// and the notes (level "edicion"). The masters, the programs and the history are written by the
// database's owner alone (the history through its trigger).
enum class AccessLevel { None, Read, Edit };

namespace AccessLevels {

// "lectura" and "edicion", as the command line and the messages name them.
QString name(AccessLevel level);
std::optional<AccessLevel> fromName(const QString &name);
// The group role whose members have the level: "vardel_lectura", "vardel_edicion".
QString groupRole(AccessLevel level);

// The tables every level reads, and those the edition level writes.
QStringList readTables();
QStringList writtenTables();
// What the edition level may do to one of writtenTables(): insert and update, and delete
// except on the proposals, whose decisions (a rejection too) are kept.
QStringList writtenPrivileges(const QString &table);

// The level the session's role holds on the database's tables, by the rights it has on each
// (through whichever roles); Edit where the engine has no roles. Raises EDatabaseError when the
// connection to the server is lost.
AccessLevel of(Database &database);

// The role the session acts as; empty where the engine has no roles.
QString currentRole(Database &database);

// What the screen says when `role` may read the rules of `database` but not write them.
QString readOnlyReason(const QString &role, const QString &database);

} // namespace AccessLevels
