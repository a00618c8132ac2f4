/*
 * Compares two ways of looking up the codes of a rule in the masters, one that queries again for
 * what it is asked and one that reads in batches, and holds the batch to the answers of the other.
 * Both pass through outcomeOf, which flattens checks and names into comparable text. The first
 * test crosses the case table with item types and backends; the second puts ten thousand rules to
 * a single batch lookup and counts the logged requests. The log has to be cleared after the
 * expected outcomes are gathered, or their statements would be counted too.
 */
#include "BatchMasterLookup.h"
#include "ItemType.h"
#include "ReQueryMasterLookup.h"
#include "RecordRulesFixture.h"
#include "SDCOMConnection.h"

using namespace RulesTest;
using namespace VardelTest;

// Needed to carry the codes in a test data column and fetch them back.
Q_DECLARE_METATYPE(RuleCodes)

namespace {

// What the checks and the names make of one rule, to compare two lookups by.
struct Outcome {
    QString refusal; // empty: accepted
    // Filled only for an accepted rule; after a refusal it stays empty.
    QString expenseType;
    QStringList names;
};

Outcome outcomeOf(const RuleCodes &codes, const RuleContext &context, MasterLookup &masters)
{
    Outcome outcome;
    ExpenseRow expense;
    // The refusal is kept as field number and message, as in "2:text", so two lookups that refuse
    // with the same words but at different fields still differ.
    if (const std::optional<Refusal> refusal
        = RuleCore::firstMissingCode(codes, context, masters, &expense))
        outcome.refusal = QString::number(int(refusal->field)) + u':' + refusal->message;
    else
        outcome.expenseType = expense.type;
    // The names are asked for after a refusal too, because a rule with a missing code can still
    // have names for its other codes.
    const RuleNames names = RuleCore::names(
        { codes.item, codes.expense, codes.account, codes.counterAccount }, context, masters);
    // A missing name becomes a visible mark, which keeps it apart from a name that is found but
    // empty.
    for (const std::optional<QString> &name :
        { names.item, names.expense, names.account, names.counterAccount })
        outcome.names << name.value_or(QStringLiteral("<none>"));
    return outcome;
}

// The rules of the table below, under every item type.
struct Case {
    const char *name;
    RuleCodes codes;
};

// The codes stand in the order item, expense, account, counter-account. Each case runs under every
// item type, so its name describes the codes and not the outcome: what is missing as one type may
// be accepted as another.
const Case cases[] = {
    { "every code exists", { 1, 10, QStringLiteral("510506"), QStringLiteral("250505") } },
    { "a general expense", { 8, 1, QStringLiteral("510506"), QStringLiteral("250505") } },
    { "an expense of an unknown type",
        { 7, 30, QStringLiteral("250505"), QStringLiteral("510506") } },
    { "the expense is missing", { 1, 99, QStringLiteral("510506"), QStringLiteral("250505") } },
    { "the expense 0 is never offered",
        { 1, 0, QStringLiteral("510506"), QStringLiteral("250505") } },
    { "the account is missing", { 1, 10, QStringLiteral("999"), QStringLiteral("250505") } },
    { "an empty counter-account", { 1, 10, QStringLiteral("510506"), QStringLiteral("") } },
    { "an account with a trailing blank",
        { 1, 10, QStringLiteral("510506 "), QStringLiteral("250505") } },
    { "the item is missing", { 55, 20, QStringLiteral("510506"), QStringLiteral("250505") } },
    { "the item 0 is never offered",
        { 0, 20, QStringLiteral("510506"), QStringLiteral("250505") } },
    { "a negative item", { -1, 20, QStringLiteral("510506"), QStringLiteral("250505") } },
    { "a beneficiary of another indicator",
        { 9, 10, QStringLiteral("510506"), QStringLiteral("250505") } },
    { "codes beyond the small integers",
        { 70000, 70000, QStringLiteral("510506"), QStringLiteral("250505") } },
};

} // namespace

class TestBatchLookup : public QObject {
    Q_OBJECT
private slots:
    void bothLookupsAnswerEveryRuleAlike_data();
    void bothLookupsAnswerEveryRuleAlike();
    void tenThousandRulesOfOneCompanyCostOneStatementPerMaster_data() { addBackendRows(); }
    void tenThousandRulesOfOneCompanyCostOneStatementPerMaster();
};

void TestBatchLookup::bothLookupsAnswerEveryRuleAlike_data()
{
    addBackendColumn();
    QTest::addColumn<RuleCodes>("codes");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("company");
    for (Backend backend : availableBackends()) {
        // With thirteen cases, four item types and the letter X this gives 65 rows, and the two
        // company rows below make 67 for one backend.
        for (const Case &rule : cases) {
            for (const ItemType &type : ItemTypes::all)
                QTest::newRow(
                    rowName(QByteArray(rule.name) + " as " + type.letterText().toLatin1(), backend)
                        .constData())
                    << backend << rule.codes << type.letterText() << 1;
            // X belongs to no item type; the two lookups have to agree on such a rule as well.
            QTest::newRow(rowName(QByteArray(rule.name) + " of no item type", backend).constData())
                << backend << rule.codes << QStringLiteral("X") << 1;
        }
        QTest::newRow(rowName("a company with other masters", backend).constData())
            << backend << cases[0].codes << QStringLiteral("C") << 2;
        // 70000 does not fit a signed 16-bit integer, whose largest value is 32767, so a lookup
        // that narrowed the company would show here.
        QTest::newRow(rowName("a company beyond the small integers", backend).constData())
            << backend << cases[0].codes << QStringLiteral("C") << 70000;
    }
}

void TestBatchLookup::bothLookupsAnswerEveryRuleAlike()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(RuleCodes, codes);
    QFETCH(QString, letter);
    QFETCH(int, company);
    seedMasters(database.database());
    Session session(database);
    const RuleContext context { company, letter, QStringLiteral("PRUEBA") };

    // This lookup works through the session's own datasets, so the session has to outlive it.
    ReQueryMasterLookup reQuery(session.rules.QryNmIcgco, session.rules.QryNmIccco,
        session.rules.QryNmConce, session.rules.QryNmBepro);
    const Outcome expected = outcomeOf(codes, context, reQuery);
    BatchMasterLookup batch(session.connection.provider(QStringLiteral("DtsPGeneral")));
    const Outcome actual = outcomeOf(codes, context, batch);

    QCOMPARE(actual.refusal, expected.refusal);
    QCOMPARE(actual.expenseType, expected.expenseType);
    QCOMPARE(actual.names, expected.names);
}

void TestBatchLookup::tenThousandRulesOfOneCompanyCostOneStatementPerMaster()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database);

    // What the screen's lookups make of each kind of rule, one kind after the other.
    ReQueryMasterLookup reQuery(session.rules.QryNmIcgco, session.rules.QryNmIccco,
        session.rules.QryNmConce, session.rules.QryNmBepro);
    // The two lists run in step: the same index gives the context of a rule and the outcome
    // expected for it.
    QList<RuleContext> contexts;
    QList<Outcome> expected;
    for (const ItemType &type : ItemTypes::all) {
        for (const Case &rule : cases) {
            contexts.append({ 1, type.letterText(), QStringLiteral("PRUEBA") });
            expected.append(outcomeOf(rule.codes, contexts.last(), reQuery));
        }
    }

    requestLog().clear();
    // One lookup serves the whole loop; building it inside the loop would throw away what it had
    // already read.
    BatchMasterLookup batch(session.connection.provider(QStringLiteral("DtsPGeneral")));
    const int rules = 10000;
    const int kinds = int(std::size(cases));
    for (int n = 0; n < rules; ++n) {
        // The lists were filled type by type with all cases inside, so the remainder by the number
        // of cases finds the case again. With 13 cases, kind 30 is 2 * 13 + 4: the third item type
        // and cases[4].
        const int kind = n % expected.size();
        const Outcome outcome = outcomeOf(cases[kind % kinds].codes, contexts.at(kind), batch);
        QCOMPARE(outcome.refusal, expected.at(kind).refusal);
        QCOMPARE(outcome.names, expected.at(kind).names);
    }

    QStringList statements;
    for (const Request &request : requestLog())
        statements << request.commandText;
    // Expenses, accounts, concepts and beneficiaries: each read once.
    QCOMPARE(statements.size(), 4);
    // A statement sent twice would shrink the set below the number of requests.
    QCOMPARE(QSet<QString>(statements.cbegin(), statements.cend()).size(), 4);
    // Four different statements could still read one master twice and skip another, so each table
    // has to appear in exactly one of them.
    for (const char *master : { "NM_GACON", "NM_CTACO", "NM_CONCE", "NM_BEPRO" })
        QCOMPARE(statements.filter(QLatin1String(master)).size(), 1);
}

QTEST_MAIN(TestBatchLookup)
#include "tst_batchlookup.moc"
