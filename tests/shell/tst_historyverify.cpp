// `vardel history --verify` as a script runs it: the verdict on the history's seal chain and an
// exit status that tells a chain that holds from one that breaks and from a usage error.

#include "ChainMessages.h"
#include "Exceptions.h"
#include "ShellCommand.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// Runs one statement straight on the database's connection, past the shell command. A statement
// that fails throws with its own text and the driver's, so a mistyped tampering statement can't
// leave the history intact and let the test judge it as altered.
void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    if (!query.exec(statement))
        throw Exception(statement + u'\n' + query.lastError().text());
}

} // namespace

class TestHistoryVerify : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs none of the other test functions when this check fails, so they can rely on
    // m_home having a path.
    void initTestCase() { QVERIFY(m_home.isValid()); }
    void theVerdictNamesTheRowWhereTheChainBreaks_data();
    void theVerdictNamesTheRowWhereTheChainBreaks();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();

private:
    ShellRun verify(const TestDatabase &database);

    // Its path goes to each runShell call here. QTemporaryDir deletes the directory together with
    // the test object.
    QTemporaryDir m_home;
};

// The chain test calls this before and after the tampering with identical arguments, so a
// different verdict can only come from the statements run in between.
ShellRun TestHistoryVerify::verify(const TestDatabase &database)
{
    return runShell({ QStringLiteral("history"), QStringLiteral("--verify"), QStringLiteral("--db"),
                        databaseArgument(database) },
        m_home.path(), &database);
}

void TestHistoryVerify::theVerdictNamesTheRowWhereTheChainBreaks_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("tampering");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("verdict");
    // The history has ten rows, so this clears the seals of 7 to 10 and leaves those of 1 to 6.
    // After a removal and renumbering it clears 7 to 9.
    const QString emptySealsFrom7
        = QStringLiteral("UPDATE NM_ICIMP_HIST SET HAS_HIST = NULL WHERE SEC_HIST >= 7");
    for (Backend backend : availableBackends()) {
        // Where the server seals, it had sealed them; where the triggers do, they wrote none.
        const QString unsealed7 = backend == Backend::SQLite ? ChainMessages::sealRemoved(7)
                                                             : ChainMessages::unsealed(7);
        const auto add = [backend](const char *name, const QStringList &tampering, int exitCode,
                             const QString &verdict) {
            QTest::newRow(rowName(name, backend).constData())
                << backend << tampering << exitCode << verdict;
        };
        add("an untouched history holds", {}, 0, ChainMessages::holds(10));
        add("an edited row is named",
            { QStringLiteral("UPDATE NM_ICIMP_HIST SET VAL_NUEV = '1' WHERE SEC_HIST = 3") }, 1,
            ChainMessages::changed(3));
        add("a removed row is named",
            { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST = 8") }, 1,
            ChainMessages::missing(8));
        add("an edited row whose seal and those after it were emptied is named",
            { QStringLiteral("UPDATE NM_ICIMP_HIST SET VAL_NUEV = '1' WHERE SEC_HIST = 7"),
                emptySealsFrom7 },
            1, unsealed7);
        // Once row 7 is gone, rows 8, 9 and 10 go to 1008, 1009 and 1010, then to 7, 8 and 9. The
        // detour by 1000 keeps new numbers clear of those still in use during the update. The
        // numbering ends without a gap, so only the empty seals are left to tell.
        add("a removed row whose followers were renumbered and their seals emptied is named",
            { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST = 7"),
                QStringLiteral(
                    "UPDATE NM_ICIMP_HIST SET SEC_HIST = SEC_HIST + 1000 WHERE SEC_HIST > 7"),
                QStringLiteral(
                    "UPDATE NM_ICIMP_HIST SET SEC_HIST = SEC_HIST - 1001 WHERE SEC_HIST > 1000"),
                emptySealsFrom7 },
            1, unsealed7);
        // Rows 8 to 10 keep their seals here, unlike in the two cases above, yet the verdict
        // expected is the same.
        add("a seal emptied between sealed rows is named",
            { QStringLiteral("UPDATE NM_ICIMP_HIST SET HAS_HIST = NULL WHERE SEC_HIST = 7") }, 1,
            unsealed7);
        // Rows 1 to 6 still follow one another without a gap, and no later row is left to show
        // that 7 is missing. The other backends get no such row.
        if (backend == Backend::SQLite)
            add("the last rows removed are named where the server seals",
                { QStringLiteral("DELETE FROM NM_ICIMP_HIST WHERE SEC_HIST >= 7") }, 1,
                ChainMessages::missing(7));
    }
}

void TestHistoryVerify::theVerdictNamesTheRowWhereTheChainBreaks()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QStringList, tampering);
    QFETCH(int, exitCode);
    QFETCH(QString, verdict);
    // Two rules of five fields each, written by another program.
    for (int item : { 1, 2 })
        run(database.database(),
            QStringLiteral("INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, "
                           "TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %1, '510506', 10, "
                           "'C', 'PRUEBA', '2024-02-01 08:00:00.000', 'A')")
                .arg(item));
    // The tampering has to come after this run. It also fixes the starting point: two rules of
    // five fields make ten history rows, and their chain holds.
    const ShellRun first = verify(database); // seals what another program wrote
    QCOMPARE(first.err, QString());
    QCOMPARE(QString::fromUtf8(first.out), ChainMessages::holds(10) + u'\n');
    for (const QString &statement : tampering)
        run(database.database(), statement);

    const ShellRun result = verify(database);
    QCOMPARE(result.err, QString());
    // The comparison is exact, so the verdict and its line end must be the whole output; an extra
    // line fails the test.
    QCOMPARE(QString::fromUtf8(result.out), verdict + u'\n');
    QCOMPARE(result.exitCode, exitCode);
}

void TestHistoryVerify::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("a listing option beside --verify") << QStringList { QStringLiteral("--verify"),
        QStringLiteral("--db"), QStringLiteral("sqlite:x.sqlite"), QStringLiteral("--company"),
        QStringLiteral("1") } << QStringLiteral("solo lleva --db, no --company");
    QTest::newRow("--verify without a database")
        << QStringList { QStringLiteral("--verify") }
        << QStringLiteral("history --verify necesita --db");
}

// Puts `history` before the row's arguments. The complaint is searched for as a part of the error
// output, which may hold more text around it, while standard output must stay empty so that a
// script never reads a usage error as a verdict.
void TestHistoryVerify::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const ShellRun result
        = runShell(QStringList { QStringLiteral("history") } + arguments, m_home.path());
    QVERIFY2(result.err.contains(complaint), qPrintable(result.err));
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(result.exitCode, 2);
}

// This main creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestHistoryVerify)
#include "tst_historyverify.moc"
