/*
 * Checks that the names beside a rule's codes are up to date without being read from the database
 * each time. The rules module asks the server for each name; the server answers from masters it
 * has read and is expected to read again only after a change. Two counts tell these layers apart:
 * requestLog holds what the module asked, statementsRun what the server then sent to the database.
 * A turn of the event loop starts a new user action, so the choice between recalculated and
 * calculatedAgain decides whether the server may check for changes.
 */
#include "MasterAnswerCache.h"
#include "RecordRulesFixture.h"

#include <QProcess>

using namespace RulesTest;
using namespace VardelTest;

namespace {

// The order of this array is the order of the expected lists: expense, account, counter-account,
// concept.
const char *const nameFields[]
    = { "DtfNmbGasto", "DtfNmbCuenta", "DtfNmbContrapa", "DtfNmConcepto" };

// The names of the current rule as its calculation gives them.
QStringList namesOf(const Session &session)
{
    QStringList names;
    for (const char *field : nameFields)
        names << session.field(field)->asString();
    return names;
}

// The first rule calculated again (each time it becomes current), within the user's action.
QStringList calculatedAgain(Session &session)
{
    // Going to the last rule and back makes the first one current anew. With one rule stored both
    // calls land on the same record, so the test that counts repeated calculations stores a
    // second.
    session.rules.QryNmIcimp->last();
    session.rules.QryNmIcimp->first();
    return namesOf(session);
}

// The same in a user action of its own: the event loop turns between two actions.
QStringList recalculated(Session &session)
{
    QCoreApplication::processEvents();
    return calculatedAgain(session);
}

Database &serverDatabase(Session &session)
{
    // The cast is not checked at run time, so the Session's connection must have a CountingServer
    // behind it.
    return static_cast<CountingServer *>(session.connection.appServer())->server().database();
}

// Runs `statements` in a process of their own, as another user's program would, through the
// engine's own command-line client. Returns what went wrong; empty when all ran.
QString runInAnotherProcess(const TestDatabase &database, const QStringList &statements)
{
    QProcess process;
    QStringList arguments;
    if (database.backend() == Backend::SQLite) {
        // -bail makes sqlite3 stop at the first failing statement; all of them go in as one
        // argument, so a BEGIN and its COMMIT share a connection.
        arguments << QStringLiteral("-bail") << database.sqliteFile()
                  << statements.join(QStringLiteral(";\n"));
        process.start(QStringLiteral("sqlite3"), arguments);
    } else {
        // -X skips the user's start-up file, and ON_ERROR_STOP makes a failing statement end psql
        // with an error code. The -c statements run one after another in one session, so a BEGIN
        // and a COMMIT given apart still enclose the writes between them. The argument with
        // dbname= is a connection string.
        arguments << QStringLiteral("-X") << QStringLiteral("-q")
                  << QStringLiteral("--set=ON_ERROR_STOP=1")
                  << postgresConnectionString() + QStringLiteral(" dbname=")
                + database.settings().database;
        for (const QString &statement : statements)
            arguments << QStringLiteral("-c") << statement;
        process.start(QStringLiteral("psql"), arguments);
    }
    // False after 60 seconds, and also when the client could not be started, for which errorString
    // gives the reason.
    if (!process.waitForFinished(60000))
        return QStringLiteral("the other process did not finish: ") + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromLocal8Bit(process.readAllStandardError());
    return {};
}

const QString renamed = QStringLiteral(
    "UPDATE NM_CTACO SET NOM_CUEN = 'SUELDOS Y SALARIOS' WHERE COD_EMPR = 1 AND COD_CUEN = '510506'");
// Stands for the server's own connection on PostgreSQL.
const QString serverSession = QStringLiteral("%SERVER_PID%");

} // namespace

class TestNameFreshness : public QObject {
    Q_OBJECT
private slots:
    void aNameChangedElsewhereShowsAtTheNextCalculation_data();
    void aNameChangedElsewhereShowsAtTheNextCalculation();
    void aCalculationWhenNothingChangedSendsNoStatement_data() { addBackendRows(); }
    void aCalculationWhenNothingChangedSendsNoStatement();
    void aRuleOfCodesNotAskedBeforeIsNamedFromTheMastersRead_data() { addBackendRows(); }
    void aRuleOfCodesNotAskedBeforeIsNamedFromTheMastersRead();
    void theNamesAfterAPostAreAnsweredFromTheMastersRead_data() { addBackendRows(); }
    void theNamesAfterAPostAreAnsweredFromTheMastersRead();
    void aMasterChangedByThisConnectionAfterAPostShowsAtTheNextCalculation_data()
    {
        addBackendRows();
    }
    void aMasterChangedByThisConnectionAfterAPostShowsAtTheNextCalculation();
};

void TestNameFreshness::aNameChangedElsewhereShowsAtTheNextCalculation_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("byTheServer"); // written through the server's own connection
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("names");
    const QString expense = QStringLiteral("ADMINISTRACIÓN");
    const QString account = QStringLiteral("SUELDOS");
    const QString counterAccount = QStringLiteral("SALARIOS POR PAGAR");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *name) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData()) << backend;
        };
        // Only the second name changes; the fourth is empty from the start, because the test's
        // rule has item 5 and no concept is coded 5.
        row("another process renames an account")
            << false << QStringList { renamed }
            << QStringList { expense, QStringLiteral("SUELDOS Y SALARIOS"), counterAccount, "" };
        row("another process deletes an expense")
            << false
            << QStringList { QStringLiteral(
                   "DELETE FROM NM_GACON WHERE COD_EMPR = 1 AND COD_GAST = 10") }
            << QStringList { "", account, counterAccount, "" };
        // The reverse case: the earlier answer was that concept 5 does not exist, and that answer
        // too must not be kept once the concept is inserted.
        row("another process inserts the rule's concept")
            << false
            << QStringList { QStringLiteral(
                   "INSERT INTO NM_CONCE VALUES (1, 5, 'PRIMA DE SERVICIOS', 'D')") }
            << QStringList { expense, account, counterAccount, "PRIMA DE SERVICIOS" };
        // The concept renamed here is 1, not the rule's 5, so only the account name may change.
        // The change must be noticed although it is not the only write of its transaction.
        row("another process renames an account in a transaction with other writes")
            << false
            << QStringList { QStringLiteral("BEGIN"),
                   QStringLiteral("UPDATE NM_CONCE SET NOM_CONC = 'BASICO' WHERE COD_CONC = 1"),
                   renamed, QStringLiteral("COMMIT") }
            << QStringList { expense, QStringLiteral("SUELDOS Y SALARIOS"), counterAccount, "" };
        row("the server's own connection renames an account")
            << true << QStringList { renamed }
            << QStringList { expense, QStringLiteral("SUELDOS Y SALARIOS"), counterAccount, "" };
        // Both account names go empty with this one statement, as account and counter-account are
        // looked up in the same master.
        row("the server's own connection deletes every account at once")
            << true << QStringList { QStringLiteral("DELETE FROM NM_CTACO") }
            << QStringList { expense, "", "", "" };
        // The first statement ends the server's database connection and the second renames the
        // account, so the change is made by someone else around the time the server is cut off;
        // the new name must still show.
        if (backend == Backend::PostgreSQL)
            row("the connection is dropped and an account renamed before it is back")
                << false
                << QStringList { QStringLiteral("SELECT pg_terminate_backend(%1)")
                                     .arg(serverSession),
                       renamed }
                << QStringList { expense, QStringLiteral("SUELDOS Y SALARIOS"), counterAccount,
                       "" };
    }
}

void TestNameFreshness::aNameChangedElsewhereShowsAtTheNextCalculation()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(bool, byTheServer);
    QFETCH(QStringList, statements);
    QFETCH(QStringList, names);
    seedMasters(database.database());
    storeRule(database.database(), 5, 10, QStringLiteral("C"));
    storeRule(database.database(), 8, 20, QStringLiteral("C"));
    Session session(database);
    Database &server = serverDatabase(session);
    QCOMPARE(recalculated(session),
        QStringList({ QStringLiteral("ADMINISTRACIÓN"), "SUELDOS", "SALARIOS POR PAGAR", "" }));
    // Answered from what the server read: the change below is what makes it read again.
    const quint64 before = server.statementsRun();
    // The event loop does not turn here: within the same action not even the question whether
    // anything changed is allowed, so the count must not move at all.
    calculatedAgain(session);
    QCOMPARE(server.statementsRun(), before);

    if (byTheServer) {
        for (const QString &statement : std::as_const(statements))
            server.run(statement);
    } else {
        // The process number is asked on the server's own connection, since that is the one to be
        // ended; any other would give its own number.
        QSqlQuery pid(server.connection());
        for (QString &statement : statements)
            if (statement.contains(serverSession)) {
                QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
                statement.replace(serverSession, pid.value(0).toString());
            }
        const QString failure = runInAnotherProcess(database, statements);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QCOMPARE(recalculated(session), names);
    requestLog().clear();
    QCOMPARE(errorOf([&] { recalculated(session); }), QString());
    QCOMPARE(namesOf(session), names);
}

void TestNameFreshness::aCalculationWhenNothingChangedSendsNoStatement()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    storeRule(database.database(), 8, 20, QStringLiteral("C"));
    Session session(database);
    Database &server = serverDatabase(session);
    const QStringList names { QStringLiteral("ADMINISTRACIÓN"), "SUELDOS", "SALARIOS POR PAGAR",
        QStringLiteral("SUELDO BÁSICO") };
    requestLog().clear();
    QCOMPARE(recalculated(session), names);
    // Measured rather than written as a number, because a recalculation visits the last rule as
    // well as the first; it must be at least 4, one per name.
    const qsizetype requestsPerCalculation = requestLog().size();
    QVERIFY(requestsPerCalculation >= 4);

    const quint64 before = server.statementsRun();
    requestLog().clear();
    for (int calculation = 0; calculation < 3; ++calculation)
        QCOMPARE(calculatedAgain(session), names);
    QCOMPARE(server.statementsRun(), before);
    // The module still asked for every name: only the server's answer changed.
    QCOMPARE(requestLog().size(), 3 * requestsPerCalculation);

    // A user action of its own may ask whether anything changed, once.
    for (int action = 1; action <= 3; ++action) {
        QCOMPARE(recalculated(session), names);
        // The allowance adds up: after the first action at most 1 statement since `before`, after
        // the third at most 3.
        QVERIFY(server.statementsRun() - before <= quint64(action));
    }
}

// The first rule's names read each master of the company whole: the next rule's codes, never
// asked before, cost no statement but the action's one question whether anything changed.
void TestNameFreshness::aRuleOfCodesNotAskedBeforeIsNamedFromTheMastersRead()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '110505', 'CAJA GENERAL')"));
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '220505', 'PROVEEDORES')"));
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    // The second rule shares no code with the first: item 8, expense 20 and two accounts of its
    // own, so nothing already answered for the first can name it.
    storeRule(database.database(), 8, 20, QStringLiteral("C"), QStringLiteral("110505"),
        QStringLiteral("220505"));
    Session session(database);
    Database &server = serverDatabase(session);
    QCoreApplication::processEvents();
    session.rules.QryNmIcimp->first();
    QCOMPARE(namesOf(session),
        QStringList({ QStringLiteral("ADMINISTRACIÓN"), "SUELDOS", "SALARIOS POR PAGAR",
            QStringLiteral("SUELDO BÁSICO") }));

    QCoreApplication::processEvents();
    // Taken after the event loop turned and before last(), so the count holds only what naming the
    // second rule costs.
    const quint64 before = server.statementsRun();
    requestLog().clear();
    session.rules.QryNmIcimp->last();
    QCOMPARE(
        namesOf(session), QStringList({ "VENTAS", "CAJA GENERAL", "PROVEEDORES", "COMISIONES" }));
    QVERIFY(requestLog().size() >= 4);
    QVERIFY(server.statementsRun() - before <= 1);
}

// A post writes the rule and its history, never a master: the names typed next are answered from
// the masters read before it, on SQLite without any statement, on PostgreSQL with at most the
// action's one question whether anything changed.
void TestNameFreshness::theNamesAfterAPostAreAnsweredFromTheMastersRead()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    Session session(database);
    Database &server = serverDatabase(session);
    const QStringList names { QStringLiteral("ADMINISTRACIÓN"), "SUELDOS", "SALARIOS POR PAGAR",
        QStringLiteral("SUELDO BÁSICO") };
    QCOMPARE(recalculated(session), names);

    session.typeNew({ "8", "20", "510506", "250505", "NUEVA" });
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->postAndApply(); }), QString());
    QCoreApplication::processEvents();
    const quint64 before = server.statementsRun();
    // The two accounts are swapped against the rule just posted, so SUELDOS and SALARIOS POR PAGAR
    // must change places.
    session.typeNew({ "1", "20", "250505", "510506", "OTRA" });
    QCOMPARE(namesOf(session),
        QStringList(
            { "VENTAS", "SALARIOS POR PAGAR", "SUELDOS", QStringLiteral("SUELDO BÁSICO") }));
    // Compared exactly: 0 on SQLite and 1 on PostgreSQL, where a second statement would mean that
    // a master was read again.
    QCOMPARE(server.statementsRun() - before, quint64(backend == Backend::SQLite ? 0 : 1));
    session.rules.QryNmIcimp->cancel();
}

// What this connection writes to a master after a post is seen at once, the post's own
// writes notwithstanding; only that master is read again.
void TestNameFreshness::aMasterChangedByThisConnectionAfterAPostShowsAtTheNextCalculation()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    Session session(database);
    Database &server = serverDatabase(session);
    QCOMPARE(recalculated(session).at(1), QStringLiteral("SUELDOS"));
    session.typeNew({ "8", "20", "510506", "250505", "NUEVA" });
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->postAndApply(); }), QString());

    server.run(renamed);
    const quint64 before = server.statementsRun();
    QCOMPARE(recalculated(session).at(1), QStringLiteral("SUELDOS Y SALARIOS"));
    // One statement reads the accounts again, and PostgreSQL adds the question whether anything
    // changed, which makes 2. Reading a second master again would give 2 and 3.
    QCOMPARE(server.statementsRun() - before, quint64(backend == Backend::SQLite ? 1 : 2));
}

QTEST_MAIN(TestNameFreshness)
#include "tst_namefreshness.moc"
