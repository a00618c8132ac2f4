/*
 * Creates a login role on the test cluster, gives it the asked rights and drops it again when the
 * object dies. The administrative statements run on the Database held by the TestDatabase, while
 * settings() hands a test what it needs to connect as the role. The TestDatabase must outlive the
 * role, as the destructor works through it.
 */
#include "TestRole.h"

#include "Exceptions.h"
#include "RoleAdministration.h"

#include <QCoreApplication>

namespace VardelTest {

TestRole::TestRole(
    TestDatabase &database, const QString &name, RoleRights rights, const QString &password)
    : m_database(database)
    , m_name(QStringLiteral("%1_%2").arg(name).arg(QCoreApplication::applicationPid()))
    , m_password(password)
{
    Database &admin = m_database.database();
    admin.run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
    // Both values go into the SQL as they are: the password must hold no single quote, and the
    // name must be a lower-case identifier, as PostgreSQL folds unquoted names while settings()
    // keeps the case.
    admin.run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(m_name, password));
    if (rights == RoleRights::Data)
        admin.run(QStringLiteral(
            "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                      .arg(m_name));
    if (rights == RoleRights::Clerk) {
        admin.run(QStringLiteral("GRANT SELECT ON GN_EMPRE, NM_CONCE, NM_BEPRO, NM_GACON, "
                                 "NM_CTACO, GN_PROGR, NM_ICIMP_HIST TO %1")
                      .arg(m_name));
        admin.run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON NM_ICIMP, GN_NOTAS TO %1")
                      .arg(m_name));
    }
    if (rights == RoleRights::ReadLevel || rights == RoleRights::EditLevel) {
        const std::unique_ptr<RoleAdministration> roles = admin.dialect().roleAdministration();
        roles->prepareLevels(admin);
        roles->grantLevel(
            admin, m_name, rights == RoleRights::ReadLevel ? AccessLevel::Read : AccessLevel::Edit);
    }
}

TestRole::~TestRole()
{
    Database &admin = m_database.database();
    try {
        // PostgreSQL refuses to drop a role that still holds privileges, so they are revoked
        // first.
        admin.run(QStringLiteral("DROP OWNED BY %1").arg(m_name));
        admin.run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_name));
    } catch (const Exception &) { }
}

ConnectionSettings TestRole::settings() const
{
    ConnectionSettings settings = m_database.settings();
    settings.user = m_name;
    settings.password = m_password;
    return settings;
}

} // namespace VardelTest
