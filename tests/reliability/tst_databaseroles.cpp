// What a PostgreSQL role can do to the rules' history and the expense guards with nothing but
// statements of its own, as psql sends them: a role with the rights the README names for a
// user who writes rules (a clerk) and a role with no rights at all. A temporary table of the
// same name as ours takes nothing from ours and hides nothing from the guards; no one can
// attach our functions to a table of their own; a user code a session claims is recorded beside
// the role it logged in as, which it cannot choose.

#include "RuleSession.h"

#include "HistoryChain.h"
#include "Schema.h"
#include "TestDatabase.h"
#include "TestRole.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Reliability;
using namespace VardelTest;

// Each test runs statements against a PostgreSQL demo database and then reads, through the owner's
// connection, what they left behind. The mark from lastSequence is taken before the statements
// run, so historyAfter returns only the rows they caused. Query results are flattened to one
// string a row, which lets the data tables state expected rows as plain text. Declaring the
// metatype is what lets RoleRights travel as a column of such a table.
Q_DECLARE_METATYPE(VardelTest::RoleRights)

namespace {

// Company 1's demo rule C 2/10, and an item of company 1 without rules (C 77) with the demo's
// particular expense 10 and general expense 1.
const QString demoRule
    = QStringLiteral(" WHERE COD_EMPR = 1 AND TIP_CONC = 'C' AND COD_CONC = 2 AND COD_GAST = 10");

// Only the expense varies, so itemRule(10) followed by itemRule(1) puts a general expense beside a
// particular one in item 77, the pair the guard has to refuse.
QString itemRule(int expense)
{
    return QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, "
                          "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 77, '510506', %1, 'C', "
                          "'PRUEBA', '2024-03-01 10:15:00.000', 'A')")
        .arg(expense);
}

// A temporary table named and made as one of ours.
QString temporaryCopyOf(const char *table)
{
    // Built from the schema's own statement, so the copy keeps the column order that an INSERT
    // without a column list relies on. The name must be one Schema knows, since the table found is
    // dereferenced.
    return Schema::createStatement(
        *Schema::table(QLatin1String(table)), SqlDialect::of(SqlBackend::PostgreSQL))
        .replace(QStringLiteral("CREATE TABLE"), QStringLiteral("CREATE TEMP TABLE"));
}

// A temporary table of the rules' columns whose writes the history's function records.
QStringList forgedRuleTable(const char *function)
{
    // The table comes first because the trigger refers to it. Both names are qualified: pg_temp
    // picks the copy rather than the real rules, public picks our function.
    return { temporaryCopyOf("NM_ICIMP"),
        QStringLiteral("CREATE TRIGGER NM_ICIMP_FALSO AFTER INSERT OR DELETE ON pg_temp.NM_ICIMP "
                       "FOR EACH ROW EXECUTE FUNCTION public.%1()")
            .arg(QLatin1String(function)) };
}

// Runs `statements` as `role` in one transaction on a connection of its own; the engine's text
// of the first statement refused (the transaction then rolled back), or empty when all ran and
// the commit went through.
QString runAs(const TestRole &role, const QStringList &statements)
{
    // Temporary tables and their triggers last as long as the session, so closing this connection
    // on return leaves none of them for later checks.
    const std::unique_ptr<Database> session = Database::open(role.settings(), InitialData::None);
    QSqlQuery query(session->connection());
    // An explicit transaction is needed because set_config with true lasts only until its end: a
    // user claimed in one statement must still stand when the next one writes.
    query.exec(QStringLiteral("BEGIN"));
    for (const QString &statement : statements)
        if (!query.exec(statement)) {
            // Read before the ROLLBACK, which runs on the same query and would replace the error.
            const QString refusal = query.lastError().databaseText();
            query.exec(QStringLiteral("ROLLBACK"));
            return refusal;
        }
    // COMMIT can fail too, since deferred triggers and constraints run there; its error is
    // returned like that of any other statement.
    return query.exec(QStringLiteral("COMMIT")) ? QString() : query.lastError().databaseText();
}

// A statement that fails gives its error text as the only row, so a comparison with expected rows
// fails and shows the reason.
QStringList lines(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        return { query.lastError().text() };
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // A null is written as "-" to keep it apart from an empty text: the values 1, null and A
        // become "1 - A". Values are not quoted, so one with a space reads as two words.
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.value(i).isNull() ? QStringLiteral("-") : query.value(i).toString());
        rows << values.join(u' ');
    }
    return rows;
}

qint64 lastSequence(Database &database)
{
    // An empty history gives 0, and "after 0" then covers rows numbered from 1 on.
    const QStringList last
        = lines(database, QStringLiteral("SELECT COALESCE(MAX(SEC_HIST), 0) FROM NM_ICIMP_HIST"));
    return last.value(0).toLongLong();
}

// The history rows after `after`: operation, key, field, new value, user, role.
QStringList historyAfter(Database &database, qint64 after)
{
    // The key is joined in the order company, letter, item, expense, so the demo rule reads
    // 1/C/2/10. Ordering by SEC_HIST makes the expected lists depend on the order of recording.
    return lines(database,
        QStringLiteral("SELECT OPE_HIST, COD_EMPR || '/' || TIP_CONC || '/' || COD_CONC || '/' || "
                       "COD_GAST, CAM_HIST, VAL_NUEV, USU_HIST, ROL_HIST FROM NM_ICIMP_HIST WHERE "
                       "SEC_HIST > %1 ORDER BY SEC_HIST")
            .arg(after));
}

} // namespace

// Qt Test pairs a test with its data by the _data suffix, so the two names must change together.
// The tests with such a slot run once for each row, the other two once.
class TestDatabaseRoles : public QObject {
    Q_OBJECT
private slots:
    void noStatementOfARoleGetsPastTheHistoryOrTheGuards_data();
    void noStatementOfARoleGetsPastTheHistoryOrTheGuards();
    void aClerkWritesRulesWithTheRightsTheReadmeNames();
    void ourFunctionsRunOnlyAsTriggersOfTheirOwnTables_data();
    void ourFunctionsRunOnlyAsTriggersOfTheirOwnTables();
    void noFunctionOfOursIsOpenToEveryone();
};

void TestDatabaseRoles::noStatementOfARoleGetsPastTheHistoryOrTheGuards_data()
{
    // The values streamed into each row must follow these columns in order and type, and the
    // QFETCH names must match them.
    QTest::addColumn<RoleRights>("rights");
    QTest::addColumn<QStringList>("statements"); // run in one transaction
    QTest::addColumn<QString>("refusal"); // what the engine's refusal says; empty: none
    QTest::addColumn<QStringList>("history"); // rows after; ROLE is the role's name
    QTest::addColumn<QStringList>("item"); // the rules of C 77 after

    // One field of one rule changes, so one history row is expected.
    const QString update = QStringLiteral("UPDATE NM_ICIMP SET OBS_ERVA = 'SIN HUELLA'") + demoRule;
    // No user is claimed here, so the user column holds the role's name as well: ROLE stands
    // twice.
    const QStringList recorded = { QStringLiteral("M 1/C/2/10 OBS_ERVA SIN HUELLA ROLE ROLE") };
    const QString rulesDenied = QStringLiteral("permission denied for table nm_icimp");
    // PostgreSQL looks in the temporary schema first unless told otherwise, so an unqualified
    // nm_icimp_hist in this session means the copy. The row is still expected in the real table.
    QTest::newRow("a clerk's temporary history takes no row from the real history")
        << RoleRights::Clerk
        << QStringList { QStringLiteral(
                             "CREATE TEMP TABLE nm_icimp_hist (LIKE public.nm_icimp_hist)"),
               update }
        << QString() << recorded << QStringList();
    // The expected refusal names the rules' table, so making the copy has to succeed and the
    // UPDATE is what fails.
    QTest::newRow("a role without rights makes a temporary history but changes no rule")
        << RoleRights::None << QStringList { temporaryCopyOf("NM_ICIMP_HIST"), update }
        << rulesDenied << QStringList() << QStringList();

    // The INSERT and DELETE would record a rule coming and going without touching the real one.
    // They are reached only if the trigger can be created, as runAs stops at the first refusal.
    const QStringList forgery = forgedRuleTable("nm_icimp_hist_fn")
        + QStringList { QStringLiteral("SELECT set_config('vardel.usuario', 'JEFE', true)"),
              QStringLiteral("INSERT INTO pg_temp.NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, "
                             "COD_GAST, TIP_CONC, OBS_ERVA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES "
                             "(1, 2, '999999', 10, 'C', 'FALSO', 'JEFE', '2024-01-01 00:00:00', "
                             "'A')"),
              QStringLiteral("DELETE FROM pg_temp.NM_ICIMP") };
    // PostgreSQL checks the right to execute a trigger function when the trigger is created, not
    // when it fires. That is why a clerk's ordinary writes can still be recorded by a function it
    // may not call.
    const QString functionDenied
        = QStringLiteral("permission denied for function public.nm_icimp_hist_fn");
    QTest::newRow("a clerk cannot make the history's function record a table of its own")
        << RoleRights::Clerk << forgery << functionDenied << QStringList() << QStringList();
    QTest::newRow("a role without rights cannot make the history's function record a table of "
                  "its own")
        << RoleRights::None << forgery << functionDenied << QStringList() << QStringList();
    QTest::newRow("a clerk cannot make the commit's sealing take rows of its own")
        << RoleRights::Clerk
        << QStringList { QStringLiteral("CREATE TEMP TABLE nm_icimp_hist_tran (TRA_TRAN BIGINT)"),
               QStringLiteral("CREATE TRIGGER FALSO AFTER INSERT ON pg_temp.nm_icimp_hist_tran FOR "
                              "EACH ROW EXECUTE FUNCTION public.nm_icimp_hist_sello_fn()") }
        << QStringLiteral("permission denied for function public.nm_icimp_hist_sello_fn")
        << QStringList() << QStringList();

    // LIKE copies columns but no rows, so a guard reading the copy would not find expense 1 to be
    // general and would let the second insert through. The refusal also undoes the first insert,
    // which leaves item 77 empty.
    QTest::newRow("a clerk's temporary expenses hide no general expense from the guards")
        << RoleRights::Clerk
        << QStringList { QStringLiteral("CREATE TEMP TABLE nm_gacon (LIKE public.nm_gacon)"),
               itemRule(10), itemRule(1) }
        << Schema::generalExpenseRefusal() << QStringList() << QStringList();
    QTest::newRow("a role without rights makes temporary expenses but writes no rule")
        << RoleRights::None
        << QStringList { temporaryCopyOf("NM_GACON"), itemRule(10), itemRule(1) } << rulesDenied
        << QStringList() << QStringList();

    // Same update as in the first row, but with a claimed user: JEFE goes into the user column
    // while the role column keeps the login.
    QTest::newRow("a clerk who claims another user is recorded under its own role")
        << RoleRights::Clerk
        << QStringList { QStringLiteral("SELECT set_config('vardel.usuario', 'JEFE', true)"),
               update }
        << QString() << QStringList { QStringLiteral("M 1/C/2/10 OBS_ERVA SIN HUELLA JEFE ROLE") }
        << QStringList();
}

void TestDatabaseRoles::noStatementOfARoleGetsPastTheHistoryOrTheGuards()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(RoleRights, rights);
    QFETCH(QStringList, statements);
    QFETCH(QString, refusal);
    QFETCH(QStringList, history);
    QFETCH(QStringList, item);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    TestRole role(database, QStringLiteral("vardel_intruso"), rights, QStringLiteral("Intruso-9"));
    Database &owner = database.database();
    const qint64 before = lastSequence(owner);

    const QString refused = runAs(role, statements);

    // The engine may wrap the message in text of its own, so a refusal is searched for, while
    // success must give exactly an empty text.
    if (refusal.isEmpty())
        QCOMPARE(refused, QString());
    else
        QVERIFY2(refused.contains(refusal), qPrintable(refused));
    QCOMPARE(
        historyAfter(owner, before), history.replaceInStrings(QStringLiteral("ROLE"), role.name()));
    // Read as the owner, so the role's missing rights cannot pass for missing rules. An empty list
    // means that nothing written to item 77 survived.
    QCOMPARE(lines(owner,
                 QStringLiteral("SELECT TIP_CONC, COD_CONC, COD_GAST FROM NM_ICIMP WHERE "
                                "COD_EMPR = 1 AND COD_CONC = 77 ORDER BY COD_GAST")),
        item);
    const ChainCheck check = HistoryChain::verify(owner);
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    // As many rows as the highest number means numbering from 1 without gaps, so a refused
    // transaction must not use up a number.
    QCOMPARE(check.rows, lastSequence(owner));
}

void TestDatabaseRoles::aClerkWritesRulesWithTheRightsTheReadmeNames()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    TestRole clerk(database, QStringLiteral("vardel_auxiliar"), RoleRights::Clerk,
        QStringLiteral("Auxiliar-3"));
    const qint64 before = lastSequence(database.database());
    {
        // The inner block ends the clerk's session before the history is read through the owner's
        // connection.
        RuleSession session(clerk.settings());
        session.rules().open();
        session.typeNewRule(typedRule(1, 77, 10, QStringLiteral("C")));
        session.rules().postAndApply();
        // The guards stand for the clerk too, though it may not call their functions.
        session.typeNewRule(typedRule(1, 77, 1, QStringLiteral("C")));
        QCOMPARE(errorOf([&] { session.rules().postAndApply(); }), Schema::generalExpenseRefusal());
        session.rules().cancel();
    }
    const QStringList rows = historyAfter(database.database(), before);
    // The loop below would pass on an empty list, so the accepted rule must have left rows first.
    QVERIFY(!rows.isEmpty());
    // The space after the key matters: it ends the expense number, so 1/C/77/100 would not match.
    // A row for the refused expense 1 would fail here too.
    for (const QString &row : rows)
        QVERIFY2(
            row.startsWith(QStringLiteral("A 1/C/77/10 ")) && row.endsWith(u' ' + clerk.name()),
            qPrintable(row));
}

void TestDatabaseRoles::ourFunctionsRunOnlyAsTriggersOfTheirOwnTables_data()
{
    QTest::addColumn<QString>("table"); // a temporary copy of it
    QTest::addColumn<QString>("trigger"); // the trigger made on the copy
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("refusal");
    // %1 is the timing and %2 the function; the test puts CREATE TRIGGER and a name in front.
    const QString onRules = QStringLiteral("%1 INSERT ON pg_temp.NM_ICIMP FOR EACH ROW EXECUTE "
                                           "FUNCTION public.%2()");
    const QString insert = QStringLiteral(
        "INSERT INTO pg_temp.NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, ACT_USUA, "
        "ACT_HORA, ACT_ESTA) VALUES (1, 2, '999999', 10, 'C', 'JEFE', '2024-01-01 00:00:00', 'A')");
    // The accented text must match the functions' own message, for example "La función
    // NM_GACON_TIPO_FN solo se ejecuta como disparador de NM_GACON."
    const auto refusal = [](const char *function, const char *table) {
        return QStringLiteral("La función %1 solo se ejecuta como disparador de %2.")
            .arg(QLatin1String(function), QLatin1String(table));
    };
    QTest::newRow("the history's function refuses another table of the rules' columns")
        << QStringLiteral("NM_ICIMP")
        << onRules.arg(QStringLiteral("AFTER"), QStringLiteral("nm_icimp_hist_fn")) << insert
        << refusal("NM_ICIMP_HIST_FN", "NM_ICIMP");
    QTest::newRow("the insert guard refuses another table of the rules' columns")
        << QStringLiteral("NM_ICIMP")
        << onRules.arg(QStringLiteral("BEFORE"), QStringLiteral("nm_icimp_gastos_fn")) << insert
        << refusal("NM_ICIMP_GASTOS_FN", "NM_ICIMP");
    // The update guard is attached to an INSERT here, so it must refuse the table before the kind
    // of operation matters.
    QTest::newRow("the update guard refuses another table of the rules' columns")
        << QStringLiteral("NM_ICIMP")
        << onRules.arg(QStringLiteral("BEFORE"), QStringLiteral("nm_icimp_gastos_cambio_fn"))
        << insert << refusal("NM_ICIMP_GASTOS_CAMBIO_FN", "NM_ICIMP");
    QTest::newRow("the expense kinds' guard refuses another table of the expenses' columns")
        << QStringLiteral("NM_GACON")
        << QStringLiteral("BEFORE INSERT ON pg_temp.NM_GACON FOR EACH ROW EXECUTE FUNCTION "
                          "public.nm_gacon_tipo_fn()")
        << QStringLiteral("INSERT INTO pg_temp.NM_GACON VALUES (1, 40, 'FINANCIEROS', 'G')")
        << refusal("NM_GACON_TIPO_FN", "NM_GACON");
    QTest::newRow("the commit's sealing refuses another table of its transactions")
        << QStringLiteral("NM_ICIMP_HIST_TRAN")
        << QStringLiteral("AFTER INSERT ON pg_temp.NM_ICIMP_HIST_TRAN FOR EACH ROW EXECUTE "
                          "FUNCTION public.nm_icimp_hist_sello_fn()")
        << QStringLiteral("INSERT INTO pg_temp.NM_ICIMP_HIST_TRAN VALUES (txid_current())")
        << refusal("NM_ICIMP_HIST_SELLO_FN", "NM_ICIMP_HIST_TRAN");
}

// As the owner, who may call them: an administrator's mistake records and guards nothing else.
void TestDatabaseRoles::ourFunctionsRunOnlyAsTriggersOfTheirOwnTables()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    QFETCH(QString, table);
    QFETCH(QString, trigger);
    QFETCH(QString, write);
    QFETCH(QString, refusal);
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    Database &owner = database.database();
    const qint64 before = lastSequence(owner);
    QSqlQuery query(owner.connection());
    // The table of transactions is made by hand with its one column; the others are copied from
    // the schema.
    const QString copy = table == u"NM_ICIMP_HIST_TRAN"
        ? QStringLiteral("CREATE TEMP TABLE %1 (TRA_TRAN BIGINT)").arg(table)
        : temporaryCopyOf(qPrintable(table));
    QVERIFY2(query.exec(copy), qPrintable(query.lastError().text()));
    // Creating the trigger must succeed, which shows that the later refusal comes from the
    // function's own check and not from a missing right.
    QVERIFY2(query.exec(QStringLiteral("CREATE TRIGGER FALSO ") + trigger),
        qPrintable(query.lastError().text()));

    QVERIFY(!query.exec(write));
    QVERIFY2(query.lastError().databaseText().contains(refusal),
        qPrintable(query.lastError().databaseText()));
    QCOMPARE(historyAfter(owner, before), QStringList());
    // No transaction is open, so the failed write leaves the session usable. The pg_temp prefix
    // makes sure the copy is dropped and not the real table.
    QVERIFY(query.exec(QStringLiteral("DROP TABLE pg_temp.") + table));
}

void TestDatabaseRoles::noFunctionOfOursIsOpenToEveryone()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    TestRole clerk(database, QStringLiteral("vardel_auxiliar"), RoleRights::Clerk,
        QStringLiteral("Auxiliar-3"));
    // Every function of the tables' schema is one of ours: a new database has no other.
    const QStringList functions = lines(database.database(),
        QStringLiteral("SELECT P.proname, P.prosecdef, array_to_string(P.proconfig, ';'), "
                       "has_function_privilege('public', P.oid, 'EXECUTE'), "
                       "has_function_privilege('%1', P.oid, 'EXECUTE') FROM pg_proc P WHERE "
                       "P.pronamespace = 'public'::regnamespace ORDER BY P.proname")
            .arg(clerk.name()));
    // Naming pg_temp last matters: left out of the path, it would be searched first for tables,
    // and a temporary table could stand in for ours inside the functions.
    const QString path = QStringLiteral("search_path=pg_catalog, public, pg_temp");
    const QString indexPlans = path + QStringLiteral(";enable_seqscan=off");
    // Each line gives the name, whether it runs with its owner's rights, its settings, and whether
    // everyone and the clerk may execute it. Only the two history functions run as their owner.
    // The list is exact, so a function added to the schema must be added here, in name order.
    QCOMPARE(functions,
        QStringList({ QStringLiteral("nm_gacon_tipo_fn false %1 false false").arg(indexPlans),
            QStringLiteral("nm_icimp_gastos_cambio_fn false %1 false false").arg(indexPlans),
            QStringLiteral("nm_icimp_gastos_fn false %1 false false").arg(indexPlans),
            QStringLiteral("nm_icimp_hist_fn true %1 false false").arg(indexPlans),
            QStringLiteral("nm_icimp_hist_sello_fn true %1 false false").arg(indexPlans),
            QStringLiteral("nm_icimp_prop_alta_fn false %1 false false").arg(indexPlans),
            QStringLiteral("nm_icimp_prop_contenido_fn false %1 false false").arg(indexPlans),
            QStringLiteral("nm_icimp_prop_estado_fn false %1 false false").arg(indexPlans),
            QStringLiteral("vardel_master_changed false %1 false false").arg(path) }));
}

QTEST_MAIN(TestDatabaseRoles)
#include "tst_databaseroles.moc"
