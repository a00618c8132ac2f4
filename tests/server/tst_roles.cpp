// The levels lectura and edicion on a PostgreSQL server: the group roles and the exact rights
// the database's owner gives them, a login role made a member of one, the level a session finds
// it has, and the database refusing every write outside the level. A SQLite file has no roles.

#include "AccessLevel.h"
#include "Database.h"
#include "Exceptions.h"
#include "PrivateCluster.h"
#include "RaisedError.h"
#include "RoleAdministration.h"
#include "TestDatabase.h"
#include "TestRole.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

// Columns of these two types pass through QVariant between a _data slot's addColumn and the test's
// QFETCH, so both must be known to the meta-type system. The macro has to stand outside any
// namespace and before the first addColumn that names the type.
Q_DECLARE_METATYPE(RoleRights)
Q_DECLARE_METATYPE(AccessLevel)

namespace {

// What each level may do, written out here rather than taken from the server's own lists.
const QStringList everyTable
    = { QStringLiteral("NM_ICIMP"), QStringLiteral("NM_CONCE"), QStringLiteral("NM_BEPRO"),
          QStringLiteral("NM_GACON"), QStringLiteral("NM_CTACO"), QStringLiteral("GN_EMPRE"),
          QStringLiteral("GN_PROGR"), QStringLiteral("NM_ICIMP_HIST"), QStringLiteral("GN_NOTAS"),
          QStringLiteral("NM_ICIMP_HIST_PEND"), QStringLiteral("NM_ICIMP_HIST_TRAN") };
// TRUNCATE, REFERENCES and TRIGGER are listed although levelMay gives them to neither group, so
// that a surplus grant of one of them is reported too.
const QStringList everyPrivilege = { QStringLiteral("SELECT"), QStringLiteral("INSERT"),
    QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("TRUNCATE"),
    QStringLiteral("REFERENCES"), QStringLiteral("TRIGGER") };

// The expected side of wrongRights, which compares it with the server's answer. The order of the
// checks counts: the waiting tables are ruled out before SELECT is allowed everywhere else. The
// final underscore in the prefix keeps NM_ICIMP_HIST itself readable, while NM_ICIMP_HIST_PEND and
// NM_ICIMP_HIST_TRAN are closed to both levels.
bool levelMay(const QString &group, const QString &table, const QString &privilege)
{
    // The history's waiting rows are the trigger's alone.
    if (table.startsWith(u"NM_ICIMP_HIST_"))
        return false;
    if (privilege == u"SELECT")
        return true;
    // Only two tables can be written, and only row by row: vardel_edicion UPDATE GN_NOTAS gives
    // true, vardel_edicion TRUNCATE NM_ICIMP gives false, and vardel_lectura INSERT GN_NOTAS gives
    // false.
    return group == u"vardel_edicion" && (table == u"NM_ICIMP" || table == u"GN_NOTAS")
        && (privilege == u"INSERT" || privilege == u"UPDATE" || privilege == u"DELETE");
}

// Gives the first column of the first row. A failure does not stop the test but comes back as
// text, so a comparison shows the server's message. Mind the conversions: such a text becomes 0
// through toInt, but true through toBool.
QVariant valueOf(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    // A statement that runs but yields no row ends here as well, so callers use queries that
    // always give one, such as a count or a function call.
    if (!query.exec(statement) || !query.next())
        return QStringLiteral("error: ") + query.lastError().text();
    return query.value(0);
}

// For the setup statements whose result is not needed. When one fails, QVERIFY2 marks the test as
// failed but returns from this helper only; the calling test goes on with its next line.
void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    QVERIFY2(query.exec(statement), qPrintable(statement + u' ' + query.lastError().text()));
}

// Every right of the two groups on the module's tables that differs from what its level may
// do, as "vardel_lectura INSERT NM_ICIMP".
QStringList wrongRights(Database &database)
{
    QStringList wrong;
    // Asks for 2 groups x 11 tables x 7 privileges = 154 rights. The nesting fixes the order of
    // the result, by group, then table, then privilege, and
    // preparingAgainUndoesRightsBeyondTheLevels compares its expected list in that same order.
    for (const QString &group :
        { QStringLiteral("vardel_lectura"), QStringLiteral("vardel_edicion") })
        for (const QString &table : everyTable)
            for (const QString &privilege : everyPrivilege) {
                // PostgreSQL stores unquoted names in lower case, hence toLower. The function
                // answers for the right in effect, so one that reaches the group through PUBLIC
                // counts like a direct grant.
                const bool has = valueOf(database,
                    QStringLiteral("SELECT has_table_privilege('%1', '%2', '%3')")
                        .arg(group, table.toLower(), privilege))
                                     .toBool();
                // Differences count both ways: a right the level should not have and a right it
                // lacks give the same kind of entry, so only levelMay tells which of the two it
                // is.
                if (has != levelMay(group, table, privilege))
                    wrong << QStringLiteral("%1 %2 %3").arg(group, privilege, table);
            }
    return wrong;
}

// Reads the catalogue of direct memberships, where roleid is the group and member the role inside
// it. Both names are bound as values and compared as stored, so a role is passed by its plain
// name, not in the quoted form that goes into statements. A failed query reads as no membership.
bool isMember(Database &database, const QString &role, const QString &group)
{
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral(
        "SELECT count(*) FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN "
        "pg_roles r ON r.oid = m.member WHERE g.rolname = ? AND r.rolname = ?"));
    query.addBindValue(group);
    query.addBindValue(role);
    return query.exec() && query.next() && query.value(0).toInt() == 1;
}

} // namespace

// Roles belong to the whole PostgreSQL cluster, while rights on tables belong to one database. The
// groups may therefore exist before a test starts, yet their rights must be given in the database
// at hand, which is why tests that use the levels directly call prepareLevels first. For the same
// reason, roles created by hand carry the process id in their name and are dropped at the end,
// except in the last test, which has a cluster of its own.
class TestRoles : public QObject {
    Q_OBJECT
private slots:
    void aSqliteFileHasNoRoles();
    void eachLevelHoldsExactlyItsRightsOnEveryTable();
    void preparingAgainUndoesRightsBeyondTheLevels();
    void aRoleBelongsToOneLevelAtATime();
    // Qt Test finds the rows by name: it calls the slot ending in _data first and then runs the
    // slot without the suffix once for each row, so the two names must be changed together.
    void aRoleNameReachesTheServerOnlyQuotedByIt_data();
    void aRoleNameReachesTheServerOnlyQuotedByIt();
    void whatIsNoLoginRoleGetsNoLevel_data();
    void whatIsNoLoginRoleGetsNoLevel();
    void theSessionFindsTheLevelItsRoleHolds_data();
    void theSessionFindsTheLevelItsRoleHolds();
    void theDatabaseRefusesEveryWriteOutsideTheLevel_data();
    void theDatabaseRefusesEveryWriteOutsideTheLevel();
    void theEditionLevelWritesRulesWhoseHistoryTheTriggerWrites();
    void anOwnerWithoutCreateRoleIsToldWhatToRun();
};

void TestRoles::aSqliteFileHasNoRoles()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    QVERIFY(!database.database().dialect().hasRoles());
    // The result is empty for this backend, so code that serves both has to check it before
    // calling prepareLevels or grantLevel.
    QVERIFY(!database.database().dialect().roleAdministration());
    // With no roles to ask, the level is still Edit and not None: whoever opens the file can work
    // on it.
    QCOMPARE(AccessLevels::of(database.database()), AccessLevel::Edit);
}

void TestRoles::eachLevelHoldsExactlyItsRightsOnEveryTable()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &owner = database.database();
    const auto roles = owner.dialect().roleAdministration();
    QVERIFY(roles);
    // The returned list is not compared here, because the groups may or may not be on the cluster
    // already. Only the second call below has a predictable answer, the empty list.
    roles->prepareLevels(owner);
    QCOMPARE(wrongRights(owner), QStringList());
    // The groups only exist to be granted: nobody logs in as one.
    QCOMPARE(valueOf(owner,
                 QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname IN "
                                "('vardel_lectura', 'vardel_edicion') AND NOT rolcanlogin "
                                "AND NOT rolsuper AND NOT rolcreaterole AND NOT rolcreatedb"))
                 .toInt(),
        2);
    // Again: the groups are there, and nothing changes.
    QCOMPARE(roles->prepareLevels(owner), QStringList());
    // The repeated call must neither add a right nor take one away, so the full comparison is made
    // again.
    QCOMPARE(wrongRights(owner), QStringList());
}

// Moves the rights away from the levels in both directions, checks that wrongRights sees each
// change, and only then expects prepareLevels to restore them. Without the check in the middle, an
// empty list at the end would prove little.
void TestRoles::preparingAgainUndoesRightsBeyondTheLevels()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &owner = database.database();
    const auto roles = owner.dialect().roleAdministration();
    roles->prepareLevels(owner);
    // Two privileges on two tables make four of the six entries expected below. Both tables are
    // ones this level may read but not write.
    run(owner, QStringLiteral("GRANT INSERT, UPDATE ON NM_CONCE, NM_ICIMP_HIST TO vardel_edicion"));
    run(owner, QStringLiteral("GRANT DELETE ON NM_ICIMP TO vardel_lectura"));
    // The one right taken away rather than added: prepareLevels must also give back what is
    // missing.
    run(owner, QStringLiteral("REVOKE SELECT ON GN_PROGR FROM vardel_lectura"));
    // Lists are compared element by element, so the order matters: vardel_lectura comes first,
    // then the tables as in everyTable, then INSERT before UPDATE as in everyPrivilege.
    QCOMPARE(wrongRights(owner),
        (QStringList { QStringLiteral("vardel_lectura DELETE NM_ICIMP"),
            QStringLiteral("vardel_lectura SELECT GN_PROGR"),
            QStringLiteral("vardel_edicion INSERT NM_CONCE"),
            QStringLiteral("vardel_edicion UPDATE NM_CONCE"),
            QStringLiteral("vardel_edicion INSERT NM_ICIMP_HIST"),
            QStringLiteral("vardel_edicion UPDATE NM_ICIMP_HIST") }));
    roles->prepareLevels(owner);
    QCOMPARE(wrongRights(owner), QStringList());
}

void TestRoles::aRoleBelongsToOneLevelAtATime()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &owner = database.database();
    const auto roles = owner.dialect().roleAdministration();
    roles->prepareLevels(owner);
    // The clerk starts without any level, which is why the first grant has no group to leave.
    TestRole clerk(database, QStringLiteral("oficinista"), RoleRights::None, QStringLiteral("x"));

    LevelGrant grant = roles->grantLevel(owner, clerk.name(), AccessLevel::Read);
    QCOMPARE(grant.leftGroups, QStringList());
    QVERIFY(isMember(owner, clerk.name(), QStringLiteral("vardel_lectura")));
    QVERIFY(!isMember(owner, clerk.name(), QStringLiteral("vardel_edicion")));

    grant = roles->grantLevel(owner, clerk.name(), AccessLevel::Edit);
    // Changing the level takes the old membership away and reports it in leftGroups, so the role
    // ends in exactly one of the two groups.
    QCOMPARE(grant.leftGroups, QStringList { QStringLiteral("vardel_lectura") });
    QVERIFY(!isMember(owner, clerk.name(), QStringLiteral("vardel_lectura")));
    QVERIFY(isMember(owner, clerk.name(), QStringLiteral("vardel_edicion")));

    // Given again, the same level changes nothing.
    grant = roles->grantLevel(owner, clerk.name(), AccessLevel::Edit);
    // The group asked for must not be reported as left, even though the role was already in it.
    QCOMPARE(grant.leftGroups, QStringList());
    QVERIFY(isMember(owner, clerk.name(), QStringLiteral("vardel_edicion")));
    QVERIFY(!grant.superuser);
}

void TestRoles::aRoleNameReachesTheServerOnlyQuotedByIt_data()
{
    QTest::addColumn<QString>("name");
    // Unquoted, the server would fold the capitals to lower case, and the inner double quotes have
    // to be doubled within a quoted identifier.
    QTest::newRow("a name with capitals and quotes") << QStringLiteral("Oficina \"Norte\"");
    // Put into a statement as it stands, this name would close it and drop the rules table; the
    // to_regclass checks in the test watch for that.
    QTest::newRow("a name that would end the statement")
        << QStringLiteral("x; DROP TABLE NM_ICIMP; --");
    // The single quote would end a string literal early, and the accented letters must survive the
    // trip to the server and back.
    QTest::newRow("a name with a quote and accents") << QStringLiteral("o'brien ñandú");
}

void TestRoles::aRoleNameReachesTheServerOnlyQuotedByIt()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(QString, name);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &owner = database.database();
    const auto roles = owner.dialect().roleAdministration();
    roles->prepareLevels(owner);
    // The process id keeps runs on the same cluster from meeting each other's roles. The space
    // before it also means that each of these names needs quoting.
    const QString unique
        = QStringLiteral("%1 %2").arg(name).arg(QCoreApplication::applicationPid());
    // The server does the quoting, so the test holds no quoting rules of its own. Between the $x$
    // marks the text is taken literally, whatever quotes it has. With process id 4711 the first
    // row gives "Oficina ""Norte"" 4711".
    const QString quoted
        = valueOf(owner, QStringLiteral("SELECT quote_ident($x$%1$x$)").arg(unique)).toString();

    // Missing: refused by its name, and nothing else happens.
    const QString refusal = errorOf([&] { roles->grantLevel(owner, unique, AccessLevel::Edit); });
    QVERIFY2(refusal.contains(QStringLiteral("no tiene el rol")), qPrintable(refusal));
    QVERIFY2(refusal.contains(quoted), qPrintable(refusal));
    // to_regclass gives null for a table that does not exist instead of failing, so a dropped
    // table would show as false here.
    QCOMPARE(valueOf(owner, QStringLiteral("SELECT to_regclass('nm_icimp') IS NOT NULL")).toBool(),
        true);

    run(owner, QStringLiteral("CREATE ROLE %1 LOGIN").arg(quoted));
    const LevelGrant grant = roles->grantLevel(owner, unique, AccessLevel::Edit);
    // The grant reports the role in its quoted form, ready for a statement, whereas isMember on
    // the next line needs the plain name.
    QCOMPARE(grant.role, quoted);
    QVERIFY(isMember(owner, unique, QStringLiteral("vardel_edicion")));
    QCOMPARE(valueOf(owner, QStringLiteral("SELECT to_regclass('nm_icimp') IS NOT NULL")).toBool(),
        true);
    // The role belongs to the cluster and would outlive the test's database, so it is dropped
    // explicitly.
    run(owner, QStringLiteral("DROP ROLE %1").arg(quoted));
}

void TestRoles::whatIsNoLoginRoleGetsNoLevel_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("said");
    QTest::newRow("the group of the reading level")
        << QStringLiteral("vardel_lectura") << QStringLiteral("es el grupo del nivel lectura");
    QTest::newRow("the group of the editing level")
        << QStringLiteral("vardel_edicion") << QStringLiteral("es el grupo del nivel edicion");
    // This value and the one in the next row are only stems: the test adds the process id to them,
    // and creates a role for this one alone.
    QTest::newRow("a role that may not log in")
        << QStringLiteral("nologin") << QStringLiteral("no puede iniciar sesión (NOLOGIN)");
    QTest::newRow("a role the server does not have")
        << QStringLiteral("nadie_") << QStringLiteral("El servidor no tiene el rol");
}

void TestRoles::whatIsNoLoginRoleGetsNoLevel()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(QString, role);
    QFETCH(QString, said);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &owner = database.database();
    const auto roles = owner.dialect().roleAdministration();
    roles->prepareLevels(owner);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // The two group names must stay as they are, since the refusal depends on them. With process
    // id 4711 the other rows become nologin4711, which is created, and nadie_4711, which is
    // deliberately not.
    if (role == u"nologin") {
        role += pid;
        run(owner, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(role));
    } else if (role == u"nadie_") {
        role += pid;
    }
    const QString message = errorOf([&] { roles->grantLevel(owner, role, AccessLevel::Edit); });
    QVERIFY2(message.contains(said), qPrintable(message));
    // The name now ends in the process id, so it is recognised by its beginning; comparing with
    // the whole word as above would no longer match.
    if (role.startsWith(u"nologin"))
        run(owner, QStringLiteral("DROP ROLE %1").arg(role));
}

void TestRoles::theSessionFindsTheLevelItsRoleHolds_data()
{
    QTest::addColumn<RoleRights>("rights");
    QTest::addColumn<AccessLevel>("level");
    QTest::newRow("a member of vardel_lectura reads") << RoleRights::ReadLevel << AccessLevel::Read;
    QTest::newRow("a member of vardel_edicion edits") << RoleRights::EditLevel << AccessLevel::Edit;
    // The level follows from what the role may do on the tables, not just from membership of a
    // group.
    QTest::newRow("a role with rights of its own on every table edits")
        << RoleRights::Data << AccessLevel::Edit;
    QTest::newRow("a role without rights has no level") << RoleRights::None << AccessLevel::None;
}

void TestRoles::theSessionFindsTheLevelItsRoleHolds()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(RoleRights, rights);
    QFETCH(AccessLevel, level);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    QCOMPARE(AccessLevels::of(database.database()), AccessLevel::Edit); // the owner
    TestRole role(database, QStringLiteral("nivel"), rights, QStringLiteral("x"));
    // Declared after the role and the database, so it is destroyed before them, and its connection
    // is closed by the time they clean up.
    const std::unique_ptr<Database> session = Database::open(role.settings(), InitialData::None);
    QCOMPARE(AccessLevels::of(*session), level);
    QCOMPARE(AccessLevels::currentRole(*session), role.name());
}

// Each row pairs a level with a write it must not make and the table that write aims at. The
// statements have no WHERE, so one that got through would touch whole tables and show in the
// checksum.
void TestRoles::theDatabaseRefusesEveryWriteOutsideTheLevel_data()
{
    QTest::addColumn<RoleRights>("rights");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table"); // whose rows stay as they were
    const auto row = [](const char *name, RoleRights rights, const char *statement,
                         const char *table) {
        QTest::newRow(name) << rights << QString::fromUtf8(statement) << QString::fromLatin1(table);
    };
    // The same insert succeeds for edicion in
    // theEditionLevelWritesRulesWhoseHistoryTheTriggerWrites, so what stops it here is the level
    // and not the statement. The note further down is paired in the same way.
    row("lectura cannot add a rule", RoleRights::ReadLevel,
        "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
        "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 3, '510506', '250505', 10, 'C', 'X', "
        "localtimestamp, 'A')",
        "NM_ICIMP");
    row("lectura cannot change a rule", RoleRights::ReadLevel,
        "UPDATE NM_ICIMP SET OBS_ERVA = 'CAMBIO'", "NM_ICIMP");
    row("lectura cannot delete a rule", RoleRights::ReadLevel, "DELETE FROM NM_ICIMP", "NM_ICIMP");
    row("lectura cannot leave a note", RoleRights::ReadLevel,
        "INSERT INTO GN_NOTAS VALUES ('F', '*', '1', 'X', localtimestamp, 'nota')", "GN_NOTAS");
    row("edicion cannot add a company", RoleRights::EditLevel,
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, INI_EMPR) VALUES (77, 'OTRA', 1, "
        "'O')",
        "GN_EMPRE");
    row("edicion cannot rename an account", RoleRights::EditLevel,
        "UPDATE NM_CTACO SET NOM_CUEN = 'OTRO NOMBRE'", "NM_CTACO");
    row("edicion cannot delete an expense", RoleRights::EditLevel, "DELETE FROM NM_GACON",
        "NM_GACON");
    row("edicion cannot change a program's path", RoleRights::EditLevel,
        "UPDATE GN_PROGR SET PAT_PROG = '/tmp/otro'", "GN_PROGR");
    row("edicion cannot write the history by hand", RoleRights::EditLevel,
        "INSERT INTO NM_ICIMP_HIST (SEC_HIST, FEC_HIST, USU_HIST, OPE_HIST, COD_EMPR, TIP_CONC, "
        "COD_CONC, COD_GAST, CAM_HIST) VALUES (999999, localtimestamp, 'X', 'A', 1, 'C', 1, 1, "
        "'COD_CUEN')",
        "NM_ICIMP_HIST");
    row("edicion cannot change the history", RoleRights::EditLevel,
        "UPDATE NM_ICIMP_HIST SET VAL_NUEV = 'OTRO'", "NM_ICIMP_HIST");
    row("edicion cannot delete the history", RoleRights::EditLevel, "DELETE FROM NM_ICIMP_HIST",
        "NM_ICIMP_HIST");
    // In PostgreSQL TRUNCATE is a privilege apart, not covered by the DELETE this level does have
    // on the table. It also fires no row triggers, so rows would vanish without one running for
    // them.
    row("edicion cannot empty the rules at once", RoleRights::EditLevel, "TRUNCATE NM_ICIMP",
        "NM_ICIMP");
}

void TestRoles::theDatabaseRefusesEveryWriteOutsideTheLevel()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(RoleRights, rights);
    QFETCH(QString, statement);
    QFETCH(QString, table);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &owner = database.database();
    // Condenses the whole table into one value: each row is cast to text, the texts are sorted so
    // that storage order does not matter, then joined and hashed. An empty table gives null, as
    // GN_NOTAS does before its first note; an added row would turn that into a hash and fail the
    // comparison.
    const QString everyRow = QStringLiteral("SELECT md5(string_agg(CAST(t AS TEXT), '|' ORDER BY "
                                            "CAST(t AS TEXT))) FROM %1 t")
                                 .arg(table);
    const QVariant before = valueOf(owner, everyRow);
    TestRole role(database, QStringLiteral("escritura"), rights, QStringLiteral("x"));
    {
        const std::unique_ptr<Database> session
            = Database::open(role.settings(), InitialData::None);
        // A plain query is used so that the driver's error stays at hand for the check below.
        QSqlQuery query(session->connection());
        QVERIFY(!query.exec(statement));
        // Failing is not enough: a misspelt column or a broken constraint would fail too. The
        // error must be the one for missing permission.
        QVERIFY2(session->dialect().isPermissionDenied(query.lastError()),
            qPrintable(query.lastError().text()));
    }
    // Read again through the owner's connection, after the role's session has closed.
    QCOMPARE(valueOf(owner, everyRow), before);
}

void TestRoles::theEditionLevelWritesRulesWhoseHistoryTheTriggerWrites()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &owner = database.database();
    const int historyBefore
        = valueOf(owner, QStringLiteral("SELECT count(*) FROM NM_ICIMP_HIST")).toInt();
    TestRole clerk(database, QStringLiteral("edicion"), RoleRights::EditLevel, QStringLiteral("x"));
    {
        const std::unique_ptr<Database> session
            = Database::open(clerk.settings(), InitialData::None);
        // Both writes become visible together at the commit. The owner counts over another
        // connection and would see neither of them before it.
        Transaction transaction(*session);
        session->run(QStringLiteral(
            "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_CTRP, COD_GAST, TIP_CONC, "
            "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 3, '510506', '250505', 10, 'C', 'X', "
            "localtimestamp, 'A')"));
        session->run(QStringLiteral("INSERT INTO GN_NOTAS VALUES ('F', '*', '1', 'X', "
                                    "localtimestamp, 'nota')"));
        transaction.commit();
    }
    // The clerk has no INSERT on the history, so these rows can only come from the trigger,
    // working with rights other than the clerk's. The test asks for more rows than before, not for
    // a fixed number per rule.
    QVERIFY(valueOf(owner, QStringLiteral("SELECT count(*) FROM NM_ICIMP_HIST")).toInt()
        > historyBefore);
    // An exact count works because the demo content starts without notes.
    QCOMPARE(valueOf(owner, QStringLiteral("SELECT count(*) FROM GN_NOTAS")).toInt(), 1);
}

void TestRoles::anOwnerWithoutCreateRoleIsToldWhatToRun()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    // This test needs a server where the two groups do not exist yet and where it can act as
    // superuser, so it cannot share a cluster on which other tests have prepared the levels.
    PrivateCluster cluster;
    QVERIFY2(cluster.isValid(), qPrintable(cluster.errorString()));
    // run returns the error text, so an empty string means that the statements went through. A
    // role gets no CREATEROLE unless it is asked for, so dueno owns the database but cannot create
    // the groups.
    QCOMPARE(cluster.run({ QStringLiteral("CREATE ROLE dueno LOGIN PASSWORD 'clave-dueno'"),
                 QStringLiteral("CREATE ROLE oficinista LOGIN PASSWORD 'clave'"),
                 QStringLiteral("CREATE DATABASE nomina OWNER dueno") }),
        QString());
    const ConnectionSettings asOwner = cluster.settings(
        QStringLiteral("nomina"), QStringLiteral("dueno"), QStringLiteral("clave-dueno"));
    {
        // The demo tables are created over dueno's own connection, which makes him their owner and
        // later lets him grant rights on them. The sessions opened afterwards ask for no initial
        // data.
        const std::unique_ptr<Database> owner = Database::open(asOwner, InitialData::Demo);
        const auto roles = owner->dialect().roleAdministration();
        // The refusal has to be usable as it stands: it names the missing attribute, gives both
        // CREATE ROLE statements in full and mentions the command to run afterwards.
        const QString message = errorOf([&] { roles->prepareLevels(*owner); });
        QVERIFY2(message.contains(QStringLiteral("CREATEROLE")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("CREATE ROLE vardel_lectura NOLOGIN;")),
            qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("CREATE ROLE vardel_edicion NOLOGIN;")),
            qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("vardel init")), qPrintable(message));
    }
    // What the message says to run, run by the superuser.
    QCOMPARE(cluster.run({ QStringLiteral("CREATE ROLE vardel_lectura NOLOGIN"),
                 QStringLiteral("CREATE ROLE vardel_edicion NOLOGIN") }),
        QString());
    {
        const std::unique_ptr<Database> owner = Database::open(asOwner, InitialData::None);
        const auto roles = owner->dialect().roleAdministration();
        // With the groups in place, owning the tables is enough: nothing is left to create, hence
        // the empty list, and the rights come out exact without CREATEROLE.
        QCOMPARE(roles->prepareLevels(*owner), QStringList());
        QCOMPARE(wrongRights(*owner), QStringList());
        // Giving a level needs more than owning the database.
        const QString refusal = errorOf(
            [&] { roles->grantLevel(*owner, QStringLiteral("oficinista"), AccessLevel::Read); });
        // Membership of a group is not a right on a table, so owning the tables does not let dueno
        // give it. The message again carries the statement that someone with the power can run.
        QVERIFY2(refusal.contains(QStringLiteral("GRANT vardel_lectura TO oficinista;")),
            qPrintable(refusal));
    }
    QCOMPARE(cluster.run({ QStringLiteral("ALTER ROLE dueno CREATEROLE") }), QString());
    {
        const std::unique_ptr<Database> owner = Database::open(asOwner, InitialData::None);
        const auto roles = owner->dialect().roleAdministration();
        roles->grantLevel(*owner, QStringLiteral("oficinista"), AccessLevel::Read);
        QVERIFY(isMember(*owner, QStringLiteral("oficinista"), QStringLiteral("vardel_lectura")));
    }
}

// Runs the slots under a QCoreApplication, with no display needed. The moc file is included after
// it because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// translation unit.
QTEST_GUILESS_MAIN(TestRoles)
#include "tst_roles.moc"
