// `vardel settings` and `vardel pending` as a script runs them, and the walk through the demo
// with approval on for company 1: clerk A's change waits and the rule stays as it was, A cannot
// approve it, B does, the rule changes and its history names both; a change entered today to
// take effect tomorrow is not in force today, and is once `vardel pending apply --due` runs with
// the clock past that date.

#include "CommandRunner.h"
#include "CommandTable.h"
#include "PendingChanges.h"
#include "PendingTerms.h"
#include "ShellCommand.h"
#include "TestDatabase.h"
#include "TestRole.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace VardelTest;

namespace {

// The account the simulation of the example payroll posts line 5 (overtime, C 2/10) to.
QString postedOvertimeAccount(const QByteArray &listing)
{
    // MultilineOption lets ^ match at the start of each line of the listing, not only at its first
    // character. The numbers are parted by any run of blanks, and the next word is captured: "5  C
    // 2  10  510515" gives 510515.
    static const QRegularExpression line(
        QStringLiteral("^5\\s+C\\s+2\\s+10\\s+(\\S+)"), QRegularExpression::MultilineOption);
    // A listing without such a line gives an empty string, so a simulation that failed or printed
    // something else fails the caller's comparison with an account.
    return line.match(QString::fromUtf8(listing)).captured(1);
}

} // namespace

class TestPendingCommand : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so none of them has to check
    // the folder again.
    void initTestCase() { QVERIFY(m_home.isValid()); }
    void theDemoWalk_data() { addBackendRows(); }
    void theDemoWalk();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();

private:
    // A clerk's run: on PostgreSQL through their own role's login.
    ShellRun as(const TestRole *role, const TestDatabase &database, QStringList arguments);
    // Writes content to a new file below m_home and gives its path, or an empty string when the
    // file cannot be opened or written in full.
    QString file(const QByteArray &content);

    // Handed to every shell run and holds the CSV files; the folder and its contents go when the
    // test object does.
    QTemporaryDir m_home;
    // Raised before each file name is made, so the names run reglas-1.csv, reglas-2.csv and no
    // import file overwrites an earlier one, even across the rows of the walk.
    int m_files = 0;
};

// Runs one command for a clerk, with the database option put in here so that callers leave it out.
// A null role means the test database itself, where only --user tells the clerks apart.
ShellRun TestPendingCommand::as(
    const TestRole *role, const TestDatabase &database, QStringList arguments)
{
    const QString db = role ? postgresArgument(role->settings()) : databaseArgument(database);
    // The option goes right behind the subcommand's name: { pending, list, --company, 1 } becomes
    // { pending, --db, <database>, list, --company, 1 }. The list therefore needs at least the
    // subcommand, and must not bring a --db of its own.
    arguments.insert(1, QStringLiteral("--db"));
    arguments.insert(2, db);
    if (!role)
        return runShell(arguments, m_home.path(), &database);
    // The role's password is passed beside the arguments, taken from the same settings as the
    // connection.
    return runShellWhile(arguments, m_home.path(), role->settings().password, [] { return true; });
}

QString TestPendingCommand::file(const QByteArray &content)
{
    const QString path = m_home.filePath(QStringLiteral("reglas-%1.csv").arg(++m_files));
    QFile out(path);
    // A short write counts as a failure too. What is still buffered reaches the disk when out is
    // destroyed on return, before the caller can start the shell on the path.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return {};
    return path;
}

// Each step builds on the state the one before left in the database. The changes are addressed by
// fixed numbers, 1 for the first import and 2 for the second, so another proposal put in between
// would shift them.
void TestPendingCommand::theDemoWalk()
{
    // The demo content is what the expected values rest on: company 1 with its rule C 2/10 posting
    // to 510515 at the start.
    VARDEL_TEST_DATABASE(database, Content::Demo);
    // Both roles stay null on any backend but PostgreSQL, and as() then falls back to the database
    // itself.
    std::unique_ptr<TestRole> roleA;
    std::unique_ptr<TestRole> roleB;
    if (database.backend() == Backend::PostgreSQL) {
        // A and B get the same rights, so the refusal A meets further down cannot come from
        // holding fewer than B.
        roleA = std::make_unique<TestRole>(
            database, QStringLiteral("nomina_a"), RoleRights::EditLevel, QStringLiteral("clave-a"));
        roleB = std::make_unique<TestRole>(
            database, QStringLiteral("nomina_b"), RoleRights::EditLevel, QStringLiteral("clave-b"));
    }
    const QStringList company { QStringLiteral("--company"), QStringLiteral("1") };
    const QString amounts = QStringLiteral(VARDEL_EXAMPLES_DIR "/simulacion-empresa-1.csv");
    // Starts a new run at each call, so every comparison below sees the rules as the database
    // holds them at that moment.
    const auto simulate = [&] {
        return as(roleA.get(), database,
            QStringList { QStringLiteral("simulate") } + company
                + QStringList { QStringLiteral("--amounts"), amounts });
    };

    // This has to come before the first import, which is expected to wait for approval.
    const ShellRun settings
        = runShell({ QStringLiteral("settings"), QStringLiteral("--db"), databaseArgument(database),
                       QStringLiteral("--company"), QStringLiteral("1"),
                       QStringLiteral("--approval"), QStringLiteral("on") },
            m_home.path(), &database);
    // Compared before the exit code, here and below, so that a failed run reports its own message
    // and not just a number.
    QCOMPARE(settings.err, QString());
    QCOMPARE(settings.exitCode, 0);
    QVERIFY(QString::fromUtf8(settings.out).contains(PendingTerms::approvalLabel(true)));

    // Clerk A changes the overtime's account: it waits, the rules in force stay.
    const ShellRun proposed = as(roleA.get(), database,
        QStringList { QStringLiteral("import") } + company
            + QStringList { QStringLiteral("--user"), QStringLiteral("ANA"),
                file("tipo,concepto,gasto,cuenta,contrapartida\nC,2,10,510506,250505\n") });
    QCOMPARE(proposed.err, QString());
    QCOMPARE(proposed.exitCode, 0);
    QVERIFY(QString::fromUtf8(proposed.out).contains(PendingTerms::proposed(1, true)));
    // The import named 510506; the simulation still posting to 510515 shows that a waiting change
    // has no part in it.
    QCOMPARE(postedOvertimeAccount(simulate().out), QStringLiteral("510515"));
    const ShellRun listed = as(roleA.get(), database,
        QStringList { QStringLiteral("pending"), QStringLiteral("list") } + company);
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.out.contains("Cambio 1: Espera aprobación. Propuso ANA")
            && listed.out.contains("510515 -> 510506"),
        listed.out.constData());

    // A cannot approve it; B does.
    const QStringList approve = QStringList { QStringLiteral("pending"), QStringLiteral("approve") }
        + company + QStringList { QStringLiteral("--id"), QStringLiteral("1") };
    const ShellRun own
        = as(roleA.get(), database, approve + QStringList { QStringLiteral("--user"), "ANA" });
    // A refusal by the approval rule ends with 1, while a wrong command line ends with 2, as
    // usageErrorsExitTwo checks.
    QCOMPARE(own.exitCode, 1);
    QVERIFY2(own.err.contains(PendingTerms::ownProposal), qPrintable(own.err));
    // The refused approval must also have left the rule alone, which its message would not show.
    QCOMPARE(postedOvertimeAccount(simulate().out), QStringLiteral("510515"));
    const ShellRun approved
        = as(roleB.get(), database, approve + QStringList { QStringLiteral("--user"), "LUIS" });
    QCOMPARE(approved.err, QString());
    QCOMPARE(approved.exitCode, 0);
    // The first change carries no date, so B's approval puts it in force at once: 510515 becomes
    // 510506.
    QCOMPARE(postedOvertimeAccount(simulate().out), QStringLiteral("510506"));

    // The rule's history shows A as proposer and B as approver.
    const ShellRun history = as(roleA.get(), database,
        QStringList { QStringLiteral("history") } + company
            + QStringList { QStringLiteral("--rule"), QStringLiteral("C:2:10"),
                QStringLiteral("--format"), QStringLiteral("json") });
    QCOMPARE(history.exitCode, 0);
    // Output that is no JSON array parses to an empty one, which the next check catches before
    // last() is called; last() must not be called on an empty array.
    const QJsonArray entries = QJsonDocument::fromJson(history.out).array();
    QVERIFY(!entries.isEmpty());
    const QJsonObject last = entries.last().toObject();
    QCOMPARE(last.value(QStringLiteral("field")).toString(), QStringLiteral("COD_CUEN"));
    // The entry's user is the one whose run changed the rule, here the approver; the clerk who
    // entered the change is kept in proposer.
    QCOMPARE(last.value(QStringLiteral("user")).toString(), QStringLiteral("LUIS"));
    // A missing field would read as 0, so this also fails when the entry has no link to its
    // proposal.
    QCOMPARE(last.value(QStringLiteral("proposal")).toInteger(), 1);
    QCOMPARE(last.value(QStringLiteral("proposer")).toString(), QStringLiteral("ANA"));
    QCOMPARE(last.value(QStringLiteral("approver")).toString(), QStringLiteral("LUIS"));

    // Entered today to take effect tomorrow, and approved: not in force today.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    // The account 720506 differs from both earlier ones, so each simulation below tells which of
    // the three states is in force.
    const ShellRun dated = as(roleA.get(), database,
        QStringList { QStringLiteral("import") } + company
            + QStringList { QStringLiteral("--user"), QStringLiteral("ANA"),
                QStringLiteral("--effective-from"), tomorrow.toString(Qt::ISODate),
                file("tipo,concepto,gasto,cuenta,contrapartida\nC,2,10,720506,250505\n") });
    QCOMPARE(dated.err, QString());
    QCOMPARE(dated.exitCode, 0);
    const ShellRun approvedForDate = as(roleB.get(), database,
        QStringList { QStringLiteral("pending"), QStringLiteral("approve") } + company
            + QStringList { QStringLiteral("--id"), QStringLiteral("2"), QStringLiteral("--user"),
                QStringLiteral("LUIS") });
    QCOMPARE(approvedForDate.exitCode, 0);
    QVERIFY(QString::fromUtf8(approvedForDate.out)
                .contains(PendingTerms::approvedForDate(2, tomorrow)));
    // Still with today's date: the approved change must be left for later, so nothing is applied
    // and the rule stays at 510506.
    const ShellRun today = as(roleB.get(), database,
        { QStringLiteral("pending"), QStringLiteral("apply"), QStringLiteral("--due") });
    QCOMPARE(today.exitCode, 0);
    QVERIFY(QString::fromUtf8(today.out).contains(PendingTerms::appliedDue(0)));
    QCOMPARE(postedOvertimeAccount(simulate().out), QStringLiteral("510506"));
    // As of tomorrow, the rules as they will be.
    const ShellRun asOfTomorrow = as(roleA.get(), database,
        QStringList { QStringLiteral("simulate") } + company
            + QStringList { QStringLiteral("--amounts"), amounts, QStringLiteral("--as-of"),
                tomorrow.toString(Qt::ISODate) });
    QCOMPARE(asOfTomorrow.err, QString());
    // The run above applied nothing, so 720506 comes from working out the rules for the date
    // asked, not from a changed rule.
    QCOMPARE(postedOvertimeAccount(asOfTomorrow.out), QStringLiteral("720506"));

    // The timer's run once the clock is past that date: the command in this process, whose
    // clock stands a minute into tomorrow.
    PendingChanges::setProcessClock([tomorrow] { return tomorrow.startOfDay().addSecs(60); });
    // The command below runs in this process and not through as(), so the password of the role it
    // connects with is put in the environment.
    if (roleB)
        qputenv("VARDEL_PASSWORD", roleB->settings().password.toUtf8());
    std::unique_ptr<QCoreApplication> application;
    // Unlike the lists given to runShell, this one starts with the program's name, as a real
    // command line does.
    const int status = runSubcommand(*findCommand(commandTable(), QStringLiteral("pending")),
        { QStringLiteral("vardel"), QStringLiteral("pending"), QStringLiteral("apply"),
            QStringLiteral("--due"), QStringLiteral("--db"),
            roleB ? postgresArgument(roleB->settings()) : databaseArgument(database) },
        application);
    // The clock is put back before the first check: a failing QCOMPARE leaves the function at
    // once, and the next row would then run with tomorrow's clock.
    PendingChanges::setProcessClock({});
    QCOMPARE(status, 0);
    // No --as-of this time and the clock is back at today, so 720506 can only come from the rule
    // as apply stored it.
    QCOMPARE(postedOvertimeAccount(simulate().out), QStringLiteral("720506"));
}

// Each row leaves out or spoils one thing, and the complaint is the text that must name it.
void TestPendingCommand::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    const QString db = QStringLiteral("sqlite:") + QDir::temp().filePath(QStringLiteral("x"));
    QTest::newRow("an unknown action") << QStringList { QStringLiteral("pending"),
        QStringLiteral("borrar") } << QStringLiteral("list, approve, reject, renew o apply");
    // Database, company and number are all given, so the missing reason is the one thing left to
    // complain about.
    QTest::newRow("a rejection without a reason") << QStringList { QStringLiteral("pending"),
        QStringLiteral("reject"), QStringLiteral("--db"), db, QStringLiteral("--company"),
        QStringLiteral("1"), QStringLiteral("--id"), QStringLiteral("3") }
                                                  << PendingTerms::reasonNeeded.toString();
    QTest::newRow("an approval without the change's number")
        << QStringList { QStringLiteral("pending"), QStringLiteral("approve"),
               QStringLiteral("--db"), db, QStringLiteral("--company"), QStringLiteral("1") }
        << QStringLiteral("--id");
    QTest::newRow("apply without --due") << QStringList { QStringLiteral("pending"),
        QStringLiteral("apply"), QStringLiteral("--db"), db }
                                         << QStringLiteral("--due");
    QTest::newRow("an approval setting neither on nor off") << QStringList {
        QStringLiteral("settings"), QStringLiteral("--company"), QStringLiteral("1"),
        QStringLiteral("--db"), db, QStringLiteral("--approval"), QStringLiteral("si")
    } << QStringLiteral("--approval");
}

// Needs no test database: the command line alone must be enough for the refusal.
void TestPendingCommand::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const ShellRun run = runShell(arguments, m_home.path());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(complaint), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestPendingCommand)
#include "tst_pendingcommand.moc"
