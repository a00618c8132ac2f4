/*
 * Checks the four names shown beside a rule's codes: what they are, and what asking for them
 * costs. A test prepares masters and rules, opens the rules dataset through a Session and compares
 * namesOf, in several tests together with the requests that reached each master. The current
 * company (the application's tag) and the current letter decide where a name is looked up; after
 * changing either, the tests close and open the rules again. The last two tests hold the names
 * against the columns of browseStatement and against master texts that the code page cannot hold
 * as stored.
 */
#include "BrowseStatement.h"
#include "RecordRulesFixture.h"

using namespace RulesTest;
using namespace VardelTest;

namespace {

const QString expenses = QStringLiteral("DTSPNMICGCO");
const QString accounts = QStringLiteral("DTSPNMICCCO");
const QString concepts = QStringLiteral("DTSPNMCONCE");
const QString beneficiaries = QStringLiteral("DTSPNMBEPRO");

// The expected lists of names follow this order, and so do columns 13 to 16 of browseStatement:
// expense, account, counter-account, concept.
const char *const nameFields[]
    = { "DtfNmbGasto", "DtfNmbCuenta", "DtfNmbContrapa", "DtfNmConcepto" };

QStringList namesOf(const Session &session)
{
    QStringList names;
    for (const char *field : nameFields)
        names << session.field(field)->asString();
    return names;
}

// Requests to the expense, account, concept and beneficiary masters.
QList<int> masterRequests()
{
    // Four numbers, but not one per name: account and counter-account are asked of the same
    // master, so a full rule gives 2 in second place, and the item is asked either of the concepts
    // or of the beneficiaries, so one of the last two stays 0.
    return { requestsTo(expenses), requestsTo(accounts), requestsTo(concepts),
        requestsTo(beneficiaries) };
}

} // namespace

class TestNames : public QObject {
    Q_OBJECT
private slots:
    void theNamesComeFromTheMastersByCodeCompanyAndLetter_data();
    void theNamesComeFromTheMastersByCodeCompanyAndLetter();
    void theNamesFollowTheCodesWhileARuleIsTyped_data() { addBackendRows(); }
    void theNamesFollowTheCodesWhileARuleIsTyped();
    void typingARuleAsksEachNameOnceAndTheNextEditAsksAgain_data() { addBackendRows(); }
    void typingARuleAsksEachNameOnceAndTheNextEditAsksAgain();
    void theNamesOfEveryDemoRuleEqualTheBrowseStatementColumns_data() { addBackendRows(); }
    void theNamesOfEveryDemoRuleEqualTheBrowseStatementColumns();
    void aMasterNameIsShownInTheCodePageNeverRefused_data();
    void aMasterNameIsShownInTheCodePageNeverRefused();
};

void TestNames::theNamesComeFromTheMastersByCodeCompanyAndLetter_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("rule"); // item/expense/letter/account/counter-account
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("company");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("requests"); // expense, account, concept, beneficiary
    for (Backend backend : availableBackends()) {
        // Fills backend, rule, letter and company; the caller streams the names and the requests.
        // The letter inside the rule is the one stored, the separate one is the current letter
        // given to the Session, and the two may differ.
        auto row = [backend](const char *name, const char *rule, const char *letter,
                       int company) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData())
                << backend << QString::fromLatin1(rule) << QString::fromLatin1(letter) << company;
        };
        const QString expense = QStringLiteral("ADMINISTRACIÓN");
        const QString account = QStringLiteral("SUELDOS");
        const QString counterAccount = QStringLiteral("SALARIOS POR PAGAR");
        row("a concept", "1/10/C/510506/250505", "C", 1) << QStringList { expense, account,
            counterAccount, "SUELDO BÁSICO" } << QList<int> { 1, 2, 1, 0 };
        // With A, P or O in place of C the item is looked up among the beneficiaries, so its
        // request moves from the third number to the fourth: 1, 2, 0, 1.
        row("a parafiscal", "7/10/A/510506/250505", "A", 1) << QStringList { expense, account,
            counterAccount, "SENA" } << QList<int> { 1, 2, 0, 1 };
        row("a provision", "8/10/P/510506/250505", "P", 1) << QStringList { expense, account,
            counterAccount, QStringLiteral("CESANTÍAS") } << QList<int> { 1, 2, 0, 1 };
        row("an other item", "9/10/O/510506/250505", "O", 1) << QStringList { expense, account,
            counterAccount, "FONDO DE EMPLEADOS" } << QList<int> { 1, 2, 0, 1 };
        // A code that no master has is still asked once and gives an empty name, not an error.
        row("an other item no beneficiary has", "99/10/O/510506/250505", "O", 1)
            << QStringList { expense, account, counterAccount, "" } << QList<int> { 1, 2, 0, 1 };
        row("a concept no master has", "99/10/C/510506/250505", "C", 1)
            << QStringList { expense, account, counterAccount, "" } << QList<int> { 1, 2, 1, 0 };
        row("a concept coded 0", "0/10/C/510506/250505", "C", 1)
            << QStringList { expense, account, counterAccount, "" } << QList<int> { 1, 2, 1, 0 };
        row("an expense no master has", "1/99/C/510506/250505", "C", 1) << QStringList { "",
            account, counterAccount, "SUELDO BÁSICO" } << QList<int> { 1, 2, 1, 0 };
        row("an expense coded 0", "1/0/C/510506/250505", "C", 1) << QStringList { "", account,
            counterAccount, "SUELDO BÁSICO" } << QList<int> { 1, 2, 1, 0 };
        row("an account no master has", "1/10/C/999999/250505", "C", 1) << QStringList { expense,
            "", counterAccount, "SUELDO BÁSICO" } << QList<int> { 1, 2, 1, 0 };
        // The rule ends in '/', so its fifth part is an empty text; with only one account left to
        // ask, the second number drops to 1.
        row("no counter-account asks nothing for it", "1/10/C/510506/", "C", 1)
            << QStringList { expense, account, "", "SUELDO BÁSICO" } << QList<int> { 1, 1, 1, 0 };
        // CESANTÍAS is beneficiary 8, while concept 8 is COMISIONES: going by the rule's stored C
        // would give the wrong name and put the request in third place.
        row("the tab's letter, not the rule's, picks the item's master", "8/10/C/510506/250505",
            "P", 1)
            << QStringList { expense, account, counterAccount, QStringLiteral("CESANTÍAS") }
            << QList<int> { 1, 2, 0, 1 };
        row("no letter gives no item name and asks nothing for it", "1/10/C/510506/250505", "", 1)
            << QStringList { expense, account, counterAccount, "" } << QList<int> { 1, 2, 0, 0 };
        row("a foreign letter gives no item name and asks nothing for it", "1/10/C/510506/250505",
            "X", 1)
            << QStringList { expense, account, counterAccount, "" } << QList<int> { 1, 2, 0, 0 };
        // Company 2 has no name for account 250505 or concept 1, so these two stay empty, yet both
        // are asked: the counts are those of company 1.
        row("the current company, not the rule's, is asked", "1/10/C/510506/250505", "C", 2)
            << QStringList { QStringLiteral("ADMINISTRACIÓN CEDROS"), "SUELDOS CEDROS", "", "" }
            << QList<int> { 1, 2, 1, 0 };
    }
}

void TestNames::theNamesComeFromTheMastersByCodeCompanyAndLetter()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, rule);
    QFETCH(QString, letter);
    QFETCH(int, company);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, requests);
    seedMasters(database.database());
    const QStringList parts = rule.split(u'/');
    storeRule(database.database(), parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2),
        parts.at(3), parts.at(4));
    Session session(database, letter);
    // The tag is set after the Session was built, which has opened the rules already, so they are
    // closed and opened again to be named for this company. The log is cleared between the two, so
    // it counts one opening only.
    HostApplication::instance()->setTag(company);
    DataSet *rules = session.rules.QryNmIcimp;
    rules->close();
    requestLog().clear();
    rules->open();
    QCOMPARE(namesOf(session), names);
    QCOMPARE(masterRequests(), requests);
}

void TestNames::theNamesFollowTheCodesWhileARuleIsTyped()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    storeRule(database.database(), 1, 10, QStringLiteral("C"));
    Session session(database);
    DataSet *rules = session.rules.QryNmIcimp;

    requestLog().clear();
    rules->append();
    // A rule with no codes yet has empty names and asks no master for them.
    QCOMPARE(namesOf(session), QStringList({ "", "", "", "" }));
    QCOMPARE(masterRequests(), QList<int>({ 0, 0, 0, 0 }));
    session.field("cod_cuen")->setAsString(QStringLiteral("250505"));
    QCOMPARE(namesOf(session), QStringList({ "", "SALARIOS POR PAGAR", "", "" }));
    QCOMPARE(masterRequests(), QList<int>({ 0, 1, 0, 0 }));
    session.field("cod_conc")->setAsInteger(1);
    QCOMPARE(namesOf(session), QStringList({ "", "SALARIOS POR PAGAR", "", "SUELDO BÁSICO" }));
    rules->cancel();

    // An edit shows a newly chosen account's name before it is posted.
    rules->edit();
    QCOMPARE(session.field("DtfNmbCuenta")->asString(), QStringLiteral("SUELDOS"));
    session.field("cod_cuen")->setAsString(QStringLiteral("250505"));
    QCOMPARE(session.field("DtfNmbCuenta")->asString(), QStringLiteral("SALARIOS POR PAGAR"));
    session.field("cod_cuen")->setAsString(QStringLiteral("999999"));
    // An unknown account empties the name at once; the name of the account before it must not
    // linger.
    QCOMPARE(session.field("DtfNmbCuenta")->asString(), QString());
    QCOMPARE(rules->state(), DataSet::State::Edit);
}

void TestNames::typingARuleAsksEachNameOnceAndTheNextEditAsksAgain()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    seedMasters(database.database());
    Session session(database);
    DataSet *rules = session.rules.QryNmIcimp;
    const auto typeFourCodes = [&session] {
        session.field("cod_conc")->setAsInteger(1);
        session.field("cod_gast")->setAsInteger(10);
        session.field("cod_cuen")->setAsString(QStringLiteral("510506"));
        session.field("cod_ctrp")->setAsString(QStringLiteral("250505"));
    };
    const QStringList names { QStringLiteral("ADMINISTRACIÓN"), "SUELDOS", "SALARIOS POR PAGAR",
        QStringLiteral("SUELDO BÁSICO") };

    rules->append();
    requestLog().clear();
    typeFourCodes();
    QCOMPARE(namesOf(session), names);
    // Four fields are set one after another and then all names are read, yet each code has been
    // asked just once.
    QCOMPARE(masterRequests(), QList<int>({ 1, 2, 1, 0 }));
    // A code typed again as it was asks nothing; another code asks its own name only.
    session.field("cod_cuen")->setAsString(QStringLiteral("510506"));
    // The counter-account takes a code that the account has already asked, so that answer is used
    // again and the second number stays at 2.
    session.field("cod_ctrp")->setAsString(QStringLiteral("510506"));
    QCOMPARE(namesOf(session), QStringList({ names[0], "SUELDOS", "SUELDOS", names[3] }));
    QCOMPARE(masterRequests(), QList<int>({ 1, 2, 1, 0 }));
    session.field("cod_gast")->setAsInteger(20);
    QCOMPARE(session.field("DtfNmbGasto")->asString(), QStringLiteral("VENTAS"));
    QCOMPARE(masterRequests(), QList<int>({ 2, 2, 1, 0 }));
    rules->cancel();

    // The next record asks again: a master changed in between shows.
    run(database.database(),
        QStringLiteral("UPDATE NM_CTACO SET NOM_CUEN = 'SUELDOS Y SALARIOS' WHERE COD_EMPR = 1 "
                       "AND COD_CUEN = '510506'"));
    QCoreApplication::processEvents(); // the next record is the user's next action
    rules->append();
    requestLog().clear();
    typeFourCodes();
    QCOMPARE(namesOf(session),
        QStringList({ names[0], "SUELDOS Y SALARIOS", "SALARIOS POR PAGAR", names[3] }));
    // The log was cleared after the append, so 1, 2, 1, 0 means that each code was asked anew,
    // though the same codes were typed before.
    QCOMPARE(masterRequests(), QList<int>({ 1, 2, 1, 0 }));
    rules->cancel();
}

void TestNames::theNamesOfEveryDemoRuleEqualTheBrowseStatementColumns()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QSqlQuery browse(database.database().connection());
    QVERIFY2(browse.exec(browseStatement), qPrintable(browse.lastError().text()));
    // company/letter -> item/expense -> the four names
    QMap<QPair<int, QString>, QMap<QPair<int, int>, QStringList>> expected;
    int ruleCount = 0;
    while (browse.next()) {
        // Columns 0 and 5 are company and letter, 1 and 4 item and expense. The rules are grouped
        // by the first pair because company and letter are settings of the whole program, to be
        // set once per group before the rules are opened.
        const auto group = qMakePair(browse.value(0).toInt(), browse.value(5).toString());
        QStringList names;
        for (int column : { 13, 14, 15, 16 })
            names << browse.value(column).toString();
        expected[group][qMakePair(browse.value(1).toInt(), browse.value(4).toInt())] = names;
        ++ruleCount;
    }
    // Without a single rule the loops below would compare nothing and the test would pass.
    QVERIFY(ruleCount > 0);

    Session session(database);
    DataSet *rules = session.rules.QryNmIcimp;
    int compared = 0;
    for (auto group = expected.cbegin(); group != expected.cend(); ++group) {
        HostApplication::instance()->setTag(group.key().first);
        gStTipoConc = group.key().second;
        rules->close();
        rules->open();
        for (rules->first(); !rules->eof(); rules->next()) {
            // A rule of another company or letter would be named by the current ones, so it is
            // left to its own group.
            if (session.field("cod_empr")->asInteger() != group.key().first
                || session.field("tip_conc")->asString() != group.key().second)
                continue;
            const auto key = qMakePair(
                session.field("cod_conc")->asInteger(), session.field("cod_gast")->asInteger());
            // value() gives an empty list for a key that browseStatement did not return, and that
            // cannot equal four names: a rule too many fails here.
            QCOMPARE(namesOf(session), group.value().value(key));
            ++compared;
        }
    }
    QCOMPARE(compared, ruleCount);
}

void TestNames::aMasterNameIsShownInTheCodePageNeverRefused_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("master"); // table, name column and the row's condition
    QTest::addColumn<QString>("name"); // as another tool stored it
    QTest::addColumn<QStringList>("names");
    const QString expense = QStringLiteral("ADMINISTRACIÓN");
    const QString account = QStringLiteral("SUELDOS");
    const QString counterAccount = QStringLiteral("SALARIOS POR PAGAR");
    const QString conceptName = QStringLiteral("SUELDO BÁSICO");
    // Cut at 60, this keeps seven whole repeats of 8 characters, blank included (56), and the SUEL
    // of the eighth.
    const QString longAccount = QStringLiteral("SUELDOS ").repeated(9); // 72 characters
    for (Backend backend : availableBackends()) {
        // The stored name is passed as a QString, since fromLatin1, used for the other texts,
        // could not carry Ş or a combining accent.
        auto row = [backend](const char *name, const char *letter, const char *master,
                       const QString &stored) -> QTestData & {
            return QTest::newRow(rowName(name, backend).constData())
                << backend << QString::fromLatin1(letter) << QString::fromLatin1(master) << stored;
        };
        row("an expense name with a letter the code page lacks shows it as a question mark", "C",
            "NM_GACON/NOM_GAST/COD_EMPR = 1 AND COD_GAST = 10", QStringLiteral("ADMINISTRACIÓN Ş"))
            << QStringList { QStringLiteral("ADMINISTRACIÓN ?"), account, counterAccount,
                   conceptName };
        // The stored text has an A followed by U+0301; the two become the single letter Á, so the
        // result equals the seeded name.
        row("a conceptName name with a combining accent shows the accented letter", "C",
            "NM_CONCE/NOM_CONC/COD_EMPR = 1 AND COD_CONC = 1",
            QStringLiteral("SUELDO BA\u0301SICO"))
            << QStringList { expense, account, counterAccount, conceptName };
        // The character takes two code units in a QString; replacing unit by unit would give two
        // question marks.
        row("a beneficiary name with a character beyond the basic plane shows one question mark",
            "A", "NM_BEPRO/NOM_PROV/COD_EMPR = 1 AND COD_PROV = 7", QStringLiteral("SENA 😀"))
            << QStringList { expense, account, counterAccount, QStringLiteral("SENA ?") };
        row("a counter-account name of Turkish letters shows question marks", "C",
            "NM_CTACO/NOM_CUEN/COD_EMPR = 1 AND COD_CUEN = '250505'", QStringLiteral("ŞİŞLİ"))
            << QStringList { expense, account, QStringLiteral("???L?"), conceptName };
        // PostgreSQL's column holds no more than its width.
        if (backend == Backend::SQLite)
            row("an account name longer than its field is cut to the field's width", "C",
                "NM_CTACO/NOM_CUEN/COD_EMPR = 1 AND COD_CUEN = '510506'", longAccount)
                << QStringList { expense, longAccount.left(60), counterAccount, conceptName };
    }
}

void TestNames::aMasterNameIsShownInTheCodePageNeverRefused()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, letter);
    QFETCH(QString, master);
    QFETCH(QString, name);
    QFETCH(QStringList, names);
    seedMasters(database.database());
    const QStringList target = master.split(u'/');
    QSqlQuery update(database.database().connection());
    QVERIFY(update.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                               .arg(target.at(0), target.at(1), target.at(2))));
    update.addBindValue(name);
    QVERIFY2(update.exec(), qPrintable(update.lastError().text()));
    // If the condition matched no row, the seeded name would stay and the test would check the
    // wrong text.
    QCOMPARE(update.numRowsAffected(), 1);
    // Item 1 is a concept and item 7 a beneficiary, so the item has a name in whichever master the
    // letter selects.
    storeRule(database.database(), letter == u"C" ? 1 : 7, 10, letter);
    Session session(database, letter);
    DataSet *rules = session.rules.QryNmIcimp;
    rules->close();
    QCOMPARE(errorOf([&] { rules->open(); }), QString());
    QCOMPARE(namesOf(session), names);

    // The same text typed into the rule (its remark) is still refused, the user can correct it;
    // the names stay as they were.
    rules->edit();
    QVERIFY(!errorOf([&] { session.field("obs_erva")->setAsString(name); }).isEmpty());
    QCOMPARE(namesOf(session), names);
    rules->cancel();
}

QTEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
