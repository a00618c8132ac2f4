// Two journals compared account by account: per expense where both carry expenses, per account
// where one does not, the lines only one side has, sums refused past 64 bits; the adjustment
// between them; and a ledger file read as the amounts file is.

#include "AsOfTerms.h"
#include "JournalAdjustment.h"
#include "JournalComparison.h"
#include "LedgerFile.h"
#include "SimulationTerms.h"

#include <QTest>

#include <limits>

// Lets QVariant hold the optional, which a test data column of this type needs. The macro
// specializes a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

using Side = JournalComparison::Side;

// "account/expense first-debit first-credit second-debit second-credit" per line.
QStringList linesOf(const ComparisonResult &result)
{
    // A side that lacks the line shows a dot where a present side shows its sums, so absent and
    // zero stay distinct. The star marks lines whose sides differ: 250505 with expense 20,
    // credited 1 on the second side only, gives "250505/20 · · 0 1 *". The order is that of the
    // result, so tests check it too.
    QStringList lines;
    for (const ComparedLine &line : result.lines)
        lines << QStringLiteral("%1/%2 %3 %4 %5 %6%7")
                     .arg(line.account,
                         line.expense ? QString::number(*line.expense) : QStringLiteral("-"))
                     .arg(line.first.present ? QString::number(line.first.debit)
                                             : QStringLiteral("·"))
                     .arg(line.first.present ? QString::number(line.first.credit)
                                             : QStringLiteral("·"))
                     .arg(line.second.present ? QString::number(line.second.debit)
                                              : QStringLiteral("·"))
                     .arg(line.second.present ? QString::number(line.second.credit)
                                              : QStringLiteral("·"))
                     .arg(line.differs() ? QStringLiteral(" *") : QString());
    return lines;
}

// What one reading hands over: whether the header has an expense column, and the lines in file
// order.
struct Ledger {
    bool hasExpense = false;
    QList<LedgerLine> lines;
};

// Gathers the reader's two callbacks into one value. A refused file gives nullopt with the reason
// in error, and lines collected before the refusal are dropped.
std::optional<Ledger> read(const QByteArray &content, SimulationError &error)
{
    Ledger ledger;
    const bool read = LedgerFile::read(
        content, [&ledger](bool hasExpense) { ledger.hasExpense = hasExpense; },
        [&ledger](const LedgerLine &line) {
            // Returning true lets the reading go on, so a refusal comes from the reader and not
            // from this callback.
            ledger.lines << line;
            return true;
        },
        error);
    return read ? std::optional<Ledger>(ledger) : std::nullopt;
}

} // namespace

// These tests need no database: journals are added by hand and ledger files are byte arrays.
class TestJournalComparison : public QObject {
    Q_OBJECT
private slots:
    void linesArePerAccountAndExpenseWhereBothHaveExpenses();
    void aSideWithoutExpensesMakesItPerAccount();
    void aLineOfZeroOnOneSideIsListedButAgrees();
    void aSumPast64BitsIsRefusedAndLeavesTheTotals();
    void theAdjustmentIsTheDifferenceAndBalances();
    void aLedgerFileIsReadAsTheAmountsFileIs_data();
    void aLedgerFileIsReadAsTheAmountsFileIs();
    void aRefusedLedgerLineIsNamed_data();
    void aRefusedLedgerLineIsNamed();
};

void TestJournalComparison::linesArePerAccountAndExpenseWhereBothHaveExpenses()
{
    JournalComparison comparison;
    comparison.add(Side::First, QStringLiteral("510506"), 10, 100, 0);
    // Same side, account and expense as the line before, so the two add up to a debit of 150.
    comparison.add(Side::First, QStringLiteral("510506"), 10, 50, 0);
    comparison.add(Side::First, QStringLiteral("250505"), 10, 0, 150);
    // The trailing blanks must not make another account, or this debit would not meet the first
    // side's 150.
    comparison.add(Side::Second, QStringLiteral("510506  "), 10, 150, 0);
    // The credit of 150 is split into 149 for expense 10 and 1 for expense 20. Both sides total
    // the same, yet two lines differ.
    comparison.add(Side::Second, QStringLiteral("250505"), 10, 0, 149);
    comparison.add(Side::Second, QStringLiteral("250505"), 20, 0, 1);
    const ComparisonResult result = comparison.result();
    QCOMPARE(result.byExpense, true);
    // Lines come by expense first and account second, which is why 250505 appears again after
    // 510506.
    QCOMPARE(linesOf(result),
        QStringList({ QStringLiteral("250505/10 0 150 0 149 *"),
            QStringLiteral("510506/10 150 0 150 0"), QStringLiteral("250505/20 · · 0 1 *") }));
    QCOMPARE(result.differing(), qsizetype(2));
    QCOMPARE(result.onlyInSecond().size(), qsizetype(1));
    QCOMPARE(result.onlyInFirst().size(), qsizetype(0));
    QCOMPARE(result.firstTotal.debit, qint64(150));
    QCOMPARE(result.secondTotal.credit, qint64(150));
    // Equal totals are not enough to agree; the two differing lines decide.
    QCOMPARE(result.agree(), false);
}

void TestJournalComparison::aSideWithoutExpensesMakesItPerAccount()
{
    JournalComparison comparison;
    // One side without expenses is enough to drop them from both, so the first side's 100 and 50
    // join into 150 and match the second's single debit.
    comparison.setCarriesExpense(Side::Second, false);
    comparison.add(Side::First, QStringLiteral("510506"), 10, 100, 0);
    comparison.add(Side::First, QStringLiteral("510506"), 20, 50, 0);
    comparison.add(Side::Second, QStringLiteral("510506"), std::nullopt, 150, 0);
    const ComparisonResult result = comparison.result();
    QCOMPARE(result.byExpense, false);
    QCOMPARE(linesOf(result), QStringList { QStringLiteral("510506/- 150 0 150 0") });
    QCOMPARE(result.agree(), true);
}

void TestJournalComparison::aLineOfZeroOnOneSideIsListedButAgrees()
{
    JournalComparison comparison;
    comparison.add(Side::First, QStringLiteral("510506"), 10, 0, 0);
    const ComparisonResult result = comparison.result();
    // Being on one side only depends on presence, while agreement depends on the amounts, and zero
    // against nothing is no difference.
    QCOMPARE(result.onlyInFirst().size(), qsizetype(1));
    QCOMPARE(result.agree(), true);
}

void TestJournalComparison::aSumPast64BitsIsRefusedAndLeavesTheTotals()
{
    JournalComparison comparison;
    const qint64 most = std::numeric_limits<qint64>::max();
    // Brings both the account's sum and the side's total to the largest value, so one more unit
    // anywhere on this side would overflow.
    QVERIFY(comparison.add(Side::First, QStringLiteral("1"), 10, most, 0));
    // Past the account's sum through another expense, and past the side's through another account.
    QVERIFY(!comparison.add(Side::First, QStringLiteral("1"), 20, 1, 0));
    QVERIFY(!comparison.add(Side::First, QStringLiteral("2"), 10, 1, 0));
    const ComparisonResult result = comparison.result();
    // Neither refused call leaves a trace: there is no line for expense 20 and none for account 2.
    QCOMPARE(linesOf(result), QStringList { QStringLiteral("1/10 %1 0 · · *").arg(most) });
    QCOMPARE(result.firstTotal.debit, most);
}

void TestJournalComparison::theAdjustmentIsTheDifferenceAndBalances()
{
    JournalComparison comparison;
    comparison.add(Side::First, QStringLiteral("510506"), 10, 1000, 0);
    comparison.add(Side::First, QStringLiteral("250505"), 10, 0, 1000);
    comparison.add(Side::Second, QStringLiteral("520506"), 10, 1000, 0);
    comparison.add(Side::Second, QStringLiteral("250505"), 10, 0, 1000);
    // The adjustment carries the first journal to the second. 510506 has a debit of 1000 only in
    // the first, so it is credited 1000; 520506 has it only in the second, so it is debited 1000.
    // 250505 agrees and gets no line.
    const QList<JournalLine> lines = JournalAdjustment::lines(comparison.result());
    QCOMPARE(lines.size(), qsizetype(2));
    QCOMPARE(lines.at(0).account, QStringLiteral("510506"));
    QCOMPARE(lines.at(0).credit, qint64(1000));
    QCOMPARE(lines.at(0).debit, qint64(0));
    QCOMPARE(lines.at(1).account, QStringLiteral("520506"));
    QCOMPARE(lines.at(1).debit, qint64(1000));
    QCOMPARE(lines.at(1).expenseCode, 10);
    QCOMPARE(JournalAdjustment::balance(lines), qint64(0));
}

void TestJournalComparison::aLedgerFileIsReadAsTheAmountsFileIs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("hasExpense");
    QTest::addColumn<qint64>("debit");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<std::optional<int>>("expense");
    // Amounts are held in hundredths, so 1234.56 becomes 123456. The empty credit reads as zero.
    QTest::newRow("commas: a point before the decimals")
        << QByteArray("cuenta,debito,credito,gasto\n510506,1234.56,,10\n") << true << qint64(123456)
        << qint64(0) << std::optional<int>(10);
    // Columns are found by name, whatever their case or order: credit comes before debit here, and
    // Fecha is passed over. In 1.234,5 the point groups thousands, giving 123450. With no gasto
    // column there is no expense.
    QTest::newRow("semicolons: a comma before the decimals, the thousands grouped")
        << QByteArray("Cuenta;Credito;Debito;Fecha\n510506;1.234,5;0;2024-03-01\n") << false
        << qint64(0) << qint64(123450) << std::optional<int>();
    // The expense column exists but its cell is empty, so hasExpense is true while the line itself
    // has no expense.
    QTest::newRow("tabs: either mark")
        << QByteArray("comprobante\tcuenta\tdebito\tcredito\tgasto\nN-1\t510506\t7,5\t0\t\n")
        << true << qint64(750) << qint64(0) << std::optional<int>();
}

void TestJournalComparison::aLedgerFileIsReadAsTheAmountsFileIs()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, hasExpense);
    QFETCH(qint64, debit);
    QFETCH(qint64, credit);
    QFETCH(std::optional<int>, expense);
    SimulationError error;
    const std::optional<Ledger> ledger = read(content, error);
    QVERIFY2(ledger, qPrintable(error.message));
    QCOMPARE(ledger->hasExpense, hasExpense);
    QCOMPARE(ledger->lines.size(), qsizetype(1));
    const LedgerLine &line = ledger->lines.constFirst();
    // Line numbers count the header, so the first data line is 2.
    QCOMPARE(line.line, 2);
    QCOMPARE(line.account, QStringLiteral("510506"));
    QCOMPARE(line.debit, debit);
    QCOMPARE(line.credit, credit);
    QCOMPARE(line.expense, expense);
}

void TestJournalComparison::aRefusedLedgerLineIsNamed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    QTest::newRow("a file without the debit column")
        << QByteArray("cuenta,credito\n510506,1\n") << 1 << 0
        << AsOfTerms::ledgerMissingColumn(AsOfTerms::debitColumn);
    // A blank counts as an empty account. The valid line before it shows that the number named is
    // that of the faulty line.
    QTest::newRow("a line without its account")
        << QByteArray("cuenta,debito,credito\n510506,1,0\n ,1,0\n") << 3 << 1
        << AsOfTerms::ledgerEmptyAccount(3);
    // With semicolons the point may group thousands, so 1.234 could be 1234 or a number with three
    // decimals. The 1.234,5 of the accepted file is clear because its comma marks the decimals.
    QTest::newRow("an amount that reads as thousands or decimals alike")
        << QByteArray("cuenta;debito;credito\n510506;1.234;0\n") << 2 << 2
        << SimulationTerms::ambiguousAmount(
               2, 2, QStringLiteral("1.234"), u"punto", SimulationTerms::semicolonAmounts);
    // Columns are counted from 1, so gasto is the fourth.
    QTest::newRow("an expense that is no code")
        << QByteArray("cuenta,debito,credito,gasto\n510506,1,0,diez\n") << 2 << 4
        << SimulationTerms::notACode(2, AsOfTerms::expenseColumn, QStringLiteral("diez"));
}

void TestJournalComparison::aRefusedLedgerLineIsNamed()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    SimulationError error;
    QVERIFY(!read(content, error));
    // The expected texts come from the same term functions, so this checks which message is given
    // and with what values, not its wording.
    QCOMPARE(error.message, message);
    QCOMPARE(error.line, line);
    QCOMPARE(error.column, column);
}

// Runs the tests on a QCoreApplication, without a display. The moc include after it is needed
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestJournalComparison)
#include "tst_journalcomparison.moc"
