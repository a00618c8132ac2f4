/*
 * Turns the access levels into membership of PostgreSQL group roles. Preparing creates the groups
 * that are missing, resets their rights on the tables in one transaction and then asks the server
 * whether the result is exact. Granting needs those groups to exist: it puts a login role into one
 * level's group and takes it out of the other. Reads go through select() with bound values;
 * changes go through change(), which answers a denied permission with a message written for that
 * step.
 */
#include "PostgresRoles.h"

#include "Database.h"
#include "Exceptions.h"
#include "TextFunctions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// The loops over levels run on this list, while groups() names the same two itself: a further
// level has to be added in both.
constexpr AccessLevel levels[] = { AccessLevel::Read, AccessLevel::Edit };

// Every privilege a table can be granted: the check after granting finds any beyond the level's.
constexpr const char *tablePrivileges[]
    = { "SELECT", "INSERT", "UPDATE", "DELETE", "TRUNCATE", "REFERENCES", "TRIGGER" };

// Written for the role list of GRANT and REVOKE; wrongRights() takes out the space to make an
// array of it.
QString groups()
{
    return AccessLevels::groupRole(AccessLevel::Read) + QStringLiteral(", ")
        + AccessLevels::groupRole(AccessLevel::Edit);
}

// Runs `text` with `values` bound in order; a failure raises as the database reports it.
QSqlQuery select(Database &database, const QString &text, const QVariantList &values = {})
{
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    // When preparing fails nothing is bound or run, so the error reported below is still that of
    // the preparation.
    bool done = query.prepare(text);
    if (done) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        done = query.exec();
    }
    if (!done)
        database.fail(
            QStringLiteral("No se pudo consultar los roles del servidor."), query.lastError());
    return query;
}

bool roleExists(Database &database, const QString &role)
{
    // The name is compared as the catalog stores it, upper and lower case included, and needs no
    // quoting because it is bound.
    return select(database, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), { role })
        .next();
}

// A statement that names roles and tables, which PostgreSQL does not prepare: every name in it
// is ours or quoted by the server. Raises `refusal` when the session lacks the right to run it.
void change(Database &database, const QString &statement, const QString &refusal)
{
    QSqlQuery query(database.connection());
    if (query.exec(statement))
        return;
    // Only a denial means that the wrong role is at work. Any other failure, such as a table that
    // does not exist, is reported with the statement itself.
    if (database.dialect().isPermissionDenied(query.lastError()))
        throw EDatabaseError(refusal, database.dialect().reasonOf(query.lastError()));
    database.fail(
        QStringLiteral("No se pudo ejecutar la sentencia:\n%1").arg(statement), query.lastError());
}

// For messages only: a role name given by the user enters a statement as the server's
// quote_ident() returns it.
QString quoted(const QString &role)
{
    return u'"' + cutForMessage(role) + u'"';
}

// Names every missing group, not just the one whose creation was refused, so that one run of these
// statements by a superuser is enough.
QString cannotCreate(const QString &owner, const QStringList &missing)
{
    QStringList statements;
    for (const QString &group : missing)
        statements << QStringLiteral("    CREATE ROLE %1 NOLOGIN;").arg(group);
    return QStringLiteral(
        "El rol %1 no puede crear roles (le falta CREATEROLE) y el servidor aún no tiene %2. Un "
        "superusuario, o un rol con CREATEROLE, los crea una vez para todo el servidor:\n%3\n"
        "Luego el propietario ejecuta otra vez vardel init con esta base de datos, que les da "
        "sus derechos. Las tablas están listas; no se dio ningún derecho.")
        .arg(quoted(owner), missing.join(QStringLiteral(" ni ")), statements.join(u'\n'));
}

QString notOwner(const QString &owner, const QString &database)
{
    return QStringLiteral(
        "El rol %1 no puede dar los derechos de los niveles sobre las tablas de %2: solo su "
        "propietario (o un superusuario) puede. Ejecute vardel init con el rol propietario de "
        "las tablas.")
        .arg(quoted(owner), database);
}

// Which rights of the groups on the tables differ from their levels', as "vardel_lectura:
// INSERT sobre NM_ICIMP (sobra)"; empty when every one is as it should be.
QStringList wrongRights(Database &database)
{
    // Sent in lower case, as PostgreSQL folds unquoted names, and raised again when the rows are
    // read.
    QStringList tables;
    for (const QString &table : AccessLevels::readTables())
        tables << table.toLower();
    QStringList privileges;
    for (const char *privilege : tablePrivileges)
        privileges << QString::fromLatin1(privilege);
    // One row for each group, table and privilege in a single trip: 2 groups, 3 tables and 7
    // privileges would give 42. The arrays are joined without quoting, so no name may hold a comma
    // or a brace. has_table_privilege() also counts what a group gets through PUBLIC or another
    // role, which a REVOKE from the group itself does not remove.
    QSqlQuery query = select(database,
        QStringLiteral("SELECT g, t, p, has_table_privilege(g, t, p) FROM unnest(?::text[]) g "
                       "CROSS JOIN unnest(?::text[]) t CROSS JOIN unnest(?::text[]) p"),
        { QStringLiteral("{%1}").arg(groups().remove(u' ')),
            QStringLiteral("{%1}").arg(tables.join(u',')),
            QStringLiteral("{%1}").arg(privileges.join(u',')) });
    const QStringList written = AccessLevels::writtenTables();
    QStringList wrong;
    while (query.next()) {
        const QString group = query.value(0).toString();
        // The lookup in the written tables is case sensitive, so their names have to be in upper
        // case there.
        const QString table = query.value(1).toString().toUpper();
        const QString privilege = query.value(2).toString();
        const bool edits = group == AccessLevels::groupRole(AccessLevel::Edit);
        // SELECT is due to both groups on every table. INSERT, say, is due only to the edit group,
        // and only on a written table whose privileges list it; found on the read group it is
        // reported as "sobra".
        const bool expected = privilege == u"SELECT"
            || (edits && written.contains(table)
                && AccessLevels::writtenPrivileges(table).contains(privilege));
        if (query.value(3).toBool() != expected)
            wrong << QStringLiteral("%1: %2 sobre %3 (%4)")
                         .arg(group, privilege, table,
                             expected ? QStringLiteral("falta") : QStringLiteral("sobra"));
    }
    return wrong;
}

} // namespace

// The groups are created before the transaction below opens, which therefore does not cover them:
// if the rights are then refused, a second run finds the groups and goes straight to the rights.
QStringList PostgresRoles::prepareLevels(Database &database)
{
    database.reopenIfLost();
    const QString owner = AccessLevels::currentRole(database);
    // Collected in full before anything is created, because the refusal has to list them all.
    QStringList missing;
    for (const AccessLevel level : levels)
        if (!roleExists(database, AccessLevels::groupRole(level)))
            missing << AccessLevels::groupRole(level);
    // Another owner preparing another database of the server may be making them too.
    for (const QString &group : std::as_const(missing))
        change(database,
            QStringLiteral("DO $roles$ BEGIN CREATE ROLE %1 NOLOGIN; EXCEPTION WHEN "
                           "duplicate_object OR unique_violation THEN NULL; END $roles$")
                .arg(group),
            cannotCreate(owner, missing));

    // quote_ident() leaves ventas as it is and returns Ventas in double quotes, so both can be put
    // into the statements below. current_schema() is the first schema of the search path that
    // exists; it is fetched plain and quoted by the next query.
    QSqlQuery names = select(
        database, QStringLiteral("SELECT quote_ident(current_database()), current_schema()"));
    names.next();
    const QString databaseName = names.value(0).toString();
    QSqlQuery schema
        = select(database, QStringLiteral("SELECT quote_ident(?)"), { names.value(1) });
    schema.next();
    const QString schemaName = schema.value(0).toString();
    // Shared by every statement below and by the final check, since the remedy is the same: run it
    // as the tables' owner.
    const QString refusal = notOwner(owner, database.description());
    const QString tables = AccessLevels::readTables().join(QStringLiteral(", "));
    {
        // GRANT and REVOKE are transactional in PostgreSQL: other sessions keep the former rights
        // until the commit and never see the groups stripped of them. A refused statement throws
        // before the commit is reached.
        Transaction transaction(database);
        // What was granted before, by hand or by an earlier version, goes first: the levels'
        // rights are exactly these.
        change(database, QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(tables, groups()), refusal);
        // PUBLIC has CONNECT by default; this matters in a database where it was taken away.
        change(database,
            QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(databaseName, groups()),
            refusal);
        // Rights on a table are of no use to a role without USAGE on its schema.
        change(database, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schemaName, groups()),
            refusal);
        change(database, QStringLiteral("GRANT SELECT ON %1 TO %2").arg(tables, groups()), refusal);
        // One statement per table, as each has its own list of privileges. Only the edit group is
        // named.
        for (const QString &table : AccessLevels::writtenTables())
            change(database,
                QStringLiteral("GRANT %1 ON %2 TO %3")
                    .arg(AccessLevels::writtenPrivileges(table).join(QStringLiteral(", ")), table,
                        AccessLevels::groupRole(AccessLevel::Edit)),
                refusal);
        // Committed before the check that follows, so a mismatch found there is reported without
        // undoing these grants.
        transaction.commit();
    }
    // A role that holds some rights but may not grant them is only warned by the server.
    if (const QStringList wrong = wrongRights(database); !wrong.isEmpty())
        throw EDatabaseError(refusal
            + QStringLiteral(" Los derechos no quedaron como deben: %1.")
                  .arg(wrong.join(QStringLiteral("; "))));
    // The groups that did not exist at the start, empty on a later run. Another session may have
    // created one of them in the meantime.
    return missing;
}

// Each check on the role and the groups comes before the transaction, so a role that cannot take a
// level is refused with nothing changed.
LevelGrant PostgresRoles::grantLevel(Database &database, const QString &role, AccessLevel level)
{
    database.reopenIfLost();
    for (const AccessLevel group : levels)
        if (role == AccessLevels::groupRole(group))
            throw EDatabaseError(
                QStringLiteral("%1 es el grupo del nivel %2, no un rol de inicio de sesión: el "
                               "nivel se da a cada rol con el que entra un usuario.")
                    .arg(quoted(role), AccessLevels::name(group)));
    // Both groups are required, even though only one is granted.
    for (const AccessLevel group : levels)
        if (!roleExists(database, AccessLevels::groupRole(group)))
            throw EDatabaseError(QStringLiteral(
                "El servidor de %1 aún no tiene los roles vardel_lectura y vardel_edicion: el "
                "propietario de la base de datos los prepara antes con vardel init.")
                                     .arg(database.description()));
    // Joining from a single constant row always yields a row, so the quoted name comes back even
    // for a role that does not exist. Its rolcanlogin is then null, which tells it from the false
    // of a NOLOGIN role.
    QSqlQuery found = select(database,
        QStringLiteral("SELECT quote_ident(?), r.rolcanlogin, r.rolsuper FROM (SELECT 1) AS "
                       "one LEFT JOIN pg_roles r ON r.rolname = ?"),
        { role, role });
    found.next();
    LevelGrant grant;
    // The quoted form, for use in statements and in the result; the catalog queries bind the plain
    // name instead.
    grant.role = found.value(0).toString();
    if (found.value(1).isNull())
        throw EDatabaseError(QStringLiteral(
            "El servidor no tiene el rol %1 (el nombre cuenta mayúsculas y minúsculas tal como "
            "está en el servidor). Un superusuario, o un rol con CREATEROLE, lo crea antes, por "
            "ejemplo con CREATE ROLE %2 LOGIN PASSWORD '...'; y luego se le da su nivel.")
                                 .arg(quoted(role), grant.role));
    if (!found.value(1).toBool())
        throw EDatabaseError(QStringLiteral(
            "El rol %1 no puede iniciar sesión (NOLOGIN): el nivel se da a cada rol con el que "
            "entra un usuario.")
                                 .arg(quoted(role)));
    // Only noted for the caller: the level is granted all the same, though PostgreSQL does not
    // hold a superuser to table rights.
    grant.superuser = found.value(2).toBool();

    const QString group = AccessLevels::groupRole(level);
    const QString grantor = AccessLevels::currentRole(database);
    // Built for each statement, since the message shows the very one that someone with the right
    // has to run.
    const auto refusal = [&](const QString &statement) {
        return QStringLiteral(
            "El rol %1 no puede dar ni quitar niveles: hace falta un superusuario, un rol con "
            "CREATEROLE o uno con ADMIN OPTION sobre los grupos. Ejecute vardel grant con uno de "
            "ellos, o como tal: %2;")
            .arg(quoted(grantor), statement);
    };
    // The grant and the revoke are committed together, so a refused revoke does not leave the role
    // with both levels.
    Transaction transaction(database);
    // Granting a group the role already belongs to is no error in PostgreSQL, so the same level
    // can be given again.
    const QString statement = QStringLiteral("GRANT %1 TO %2").arg(group, grant.role);
    change(database, statement, refusal(statement));
    for (const AccessLevel other : levels) {
        const QString otherGroup = AccessLevels::groupRole(other);
        // Skips the level just granted and any group the role is not in. A role going from Read to
        // Edit gets Edit's group, loses Read's, and leftGroups holds Read's alone. pg_auth_members
        // lists direct memberships, so one that comes through another role is not found here.
        if (other == level
            || !select(database,
                QStringLiteral("SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = "
                               "m.roleid JOIN pg_roles r ON r.oid = m.member WHERE g.rolname = "
                               "? AND r.rolname = ?"),
                { otherGroup, role })
                    .next())
            continue;
        const QString revoke = QStringLiteral("REVOKE %1 FROM %2").arg(otherGroup, grant.role);
        change(database, revoke, refusal(revoke));
        grant.leftGroups << otherGroup;
    }
    transaction.commit();
    return grant;
}
