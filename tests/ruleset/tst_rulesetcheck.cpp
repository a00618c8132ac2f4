// The check of a whole rule set finds exactly what is wrong with one company's stored rules, and
// nothing on a clean set, on both engines, with a fixed number of statements however many rules
// there are.

#include "CountingProvider.h"
#include "ItemType.h"
#include "RuleMessages.h"
#include "RuleSetCheck.h"
#include "RuleSetFixture.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QTest>

using namespace VardelTest;
using RuleSetTest::ruleInsert;
using RuleSetTest::run;
using RuleSetTest::seedCleanSet;

namespace {

// A finding without a code shows "-", so an absent code cannot be taken for the code 0, which
// shows as "0".
QString text(const std::optional<int> &code)
{
    return code ? QString::number(*code) : QStringLiteral("-");
}

// Only a null value becomes "-"; text that is merely blank is kept as it is. The case whose
// counter-account is two blanks relies on this: it expects the blanks themselves back in the line,
// not a dash.
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("-") : value;
}

// A finding in one line, every field of it, to compare a whole list at a glance.
QString line(const Finding &finding)
{
    // Ten fields in a fixed order, which expected() repeats. A field added or moved here has to be
    // added or moved there too, or every comparison of a finding fails.
    return QStringList { FindingTerms::severityKey(finding.severity), finding.code,
        finding.itemType, text(finding.itemCode), text(finding.itemName), text(finding.expenseCode),
        text(finding.expenseName), text(finding.account), text(finding.counterAccount),
        finding.message }
        .join(u'|');
}

// Builds from literals the line that line() builds from a finding. The item and expense names are
// read as UTF-8 because they carry accents, as in "CESANTÍAS"; the codes and accounts are plain
// ASCII. A field the finding should lack is passed as "-", since nothing is converted here.
QString expected(const char *severity, QStringView code, const char *type, const char *item,
    const char *itemName, const char *expense, const char *expenseName, const char *account,
    const char *counterAccount, const QString &message)
{
    return QStringList { QLatin1String(severity), code.toString(), QLatin1String(type),
        QLatin1String(item), QString::fromUtf8(itemName), QLatin1String(expense),
        QString::fromUtf8(expenseName), QLatin1String(account), QLatin1String(counterAccount),
        message }
        .join(u'|');
}

// Keeps the order of the findings, so comparing two of these lists also compares the order in
// which the check reports.
QStringList linesOf(const QList<Finding> &findings)
{
    QStringList lines;
    for (const Finding &finding : findings)
        lines << line(finding);
    return lines;
}

// The words a message uses for an item of this type. The result of the lookup is dereferenced at
// once, so the letter must be one that ItemTypes knows; the callers pass only C, A, P and O.
QString ofType(char16_t letter)
{
    return ItemTypes::find(QStringView(&letter, 1))->ofItem.toString();
}

// Checks company 1, the one the expected findings are about, through a provider made for this call
// alone. With `only` left null the check covers every item type; otherwise just the one given.
QList<Finding> check(TestDatabase &database, const ItemType *only = nullptr)
{
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    return RuleSetCheck(&provider).run(1, only);
}

} // namespace

// Each test starts from an empty schema filled by seedCleanSet(), spoils it with SQL, and then
// looks at what the check reports. Qt Test runs the slot ending in _data first and calls its
// partner once for each row, so the seeding is done afresh for every row.
class TestRuleSetCheck : public QObject {
    Q_OBJECT
private slots:
    void eachFaultIsFoundAndNothingElse_data();
    void eachFaultIsFoundAndNothingElse();
    void oneItemTypeIsCheckedAlone_data();
    void oneItemTypeIsCheckedAlone();
    void manyRulesCostNoMoreStatementsThanFew_data() { addBackendRows(); }
    void manyRulesCostNoMoreStatementsThanFew();
    void theProgressRisesToTheEnd_data();
    void theProgressRisesToTheEnd();
    void aStoppedCheckGivesNoFindings_data();
    void aStoppedCheckGivesNoFindings();
    void expenseGapsAreNamedUpToTheLimit_data();
    void expenseGapsAreNamedUpToTheLimit();
};

// Each row holds the SQL that spoils the clean set and the complete list of findings it must lead
// to. An empty list is a claim as well: that change is no fault.
void TestRuleSetCheck::eachFaultIsFoundAndNothingElse_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("findings");

    const QString missingExpense = RuleMessages::expenseMissing.toString();
    // The changes are run in list order, and the findings are expected in list order.
    struct Case {
        const char *name;
        QStringList changes;
        QStringList findings;
    };
    // A code missing from its master leaves its name as "-", while the other names are still
    // looked up. The parafiscal case uses code 8, which exists as CESANTÍAS but under indicator P,
    // so a rule of letter A does not find it. One rule can give several findings: concept 56 with
    // a blank counter-account gives the missing concept first and the missing counter-account
    // second. The last case puts its faulty rules in company 2, and since company 1 is the one
    // checked, nothing may be reported.
    const QList<Case> cases = {
        { "a clean rule set has no findings", {}, {} },
        { "a rule whose expense is missing from its master",
            { ruleInsert(1, 2, 99, "C", "510506", "250505") },
            { expected("error", FindingTerms::masterCode, "C", "2", "HORAS EXTRA", "99", "-",
                "510506", "250505", missingExpense) } },
        { "a rule whose account is missing from its master",
            { QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '999' WHERE COD_CONC = 2 AND "
                             "COD_GAST = 10") },
            { expected("error", FindingTerms::masterCode, "C", "2", "HORAS EXTRA", "10", "VENTAS",
                "999", "250505", RuleMessages::accountMissing.toString()) } },
        { "a rule whose counter-account is missing from its master",
            { QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = '888' WHERE TIP_CONC = 'O'") },
            { expected("error", FindingTerms::masterCode, "O", "9", "FONDO DE EMPLEADOS", "1",
                "ADMINISTRACIÓN", "510506", "888",
                RuleMessages::counterAccountMissing.toString()) } },
        { "a rule whose concept is missing from its master",
            { ruleInsert(1, 55, 1, "C", "510506", "250505") },
            { expected("error", FindingTerms::masterCode, "C", "55", "-", "1", "ADMINISTRACIÓN",
                "510506", "250505", RuleMessages::conceptMissing.toString()) } },
        { "a rule whose parafiscal is a beneficiary of another indicator",
            { ruleInsert(1, 8, 1, "A", "510506", "250505") },
            { expected("error", FindingTerms::masterCode, "A", "8", "-", "1", "ADMINISTRACIÓN",
                "510506", "250505", RuleMessages::parafiscalMissing.toString()) } },
        { "a rule whose provision is missing from its master",
            { ruleInsert(1, 71, 1, "P", "510506", "250505") },
            { expected("error", FindingTerms::masterCode, "P", "71", "-", "1", "ADMINISTRACIÓN",
                "510506", "250505", RuleMessages::provisionMissing.toString()) } },
        { "an item of another kind needs no master row",
            { ruleInsert(1, 72, 1, "O", "510506", "250505") }, {} },
        { "the concept 0 of the master is never offered, and needs no rule",
            { QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 0, 'CONCEPTO CERO', 'D')"),
                ruleInsert(1, 0, 1, "C", "510506", "250505") },
            { expected("error", FindingTerms::masterCode, "C", "0", "-", "1", "ADMINISTRACIÓN",
                "510506", "250505", RuleMessages::conceptMissing.toString()) } },
        { "a rule without counter-account",
            { QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = NULL WHERE TIP_CONC = 'A'") },
            { expected("error", FindingTerms::noCounterAccountCode, "A", "7", "SENA", "1",
                "ADMINISTRACIÓN", "510506", "-", FindingTerms::noCounterAccount.toString()) } },
        { "a rule of blanks for counter-account whose concept is missing",
            { ruleInsert(1, 56, 1, "C", "510506", "  ") },
            { expected("error", FindingTerms::masterCode, "C", "56", "-", "1", "ADMINISTRACIÓN",
                  "510506", "  ", RuleMessages::conceptMissing.toString()),
                expected("error", FindingTerms::noCounterAccountCode, "C", "56", "-", "1",
                    "ADMINISTRACIÓN", "510506", "  ",
                    FindingTerms::noCounterAccount.toString()) } },
        // The database refuses such a rule now; an expense that became general after the rules
        // were made leaves one behind.
        { "a general expense beside other rules of the item",
            { ruleInsert(1, 2, 40, "C", "510506", "250505"),
                QStringLiteral("INSERT INTO NM_GACON VALUES (1, 40, 'SEDE', 'G')") },
            { expected("error", FindingTerms::generalBesideOthersCode, "C", "2", "HORAS EXTRA",
                "40", "SEDE", "510506", "250505",
                FindingTerms::generalBesideOthers(ofType(u'C'))) } },
        { "a group account",
            { QStringLiteral("UPDATE NM_ICIMP SET COD_CUEN = '51' WHERE TIP_CONC = 'P'") },
            { expected("warning", FindingTerms::groupAccountCode, "P", "8", "CESANTÍAS", "1",
                "ADMINISTRACIÓN", "51", "250505",
                FindingTerms::groupAccount(QStringLiteral("51"))) } },
        { "a group counter-account",
            { QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = '51' WHERE TIP_CONC = 'P'") },
            { expected("warning", FindingTerms::groupAccountCode, "P", "8", "CESANTÍAS", "1",
                "ADMINISTRACIÓN", "510506", "51",
                FindingTerms::groupAccount(QStringLiteral("51"), true)) } },
        { "an account only as long as another is no group",
            { QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '510507', 'HORAS')") }, {} },
        { "the same account and counter-account",
            { QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = '510506' WHERE COD_CONC = 1 AND "
                             "TIP_CONC = 'C'") },
            { expected("warning", FindingTerms::sameAccountCode, "C", "1", "SUELDO BÁSICO", "1",
                "ADMINISTRACIÓN", "510506", "510506",
                FindingTerms::sameAccount(QStringLiteral("510506"))) } },
        { "a concept without any rule",
            { QStringLiteral("INSERT INTO NM_CONCE VALUES (1, 3, 'BONIFICACIÓN', 'D')") },
            { expected("coverage", FindingTerms::noRuleCode, "C", "3", "BONIFICACIÓN", "-", "-",
                "-", "-", FindingTerms::noRule(ofType(u'C'))) } },
        { "beneficiaries of every indicator without any rule",
            { QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 9, 'ICBF', 'A', 803)"),
                QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 7, 'VACACIONES', 'P', 804)"),
                QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, 8, 'COOPERATIVA', 'O', 805)") },
            { expected("coverage", FindingTerms::noRuleCode, "A", "9", "ICBF", "-", "-", "-", "-",
                  FindingTerms::noRule(ofType(u'A'))),
                expected("coverage", FindingTerms::noRuleCode, "P", "7", "VACACIONES", "-", "-",
                    "-", "-", FindingTerms::noRule(ofType(u'P'))),
                expected("coverage", FindingTerms::noRuleCode, "O", "8", "COOPERATIVA", "-", "-",
                    "-", "-", FindingTerms::noRule(ofType(u'O'))) } },
        { "a particular expense an item of particular rules lacks",
            { QStringLiteral("INSERT INTO NM_GACON VALUES (1, 30, 'ADMINISTRACIÓN SEDE', 'P')") },
            { expected("coverage", FindingTerms::expenseWithoutRuleCode, "C", "2", "HORAS EXTRA",
                "30", "ADMINISTRACIÓN SEDE", "-", "-",
                FindingTerms::expenseWithoutRule(ofType(u'C'), QStringLiteral("30"))) } },
        { "the faults of another company",
            { ruleInsert(2, 99, 99, "C", "999", "999"), ruleInsert(2, 5, 10, "C", "1", "1") }, {} },
    };
    // Every case is run on every available backend, and rowName() puts the backend into the row's
    // name so that a failure tells which one it was.
    for (Backend backend : availableBackends())
        for (const Case &rule : cases)
            QTest::newRow(rowName(rule.name, backend).constData())
                << backend << rule.changes << rule.findings;
}

// Compares complete lists, so a finding too many, one too few, a changed field or another order
// each fail the row.
void TestRuleSetCheck::eachFaultIsFoundAndNothingElse()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, findings);
    seedCleanSet(database.database());
    // The order matters for the general expense: the rule for expense 40 goes in first, and only
    // then the row that makes 40 a general expense.
    for (const QString &change : changes)
        run(database.database(), change);

    QCOMPARE(linesOf(check(database)), findings);
}

// One row for each item type on each backend. The types come from ItemTypes::all, so a type added
// there gets its row without a change here.
void TestRuleSetCheck::oneItemTypeIsCheckedAlone_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letter");
    for (Backend backend : availableBackends())
        for (const ItemType &type : ItemTypes::all)
            QTest::newRow(rowName(
                qPrintable(QStringLiteral("the rules of %1 alone").arg(type.letterText())), backend)
                              .constData())
                << backend << type.letterText();
}

// A check of one type must give the same findings, in the same order, as the part of a full check
// that belongs to that type. The full check serves as the reference, so no finding is written out
// here.
void TestRuleSetCheck::oneItemTypeIsCheckedAlone()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, letter);
    seedCleanSet(database.database());
    // A fault on every tab.
    run(database.database(), QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = NULL"));

    const QList<Finding> all = check(database);
    // Without its counter-account each rule of company 1 gives one finding, so six is also the
    // number of rules the clean set holds for that company. A change to the clean set changes this
    // number.
    QCOMPARE(all.size(), 6);
    QList<Finding> ofTheType;
    for (const Finding &finding : all)
        if (finding.itemType == letter)
            ofTheType << finding;
    // Two empty lists would compare as equal and prove nothing, so the type must have at least one
    // finding first.
    QVERIFY(!ofTheType.isEmpty());
    // A lookup that failed would pass null, which means every type. The check would then return
    // all six findings and differ from the part kept for this one type.
    QCOMPARE(linesOf(check(database, ItemTypes::find(letter))), linesOf(ofTheType));
}

// Runs the same check over 2 faulty items and then over 200, and compares the statements sent. The
// number itself is not fixed here, only that it does not grow with the rules.
void TestRuleSetCheck::manyRulesCostNoMoreStatementsThanFew()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedCleanSet(database.database());
    SqlProvider inner(database.database(), QStringLiteral("DtsPGeneral"), {}, {});

    // Returns the number of statements and hands back the number of findings through the pointer,
    // so that one run gives both.
    const auto statementsOfACheck = [&inner](int *findings) {
        // A new counter for each check, over the same inner provider, so the second count does not
        // include the first.
        CountingProvider provider(&inner);
        *findings = int(RuleSetCheck(&provider).run(1).size());
        return provider.statements;
    };
    // Faulty rules of every kind, each with its own names to look up: five findings an item.
    const auto addFaultyItems = [&database](int from, int to) {
        // `to` is not included: from 100 to 102 adds items 100 and 101. Each item gets two rules,
        // one as a concept and one as a parafiscal.
        for (int item = from; item < to; ++item) {
            run(database.database(), ruleInsert(1, item, 99, "C", "999", "888"));
            run(database.database(), ruleInsert(1, item, 1, "A", "51", "51"));
        }
    };
    addFaultyItems(100, 102);
    int few = 0;
    const int statementsForFew = statementsOfACheck(&few);
    // Goes on where the first call ended, so no rule is inserted twice. Items 100 to 299 are then
    // present, 200 in all.
    addFaultyItems(102, 300);
    int many = 0;
    const int statementsForMany = statementsOfACheck(&many);

    // The findings are counted before the statements are compared: 10 and then 1000. Without this,
    // a check that overlooked the added rules would also send equal numbers of statements and
    // pass.
    QCOMPARE(few, 2 * 5);
    QCOMPARE(many, 200 * 5);
    QCOMPARE(statementsForMany, statementsForFew);
}

void TestRuleSetCheck::theProgressRisesToTheEnd_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letter"); // empty: every item type
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("a check of every item type", backend).constData())
            << backend << QString();
        QTest::newRow(rowName("a check of one item type", backend).constData())
            << backend << QStringLiteral("A");
    }
}

// Follows the progress callback through a complete run. With a total of N the calls must be (1,
// N), (2, N) and so on up to (N, N), for a full check and for a check of one type.
void TestRuleSetCheck::theProgressRisesToTheEnd()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, letter);
    seedCleanSet(database.database());
    // Gives the check something to report, because the clean set alone would leave the findings
    // empty and the test below for a non-empty list would fail.
    run(database.database(), QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = NULL"));
    const ItemType *only = letter.isEmpty() ? nullptr : ItemTypes::find(letter);
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});

    QList<std::pair<int, int>> told;
    // The run with a callback returns an optional, because a callback that returns false ends it
    // without a result. This one always returns true, so a value must come back.
    const std::optional<QList<Finding>> findings
        = RuleSetCheck(&provider).run(1, only, [&](int done, int total) {
              told.append({ done, total });
              return true;
          });

    QVERIFY(findings.has_value());
    // Watching the progress must not alter the result: a check without a callback is run on the
    // same data and has to give the same lines.
    QCOMPARE(linesOf(*findings), linesOf(check(database, only)));
    QVERIFY(!findings->isEmpty());
    QVERIFY(!told.isEmpty());
    // Taken from the first call and then required of all the others. This is why the list is
    // tested for being empty before it is read.
    const int total = told.first().second;
    QVERIFY(total > 0);
    // One step at a time from the first, the same total each time, the last at the end.
    for (int i = 0; i < told.size(); ++i) {
        QCOMPARE(told.at(i).first, i + 1);
        QCOMPARE(told.at(i).second, total);
    }
    // Together with the loop this fixes the number of calls: step i + 1 is told at position i, so
    // a last step equal to the total means exactly `total` calls.
    QCOMPARE(told.last().first, total);
}

void TestRuleSetCheck::aStoppedCheckGivesNoFindings_data()
{
    addBackendColumn();
    QTest::addColumn<int>("stopAt"); // the progress step that returns false
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("stopped at the first statement", backend).constData())
            << backend << 1;
        QTest::newRow(rowName("stopped half-way", backend).constData()) << backend << 4;
        // The total is not known when the rows are made, so -1 stands for the last step, whichever
        // it turns out to be.
        QTest::newRow(rowName("stopped at the last statement", backend).constData())
            << backend << -1;
    }
}

// Stops the check from inside the callback at an early, a middle and the last step. Even a stop at
// the very last one has to withhold the result.
void TestRuleSetCheck::aStoppedCheckGivesNoFindings()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(int, stopAt);
    seedCleanSet(database.database());
    run(database.database(), QStringLiteral("UPDATE NM_ICIMP SET COD_CTRP = NULL"));
    // Shows that this data does have findings, so the stopped run is holding something back and
    // not merely finding nothing.
    QVERIFY(!check(database).isEmpty());
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});

    int calls = 0;
    // Keeps the first step at which the callback said stop, and 0 until then. With stopAt 4 the
    // steps 1 to 3 return true and step 4 returns false, so calls and stoppedAt must both end at
    // 4; a fifth call would raise only calls.
    int stoppedAt = 0;
    const std::optional<QList<Finding>> findings
        = RuleSetCheck(&provider).run(1, nullptr, [&](int done, int total) {
              ++calls;
              const bool stop = stopAt == -1 ? done == total : done == stopAt;
              if (stop && stoppedAt == 0)
                  stoppedAt = done;
              return !stop;
          });

    // Fails the row if the chosen step never came, for instance if the check had fewer than four
    // steps in the half-way row.
    QVERIFY(stoppedAt > 0);
    QVERIFY(!findings.has_value());
    // Nothing more is told once the progress said stop.
    QCOMPARE(calls, stoppedAt);
}

void TestRuleSetCheck::expenseGapsAreNamedUpToTheLimit_data()
{
    addBackendColumn();
    QTest::addColumn<int>("expenses");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("named");
    QTest::addColumn<QStringList>("counted");

    // Taken from the checker itself, so the rows at the limit and one past it move along when the
    // limit changes. The rows with 499 and 400 expenses are plain numbers and have to be worked
    // out again.
    constexpr int limit = RuleSetCheck::namedExpenseGaps;
    // The finding that gives only a number for an item: its expense code and name stay "-", and
    // the number appears in the message. The name has to match the one the test inserts, such as
    // "CONCEPTO 102" for item 102.
    const auto counted = [](int item, int expenses) {
        return expected("coverage", FindingTerms::expenseWithoutRuleCode, "C",
            qPrintable(QString::number(item)), qPrintable(QStringLiteral("CONCEPTO %1").arg(item)),
            "-", "-", "-", "-", FindingTerms::expensesWithoutRule(ofType(u'C'), expenses));
    };
    const QString lacking = FindingTerms::expensesWithoutRule(ofType(u'C'), limit + 1);
    struct Case {
        const char *name;
        int expenses; // particular expenses added to the company's two
        int items; // concepts added, each with a rule for one of the two only
        int named;
        QStringList counted;
    };
    // With 499 expenses added, concept 2 lacks those 499, and concept 101 lacks them and the one
    // it has no rule for, 500, so 999 gaps are named. With 400 added, concept 2 lacks 400 and each
    // new concept 401. Concepts 2 and 101 make 801 named gaps; the 401 of concept 102 would pass
    // the limit, so 102 and 103 are each reported as a count.
    const QList<Case> cases = {
        { "gaps within the limit are each named", 499, 1, 499 + 500, {} },
        { "an item whose gaps are the limit exactly is named expense by expense", limit, 0, limit,
            {} },
        { "an item whose gaps pass the limit is one finding with their count", limit + 1, 0, 0,
            { expected("coverage", FindingTerms::expenseWithoutRuleCode, "C", "2", "HORAS EXTRA",
                "-", "-", "-", "-", lacking) } },
        { "the item that would pass the limit and those after it are counted", 400, 3, 400 + 401,
            { counted(102, 401), counted(103, 401) } },
    };
    for (Backend backend : availableBackends())
        for (const Case &gaps : cases)
            QTest::newRow(rowName(gaps.name, backend).constData())
                << backend << gaps.expenses << gaps.items << gaps.named << gaps.counted;
}

// Concept 2 has rules for both particular expenses of the clean set; each concept added has one
// for expense 10 alone.
void TestRuleSetCheck::expenseGapsAreNamedUpToTheLimit()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(int, expenses);
    QFETCH(int, items);
    QFETCH(int, named);
    QFETCH(QStringList, counted);
    seedCleanSet(database.database());
    // The recursion starts with one row whatever the limit, so for 0 it would still insert an
    // expense; the condition prevents that. Otherwise it adds particular expenses with codes 101
    // to 100 + `expenses`.
    if (expenses > 0)
        run(database.database(),
            QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE "
                           "I < %1) INSERT INTO NM_GACON SELECT 1, 100 + I, 'CENTRO', 'P' FROM N")
                .arg(expenses));
    // The concept is inserted along with its rule because a rule without its concept would be a
    // finding of another code, which the loop below does not accept.
    for (int item = 101; item <= 100 + items; ++item) {
        // One arg() call fills both places marked %1, the code and the number in the name.
        run(database.database(),
            QStringLiteral("INSERT INTO NM_CONCE VALUES (1, %1, 'CONCEPTO %1', 'D')").arg(item));
        run(database.database(), ruleInsert(1, item, 10, "C", "510506", "250505"));
    }

    const QList<Finding> findings = check(database);

    QStringList countedFound;
    int namedFound = 0;
    std::optional<int> lastNamedItem;
    for (const Finding &finding : findings) {
        // The data may lead to expense gaps and to nothing else; any other finding ends the test
        // here.
        QCOMPARE(finding.code, FindingTerms::expenseWithoutRuleCode.toString());
        // An expense code marks a gap that is named; a finding without one carries only the count
        // for its item.
        if (finding.expenseCode) {
            ++namedFound;
            // Ends up as the item of the last named gap, for the comparison of order at the end.
            // In the row with 400 expenses it is 101, and the finding at index 801, the first one
            // counted, belongs to 102.
            lastNamedItem = finding.itemCode;
        } else {
            countedFound << line(finding);
        }
    }
    QCOMPARE(namedFound, named);
    QCOMPARE(countedFound, counted);
    // Named first, by item: no item is both named and counted.
    if (lastNamedItem && !counted.isEmpty())
        QVERIFY(*lastNamedItem < findings.at(named).itemCode.value_or(0));
}

// Runs on a core application, without a window system. The generated .moc file is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRuleSetCheck)
#include "tst_rulesetcheck.moc"
