/*
 * Exercises what happens when a rule is posted: which check refuses it, with what words, and which
 * statements are sent on the way. The tests share a course: seed the masters, store some rules,
 * open a session under a letter, type a new rule or type over a stored one, then post. Where
 * requests are examined, the log is cleared after the typing, because typing sends lookups of its
 * own. The checks run in a fixed order of expense, account, counter-account and item, then the
 * clash with stored rules, then the required fields, and the first one that fails ends the post.
 */
#include "RecordRulesFixture.h"

using namespace RulesTest;
using namespace VardelTest;

namespace {

// The messages are compared whole with the text of the error, accents and punctuation included, so
// rewording one in the program fails here.
const QString expenseMissing = QStringLiteral("Gasto No Existe en Maestro de Gastos");
const QString accountMissing
    = QStringLiteral("Cuenta Contable No Existe en Maestro de Cuentas Contables");
const QString counterAccountMissing
    = QStringLiteral("Cuenta Contrapartida No Existe en Maestro de Cuentas Contables");
const QString conceptMissing = QStringLiteral("Concepto No Existe en Maestro de Conceptos");
const QString parafiscalMissing
    = QStringLiteral("Parafiscal No Existe en Maestro de Beneficiarios");
const QString provisionMissing = QStringLiteral("Provisión No Existe en Maestro de Beneficiarios");
// The line break is a lone carriage return, character 13; a line feed in its place would not
// compare equal.
const QString generalTaken = QStringLiteral("No puede ingresar un gasto general.") + QChar(13)
    + QStringLiteral("Ya existen otro gastos relacionados al mismo concepto.");
const QString particularTaken = QStringLiteral("No puede ingresar un gasto particular.") + QChar(13)
    + QStringLiteral("Ya existe un gasto general relacionado al mismo concepto.");
const QString duplicate = QStringLiteral("No puede ingresar un gasto particular.") + QChar(13)
    + QStringLiteral("Ya existe este registro!.");
// The name as the request log records it, in capitals; requestsTo and the filter on the provider
// compare with this spelling.
const QString general = QStringLiteral("DTSPGENERAL");
// Follows an expense statement sent for an edit; %1 qualifies the rule table's columns.
const QString editedRuleLeftOut
    = QStringLiteral("   AND NOT (%1COD_EMPR = :P_OLD_EMPR AND %1COD_CONC = :P_OLD_CONC AND "
                     "%1COD_GAST = :P_OLD_GAST AND %1TIP_CONC = :P_OLD_TIP_CONC)");

// The text stops right after the opening quote, because the letter is written into the statement
// and not bound. A row completes it: for a provision it adds P and the closing quote. The runs of
// blanks matter, as the whole text is compared.
const QString generalStatement
    = QStringLiteral(" SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC = "
                     ":P_COD_CONC   AND TIP_CONC = '");
// The join with the expense master leaves only rules whose expense is of type G, so other
// particular rules of the item are not found.
const QString particularStatement
    = QStringLiteral(" SELECT A.COD_EMPR    FROM NM_ICIMP A, NM_GACON B   WHERE A.COD_EMPR = "
                     "B.COD_EMPR     AND A.COD_GAST = B.COD_GAST     AND "
                     "B.TIP_GAST = 'G'    AND A.COD_EMPR = :P_COD_EMPR     AND A.COD_CONC = "
                     ":P_COD_CONC     AND A.TIP_CONC = '");
// Here the letter is a bound parameter like the rest of the key, so the text is complete as it
// stands.
const QString duplicateStatement
    = QStringLiteral(" SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC = "
                     ":P_COD_CONC   AND COD_GAST = :P_COD_GAST   AND "
                     "TIP_CONC = :P_TIP_CONC");

// "item/expense/letter" of stored rules of company 1.
void storeRules(Database &database, const QStringList &rules)
{
    // The rule "8/10/P" is stored as item 8 with expense 10 under the letter P. All three parts
    // have to be present, since they are read by position.
    for (const QString &rule : rules) {
        const QStringList parts = rule.split(u'/');
        storeRule(database, parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2));
    }
}

// Asks the database directly, so a rule that was posted in the dataset but not yet applied is not
// counted.
int rulesInDatabase(Database &database)
{
    QSqlQuery query(database.connection());
    query.exec(QStringLiteral("SELECT COUNT(*) FROM NM_ICIMP"));
    query.next();
    return query.value(0).toInt();
}

// Only the beginning is compared, up to the quoted letter; an empty letter gives an empty pair of
// quotes.
bool letterMessage(const QString &message, const QString &letter)
{
    return message.startsWith(QStringLiteral("Tipo de contabilización '%1' no válido").arg(letter));
}

} // namespace

class TestBeforePost : public QObject {
    Q_OBJECT
private slots:
    void aNewRuleIsRefusedAtItsFirstMissingCode_data();
    void aNewRuleIsRefusedAtItsFirstMissingCode();
    void anEditIsCheckedOnlyWhenItsKeyChanges_data();
    void anEditIsCheckedOnlyWhenItsKeyChanges();
    void theStatementsAreSentAsWrittenWithBoundParameters_data();
    void theStatementsAreSentAsWrittenWithBoundParameters();
    void aLetterOutsideTheFourNeverReachesAStatement_data();
    void aLetterOutsideTheFourNeverReachesAStatement();
    void everyCheckUsesTheCurrentCompany_data() { addBackendRows(); }
    void everyCheckUsesTheCurrentCompany();
    void aRefusedRuleStaysAndPostsOnceCorrected_data() { addBackendRows(); }
    void aRefusedRuleStaysAndPostsOnceCorrected();
    void twoRulesDifferingOnlyInTheLetterCoexist_data() { addBackendRows(); }
    void twoRulesDifferingOnlyInTheLetterCoexist();
    void aRepeatedKeyNamesTheRuleThatHoldsItAndStaysForTheUser_data() { addBackendRows(); }
    void aRepeatedKeyNamesTheRuleThatHoldsItAndStaysForTheUser();
    void theRequiredFieldCheckAfterwardsNamesTheFieldLabel_data() { addBackendRows(); }
    void theRequiredFieldCheckAfterwardsNamesTheFieldLabel();
    void anEmptyCounterAccountPassesWhenTheMasterHasTheEmptyCode_data() { addBackendRows(); }
    void anEmptyCounterAccountPassesWhenTheMasterHasTheEmptyCode();
    void aPostWaitsForItsChecksAndTheNamesOfItsLetterOnly_data() { addBackendRows(); }
    void aPostWaitsForItsChecksAndTheNamesOfItsLetterOnly();
    void aRefusalNamesTheRulesItClashesWith_data();
    void aRefusalNamesTheRulesItClashesWith();
};

void TestBeforePost::aNewRuleIsRefusedAtItsFirstMissingCode_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("counterAccount");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("message");
    // The count of requests to the general-purpose dataset shows how far the checks went: 0 when a
    // master code stopped the post, 1 when the clash with stored rules was looked up.
    QTest::addColumn<int>("statements");
    for (Backend backend : availableBackends()) {
        // The helper fills the columns up to the counter-account and returns the row, so that the
        // caller streams the rest: stored rules, message and count, in the order the columns were
        // added.
        auto row
            = [backend](const char *name, const char *letter, const char *item, const char *expense,
                  const char *account, const char *counterAccount) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData())
                << backend << QString::fromLatin1(letter) << QString::fromLatin1(item)
                << QString::fromLatin1(expense) << QString::fromLatin1(account)
                << QString::fromLatin1(counterAccount);
        };
        const QStringList none;
        // The one statement is the search for a general rule of item 1, which finds nothing.
        row("a concept rule whose codes all exist is accepted", "C", "1", "10", "510506", "250505")
            << none << QString() << 1;
        row("an expense missing from its master", "C", "1", "99", "510506", "250505")
            << none << expenseMissing << 0;
        row("an expense coded 0 counts as missing", "C", "1", "0", "510506", "250505")
            << none << expenseMissing << 0;
        row("an expense coded -1 counts as missing", "C", "1", "-1", "510506", "250505")
            << none << expenseMissing << 0;
        // A dash stands for a field left empty.
        row("an empty expense is looked up as 0", "C", "1", "-", "510506", "250505")
            << none << expenseMissing << 0;
        // The item 99 is missing as well, so all four codes are wrong and still only the first
        // check speaks.
        row("missing expense, account and counter-account give the expense message only", "C", "99",
            "99", "999999", "999998")
            << none << expenseMissing << 0;
        row("an account missing from its master", "C", "1", "10", "999999", "250505")
            << none << accountMissing << 0;
        row("missing account and counter-account give the account message", "C", "1", "10",
            "999999", "999998")
            << none << accountMissing << 0;
        row("an empty account", "C", "1", "10", "-", "250505") << none << accountMissing << 0;
        row("a counter-account missing from its master", "C", "1", "10", "510506", "999998")
            << none << counterAccountMissing << 0;
        row("an empty counter-account is looked up as the empty code", "C", "1", "10", "510506",
            "-")
            << none << counterAccountMissing << 0;
        // The item is checked last of the four codes, so the other three have to exist for this
        // message to appear.
        row("a concept missing from its master", "C", "99", "10", "510506", "250505")
            << none << conceptMissing << 0;
        row("a concept coded 0 counts as missing", "C", "0", "10", "510506", "250505")
            << none << conceptMissing << 0;
        row("a concept coded -1 counts as missing", "C", "-1", "10", "510506", "250505")
            << none << conceptMissing << 0;
        row("an empty concept is looked up as 0", "C", "-", "10", "510506", "250505")
            << none << conceptMissing << 0;
        row("a parafiscal whose beneficiary exists is accepted", "A", "7", "10", "510506", "250505")
            << none << QString() << 1;
        row("a parafiscal missing from the beneficiaries", "A", "99", "10", "510506", "250505")
            << none << parafiscalMissing << 0;
        row("a parafiscal coded 0 counts as missing", "A", "0", "10", "510506", "250505")
            << none << parafiscalMissing << 0;
        // Item 8 is among the beneficiaries, but as a provision. The check has to look at the kind
        // of beneficiary as well as the code, and the row for a parafiscal under P tests the
        // reverse.
        row("a provision's beneficiary is no parafiscal", "A", "8", "10", "510506", "250505")
            << none << parafiscalMissing << 0;
        row("a provision whose beneficiary exists is accepted", "P", "8", "10", "510506", "250505")
            << none << QString() << 1;
        row("a provision missing from the beneficiaries", "P", "99", "10", "510506", "250505")
            << none << provisionMissing << 0;
        row("a parafiscal's beneficiary is no provision", "P", "7", "10", "510506", "250505")
            << none << provisionMissing << 0;
        row("an empty provision is looked up as 0", "P", "-", "10", "510506", "250505")
            << none << provisionMissing << 0;
        // Other items have no master to be looked up in, yet the clash check still runs and sends
        // its statement.
        row("an other item is accepted with a code no master has", "O", "99", "10", "510506",
            "250505")
            << none << QString() << 1;
        row("an other item is accepted with the code 0", "O", "0", "10", "510506", "250505")
            << none << QString() << 1;
        // Expense 1 is general and may not share its item and letter with another rule; the stored
        // 1/20/C is enough to refuse it.
        row("a general expense beside any rule of the item and letter", "C", "1", "1", "510506",
            "250505")
            << QStringList { "1/20/C" } << generalTaken << 1;
        // Item 8 exists both as a concept and as a provision. The stored rule belongs to P, so it
        // does not stand in the way of one under C.
        row("a general expense beside a rule of the item under another letter", "C", "8", "1",
            "510506", "250505")
            << QStringList { "8/10/P" } << QString() << 1;
        row("a general expense beside a rule of another item", "C", "1", "1", "510506", "250505")
            << QStringList { "8/10/C" } << QString() << 1;
        // The reverse of the general case: 1/1/C covers the item as a whole, so no particular
        // expense may join it.
        row("a particular expense beside a general one of the item and letter", "C", "1", "10",
            "510506", "250505")
            << QStringList { "1/1/C" } << particularTaken << 1;
        row("a particular expense beside other particular ones", "C", "1", "20", "510506", "250505")
            << QStringList { "1/10/C" } << QString() << 1;
        // A new rule is not searched for by its whole key. The post succeeds and the repeat comes
        // to light when it is applied, as aRepeatedKeyNamesTheRuleThatHoldsItAndStaysForTheUser
        // shows.
        row("a repeat of a particular rule's whole key is left to the database", "C", "1", "10",
            "510506", "250505")
            << QStringList { "1/10/C" } << QString() << 1;
        // Expense 30 exists but is neither general nor particular, so neither search applies, even
        // with the general rule 1/1/C in place.
        row("an expense of neither type sends no statement", "C", "1", "30", "510506", "250505")
            << QStringList { "1/1/C" } << QString() << 0;
    }
}

void TestBeforePost::aNewRuleIsRefusedAtItsFirstMissingCode()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, letter);
    QFETCH(QString, item);
    QFETCH(QString, expense);
    QFETCH(QString, account);
    QFETCH(QString, counterAccount);
    QFETCH(QStringList, stored);
    QFETCH(QString, message);
    QFETCH(int, statements);
    seedMasters(database.database());
    storeRules(database.database(), stored);
    Session session(database, letter);
    DataSet *rules = session.rules.QryNmIcimp;
    session.typeNew({ item, expense, account, counterAccount, QStringLiteral("NOTA") });
    requestLog().clear();

    // An accepted post gives an empty error, which equals the empty message of the row.
    QCOMPARE(errorOf([&] { rules->post(); }), message);
    QCOMPARE(requestsTo(general), statements);
    if (message.isEmpty()) {
        // The rule is posted but not applied, so it waits as one pending change.
        QCOMPARE(rules->state(), DataSet::State::Browse);
        QCOMPARE(rules->changeCount(), 1);
    } else {
        // A refusal leaves the dataset in the insert the user was in, with nothing pending.
        QCOMPARE(rules->state(), DataSet::State::Insert);
        QCOMPARE(rules->changeCount(), 0);
    }
    // Refused or not, what was typed is there, with the letter and the stamp.
    QCOMPARE(session.field("tip_conc")->asString(), letter);
    QCOMPARE(session.field("obs_erva")->asString(), QStringLiteral("NOTA"));
    // The dash was typed as an empty field, so an empty text is expected for it.
    QCOMPARE(session.field("cod_cuen")->asString(), account == u"-" ? QString() : account);
    // A new rule is stamped A; an edited one gets M in the test of edits.
    QCOMPARE(session.field("act_esta")->asString(), QStringLiteral("A"));
    QCOMPARE(session.field("act_usua")->asString(), QStringLiteral("PRUEBA"));
}

void TestBeforePost::anEditIsCheckedOnlyWhenItsKeyChanges_data()
{
    addBackendColumn();
    QTest::addColumn<QStringList>("stored");
    // The key of the stored rule that is typed over, written like the stored ones.
    QTest::addColumn<QString>("edited");
    // The letter of the open tab, which may differ from the letter in the edited key. The post
    // writes it into the rule, so it can change the key without any typing.
    QTest::addColumn<QString>("letter");
    // In this column and the next three an empty text leaves the field of the stored rule as it
    // is.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("counterAccount");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("message");
    // An unchanged key gives 0. A changed key is first searched for as a duplicate, and a hit ends
    // it at 1; otherwise the search for general or other rules follows and makes 2.
    QTest::addColumn<int>("statements");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *name, const QStringList &stored, const char *edited,
                       const char *letter) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData())
                << backend << stored << QString::fromLatin1(edited) << QString::fromLatin1(letter);
        };
        row("an edit that changes nothing sends no statement", { "1/10/C", "1/20/C" }, "1/10/C",
            "C")
            << ""
            << ""
            << ""
            << "" << QString() << 0;
        row("an edit of the remark only sends no statement", { "1/10/C", "1/20/C" }, "1/10/C", "C")
            << ""
            << ""
            << ""
            << "OTRA NOTA" << QString() << 0;
        // The accounts are not part of the key, so changing one does not start the search for
        // clashing rules.
        row("an edit of the counter-account only sends no statement", { "1/10/C" }, "1/10/C", "C")
            << ""
            << ""
            << "510506"
            << "" << QString() << 0;
        // The key goes from 1/10/C to 1/20/C, which is stored already, so the duplicate search
        // refuses it and the second search is not sent.
        row("an edit of the expense to one another rule of the item uses", { "1/10/C", "1/20/C" },
            "1/10/C", "C")
            << ""
            << "20"
            << ""
            << "" << duplicate << 1;
        row("an edit of the expense to one no rule of the item uses", { "1/10/C" }, "1/10/C", "C")
            << ""
            << "20"
            << ""
            << "" << QString() << 2;
        // No rule 1/1/C is stored, so the duplicate search passes. The second search leaves out
        // 1/10/C, the rule being edited, and still finds 1/20/C.
        row("an edit to a general expense beside other rules of the item is refused",
            { "1/10/C", "1/20/C" }, "1/10/C", "C")
            << ""
            << "1"
            << ""
            << "" << generalTaken << 2;
        // The stored 1/10/C is the edited rule itself. If the statement did not leave it out, it
        // would be found as another rule of the item and no single rule could be made general.
        row("an edit of an item's only rule to a general expense is accepted", { "1/10/C" },
            "1/10/C", "C")
            << ""
            << "1"
            << ""
            << "" << QString() << 2;
        // The same exception the other way round: the general rule found would be the very one
        // that is being turned into a particular one.
        row("an edit of an item's general rule to a particular expense is accepted", { "1/1/C" },
            "1/1/C", "C")
            << ""
            << "10"
            << ""
            << "" << QString() << 2;
        // The key becomes 1/10/C, which is free, but item 1 already has the general rule 1/1/C.
        row("an edit of the item code onto an item with a general rule is refused",
            { "1/1/C", "8/10/C" }, "8/10/C", "C")
            << "1"
            << ""
            << ""
            << "" << particularTaken << 2;
        // The general rule moves to 1/1/C, and the stored 1/10/C is then a second rule of that
        // item.
        row("an edit of a general rule's item code onto an item with rules is refused",
            { "1/10/C", "8/1/C" }, "8/1/C", "C")
            << "1"
            << ""
            << ""
            << "" << generalTaken << 2;
        // Nothing is typed, but under the tab P the rule 8/10/C becomes 8/10/P. That is a changed
        // key, and 8/1/P is general.
        row("an edit under another tab's letter onto a letter with a general rule is refused",
            { "8/1/P", "8/10/C" }, "8/10/C", "P")
            << ""
            << ""
            << ""
            << "" << particularTaken << 2;
        row("an edit of the item code onto another rule", { "1/10/C", "8/10/C" }, "8/10/C", "C")
            << "1"
            << ""
            << ""
            << "" << duplicate << 1;
        // The change of letter alone makes the key 8/10/P, which another rule already holds.
        row("an edit under another tab's letter onto a rule of that letter", { "8/10/C", "8/10/P" },
            "8/10/C", "P")
            << ""
            << ""
            << ""
            << "" << duplicate << 1;
        // The master checks come before the searches for an edit as well, so the stored rules are
        // not consulted.
        row("an edit to a missing expense stops before any statement", { "1/10/C", "1/20/C" },
            "1/10/C", "C")
            << ""
            << "99"
            << ""
            << "" << expenseMissing << 0;
    }
}

void TestBeforePost::anEditIsCheckedOnlyWhenItsKeyChanges()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QStringList, stored);
    QFETCH(QString, edited);
    QFETCH(QString, letter);
    QFETCH(QString, item);
    QFETCH(QString, expense);
    QFETCH(QString, counterAccount);
    QFETCH(QString, remark);
    QFETCH(QString, message);
    QFETCH(int, statements);
    seedMasters(database.database());
    storeRules(database.database(), stored);
    Session session(database, letter);
    DataSet *rules = session.rules.QryNmIcimp;
    const QStringList key = edited.split(u'/');
    // The first three arguments find the stored rule; the list holds what is typed over it. The
    // account is left untouched in all rows.
    session.typeOver(key.at(0).toInt(), key.at(1).toInt(), key.at(2),
        { item, expense, {}, counterAccount, remark });
    requestLog().clear();

    QCOMPARE(errorOf([&] { rules->post(); }), message);
    QCOMPARE(requestsTo(general), statements);
    // A refused edit stays open, so the user can correct it.
    QCOMPARE(rules->state(), message.isEmpty() ? DataSet::State::Browse : DataSet::State::Edit);
    // The letter is written before the checks, so it is the tab's letter even on a refused rule.
    QCOMPARE(session.field("tip_conc")->asString(), letter);
    QCOMPARE(session.field("act_esta")->asString(), QStringLiteral("M"));
    // An edit the checks let through also has to be accepted by the database.
    if (message.isEmpty())
        QCOMPARE(errorOf([&] { rules->applyUpdates(); }), QString());
}

void TestBeforePost::theStatementsAreSentAsWrittenWithBoundParameters_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("requests"); // to the general-purpose dataset
    QTest::addColumn<int>("request"); // the one looked at, counted from 0
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QVariantList>("values");
    for (Backend backend : availableBackends()) {
        // The helper gives only the backend; each row streams its remaining columns in the order
        // they were added.
        auto row = [backend](const char *name) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData()) << backend;
        };
        // The names are listed in the order of the request's parameters, and the values of a row
        // follow the same order.
        const QStringList two { "P_COD_EMPR", "P_COD_CONC" };
        const QStringList twoAndTheEditedRule { "P_COD_EMPR", "P_COD_CONC", "P_OLD_EMPR",
            "P_OLD_CONC", "P_OLD_GAST", "P_OLD_TIP_CONC" };
        // Every row works on item 8 of company 1, hence the values 1 and 8. The item is known both
        // as a concept and as a provision, so the item check passes under either letter.
        row("a general expense of a provision")
            << "P"
            << "1" << false << 1 << 0 << generalStatement + "P'" << two << QVariantList { 1, 8 };
        row("a particular expense of a concept")
            << "C"
            << "10" << false << 1 << 0 << particularStatement + "C'" << two
            << QVariantList { 1, 8 };
        row("an other item's particular expense")
            << "O"
            << "20" << false << 1 << 0 << particularStatement + "O'" << two
            << QVariantList { 1, 8 };
        // The edit takes 8/10/C to 8/20/C. The search carries the new key, so the third value is
        // 20 and not 10.
        row("an edit of the expense is first checked for a duplicate")
            << "C"
            << "20" << true << 2 << 0 << duplicateStatement
            << QStringList { "P_COD_EMPR", "P_COD_CONC", "P_COD_GAST", "P_TIP_CONC" }
            << QVariantList { 1, 8, 20, QStringLiteral("C") };
        // The values hold the new company and item, then the whole key of the rule as stored: 1,
        // 8, then 1, 8, 10, C. The columns get the prefix A. because the statement joins two
        // tables that both have a company and an expense.
        row("an edit to a particular expense then meets the general rules but its own")
            << "C"
            << "20" << true << 2 << 1 << particularStatement + "C'" + editedRuleLeftOut.arg("A.")
            << twoAndTheEditedRule << QVariantList { 1, 8, 1, 8, 10, QStringLiteral("C") };
        // This statement reads a single table without an alias, so the prefix is empty. Only the
        // old key mentions expense 10; the new expense 1 is not a parameter.
        row("an edit to a general expense then meets every rule of the item but its own")
            << "O"
            << "1" << true << 2 << 1 << generalStatement + "O'" + editedRuleLeftOut.arg("")
            << twoAndTheEditedRule << QVariantList { 1, 8, 1, 8, 10, QStringLiteral("O") };
    }
}

void TestBeforePost::theStatementsAreSentAsWrittenWithBoundParameters()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, letter);
    QFETCH(QString, expense);
    QFETCH(bool, editing);
    QFETCH(int, requests);
    QFETCH(int, request);
    QFETCH(QString, statement);
    QFETCH(QStringList, names);
    QFETCH(QVariantList, values);
    seedMasters(database.database());
    // The rule to be edited has to be stored before the session opens and reads its rules.
    if (editing)
        storeRule(database.database(), 8, 10, letter);
    Session session(database, letter);
    if (editing)
        session.typeOver(8, 10, letter, { {}, expense, {}, {}, {} });
    else
        session.typeNew({ QStringLiteral("8"), expense, QStringLiteral("510506"),
            QStringLiteral("250505"), {} });
    requestLog().clear();
    session.rules.QryNmIcimp->post();

    // A post also asks the masters for codes and names; those requests go to other providers and
    // are left out here.
    QList<Request> sentToGeneral;
    for (const Request &sent : requestLog())
        if (sent.provider == general)
            sentToGeneral << sent;
    // Compared before the request is taken by position, because an index past the end of the list
    // would stop the whole test program.
    QCOMPARE(sentToGeneral.size(), requests);
    const Request &sent = sentToGeneral.at(request);
    QCOMPARE(sent.commandText, statement);
    QStringList sentNames;
    QVariantList sentValues;
    // The suffix TIP_CONC matches both the current and the old letter, the two text parameters;
    // the rest of the key is sent as small integers.
    for (const ParamValue &param : sent.params) {
        sentNames << param.name;
        sentValues << param.value;
        QCOMPARE(
            param.type, param.name.endsWith(u"TIP_CONC") ? FieldType::String : FieldType::SmallInt);
    }
    QCOMPARE(sentNames, names);
    QCOMPARE(sentValues, values);
}

void TestBeforePost::aLetterOutsideTheFourNeverReachesAStatement_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("expense");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *name) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData()) << backend;
        };
        // The letter is written between quotes in two of the statements, so a quote in its place
        // would end the text early. It has to be refused before the statement is put together.
        row("a quote under a general expense") << "'"
                                               << "1";
        row("a quote under a particular expense") << "'"
                                                  << "10";
        row("a foreign letter") << "X"
                                << "10";
        // The letters are compared with their case, so c is not taken for C.
        row("a lower-case letter") << "c"
                                   << "1";
        row("no letter at all") << ""
                                << "10";
    }
}

void TestBeforePost::aLetterOutsideTheFourNeverReachesAStatement()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, letter);
    QFETCH(QString, expense);
    seedMasters(database.database());
    Session session(database, letter);
    // The codes exist in the masters, which leaves the letter as the only reason to refuse the
    // rule.
    session.typeNew(
        { QStringLiteral("1"), expense, QStringLiteral("510506"), QStringLiteral("250505"), {} });
    requestLog().clear();
    const QString message = errorOf([&] { session.rules.QryNmIcimp->post(); });
    // The whole message is shown on a failure, as letterMessage itself only says yes or no.
    QVERIFY2(letterMessage(message, letter), qPrintable(message));
    QCOMPARE(requestsTo(general), 0);
    QCOMPARE(session.rules.QryNmIcimp->state(), DataSet::State::Insert);
}

void TestBeforePost::everyCheckUsesTheCurrentCompany()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database);
    // Company 2 has the expense and the account, but neither the counter-account nor the concept.
    HostApplication::instance()->setTag(2);
    // Typed after the switch of company, so the new rule takes company 2 from the start.
    session.typeNew({ QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("510506"),
        QStringLiteral("250505"), {} });
    QCOMPARE(session.field("cod_empr")->asInteger(), 2);
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->post(); }), counterAccountMissing);
    // Company 2 does have this account, so the check of the counter-account now passes and the
    // next one, the concept, refuses the rule.
    session.field("cod_ctrp")->setAsString(QStringLiteral("510506"));
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->post(); }), conceptMissing);
    // The rule's own company does not count: company 1 has them all.
    session.field("cod_empr")->setAsInteger(1);
    // Had the check read the company from the rule, concept 1 would be found and the post would
    // pass.
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->post(); }), conceptMissing);
}

void TestBeforePost::aRefusedRuleStaysAndPostsOnceCorrected()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database);
    DataSet *rules = session.rules.QryNmIcimp;
    session.typeNew({ QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("999999"),
        QStringLiteral("250505"), QStringLiteral("NOTA") });
    // Kept to show that a refused post does not renew the time that was stamped while the rule was
    // being typed.
    const QDateTime stamp = session.field("act_hora")->asDateTime();
    // The refusal comes from the post, so the step that applies the changes is not reached and
    // nothing is written.
    QCOMPARE(errorOf([&] { rules->postAndApply(); }), accountMissing);
    QCOMPARE(rules->state(), DataSet::State::Insert);
    QCOMPARE(session.field("act_hora")->asDateTime(), stamp);

    // Only the faulty field is corrected; the second attempt relies on everything else typed
    // before being still there.
    session.field("cod_cuen")->setAsString(QStringLiteral("510506"));
    QCOMPARE(errorOf([&] { rules->postAndApply(); }), QString());
    QCOMPARE(rules->state(), DataSet::State::Browse);
    // After a plain post one change would be pending; applying it brings the count back to 0.
    QCOMPARE(rules->changeCount(), 0);
    // Reads the stored row past the dataset, to see what reached the table and not what the screen
    // holds. Text columns are trimmed because a database may pad them with blanks.
    QSqlQuery stored(database.database().connection());
    QVERIFY(stored.exec(QStringLiteral(
        "SELECT COD_EMPR, COD_CUEN, TIP_CONC, ACT_USUA, ACT_ESTA, OBS_ERVA FROM NM_ICIMP")));
    QVERIFY(stored.next());
    QCOMPARE(stored.value(0).toInt(), 1);
    QCOMPARE(stored.value(1).toString().trimmed(), QStringLiteral("510506"));
    QCOMPARE(stored.value(2).toString(), QStringLiteral("C"));
    QCOMPARE(stored.value(3).toString().trimmed(), QStringLiteral("PRUEBA"));
    QCOMPARE(stored.value(4).toString(), QStringLiteral("A"));
    QCOMPARE(stored.value(5).toString().trimmed(), QStringLiteral("NOTA"));
    // A second row would mean that the refused attempt had been written as well.
    QVERIFY(!stored.next());
}

void TestBeforePost::twoRulesDifferingOnlyInTheLetterCoexist()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database);
    // Item 8 is both a concept and a provision; the expense is general, so each letter's rule
    // would refuse a second rule of its own letter.
    for (const QString &letter : { QStringLiteral("C"), QStringLiteral("P") }) {
        // The current letter is a global that the open session reads when a rule is typed, so one
        // session can enter rules for two tabs.
        gStTipoConc = letter;
        session.typeNew({ QStringLiteral("8"), QStringLiteral("1"), QStringLiteral("510506"),
            QStringLiteral("250505"), {} });
        // Each rule is applied before the next is typed, so the second is checked with the first
        // already in the table.
        QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->postAndApply(); }), QString());
    }
    QCOMPARE(rulesInDatabase(database.database()), 2);
}

void TestBeforePost::aRepeatedKeyNamesTheRuleThatHoldsItAndStaysForTheUser()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    Session session(database);
    DataSet *rules = session.rules.QryNmIcimp;
    session.typeNew({ QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("510506"),
        QStringLiteral("250505"), QStringLiteral("COPIA") });
    // The post itself passes, because a new rule is not searched for by its key. It is the write
    // that fails, and the error is put into words with the names from the masters.
    const QString message = errorOf([&] { rules->postAndApply(); });
    QCOMPARE(message,
        QStringLiteral(
            "Ya existe una regla del concepto 1 (SUELDO BÁSICO) con el gasto 10 "
            "(ADMINISTRACIÓN): cuenta contable 510506 (SUELDOS), cuenta contrapartida "
            "250505 (SALARIOS POR PAGAR). Cambie el código o el gasto, o corrija la regla "
            "que ya existe."));
    // The failed write brings the rule back as an insert in progress with its values kept, where a
    // plain post would have left the dataset browsing.
    QCOMPARE(rules->state(), DataSet::State::Insert);
    QCOMPARE(session.field("obs_erva")->asString(), QStringLiteral("COPIA"));
    QCOMPARE(session.field("cod_gast")->asInteger(), 10);
    QCOMPARE(rulesInDatabase(database.database()), 1);

    // The key becomes 1/20/C, which is free. Both expenses are particular, so the two rules may
    // stand side by side.
    session.field("cod_gast")->setAsInteger(20);
    QCOMPARE(errorOf([&] { rules->postAndApply(); }), QString());
    QCOMPARE(rulesInDatabase(database.database()), 2);
}

void TestBeforePost::theRequiredFieldCheckAfterwardsNamesTheFieldLabel()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database, QStringLiteral("O"));
    // An other item needs no item check, so an empty item code passes the rules.
    session.typeNew({ QStringLiteral("-"), QStringLiteral("10"), QStringLiteral("510506"),
        QStringLiteral("250505"), {} });
    // The user is told the label of the field and not its column name COD_CONC. The message also
    // shows the order: the rules' own checks ran first and found nothing to refuse.
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->post(); }),
        QStringLiteral("El campo 'Concepto' es obligatorio"));
    QCOMPARE(session.rules.QryNmIcimp->state(), DataSet::State::Insert);
}

void TestBeforePost::anEmptyCounterAccountPassesWhenTheMasterHasTheEmptyCode()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    // An empty counter-account is not waved through; it is looked up like any other code. With
    // this row in the master the lookup succeeds, and without it the same rule is refused as
    // missing its counter-account.
    run(database.database(),
        QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '', 'SIN CONTRAPARTIDA')"));
    Session session(database);
    session.typeNew({ QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("510506"),
        QStringLiteral("-"), {} });
    QCOMPARE(errorOf([&] { session.rules.QryNmIcimp->postAndApply(); }), QString());
    QCOMPARE(rulesInDatabase(database.database()), 1);
}

void TestBeforePost::aPostWaitsForItsChecksAndTheNamesOfItsLetterOnly()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database);
    session.typeNew({ QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("510506"),
        QStringLiteral("250505"), {} });
    requestLog().clear();
    session.rules.QryNmIcimp->postAndApply();
    QStringList sent;
    for (const Request &request : requestLog())
        sent << request.provider;
    // Writing the letter recomputes the four names from what typing the codes asked; then the
    // four checks and one statement.
    const QStringList names { "DTSPNMICGCO", "DTSPNMICCCO", "DTSPNMICCCO", "DTSPNMCONCE" };
    // One request for the expense, two for the accounts and one for the concept, in the order of
    // the checks, then the search for a general rule. Under the letter C the beneficiaries are not
    // asked, which a wait for the names of all letters would show as an extra entry.
    QCOMPARE(sent, names + QStringList { general });
}

void TestBeforePost::aRefusalNamesTheRulesItClashesWith_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("edited"); // "item/expense" of the stored rule edited; empty: new
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("details");
    // The common start of each line about item 1; a row adds the expense and the accounts to it.
    const QString salary = QStringLiteral("- Regla del concepto 1 (SUELDO BÁSICO) con el gasto ");
    const QString administration = QStringLiteral(
        "10 (ADMINISTRACIÓN): cuenta contable 510506, cuenta contrapartida 250505.");
    // An empty counter-account is put into words instead of leaving a gap after the label.
    const QString sales
        = QStringLiteral("20 (VENTAS): cuenta contable 510506, sin cuenta contrapartida.");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *name) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData()) << backend;
        };
        // Expense 1 is general, so both stored rules clash: the heading is in the plural and there
        // is one line for each rule, by ascending expense.
        row("a new general expense names every rule of the item")
            << "C" << QString() << "1"
            << "1" << generalTaken
            << QStringLiteral("Reglas con las que choca:\n") + salary + administration + u'\n'
                + salary + sales;
        // Only the general rule is in the way of a particular expense, so the heading is in the
        // singular.
        row("a new particular expense names the item's general rule")
            << "C" << QString() << "1"
            << "20" << particularTaken
            << QStringLiteral("Regla con la que choca:\n") + salary
                + QStringLiteral("1 (GASTOS GENERALES): cuenta contable 510506, cuenta "
                                 "contrapartida 250505.");
        // The letter decides both the word for the item and the master its name is taken from: 7
        // is a parafiscal and is called SENA among the beneficiaries.
        row("a parafiscal is named from the beneficiaries")
            << "A" << QString() << "7"
            << "10" << particularTaken
            << QStringLiteral("Regla con la que choca:\n- Regla del parafiscal 7 (SENA) con el "
                              "gasto 1 (GASTOS GENERALES): cuenta contable 510506, cuenta "
                              "contrapartida 250505.");
        // The rule 1/10/C is typed over with expense 20, so the one it runs into is 1/20/C; the
        // edited rule itself is not listed.
        row("an edit of the key onto another rule names that rule")
            << "C" << QStringLiteral("1/10") << QString() << "20" << duplicate
            << QStringLiteral("Regla con la que choca:\n") + salary + sales;
    }
}

void TestBeforePost::aRefusalNamesTheRulesItClashesWith()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, letter);
    QFETCH(QString, edited);
    QFETCH(QString, item);
    QFETCH(QString, expense);
    QFETCH(QString, message);
    QFETCH(QString, details);
    seedMasters(database.database());
    // A general rule stands alone, as the database's guard requires.
    if (letter == u"A") {
        storeRule(database.database(), 7, 1, letter);
    } else if (message == particularTaken) {
        // The particular expense 20 of the row then meets the general rule 1/1/C.
        storeRule(database.database(), 1, 1, letter);
    } else {
        // These two serve both remaining cases: a new general rule clashes with both, and the edit
        // of 1/10 clashes with the second. The second has no counter-account, which brings out the
        // other wording of the details.
        storeRule(database.database(), 1, 10, letter);
        storeRule(database.database(), 1, 20, letter, QStringLiteral("510506"), QString());
    }
    const int stored = rulesInDatabase(database.database());
    Session session(database, letter);
    DataSet *rules = session.rules.QryNmIcimp;
    if (edited.isEmpty()) {
        session.typeNew({ item, expense, QStringLiteral("510506"), QStringLiteral("250505"), {} });
    } else {
        const QStringList key = edited.split(u'/');
        // Only the expense is typed over; item, accounts and remark keep their stored values.
        session.typeOver(key.at(0).toInt(), key.at(1).toInt(), letter, { {}, expense, {}, {}, {} });
    }
    requestLog().clear();

    QString refusal;
    QString shownDetails;
    // Caught here and not through errorOf because the details of the error are wanted besides its
    // message. If nothing is thrown, both texts stay empty and the comparisons fail.
    try {
        rules->post();
    } catch (const Exception &error) {
        refusal = error.message();
        shownDetails = error.details();
    }
    QCOMPARE(refusal, message);
    QCOMPARE(shownDetails, details);
    // The check's own statement only: the clashing rules are read elsewhere.
    QCOMPARE(requestsTo(general), 1);
    // Neither a refused insert nor a refused edit may remain as a pending change, or a later apply
    // would write it.
    QCOMPARE(rules->changeCount(), 0);
    QCOMPARE(rulesInDatabase(database.database()), stored);
}

QTEST_GUILESS_MAIN(TestBeforePost)
#include "tst_beforepost.moc"
