// `vardel compare` and --as-of as a script runs them, on the demo: a rule's account changed, the
// run compared as of before the change and now lists exactly the two accounts that moved, and
// its adjustment balances and, added to the old journal, gives the new one; a ledger made from
// the simulation with a line removed and an amount changed by a cent shows exactly those two;
// and the exit status says whether the journals agree.

#include "AsOfTerms.h"
#include "Money.h"
#include "RuleSetFixture.h"
#include "ShellCommand.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace VardelTest;

namespace {

// The directory is a string literal supplied as a macro, joined to the file name by the
// preprocessor's rules for adjacent literals.
const QString demoRun = QStringLiteral(VARDEL_EXAMPLES_DIR "/simulacion-empresa-1.csv");

// The journal's sums per account and expense ("510506/10"), in cents.
using Sums = QMap<QString, qint64>;

// Whole cents keep the sums exact, so they can be compared for equality. A value that is missing
// or cannot be parsed counts as 0.
qint64 cents(const QJsonValue &value)
{
    return Money::parse(value.toString()).value_or(0);
}

// The journal of `simulate --format json`.
QJsonArray journalOf(const ShellRun &run)
{
    // Output that is not JSON, as after a failed run, gives an empty array and no error, so a
    // caller has to check the size before it trusts a comparison.
    return QJsonDocument::fromJson(run.out).object().value(QStringLiteral("journal")).toArray();
}

// Debits count as positive and credits as negative. Lines with the same key add up: a debit of
// 10.00 and a credit of 4.00 on "510506/10" leave 1000 - 400 = 600.
Sums sumsOf(const QJsonArray &journal)
{
    Sums sums;
    for (const QJsonValue &value : journal) {
        const QJsonObject line = value.toObject();
        sums[QStringLiteral("%1/%2").arg(line.value(QStringLiteral("account")).toString(),
            QString::number(line.value(QStringLiteral("expense_code")).toInt()))]
            += cents(line.value(QStringLiteral("debit")))
            - cents(line.value(QStringLiteral("credit")));
    }
    return sums;
}

// The keys of a comparison's JSON lines, and of those that differ.
QStringList keysOf(const QJsonArray &lines, bool differingOnly)
{
    // The keys have the same form as those of sumsOf(), although the expense is called "expense"
    // here and "expense_code" in a journal. The order is that of the JSON.
    QStringList keys;
    for (const QJsonValue &value : lines) {
        const QJsonObject line = value.toObject();
        if (differingOnly && !line.value(QStringLiteral("differs")).toBool())
            continue;
        // A line without an expense gets a dash, as in "510506/-", so it cannot be confused with
        // an expense numbered 0.
        keys << QStringLiteral("%1/%2").arg(line.value(QStringLiteral("account")).toString(),
            line.value(QStringLiteral("expense")).isNull()
                ? QStringLiteral("-")
                : QString::number(line.value(QStringLiteral("expense")).toInt()));
    }
    return keys;
}

// Gathers the differing keys from the lines both journals have and from those only one has. They
// arrive grouped by part, so they are sorted to be compared with a sorted list.
QStringList differing(const QJsonObject &comparison)
{
    QStringList keys;
    for (const char *part : { "lines", "only_first", "only_second" })
        keys << keysOf(comparison.value(QLatin1String(part)).toArray(), true);
    keys.sort();
    return keys;
}

// The time of the history's last row, to the second, as --as-of takes it.
QString lastWriteSecond(Database &database)
{
    QSqlQuery query(database.connection());
    // Ordered by the sequence and not by the time, which rows written close together may share.
    // The dialect supplies the expression that turns the time into text on each backend.
    query.exec(QStringLiteral("SELECT %1 FROM NM_ICIMP_HIST ORDER BY SEC_HIST DESC LIMIT 1")
                   .arg(database.dialect().historyTimeText(QStringLiteral("FEC_HIST"))));
    query.next();
    // "yyyy-MM-dd HH:mm:ss" is 19 characters long, so a fraction of a second is cut off:
    // "2024-05-01 10:20:30.123" becomes "2024-05-01 10:20:30".
    return query.value(0).toString().left(19);
}

// Waits until the clock has left the second `second` names, so that a write now is after it.
void waitPast(const QString &second)
{
    // The start of the following second: for 10:20:30 this is 10:20:31.
    const QDateTime end
        = QDateTime::fromString(second, QStringLiteral("yyyy-MM-dd HH:mm:ss")).addSecs(1);
    // Leaves 20 ms beyond that start as a margin, so for 10:20:30 the wait ends at 10:20:31.020 at
    // the earliest.
    while (QDateTime::currentDateTime() < end.addMSecs(20))
        QThread::msleep(20);
}

// The change the demo is put through: C 1/10 posts to 520506 instead of 510506.
const QString accountChange
    = QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '520506' WHERE COD_EMPR = 1 AND TIP_CONC = "
                     "'C' AND COD_CONC = 1 AND COD_GAST = 10");

// Replaces what the file held, so a test can use one path for several ledgers. The file is closed
// on return, which puts all the bytes on disk before the shell opens it. A failed QVERIFY here
// leaves only this helper; the test still goes on, marked as failed.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Runs the real shell against a demo database made anew for each row and compares its JSON, files
// and exit status with sums worked out here. The tests about a change go through changeAccount(),
// which hands back the last second before the change; that second is what --as-of is then given.
// The exit status carries three meanings throughout: 0 for journals that agree, 1 for a difference
// or a failed run, 2 for a usage error.
class TestCompareCommand : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aRuleChangeMovesExactlyItsAccounts_data() { addBackendRows(); }
    void aRuleChangeMovesExactlyItsAccounts();
    void theAdjustmentBringsTheOldJournalToTheNew_data() { addBackendRows(); }
    void theAdjustmentBringsTheOldJournalToTheNew();
    void aLedgerShowsExactlyWhatItMissed_data();
    void aLedgerShowsExactlyWhatItMissed();
    void theThreeCommandsReadTheRulesAsOf_data() { addBackendRows(); }
    void theThreeCommandsReadTheRulesAsOf();
    void aRefusedLedgerNamesItsLine();
    void usageErrorsExitTwo_data();
    void usageErrorsExitTwo();

private:
    // The first argument has to be the subcommand; the list must not be empty.
    ShellRun shell(const QStringList &arguments, const TestDatabase &database);
    // The demo database with the account changed; `before` the second before the change.
    void changeAccount(TestDatabase &database, QString &before);

    // The files in it outlive a single row, so a later row finds what an earlier one wrote under
    // the same name.
    QTemporaryDir m_home;
};

void TestCompareCommand::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Checked once here, so a missing example is reported by itself and not as a failure of each
    // comparison.
    QVERIFY(QFile::exists(demoRun));
}

ShellRun TestCompareCommand::shell(const QStringList &arguments, const TestDatabase &database)
{
    // Puts the database and the company right after the subcommand: "compare --amounts x" is run
    // as "compare --db <database> --company 1 --amounts x".
    return runShell(
        QStringList { arguments.constFirst(), QStringLiteral("--db"), databaseArgument(database),
            QStringLiteral("--company"), QStringLiteral("1") }
            + arguments.mid(1),
        m_home.path(), &database);
}

void TestCompareCommand::changeAccount(TestDatabase &database, QString &before)
{
    // The three steps depend on their order. --as-of takes in the whole of the second it names, so
    // a change written within that second would count as old, and both sides would read the same
    // rules.
    before = lastWriteSecond(database.database());
    waitPast(before);
    RuleSetTest::run(database.database(), accountChange);
}

void TestCompareCommand::aRuleChangeMovesExactlyItsAccounts()
{
    QFETCH(Backend, backend);
    TestDatabase database(backend, Content::Demo);
    QVERIFY2(database.isValid(), qPrintable(database.errorString()));
    QString before;
    changeAccount(database, before);

    // The order of the options makes the sides: --as-of comes first and is the first journal,
    // --now the second. Swapped, the accounts expected below would change places.
    const ShellRun compared
        = shell({ QStringLiteral("compare"), QStringLiteral("--amounts"), demoRun,
                    QStringLiteral("--as-of"), before, QStringLiteral("--now"),
                    QStringLiteral("--format"), QStringLiteral("json") },
            database);
    // Here 1 is the right answer, since the journals differ. The shell's error is shown in case
    // the status is another one.
    QVERIFY2(compared.exitCode == 1, qPrintable(compared.err));
    const QJsonObject comparison = QJsonDocument::fromJson(compared.out).object();
    QCOMPARE(differing(comparison),
        QStringList({ QStringLiteral("510506/10"), QStringLiteral("520506/10") }));
    // Asks for all the keys of the part, not just the differing ones, so any further line found on
    // the first side alone would fail. The old account is there because the changed rule was the
    // only one to post to it.
    QCOMPARE(keysOf(comparison.value(QStringLiteral("only_first")).toArray(), false),
        QStringList { QStringLiteral("510506/10") });
    QCOMPARE(keysOf(comparison.value(QStringLiteral("only_second")).toArray(), false),
        QStringList { QStringLiteral("520506/10") });
    // Two and not one: the amount that moved counts once at the account it left and once at the
    // one it reached.
    QCOMPARE(comparison.value(QStringLiteral("differing")).toInt(), 2);

    // The printed listing says the same, and so does its exit status.
    const QString pdf = QDir(m_home.path()).filePath(QStringLiteral("comparacion.pdf"));
    const ShellRun printed = shell(
        { QStringLiteral("compare"), QStringLiteral("--amounts"), demoRun,
            QStringLiteral("--as-of"), before, QStringLiteral("--now"), QStringLiteral("--format"),
            QStringLiteral("pdf"), QStringLiteral("--out"), pdf },
        database);
    // The format does not alter the verdict: a listing that was printed without trouble still
    // exits with 1 because of the difference.
    QCOMPARE(printed.exitCode, 1);
    QFile printedFile(pdf);
    QVERIFY(printedFile.open(QIODevice::ReadOnly));
    // These five bytes open every PDF file, which tells it from an empty file or an error text.
    QCOMPARE(printedFile.read(5), QByteArray("%PDF-"));

    // The same journals twice agree.
    const ShellRun same
        = shell({ QStringLiteral("compare"), QStringLiteral("--amounts"), demoRun,
                    QStringLiteral("--as-of"), before, QStringLiteral("--as-of"), before },
            database);
    QCOMPARE(same.exitCode, 0);
    // No format is asked for here, so it is the default output that has to contain the sentence.
    QVERIFY(QString::fromUtf8(same.out).contains(AsOfTerms::agree));
}

// Checks the adjustment by arithmetic: for each account and expense, the journal simulated under
// the old rules plus the adjustment has to equal the journal under today's rules.
void TestCompareCommand::theAdjustmentBringsTheOldJournalToTheNew()
{
    QFETCH(Backend, backend);
    TestDatabase database(backend, Content::Demo);
    QVERIFY2(database.isValid(), qPrintable(database.errorString()));
    QString before;
    changeAccount(database, before);

    const QString adjustment = QDir(m_home.path()).filePath(QStringLiteral("ajuste.csv"));
    // The path is the same for every backend, so a file left by the previous row could otherwise
    // be read as this one's.
    QFile::remove(adjustment);
    const ShellRun compared
        = shell({ QStringLiteral("compare"), QStringLiteral("--amounts"), demoRun,
                    QStringLiteral("--as-of"), before, QStringLiteral("--now"),
                    QStringLiteral("--adjustment"), adjustment },
            database);
    QVERIFY2(compared.exitCode == 1, qPrintable(compared.err));
    // A failed run ends with 1 as well; the empty error output is what shows that this 1 means a
    // difference.
    QVERIFY2(compared.err.isEmpty(), qPrintable(compared.err));

    QFile file(adjustment);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The byte order mark is taken off so that it does not cling to the heading, and the empty
    // piece after the last line break is dropped. That leaves the heading at 0, the column names
    // at 1 and the adjustment's lines from 2 on.
    const QStringList lines = QString::fromUtf8(file.readAll())
                                  .remove(QChar(0xFEFF))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The heading names the run, both sides and the change: who, when, which rule and field.
    QVERIFY2(lines.value(0).contains(u"simulacion-empresa-1.csv"), qPrintable(lines.value(0)));
    // The second given on the command line is read up to its last millisecond: 10:20:30 stands for
    // 10:20:30.999. A row written at any moment of that second belongs to the old side.
    QVERIFY(lines.value(0).contains(AsOfTerms::asOfSide(
        QDateTime::fromString(before, QStringLiteral("yyyy-MM-dd HH:mm:ss")).addMSecs(999))));
    QVERIFY(lines.value(0).contains(AsOfTerms::nowSide()));
    // Only the one UPDATE lies between the two sides, so the heading has to count one change.
    QVERIFY(lines.value(0).contains(u"1 cambio de regla"));
    QVERIFY(lines.value(0).contains(u"Modificación C 1/10 Cuenta"));
    QCOMPARE(lines.value(1),
        QStringLiteral(
            "\"Línea\",\"Tipo\",\"Concepto\",\"Gasto\",\"Cuenta\",\"Débito\",\"Crédito\""));
    Sums adjusted;
    qint64 balance = 0;
    for (const QString &line : lines.mid(2)) {
        // Splitting at each comma is enough because the cells of these lines hold none; the quotes
        // are removed afterwards.
        QStringList cells = line.split(u',');
        for (QString &cell : cells)
            cell.remove(u'"');
        // Following the column names above, 5 is the debit and 6 the credit, 3 the expense and 4
        // the account. An empty cell counts as 0.
        const qint64 amount
            = Money::parse(cells.value(5)).value_or(0) - Money::parse(cells.value(6)).value_or(0);
        adjusted[cells.value(4) + u'/' + cells.value(3)] += amount;
        balance += amount;
    }
    // The heading, the column names and two lines: one takes the amount out of 510506, the other
    // puts it into 520506.
    QCOMPARE(lines.size(), 4);
    // What leaves one account enters the other, so debits less credits come to zero.
    QCOMPARE(balance, qint64(0));

    const QStringList json { QStringLiteral("--format"), QStringLiteral("json") };
    const ShellRun old
        = shell(QStringList { QStringLiteral("simulate"), QStringLiteral("--amounts"), demoRun,
                    QStringLiteral("--as-of"), before }
                + json,
            database);
    // Without --as-of the simulation uses the rules as they are now, the change included.
    const ShellRun now = shell(
        QStringList { QStringLiteral("simulate"), QStringLiteral("--amounts"), demoRun } + json,
        database);
    // Rules out a failed run, which journalOf() would turn into an empty journal, and shows what
    // the shell said about it.
    QVERIFY2(!journalOf(old).isEmpty(), qPrintable(old.err));
    Sums expected = sumsOf(journalOf(old));
    // With 1000 cents on 510506/10 in the old journal, an adjustment of -1000 leaves 0 there, and
    // 520506/10 goes from nothing to 1000.
    for (auto it = adjusted.cbegin(); it != adjusted.cend(); ++it)
        expected[it.key()] += it.value();
    Sums actual = sumsOf(journalOf(now));
    // A key that came down to 0 on one side may be absent from the other, and the maps would then
    // count as unequal, so zeros are dropped from both. erase() already returns the next position,
    // hence std::next only for the entries that stay.
    for (Sums *sums : { &expected, &actual })
        for (auto it = sums->begin(); it != sums->end();)
            it = it.value() == 0 ? sums->erase(it) : std::next(it);
    QCOMPARE(expected, actual);
}

void TestCompareCommand::aLedgerShowsExactlyWhatItMissed_data()
{
    addBackendColumn();
    QTest::addColumn<bool>("semicolons");
    for (Backend backend : availableBackends()) {
        // Both ledgers hold the same figures; only the separator and the decimal sign change, so
        // the same differences have to come out.
        QTest::newRow(rowName("a ledger separated by commas", backend)) << backend << false;
        QTest::newRow(rowName("a ledger with decimal commas between semicolons", backend))
            << backend << true;
    }
}

void TestCompareCommand::aLedgerShowsExactlyWhatItMissed()
{
    QFETCH(Backend, backend);
    QFETCH(bool, semicolons);
    TestDatabase database(backend, Content::Demo);
    QVERIFY2(database.isValid(), qPrintable(database.errorString()));
    const ShellRun simulated
        = shell({ QStringLiteral("simulate"), QStringLiteral("--amounts"), demoRun,
                    QStringLiteral("--format"), QStringLiteral("json") },
            database);
    const QJsonArray journal = journalOf(simulated);
    // A failed simulation would give an empty journal, and there would be nothing to take out or
    // alter below.
    QVERIFY2(journal.size() > 10, qPrintable(simulated.err));

    // Two lines whose account and expense no other line posts to: one left out, one a cent off.
    const Sums lineCounts = [&journal] {
        // The values here are numbers of lines, not cents; the type is borrowed for its keys.
        Sums counts;
        for (const QJsonValue &value : journal) {
            const QJsonObject line = value.toObject();
            ++counts[QStringLiteral("%1/%2").arg(line.value(QStringLiteral("account")).toString(),
                QString::number(line.value(QStringLiteral("expense_code")).toInt()))];
        }
        return counts;
    }();
    QStringList alone;
    for (auto it = lineCounts.cbegin(); it != lineCounts.cend(); ++it)
        if (it.value() == 1)
            alone << it.key();
    // A key with a single line vanishes from the ledger when that line is left out. If it had
    // others, it would stay on both sides and show up as a different amount.
    QVERIFY(alone.size() >= 2);
    // The map is ordered by key, so the same two lines are picked on each run over the same
    // journal.
    const QString removed = alone.at(0);
    const QString changed = alone.at(1);

    // Writes the journal out as a ledger. With altered false it is a faithful copy; with true it
    // lacks the removed line and has one amount a cent higher.
    const auto ledgerOf = [&](bool altered) {
        const char separator = semicolons ? ';' : ',';
        // The first operand is a QByteArray so that the separator is appended as a character;
        // added to a plain literal, it would move a pointer.
        QByteArray ledger = QByteArray("comprobante") + separator + "cuenta" + separator + "debito"
            + separator + "credito" + separator + "gasto\n";
        for (const QJsonValue &value : journal) {
            const QJsonObject line = value.toObject();
            const QString key
                = QStringLiteral("%1/%2").arg(line.value(QStringLiteral("account")).toString(),
                    QString::number(line.value(QStringLiteral("expense_code")).toInt()));
            if (altered && key == removed)
                continue;
            qint64 debit = cents(line.value(QStringLiteral("debit")));
            // The cent goes to the side that holds the amount. A debit of 5000 becomes 5001 and,
            // no longer being 0, leaves the credit below alone; with no debit, it is the credit
            // that grows from 5000 to 5001.
            if (altered && key == changed)
                debit += debit ? 1 : 0;
            qint64 credit = cents(line.value(QStringLiteral("credit")));
            if (altered && key == changed && debit == 0)
                credit += 1;
            // With semicolons between the cells, 12.50 is written as "12,50". Between commas the
            // point has to stay, or the amount would fall into two cells.
            const auto amount = [semicolons](qint64 value) {
                QByteArray text = Money::format(value).toLatin1();
                return semicolons ? text.replace('.', ',') : text;
            };
            // The separator is wrapped in a QByteArray for the same reason as in the header row:
            // the text before it is a plain literal.
            ledger += "NOM-1" + QByteArray(1, separator)
                + line.value(QStringLiteral("account")).toString().toUtf8() + separator
                + amount(debit) + separator + amount(credit) + separator
                + QByteArray::number(line.value(QStringLiteral("expense_code")).toInt()) + '\n';
        }
        return ledger;
    };
    const QString ledger = QDir(m_home.path()).filePath(QStringLiteral("mayor.csv"));

    // The faithful ledger comes first. Once it agrees to the cent, the differences found later can
    // only come from the two alterations, and not from how the file is written or read.
    write(ledger, ledgerOf(false));
    const QStringList compare { QStringLiteral("compare"), QStringLiteral("--amounts"), demoRun,
        QStringLiteral("--ledger"), ledger, QStringLiteral("--format"), QStringLiteral("json") };
    const ShellRun same = shell(compare, database);
    QVERIFY2(same.exitCode == 0, qPrintable(same.err));
    QCOMPARE(
        QJsonDocument::fromJson(same.out).object().value(QStringLiteral("agree")).toBool(), true);

    // The same path is written again, so the second run differs from the first only in the file's
    // contents.
    write(ledger, ledgerOf(true));
    const ShellRun missed = shell(compare, database);
    QVERIFY2(missed.exitCode == 1, qPrintable(missed.err));
    const QJsonObject comparison = QJsonDocument::fromJson(missed.out).object();
    QStringList expected { removed, changed };
    // differing() returns its keys sorted, so the expected ones are put in the same order.
    expected.sort();
    QCOMPARE(differing(comparison), expected);
    // The simulation is the first side, so the line left out of the ledger is found there alone.
    // The one with the extra cent exists on both sides and is counted among the common lines.
    QCOMPARE(keysOf(comparison.value(QStringLiteral("only_first")).toArray(), false),
        QStringList { removed });
    // The ledger has a column for the expense, so the comparison is made by account and expense
    // and not by account alone.
    QCOMPARE(comparison.value(QStringLiteral("by_expense")).toBool(), true);
}

void TestCompareCommand::theThreeCommandsReadTheRulesAsOf()
{
    QFETCH(Backend, backend);
    TestDatabase database(backend, Content::Demo);
    QVERIFY2(database.isValid(), qPrintable(database.errorString()));
    QString before;
    changeAccount(database, before);

    const QString exported = QDir(m_home.path()).filePath(QStringLiteral("reglas.csv"));
    const ShellRun exportRun
        = shell({ QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                    QStringLiteral("--out"), exported, QStringLiteral("--as-of"), before },
            database);
    // An export has nothing to compare, so success is 0 here, where a comparison under the same
    // change gives 1.
    QVERIFY2(exportRun.exitCode == 0, qPrintable(exportRun.err));
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString rules = QString::fromUtf8(file.readAll());
    // The row is looked for with the old account and then ruled out with the new one, so an export
    // holding both versions of the rule would fail as well.
    QVERIFY(
        rules.contains(u"\"C\",1,\"SUELDO BÁSICO\",10,\"GASTOS DE ADMINISTRACIÓN\",\"510506\""));
    QVERIFY(
        !rules.contains(u"\"C\",1,\"SUELDO BÁSICO\",10,\"GASTOS DE ADMINISTRACIÓN\",\"520506\""));

    const ShellRun simulated = shell(
        { QStringLiteral("simulate"), QStringLiteral("--amounts"), demoRun,
            QStringLiteral("--as-of"), before, QStringLiteral("--format"), QStringLiteral("json") },
        database);
    // The sums are looked up by key only: the old account has to be posted to and the new one not
    // at all, whatever the amounts.
    QVERIFY(sumsOf(journalOf(simulated)).contains(QStringLiteral("510506/10")));
    QVERIFY(!sumsOf(journalOf(simulated)).contains(QStringLiteral("520506/10")));

    // The check reads the rules of the instant: the same findings as the check before the change.
    const ShellRun checkedThen
        = shell({ QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("csv"),
                    QStringLiteral("--as-of"), before },
            database);
    // Puts the first account back, so that the 999999 written next is the only account that
    // differs from the demo's when the check runs again.
    RuleSetTest::run(database.database(),
        QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '510506' WHERE COD_EMPR = 1 AND TIP_CONC = "
                       "'C' AND COD_CONC = 1 AND COD_GAST = 10"));
    RuleSetTest::run(database.database(),
        QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '999999' WHERE COD_EMPR = 1 AND TIP_CONC = "
                       "'C' AND COD_CONC = 2 AND COD_GAST = 10"));
    const ShellRun checkedNow = shell(
        { QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("csv") }, database);
    QVERIFY(checkedNow.out.contains("999999"));
    QVERIFY2(!checkedThen.out.contains("999999"), checkedThen.out.constData());
    QCOMPARE(checkedThen.exitCode, 1); // the demo's one error, then as now
    QVERIFY(checkedThen.out.contains("sin-regla"));

    // Before the history there is nothing.
    const ShellRun early = shell({ QStringLiteral("export"), QStringLiteral("--format"),
                                     QStringLiteral("csv"), QStringLiteral("--out"), exported,
                                     QStringLiteral("--as-of"), QStringLiteral("2000-01-01") },
        database);
    // The command line is valid, a date without a time included; it is the run that finds no rules
    // at that instant, hence 1 and not 2.
    QCOMPARE(early.exitCode, 1);
    QVERIFY2(early.err.contains(u"La historia de las reglas empieza el"), qPrintable(early.err));
}

// Each ledger here is refused as a whole: one for a value in a row, the other for a column it does
// not have. Both end with 1, because the options are right and the file is what fails.
void TestCompareCommand::aRefusedLedgerNamesItsLine()
{
    TestDatabase database(Backend::SQLite, Content::Demo);
    QVERIFY(database.isValid());
    const QString ledger = QDir(m_home.path()).filePath(QStringLiteral("roto.csv"));
    write(ledger, "cuenta,debito,credito\n510506,10.00,0\n510506,1.234,0\n");
    const ShellRun refused = shell({ QStringLiteral("compare"), QStringLiteral("--amounts"),
                                       demoRun, QStringLiteral("--ledger"), ledger },
        database);
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(u"Línea 3"), qPrintable(refused.err));
    // Nothing of a comparison may have been printed before the bad line was reached.
    QVERIFY(refused.out.isEmpty());

    // The debit column is gone, and the message has to name it in the words AsOfTerms keeps.
    write(ledger, "cuenta,credito\n510506,0\n");
    const ShellRun missing = shell({ QStringLiteral("compare"), QStringLiteral("--amounts"),
                                       demoRun, QStringLiteral("--ledger"), ledger },
        database);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(AsOfTerms::ledgerMissingColumn(AsOfTerms::debitColumn)),
        qPrintable(missing.err));
}

// The rows hold only what follows the subcommand; the test puts "compare" in front, and shell()
// adds the database and the company.
void TestCompareCommand::usageErrorsExitTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString run = demoRun;
    // --now makes a single journal, and a comparison needs exactly two.
    QTest::newRow("one journal is no comparison")
        << QStringList { QStringLiteral("--amounts"), run, QStringLiteral("--now") };
    // --now, --as-of and --ledger each make a journal, three in all. The ledger named does not
    // have to exist, as the command line is refused for the count.
    QTest::newRow("three journals are too many") << QStringList { QStringLiteral("--amounts"), run,
        QStringLiteral("--now"), QStringLiteral("--as-of"), QStringLiteral("2024-01-01"),
        QStringLiteral("--ledger"), QStringLiteral("x.csv") };
    QTest::newRow("an instant that is no date") << QStringList { QStringLiteral("--amounts"), run,
        QStringLiteral("--now"), QStringLiteral("--as-of"), QStringLiteral("ayer") };
    // Two journals are given, so the number is right; it is --adjustment together with --ledger
    // that is refused.
    QTest::newRow("an adjustment against a ledger")
        << QStringList { QStringLiteral("--amounts"), run, QStringLiteral("--ledger"),
               QStringLiteral("x.csv"), QStringLiteral("--adjustment"), QStringLiteral("a.csv") };
    // The sides are valid here, and only the ending of the file's name is wrong.
    QTest::newRow("an adjustment to a file neither csv nor xlsx")
        << QStringList { QStringLiteral("--amounts"), run, QStringLiteral("--now"),
               QStringLiteral("--as-of"), QStringLiteral("2024-01-01"),
               QStringLiteral("--adjustment"), QStringLiteral("a.txt") };
    // The same sides as in the row before, so the lack of --out is all there is to refuse.
    QTest::newRow("a pdf without --out") << QStringList { QStringLiteral("--amounts"), run,
        QStringLiteral("--now"), QStringLiteral("--as-of"), QStringLiteral("2024-01-01"),
        QStringLiteral("--format"), QStringLiteral("pdf") };
}

void TestCompareCommand::usageErrorsExitTwo()
{
    QFETCH(QStringList, arguments);
    // A schema without data is enough, since no row is meant to get as far as a simulation.
    TestDatabase database(Backend::SQLite, Content::EmptySchema);
    QVERIFY(database.isValid());
    const ShellRun refused = shell(QStringList { QStringLiteral("compare") } + arguments, database);
    // Only 2 will do: 1 would mean that the command had accepted the options and then failed or
    // found a difference.
    QCOMPARE(refused.exitCode, 2);
    QVERIFY(!refused.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCompareCommand)
#include "tst_comparecommand.moc"
