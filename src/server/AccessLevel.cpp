/*
 * Defines what each access level is made of and measures the level a session really holds. The
 * lists of tables and privileges are the single source: of() turns them into conditions of one
 * SELECT with two columns, the first for reading and the second for writing, so one query settles
 * the level. A table added to a list therefore becomes a requirement for that level at once.
 */
#include "AccessLevel.h"

#include "Database.h"
#include "TextFunctions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace AccessLevels {

QString name(AccessLevel level)
{
    switch (level) {
    case AccessLevel::Read:
        return QStringLiteral("lectura");
    case AccessLevel::Edit:
        return QStringLiteral("edicion");
    case AccessLevel::None:
        break;
    }
    return QStringLiteral("ninguno");
}

std::optional<AccessLevel> fromName(const QString &text)
{
    // None is left out, so "ninguno" gives nullopt just as an unknown text does. The comparison is
    // exact: "Lectura" is not recognised.
    for (const AccessLevel level : { AccessLevel::Read, AccessLevel::Edit })
        if (text == name(level))
            return level;
    return std::nullopt;
}

QString groupRole(AccessLevel level)
{
    return QStringLiteral("vardel_") + name(level);
}

QStringList readTables()
{
    return { QStringLiteral("NM_ICIMP"), QStringLiteral("NM_CONCE"), QStringLiteral("NM_BEPRO"),
        QStringLiteral("NM_GACON"), QStringLiteral("NM_CTACO"), QStringLiteral("GN_EMPRE"),
        QStringLiteral("GN_PROGR"), QStringLiteral("NM_ICIMP_HIST"), QStringLiteral("GN_NOTAS"),
        QStringLiteral("NM_ICIMP_CONF"), QStringLiteral("NM_ICIMP_PROP") };
}

QStringList writtenTables()
{
    // The company's controls (NM_ICIMP_CONF) are the owner's: a clerk who could turn the
    // approval off would need none.
    return { QStringLiteral("NM_ICIMP"), QStringLiteral("GN_NOTAS"),
        QStringLiteral("NM_ICIMP_PROP") };
}

QStringList writtenPrivileges(const QString &table)
{
    if (table == u"NM_ICIMP_PROP")
        return { QStringLiteral("INSERT"), QStringLiteral("UPDATE") };
    return { QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE") };
}

AccessLevel of(Database &database)
{
    const SqlDialect &dialect = database.dialect();
    if (!dialect.hasRoles())
        return AccessLevel::Edit;
    QStringList reads;
    for (const QString &table : readTables())
        reads << dialect.tablePrivilegeCondition(table, QStringLiteral("SELECT"));
    QStringList writes;
    // With the lists above this gives eight conditions: three for NM_ICIMP, three for GN_NOTAS and
    // two for NM_ICIMP_PROP. They are joined with AND, so a role that lacks one of them is left
    // with Read.
    for (const QString &table : writtenTables())
        for (const QString &privilege : writtenPrivileges(table))
            writes << dialect.tablePrivilegeCondition(table, privilege);
    // The query below goes straight to the connection, so a session already known to be lost has
    // to be reopened first.
    database.reopenIfLost();
    QSqlQuery query(database.connection());
    if (!query.exec(
            QStringLiteral("SELECT %1, %2")
                .arg(reads.join(QStringLiteral(" AND ")), writes.join(QStringLiteral(" AND "))))
        || !query.next()) {
        // Raises when the connection is gone, so that a lost server is not reported as a role
        // without rights. Any other failure goes on to None.
        database.raiseIfLost(dialect.isConnectionLost(query.lastError())
                ? SqlError::Kind::ConnectionLost
                : SqlError::Kind::Other);
        return AccessLevel::None; // a table is missing: nothing of the module is usable
    }
    // Reading is judged first: a role that may write but lacks SELECT on a single one of the
    // tables gets None, not Edit.
    if (!query.value(0).toBool())
        return AccessLevel::None;
    return query.value(1).toBool() ? AccessLevel::Edit : AccessLevel::Read;
}

QString currentRole(Database &database)
{
    const QString statement = database.dialect().currentRoleStatement();
    if (statement.isEmpty())
        return {};
    QSqlQuery query(database.connection());
    // A query that fails also gives an empty text and raises nothing, so an empty role does not
    // prove that the engine has no roles.
    return query.exec(statement) && query.next() ? query.value(0).toString() : QString();
}

QString readOnlyReason(const QString &role, const QString &database)
{
    return QStringLiteral(
        "Solo lectura: el rol \"%1\" tiene el nivel lectura en %2. Puede consultar, revisar, "
        "exportar, ver el historial y simular, pero no modificar reglas ni notas; para eso el "
        "administrador le da el nivel edicion (vardel grant --level edicion).")
        .arg(cutForMessage(role), database);
}

} // namespace AccessLevels
