// Several users on one database: a change to a rule someone else changed since it was read is
// refused with the conflict message and stays on screen; two editors racing in two processes lose
// no update, insert no key twice and never leave a general expense beside another rule of the
// same item, their first writes made at once (the server refuses one of the two); SQLite waits for
// another writer's lock instead of failing at once. On PostgreSQL writers of different companies do
// not wait for each other: a small import commits while a large one of another company is half
// written, and the history numbers them in commit order.

#include "RuleSession.h"

#include "HistoryChain.h"
#include "RuleImport.h"
#include "ShellCommand.h"
#include "SqlProvider.h"
#include "TestDatabase.h"
#include "TestRole.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace Reliability;
using namespace VardelTest;

namespace {

// Goes to both editors as an argument and is the total their reports must add up to, so the checks
// below hold for another value too. It also fixes the item range of the general/particular race:
// 700 up to but not including 740.
constexpr int iterations = 40;

struct EditorReport {
    int increments = -1;
    int conflicts = -1;
    int inserted = -1;
    int duplicates = -1;
    int errors = -1;
    QString first; // how its first write, made at once with the other editor's, ended
};

EditorReport parseReport(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral("increments=(\\d+) conflicts=(\\d+) inserted=(\\d+) duplicates=(\\d+) "
                       "errors=(\\d+) first=(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return {};
    return { match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
        match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6) };
}

struct RaceReport {
    int inserted = -1;
    int refused = -1;
    int caught = -1;
    int errors = -1;
    QString first;
};

RaceReport parseRaceReport(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral("inserted=(\\d+) refused=(\\d+) caught=(\\d+) errors=(\\d+) first=(\\w+)"));
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return {};
    return { match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
        match.captured(4).toInt(), match.captured(5) };
}

QString editorProgram()
{
    return qEnvironmentVariable("VARDEL_BIN_DIR") + QStringLiteral("/vardel_concurrent_editor");
}

struct EditorRun {
    int exitCode = -1; // -1 when it crashed or did not end
    QString out;
    QString err;
};

// Runs two editors on `settings` at once, the one with `extra[0]` after the common arguments,
// the other with `extra[1]`, and waits for both. They meet before their first writes.
std::array<EditorRun, 2> runTwoEditors(
    const ConnectionSettings &settings, const std::array<QStringList, 2> &extra)
{
    const QTemporaryDir meeting;
    QProcess editors[2];
    for (int i = 0; i < 2; ++i)
        editors[i].start(editorProgram(),
            QStringList { settings.protocol, settings.server, settings.database, settings.user,
                QString::number(iterations), meeting.path() }
                + extra[i]);
    std::array<EditorRun, 2> runs;
    for (int i = 0; i < 2; ++i) {
        if (editors[i].state() != QProcess::NotRunning && !editors[i].waitForFinished(300000))
            continue;
        if (editors[i].exitStatus() == QProcess::NormalExit)
            runs[i].exitCode = editors[i].exitCode();
        runs[i].out = QString::fromLocal8Bit(editors[i].readAllStandardOutput());
        runs[i].err = QString::fromLocal8Bit(editors[i].readAllStandardError());
    }
    return runs;
}

// The two outcomes, in the order of their names.
QStringList bothOf(const QString &one, const QString &other)
{
    QStringList both { one, other };
    both.sort();
    return both;
}

// Runs a statement that yields a single number, such as SELECT COUNT(*), directly through the
// provider and not through the session's rule data set. The result does not depend on which rules
// that data set has read.
int countOf(RuleSession &session, const QString &statement)
{
    const QList<QVariantList> rows = session.server()
                                         .provider(QStringLiteral("DtsPTemporal"))
                                         ->execute(statement, {})
                                         .rowLists();
    // Anything but one row gives -1, which equals no count, so a comparison with an expected
    // number fails.
    return rows.size() == 1 ? rows.first().first().toInt() : -1;
}

// Reads the counter of one fixed rule from the database at each call, which is why the same
// session can be asked before and after the editors run.
QVariant counterOf(RuleSession &session)
{
    const QList<QVariantList> rows
        = session.server()
              .provider(QStringLiteral("DtsPTemporal"))
              ->execute(QStringLiteral("SELECT CAS_CONT FROM NM_ICIMP WHERE COD_EMPR = 1 AND "
                                       "COD_CONC = 1 AND COD_GAST = 10 AND TIP_CONC = 'C'"),
                  {})
              .rowLists();
    return rows.size() == 1 ? rows.first().first() : QVariant();
}

} // namespace

class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void aChangeToARuleChangedMeanwhileIsRefusedAndKept_data() { addBackendRows(); }
    void aChangeToARuleChangedMeanwhileIsRefusedAndKept();
    void aRuleRemovedMeanwhileIsReportedAsAConflict_data() { addBackendRows(); }
    void aRuleRemovedMeanwhileIsReportedAsAConflict();
    void twoEditorsInTwoProcessesLoseNoUpdateAndDuplicateNoKey_data() { addBackendRows(); }
    void twoEditorsInTwoProcessesLoseNoUpdateAndDuplicateNoKey();
    void aGeneralAndAParticularExpenseInsertedAtOnceNeverStandSideBySide_data()
    {
        addBackendRows();
    }
    void aGeneralAndAParticularExpenseInsertedAtOnceNeverStandSideBySide();
    void sqliteWaitsForAnotherWritersLock();
    void anImportCommitsWhileAnotherCompanysImportHoldsItsTransactionOpen();
};

void TestConcurrency::aChangeToARuleChangedMeanwhileIsRefusedAndKept()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RuleSession first(database.settings());
    RuleSession second(database.settings());
    first.rules().open();
    second.rules().open();
    // Both sessions must have read the rule before either writes. Were the second to read after
    // the first had posted, it would hold the current values and there would be no conflict to
    // refuse.
    QVERIFY(first.locateRule(1, 1, 10, QStringLiteral("C")));
    QVERIFY(second.locateRule(1, 1, 10, QStringLiteral("C")));

    // The first user changes cod_cuen and the second obs_erva. Different fields are used on
    // purpose: the second change is refused because the rule changed at all, not because both
    // touched the same value.
    first.rules().edit();
    first.rules().fieldByName(QStringLiteral("cod_cuen"))->setAsString(QStringLiteral("510515"));
    first.rules().postAndApply();

    DataSet &late = second.rules();
    late.edit();
    late.fieldByName(QStringLiteral("obs_erva"))
        ->setAsString(QStringLiteral("CAMBIO DEL SEGUNDO USUARIO"));
    const QString refusal = errorOf([&] { late.postAndApply(); });

    QCOMPARE(refusal, conflictMessage);
    // The refused record stays in edit state with the typed text, so the user can still read or
    // copy what was written.
    QCOMPARE(late.state(), DataSet::State::Edit);
    QCOMPARE(late.fieldByName(QStringLiteral("obs_erva"))->asString(),
        QStringLiteral("CAMBIO DEL SEGUNDO USUARIO"));
    // A third session shows what the database holds, independent of the rows the two users keep.
    // The first user's account must be there and the remark must still be the original one.
    RuleSession reader(database.settings());
    reader.rules().open();
    QVERIFY(reader.locateRule(1, 1, 10, QStringLiteral("C")));
    QCOMPARE(reader.rules().fieldByName(QStringLiteral("cod_cuen"))->asString(),
        QStringLiteral("510515"));
    QCOMPARE(reader.rules().fieldByName(QStringLiteral("obs_erva"))->asString(),
        QStringLiteral("SUELDOS DEL PERSONAL ADMINISTRATIVO"));

    // Read again, the same change goes through on top of the first user's.
    late.cancel();
    // Closing and opening again fetches the rule with the first user's account. Posting again from
    // the old copy would meet the same conflict. The cursor has to be put on the rule again after
    // opening.
    late.close();
    late.open();
    QVERIFY(second.locateRule(1, 1, 10, QStringLiteral("C")));
    late.edit();
    late.fieldByName(QStringLiteral("obs_erva"))
        ->setAsString(QStringLiteral("CAMBIO DEL SEGUNDO USUARIO"));
    late.postAndApply();
    // The reader's rows date from before the second post, so it has to read again as well.
    reader.rules().close();
    reader.rules().open();
    QVERIFY(reader.locateRule(1, 1, 10, QStringLiteral("C")));
    QCOMPARE(reader.rules().fieldByName(QStringLiteral("cod_cuen"))->asString(),
        QStringLiteral("510515"));
    QCOMPARE(reader.rules().fieldByName(QStringLiteral("obs_erva"))->asString(),
        QStringLiteral("CAMBIO DEL SEGUNDO USUARIO"));
}

void TestConcurrency::aRuleRemovedMeanwhileIsReportedAsAConflict()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    RuleSession first(database.settings());
    RuleSession second(database.settings());
    first.rules().open();
    second.rules().open();
    QVERIFY(first.locateRule(1, 2, 10, QStringLiteral("C")));
    QVERIFY(second.locateRule(1, 2, 10, QStringLiteral("C")));
    // The deletion must have reached the database before the second session posts. Until then that
    // session still shows a rule that no longer exists.
    first.rules().deleteRecord();
    first.rules().applyUpdates();

    second.rules().edit();
    second.rules().fieldByName(QStringLiteral("cod_ctrp"))->setAsString(QStringLiteral("237005"));
    // A missing rule gives the same message as a changed one, and the record again stays in edit
    // state.
    QCOMPARE(errorOf([&] { second.rules().postAndApply(); }), conflictMessage);
    QCOMPARE(second.rules().state(), DataSet::State::Edit);
    QCOMPARE(second.rulesOf(1).size(), first.rulesOf(1).size());
}

void TestConcurrency::twoEditorsInTwoProcessesLoseNoUpdateAndDuplicateNoKey()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QVERIFY2(QFile::exists(editorProgram()), qPrintable(editorProgram()));
    const ConnectionSettings settings = database.settings();
    RuleSession reader(settings);
    const int rulesBefore = int(reader.allRules().size());
    const int counterBefore = counterOf(reader).toInt();

    const std::array<EditorRun, 2> runs = runTwoEditors(settings, {});
    EditorReport reports[2];
    for (int i = 0; i < 2; ++i) {
        reports[i] = parseReport(runs[i].out);
        if (runs[i].exitCode != 0 || reports[i].errors != 0)
            QFAIL(qPrintable(QStringLiteral("editor %1: %2").arg(i + 1).arg(runs[i].err)));
    }
    qInfo(
        "editors: %d and %d increments, %d and %d conflicts, %d and %d inserts, %d and %d duplicates",
        reports[0].increments, reports[1].increments, reports[0].conflicts, reports[1].conflicts,
        reports[0].inserted, reports[1].inserted, reports[0].duplicates, reports[1].duplicates);

    // Both had read the counter when they posted their first increments: the second was refused.
    QCOMPARE(bothOf(reports[0].first, reports[1].first),
        QStringList({ QStringLiteral("conflict"), QStringLiteral("increment") }));
    QCOMPARE(reports[0].increments + reports[0].conflicts, iterations);
    QCOMPARE(reports[1].increments + reports[1].conflicts, iterations);
    // Every increment that was reported as posted is in the counter: none overwrote another.
    QCOMPARE(
        counterOf(reader).toInt(), counterBefore + reports[0].increments + reports[1].increments);
    // Each key of the sequence went in exactly once; the other editor was told it exists.
    QCOMPARE(reports[0].inserted + reports[1].inserted, iterations);
    QCOMPARE(reports[0].duplicates + reports[1].duplicates, iterations);
    QCOMPARE(int(reader.allRules().size()), rulesBefore + iterations);
}

void TestConcurrency::aGeneralAndAParticularExpenseInsertedAtOnceNeverStandSideBySide()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QVERIFY2(QFile::exists(editorProgram()), qPrintable(editorProgram()));
    const ConnectionSettings settings = database.settings();

    // Both go through the same items in the same order, each checking before it inserts as the
    // record rules do: the one a general expense, the other a particular one.
    const QString modes[2] = { QStringLiteral("general"), QStringLiteral("particular") };
    const std::array<EditorRun, 2> runs
        = runTwoEditors(settings, { QStringList { modes[0] }, QStringList { modes[1] } });
    RaceReport reports[2];
    for (int i = 0; i < 2; ++i) {
        reports[i] = parseRaceReport(runs[i].out);
        if (runs[i].exitCode != 0 || reports[i].errors != 0)
            QFAIL(qPrintable(QStringLiteral("%1 editor: %2").arg(modes[i], runs[i].err)));
    }
    qInfo(
        "general: %d inserted, %d refused before posting, %d by the server; particular: %d, %d, %d",
        reports[0].inserted, reports[0].refused, reports[0].caught, reports[1].inserted,
        reports[1].refused, reports[1].caught);

    // Both had checked the first item before either inserted it: the server refused the second.
    QCOMPARE(bothOf(reports[0].first, reports[1].first),
        QStringList({ QStringLiteral("caught"), QStringLiteral("inserted") }));
    for (const RaceReport &report : reports)
        QCOMPARE(report.inserted + report.refused + report.caught, iterations);
    // Each item received exactly one of the two rules: whichever came second was refused.
    QCOMPARE(reports[0].inserted + reports[1].inserted, iterations);
    RuleSession reader(settings);
    QCOMPARE(countOf(reader,
                 QStringLiteral(
                     "SELECT COUNT(*) FROM NM_ICIMP WHERE COD_EMPR = 1 AND TIP_CONC = 'O' AND "
                     "COD_CONC >= 700 AND COD_CONC < %1")
                     .arg(700 + iterations)),
        iterations);
    // No rule with a general expense stands beside another rule of its company, item and letter,
    // in the company the editors write (the demo keeps such a pair, stored before the guard, in
    // another company).
    QCOMPARE(
        countOf(reader,
            QStringLiteral(
                "SELECT COUNT(*) FROM NM_ICIMP R, NM_GACON G WHERE R.COD_EMPR = 1 AND "
                "G.COD_EMPR = R.COD_EMPR AND "
                "G.COD_GAST = R.COD_GAST AND G.TIP_GAST = 'G' AND EXISTS (SELECT 1 FROM NM_ICIMP "
                "O WHERE O.COD_EMPR = R.COD_EMPR AND O.COD_CONC = R.COD_CONC AND O.TIP_CONC = "
                "R.TIP_CONC AND O.COD_GAST <> R.COD_GAST)")),
        0);
}

void TestConcurrency::sqliteWaitsForAnotherWritersLock()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    RuleSession session(database.settings());
    const QList<QVariantList> timeout
        = session.server()
              .provider(QStringLiteral("DtsPTemporal"))
              ->execute(QStringLiteral("SELECT * FROM pragma_busy_timeout"), {})
              .rowLists();
    QCOMPARE(timeout.size(), 1);
    QVERIFY2(timeout.first().first().toInt() >= 1000,
        "a writer waits at least a second for another's lock");

    // Another process takes the write lock and keeps it for a moment.
    QProcess holder;
    holder.start(QStringLiteral("sqlite3"), { database.sqliteFile() });
    if (!holder.waitForStarted())
        QSKIP("sqlite3 is not available to hold a lock");
    // BEGIN IMMEDIATE takes the write lock at once instead of at the first change. "locked" is
    // printed only after the update has run, and the sleep keeps the transaction open for a second
    // before COMMIT.
    holder.write("PRAGMA busy_timeout = 10000;\nBEGIN IMMEDIATE;\n"
                 "UPDATE NM_ICIMP SET CAS_CONT = 7 WHERE COD_EMPR = 1 AND COD_CONC = 4;\n"
                 ".print locked\n.shell sleep 1\nCOMMIT;\n.quit\n");
    // The end of input lets the shell finish after the script.
    holder.closeWriteChannel();
    // The session may only write once the lock is held; otherwise it could finish first and the
    // test would prove nothing. If the shell ends without the word, the wait fails and its error
    // text is shown.
    while (!holder.readAllStandardOutput().contains("locked"))
        QVERIFY2(holder.waitForReadyRead(30000),
            qPrintable(QString::fromLocal8Bit(holder.readAllStandardError())));

    session.rules().open();
    // The new rule belongs to item 7 while the other process changes item 4. It has to wait all
    // the same, because SQLite locks the whole database for writing and not single rows.
    session.typeNewRule(typedRule(1, 7, 1, QStringLiteral("C"), QStringLiteral("ESPERÓ SU TURNO")));
    const QString refusal = errorOf([&] { session.rules().postAndApply(); });

    // An empty text means the post waited for its turn and went through.
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QVERIFY(holder.waitForFinished(30000));
    QCOMPARE(holder.exitCode(), 0);
    RuleSession reader(database.settings());
    reader.rules().open();
    QVERIFY(reader.locateRule(1, 7, 1, QStringLiteral("C")));
    // Both writes must have survived: the new rule above, and here the 7 the other process
    // committed.
    QVERIFY(reader.locateRule(1, 4, 1, QStringLiteral("C")));
    QCOMPARE(reader.rules().fieldByName(QStringLiteral("CAS_CONT"))->asInteger(), 7);
}

void TestConcurrency::anImportCommitsWhileAnotherCompanysImportHoldsItsTransactionOpen()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::Demo);
    TestRole clerk(
        database, QStringLiteral("vardel_importa"), RoleRights::Clerk, QStringLiteral("Importa-5"));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString file = home.filePath(QStringLiteral("una-regla.csv"));
    {
        QFile small(file);
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write("tipo,concepto,gasto,cuenta,contrapartida\nC,3,10,510506,250505\n");
    }
    // The large one: every concept of the third company (which has none) with each particular
    // expense, the last lines first.
    QList<IncomingRule> lines;
    for (const int item : { 22, 21, 20, 6, 5, 4, 3, 2, 1 })
        for (const int expense : { 30, 20, 10 }) {
            IncomingRule rule;
            rule.line = int(lines.size()) + 2;
            rule.itemType = QStringLiteral("C");
            rule.item = QString::number(item);
            rule.expense = QString::number(expense);
            rule.account = QStringLiteral("510506");
            rule.counterAccount = QStringLiteral("250505");
            lines << rule;
        }
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    RuleImport large(&provider);
    const std::optional<ImportPreview> preview
        = large.check({ 3, QStringLiteral("GRANDE"), {}, {} }, lines);
    QVERIFY(preview && preview->canApply());

    // Halfway through the large import's transaction, the small one runs in a process of its
    // own; a third connection watches whether any session of the database waits for a lock.
    const std::unique_ptr<Database> observer = database.openAnother();
    const auto someoneWaits = [&observer] {
        QSqlQuery query(observer->connection());
        return !query.exec(QStringLiteral(
                   "SELECT 1 FROM pg_locks L JOIN pg_stat_activity A ON A.pid = L.pid WHERE NOT "
                   "L.granted AND A.datname = current_database()"))
            || query.next();
    };
    bool waited = false;
    ShellRun small;
    const ApplyResult applied = large.apply(*preview, [&](int done, int total) {
        if (done == total / 2 && small.exitCode < 0 && !waited)
            small = runShellWhile({ QStringLiteral("import"), QStringLiteral("--db"),
                                      postgresArgument(clerk.settings()),
                                      QStringLiteral("--company"), QStringLiteral("1"),
                                      QStringLiteral("--user"), QStringLiteral("PEQUENA"), file },
                home.path(), clerk.settings().password, [&] { return !(waited = someoneWaits()); });
        return true;
    });

    QVERIFY2(!waited, "the small import waited for the large one");
    QCOMPARE(small.err, QString());
    QCOMPARE(small.exitCode, 0);
    QCOMPARE(applied.status, ApplyResult::Status::Applied);
    QCOMPARE(applied.added, int(lines.size()));
    // Numbered as they committed: the small import's rows before the large one's.
    QSqlQuery query(observer->connection());
    QVERIFY(query.exec(QStringLiteral(
        "SELECT MAX(SEC_HIST) FILTER (WHERE COD_EMPR = 1), MIN(SEC_HIST) FILTER (WHERE COD_EMPR = "
        "3), COUNT(*) FILTER (WHERE COD_EMPR = 1 AND ROL_HIST = '%1' AND USU_HIST = 'PEQUENA') "
        "FROM NM_ICIMP_HIST WHERE OPE_HIST = 'A'")
                           .arg(clerk.name())));
    QVERIFY(query.next());
    QVERIFY2(query.value(0).toLongLong() < query.value(1).toLongLong(),
        qPrintable(
            QStringLiteral("%1 %2").arg(query.value(0).toString(), query.value(1).toString())));
    QVERIFY(query.value(2).toInt() > 0);
    const ChainCheck check = HistoryChain::verify(*observer);
    QCOMPARE(check.breaks ? check.breaks->message : QString(), QString());
    // The large import wrote its rules in the order of their keys, whatever the file's order.
    QVERIFY(query.exec(QStringLiteral(
        "SELECT COD_CONC, COD_GAST FROM NM_ICIMP_HIST WHERE COD_EMPR = 3 AND CAM_HIST = 'COD_EMPR' "
        "ORDER BY SEC_HIST")));
    QStringList order;
    while (query.next())
        order << query.value(0).toString() + u'/' + query.value(1).toString();
    QStringList sorted;
    for (const int item : { 1, 2, 3, 4, 5, 6, 20, 21, 22 })
        for (const int expense : { 10, 20, 30 })
            sorted << QStringLiteral("%1/%2").arg(item).arg(expense);
    QCOMPARE(order, sorted);
}

QTEST_MAIN(TestConcurrency)
#include "tst_concurrency.moc"
