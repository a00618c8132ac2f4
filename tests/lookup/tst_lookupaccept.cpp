/*
 * Checks what accepting a row does: which columns reach the button's values list, which fields of
 * the target dataset are written, and which messages or errors come out. A test builds a Fixture
 * on demo data, gives the button its statement, variables, destinations and perhaps a target, then
 * calls runLookup. That call blocks in the modal dialog while its callback picks a row with locate
 * and clicks Accept. Variables and destinations pair up line by line, so most tables vary those
 * two lists. Results are read afterwards from the button, the dialog, the rules dataset and the
 * fixture's messages and errors.
 */
#include "LookupFixture.h"

#include <QPushButton>

using namespace VardelTest;
using namespace LookupTest;

namespace {

// Must exist in the chart of company 1, and must differ from the accounts the first rule already
// holds, or a written field would look the same as an untouched one.
const QString chosenAccount = QStringLiteral("237030");
// The nom_cuen the demo stores for chosenAccount; tests that take the name column compare against
// it.
const QString chosenName = QStringLiteral("FONDO DE EMPLEADOS");

// Accepts the account `code` with the Accept button.
bool acceptAccount(Fixture &fixture, const QString &code = chosenAccount)
{
    // A failed QVERIFY in here leaves just the callback. The dialog is then still open, runLookup
    // cancels it, and the false result fails the caller's own QVERIFY.
    return fixture.runLookup([code](TCaptura &dialog) {
        QVERIFY(dialog.CdsTmp()->locate(QStringLiteral("cod_cuen"), code));
        dialog.BitBtnAceptar()->click();
    });
}

// Reads the current record, as text, so numeric and character columns compare the same way.
QString text(DataSet &dataSet, const char *field)
{
    return dataSet.fieldByName(QString::fromLatin1(field))->asString();
}

} // namespace

// Qt Test runs the private slots in order and calls a slot's _data partner first to fill its
// table. The tests share no state: each builds its own database and Fixture.
class TestLookupAccept : public QObject {
    Q_OBJECT
private slots:
    // This test takes its rows from the backend list; the others in the class name SQLite
    // themselves.
    void theCounterAccountLandsInItsOwnField_data() { addBackendRows(); }
    void theCounterAccountLandsInItsOwnField();
    void namesCompareWithoutCaseOrBlanks();
    void aBrowsingTargetStartsItsEditAndReceivesTheChoice();
    void anEmptyTargetStartsANewRecordWithTheChoice();
    void withoutATargetOnlyTheValuesListFills();
    void withoutATargetAVariableTheStatementLacksIsThePlatformsError();
    void faultsOfTheDefinitionAreNamedByLine_data();
    void faultsOfTheDefinitionAreNamedByLine();
    void theLookUpFieldIsKeptByTheButton_data();
    void theLookUpFieldIsKeptByTheButton();
    void aValueTheFieldRefusesLeavesItsTagAsItWas_data();
    void aValueTheFieldRefusesLeavesItsTagAsItWas();
};

// The variable and the destination have different names here, so a write that went by the
// variable's name would change cod_cuen instead of cod_ctrp and be noticed.
void TestLookupAccept::theCounterAccountLandsInItsOwnField()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    // Declared after the database because the fixture keeps a pointer to it; locals are destroyed
    // in reverse order, so the fixture goes first.
    Fixture fixture(database);
    fixture.accountLookup(1, QStringLiteral("cod_ctrp"));
    fixture.openRules(true);
    DataSet &rules = fixture.rules;
    const QString account = text(rules, "cod_cuen");
    Field *counterAccount = rules.fieldByName(QStringLiteral("cod_ctrp"));
    // A start value other than 0 shows both that the tag is raised by 1000 during the write (7 +
    // 1000 = 1007) and that the old value, not zero, comes back.
    counterAccount->setTag(7);
    QList<int> tagsWhileWritten;
    QObject listening; // gone before the locals its connections write
    // The raised tag exists just while the value is being written, so it has to be sampled from
    // the change signal; after the lookup it reads 7 again.
    connect(&rules, &DataSet::dataChanged, &listening, [&](Field *field) {
        if (field == counterAccount)
            tagsWhileWritten << field->tag();
    });

    QVERIFY(acceptAccount(fixture));
    QCOMPARE(text(rules, "cod_ctrp"), chosenAccount);
    QCOMPARE(text(rules, "cod_cuen"), account);
    QCOMPARE(fixture.dialog.valores(), QStringList({ chosenAccount }));
    QCOMPARE(fixture.button.valores(), QStringList({ chosenAccount }));
    // One entry means one change of the field; a second write, or one made under the plain tag,
    // would alter this list.
    QCOMPARE(tagsWhileWritten, QList<int>({ 1007 }));
    QCOMPARE(counterAccount->tag(), 7);
    // The button was given both names in lower case; accepting leaves the dialog's own lists in
    // upper case.
    QCOMPARE(fixture.dialog.variables(), QStringList({ "COD_CUEN" }));
    QCOMPARE(fixture.dialog.destino(), QStringList({ "COD_CTRP" }));
    // Accepting fills the record but does not post it, so the user can still cancel the edit.
    QCOMPARE(rules.state(), DataSet::State::Edit);
    QCOMPARE(fixture.messageTexts(), QStringList());
    QCOMPARE(fixture.errors.all(), QStringList());
}

// The statement is in upper case, while the variable and destination mix cases and carry blanks
// and a tab. "  Cod_Gast  " must end as COD_GAST, match the column and still write the field.
void TestLookupAccept::namesCompareWithoutCaseOrBlanks()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.expenseLookup(1);
    // Replaces the lower-case statement expenseLookup has just set; the order of these calls
    // matters.
    fixture.button.setSql({ QStringLiteral("SELECT COD_GAST, NOM_GAST, TIP_GAST"),
        QStringLiteral("FROM NM_GACON"), QStringLiteral("WHERE COD_EMPR = 1") });
    fixture.button.setVariables({ QStringLiteral("  Cod_Gast  ") });
    fixture.button.setDestino({ QStringLiteral(" cod_GAST\t") });
    fixture.openRules(true);
    QVERIFY(fixture.runLookup([](TCaptura &dialog) {
        QVERIFY(dialog.CdsTmp()->locate(QStringLiteral("COD_GAST"), 20));
        dialog.BitBtnAceptar()->click();
    }));
    QCOMPARE(fixture.rules.fieldByName(QStringLiteral("cod_gast"))->asInteger(), 20);
    QCOMPARE(fixture.dialog.variables(), QStringList({ "COD_GAST" }));
    QCOMPARE(fixture.dialog.destino(), QStringList({ "COD_GAST" }));
    QCOMPARE(fixture.button.valores(), QStringList({ "20" }));
    QCOMPARE(fixture.messageTexts(), QStringList());
}

// The target is open but not being edited. Accepting has to put it in edit mode itself before
// writing.
void TestLookupAccept::aBrowsingTargetStartsItsEditAndReceivesTheChoice()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setLookUpField(QStringLiteral("nom_cuen"));
    // A stale value, so that the lookup replacing it with the account's name can be seen.
    fixture.button.setValorLookUp(QStringLiteral("previo"));
    fixture.openRules(false);
    // Remembered to show that the current rule was edited, rather than a new record started or
    // another one reached.
    const QString item = text(fixture.rules, "cod_conc");
    QCOMPARE(fixture.rules.state(), DataSet::State::Browse);
    QVERIFY(acceptAccount(fixture));
    QCOMPARE(fixture.rules.state(), DataSet::State::Edit);
    QCOMPARE(text(fixture.rules, "cod_cuen"), chosenAccount);
    QCOMPARE(text(fixture.rules, "cod_conc"), item);
    QCOMPARE(fixture.button.valores(), QStringList({ chosenAccount }));
    QCOMPARE(fixture.button.valorLookUp(), chosenName);
    QCOMPARE(fixture.messageTexts(), QStringList());
}

// With no record to edit, accepting must insert: the state ends as Insert where a target with
// records ends as Edit.
void TestLookupAccept::anEmptyTargetStartsANewRecordWithTheChoice()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.openRules(false);
    // No rule has this type, so the filter empties the open dataset without deleting anything; the
    // isEmpty check guards that assumption.
    fixture.rules.setFilter(QStringLiteral("tip_conc = 'X'"));
    fixture.rules.setFiltered(true);
    QVERIFY(fixture.rules.isEmpty());
    QVERIFY(acceptAccount(fixture));
    QCOMPARE(fixture.rules.state(), DataSet::State::Insert);
    QCOMPARE(text(fixture.rules, "cod_cuen"), chosenAccount);
    QCOMPARE(fixture.messageTexts(), QStringList());
}

// openRules is not called, so the button has no dataset. The variables are still taken in order,
// and the empty destination list draws no message, unlike a target with too few destinations.
void TestLookupAccept::withoutATargetOnlyTheValuesListFills()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setVariables({ QStringLiteral("cod_cuen"), QStringLiteral(" Nom_Cuen") });
    fixture.button.setDestino({});
    QVERIFY(acceptAccount(fixture));
    QCOMPARE(fixture.button.valores(), QStringList({ chosenAccount, chosenName }));
    QCOMPARE(fixture.dialog.destino(), QStringList());
    QCOMPARE(fixture.messageTexts(), QStringList());
    QCOMPARE(fixture.errors.all(), QStringList());
}

// With no target, a column the statement lacks surfaces as an error caught in errors, not as a
// lookup message. The bad name stands in the middle: the value before it is kept, the one after it
// is not taken, and the dialog still ends as accepted.
void TestLookupAccept::withoutATargetAVariableTheStatementLacksIsThePlatformsError()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setVariables(
        { QStringLiteral("cod_cuen"), QStringLiteral("cod_otra"), QStringLiteral("nom_cuen") });
    // Neither Accepted (1) nor Rejected (0), so a finished signal that did not come is told apart
    // from both results.
    int modalResult = -1;
    QObject listening; // gone before the locals its connections write
    connect(&fixture.dialog, &QDialog::finished, &listening, [&](int code) { modalResult = code; });
    QVERIFY(acceptAccount(fixture));
    QCOMPARE(modalResult, int(QDialog::Accepted));
    QCOMPARE(fixture.button.valores(), QStringList({ chosenAccount }));
    QCOMPARE(fixture.errors.all().size(), 1);
    QVERIFY2(fixture.errors.all().first().contains(QLatin1String("COD_OTRA"), Qt::CaseInsensitive),
        qPrintable(fixture.errors.all().first()));
    QCOMPARE(fixture.messageTexts(), QStringList());
}

// Rows pair the button's two lists with the one message expected, the values list left behind and
// which of the two account fields were written. Lines are handled in order, and the numbers in the
// messages count from 1.
void TestLookupAccept::faultsOfTheDefinitionAreNamedByLine_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("destino");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<bool>("accountWritten");
    QTest::addColumn<bool>("counterAccountWritten");
    // The test puts this value in the button beforehand. Rows that take nothing expect it back,
    // which shows that the old list is replaced only when a first value is taken.
    const QStringList untouched { QStringLiteral("anterior") };
    QTest::newRow("a blank second variable line writes the first and names line 2")
        << QStringList { "cod_cuen", "  " } << QStringList { "cod_cuen", "cod_ctrp" }
        << QStringList { "[Error en VARIABLES][Linea (2) vacia ]" } << QStringList { chosenAccount }
        << true << false;
    QTest::newRow("a blank first variable line takes nothing and keeps the values list")
        << QStringList { "", "cod_cuen" } << QStringList { "cod_cuen", "cod_ctrp" }
        << QStringList { "[Error en VARIABLES][Linea (1) vacia ]" } << untouched << false << false;
    // The third line would write cod_ctrp if the walk went on, so the false at the end shows that
    // it stopped. The message quotes the name trimmed and in upper case.
    QTest::newRow("a variable the statement lacks is named and stops")
        << QStringList { "cod_cuen", " cod_otra", "cod_cuen" }
        << QStringList { "cod_cuen", "cod_ctrp", "cod_ctrp" }
        << QStringList { "[Error en VARIABLES][no existe variable <COD_OTRA> en Query ]" }
        << QStringList { chosenAccount } << true << false;
    // The value is taken before its destination is looked at, hence the name in the values list
    // although it was written nowhere.
    QTest::newRow("a blank destination line keeps its value and stops")
        << QStringList { "cod_cuen", "nom_cuen", "cod_cuen" }
        << QStringList { "cod_cuen", " ", "cod_ctrp" }
        << QStringList { "[Error en DESTINO][Linea (2) vacia ]" }
        << QStringList { chosenAccount, chosenName } << true << false;
    QTest::newRow("lines beyond the destinations are taken, not written, and the first is named")
        << QStringList { "cod_cuen", "cod_cuen", "nom_cuen" } << QStringList { "cod_ctrp" }
        << QStringList { "[Error en DESTINO][Linea (2) vacia ]" }
        << QStringList { chosenAccount, chosenAccount, chosenName } << false << true;
    QTest::newRow("no variables take nothing and show nothing")
        << QStringList() << QStringList { "cod_cuen" } << QStringList() << untouched << false
        << false;
}

// Whatever the fault, the dialog closes as accepted and MostrarCaptura returns true; the fault
// shows in the messages and in what was left unwritten.
void TestLookupAccept::faultsOfTheDefinitionAreNamedByLine()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, destino);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, valores);
    QFETCH(bool, accountWritten);
    QFETCH(bool, counterAccountWritten);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setVariables(variables);
    fixture.button.setDestino(destino);
    fixture.button.setValores({ QStringLiteral("anterior") });
    fixture.openRules(true);
    const QString account = text(fixture.rules, "cod_cuen");
    const QString counterAccount = text(fixture.rules, "cod_ctrp");
    // If the rule already held the chosen account, the written and unwritten cases below could not
    // be told apart.
    QVERIFY(account != chosenAccount && counterAccount != chosenAccount);
    int modalResult = -1;
    QObject listening; // gone before the locals its connections write
    connect(&fixture.dialog, &QDialog::finished, &listening, [&](int code) { modalResult = code; });

    QVERIFY(acceptAccount(fixture));
    QCOMPARE(modalResult, int(QDialog::Accepted));
    QCOMPARE(fixture.messageTexts(), messages);
    // These faults are reported as Plain, while a missing LookUpField is reported as Error.
    for (const Message &message : std::as_const(fixture.messages))
        QCOMPARE(message.kind, LookupMessageKind::Plain);
    QCOMPARE(fixture.button.valores(), valores);
    QCOMPARE(text(fixture.rules, "cod_cuen"), accountWritten ? chosenAccount : account);
    QCOMPARE(
        text(fixture.rules, "cod_ctrp"), counterAccountWritten ? chosenAccount : counterAccount);
    QCOMPARE(fixture.errors.all(), QStringList());
}

// The errors column counts lookup messages. Both variable lines get written, so a column that is
// missing is reported twice, and the previous looked-up value stays.
void TestLookupAccept::theLookUpFieldIsKeptByTheButton_data()
{
    QTest::addColumn<QString>("lookUpField");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("valorLookUp");
    QTest::addColumn<int>("errors");
    QTest::newRow("a column of the statement, between blanks, is kept")
        << " nom_cuen " << true << chosenName << 0;
    // An empty LookUpField is no fault: it gives no message but clears "previo".
    QTest::newRow("no LookUpField empties the looked-up value") << "" << true << "" << 0;
    QTest::newRow(
        "a missing column is reported once per written line and the values are still written")
        << "nom_otra " << true << "previo" << 2;
    QTest::newRow("a browsing target starts its edit and is written and looked up alike")
        << "nom_otra " << false << "previo" << 2;
}

void TestLookupAccept::theLookUpFieldIsKeptByTheButton()
{
    QFETCH(QString, lookUpField);
    QFETCH(bool, edit);
    QFETCH(QString, valorLookUp);
    QFETCH(int, errors);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    // The same column goes to two destinations, giving two written lines and so two attempts at
    // the looked-up value.
    fixture.button.setVariables({ QStringLiteral("cod_cuen"), QStringLiteral("cod_cuen") });
    fixture.button.setDestino({ QStringLiteral("cod_cuen"), QStringLiteral("cod_ctrp") });
    fixture.button.setLookUpField(lookUpField);
    fixture.button.setValorLookUp(QStringLiteral("previo"));
    fixture.openRules(edit);

    QVERIFY(acceptAccount(fixture));
    QCOMPARE(fixture.button.valorLookUp(), valorLookUp);
    // The message quotes the LookUpField as the button holds it, trailing blank included, although
    // the search ignores blanks.
    const QString message
        = QStringLiteral(
              " Error de parametrización de componente [VPFldcod_cuen] campo LookUpField [")
        + lookUpField + QStringLiteral("] no encontrado en query de consulta ");
    // Builds a list of that many equal messages; with 0 it is empty and asserts silence.
    QCOMPARE(fixture.messageTexts(), QStringList(errors, message));
    for (const Message &each : std::as_const(fixture.messages))
        QCOMPARE(each.kind, LookupMessageKind::Error);
    QCOMPARE(text(fixture.rules, "cod_cuen"), chosenAccount);
    QCOMPARE(text(fixture.rules, "cod_ctrp"), chosenAccount);
    QCOMPARE(fixture.rules.state(), DataSet::State::Edit);
    QCOMPARE(fixture.button.valores(), QStringList({ chosenAccount, chosenAccount }));
}

// In both rows the first line fails and the second is a valid write to cod_cuen, which must not
// take place.
void TestLookupAccept::aValueTheFieldRefusesLeavesItsTagAsItWas_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("destino");
    QTest::addColumn<QString>("errorNames");
    QTest::newRow("a name too long for the counter-account")
        << QStringList { "nom_cuen", "cod_cuen" } << QStringList { "cod_ctrp", "cod_cuen" }
        << "cod_ctrp";
    QTest::newRow("a destination the target lacks")
        << QStringList { "cod_cuen", "cod_cuen" } << QStringList { "cod_nada", "cod_cuen" }
        << "cod_nada";
}

// The failure is raised in the middle of accepting. The field's tag must be restored on that path
// too, the remaining lines are skipped, and the dialog still ends as accepted.
void TestLookupAccept::aValueTheFieldRefusesLeavesItsTagAsItWas()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, destino);
    QFETCH(QString, errorNames);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    Fixture fixture(database);
    fixture.accountLookup(1);
    fixture.button.setVariables(variables);
    fixture.button.setDestino(destino);
    fixture.openRules(true);
    Field *counterAccount = fixture.rules.fieldByName(QStringLiteral("cod_ctrp"));
    // Were the raise not undone after the refusal, this would read 1003 instead of 3.
    counterAccount->setTag(3);
    const QString before = counterAccount->asString();
    const QString account = text(fixture.rules, "cod_cuen");
    int modalResult = -1;
    QObject listening; // gone before the locals its connections write
    connect(&fixture.dialog, &QDialog::finished, &listening, [&](int code) { modalResult = code; });

    // Its name is far wider than the 16 characters of a counter-account.
    QVERIFY(fixture.runLookup([](TCaptura &dialog) {
        QVERIFY(dialog.CdsTmp()->locate(QStringLiteral("cod_cuen"), QStringLiteral("237005")));
        dialog.BitBtnAceptar()->click();
    }));
    QCOMPARE(modalResult, int(QDialog::Accepted));
    QCOMPARE(counterAccount->tag(), 3);
    QCOMPARE(counterAccount->asString(), before);
    QCOMPARE(text(fixture.rules, "cod_cuen"), account);
    QCOMPARE(fixture.errors.all().size(), 1);
    QVERIFY2(fixture.errors.all().first().contains(errorNames, Qt::CaseInsensitive),
        qPrintable(fixture.errors.all().first()));
    // The first value was taken before its write failed, so it stays in the list; the second was
    // not reached.
    QCOMPARE(fixture.button.valores().size(), 1);
}

// Supplies a main with a QApplication, which the widgets need. The moc file is included because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLookupAccept)
#include "tst_lookupaccept.moc"
