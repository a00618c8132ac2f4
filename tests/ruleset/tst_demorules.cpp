// The demo data shows a new user what the check of a rule set finds: its fourth company holds one
// rule or more of each fault and items left uncovered on every tab, while the companies most
// tests read keep the errors they always had.

#include "RuleSetCheck.h"
#include "SqlProvider.h"
#include "TestDatabase.h"

#include <QTest>

using namespace VardelTest;

namespace {

// What tells one finding from another: its code, item type, item and expense.
QStringList keysOf(const QList<Finding> &findings)
{
    QStringList keys;
    for (const Finding &finding : findings)
        keys << QStringLiteral("%1 %2 %3 %4")
                    .arg(finding.code, finding.itemType,
                        finding.itemCode ? QString::number(*finding.itemCode) : QStringLiteral("-"),
                        finding.expenseCode ? QString::number(*finding.expenseCode)
                                            : QStringLiteral("-"));
    return keys;
}

QList<Finding> findingsOf(TestDatabase &database, int company)
{
    SqlProvider provider(database.database(), QStringLiteral("DtsPGeneral"), {}, {});
    return RuleSetCheck(&provider).run(company);
}

} // namespace

class TestDemoRules : public QObject {
    Q_OBJECT
private slots:
    void theFourthCompanyShowsEachFault_data() { addBackendRows(); }
    void theFourthCompanyShowsEachFault();
    void theOtherCompaniesKeepTheirErrors_data();
    void theOtherCompaniesKeepTheirErrors();
};

void TestDemoRules::theFourthCompanyShowsEachFault()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);

    const QList<Finding> findings = findingsOf(database, 4);

    // In the check's order: errors, warnings, coverage, each by tab, item and expense.
    const QStringList expected = {
        QStringLiteral("general-y-otros C 2 1"),
        QStringLiteral("maestro C 3 1"),
        QStringLiteral("contrapartida-vacia C 6 1"),
        QStringLiteral("maestro P 3 1"),
        QStringLiteral("cuenta-de-grupo C 5 1"),
        QStringLiteral("misma-cuenta C 20 1"),
        QStringLiteral("gasto-sin-regla C 1 30"),
        QStringLiteral("sin-regla C 22 -"),
        QStringLiteral("sin-regla A 3 -"),
        QStringLiteral("sin-regla P 4 -"),
        QStringLiteral("sin-regla O 2 -"),
        QStringLiteral("sin-regla O 3 -"),
    };
    QCOMPARE(keysOf(findings), expected);
    // The broken codes are the ones the demo removed from the chart.
    QCOMPARE(findings.at(1).account, QStringLiteral("510518"));
    QCOMPARE(findings.at(3).counterAccount, QStringLiteral("252510"));
}

void TestDemoRules::theOtherCompaniesKeepTheirErrors_data()
{
    addBackendColumn();
    QTest::addColumn<int>("company");
    QTest::addColumn<QStringList>("errors");
    // The first two companies share one rule set, whose bonus has no counter-account on purpose.
    const QStringList noCounterAccount = { QStringLiteral("contrapartida-vacia C 6 10") };
    for (Backend backend : availableBackends()) {
        QTest::newRow(
            rowName("the first company holds only its rule without counter-account", backend)
                .constData())
            << backend << 1 << noCounterAccount;
        QTest::newRow(
            rowName("the second company holds only its rule without counter-account", backend)
                .constData())
            << backend << 2 << noCounterAccount;
        QTest::newRow(
            rowName("the third company, without rules, holds no error", backend).constData())
            << backend << 3 << QStringList();
    }
}

void TestDemoRules::theOtherCompaniesKeepTheirErrors()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(int, company);
    QFETCH(QStringList, errors);

    QList<Finding> found = findingsOf(database, company);
    found.removeIf([](const Finding &finding) { return finding.severity != Severity::Error; });

    QCOMPARE(keysOf(found), errors);
}

QTEST_GUILESS_MAIN(TestDemoRules)
#include "tst_demorules.moc"
