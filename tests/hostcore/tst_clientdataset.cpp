/*
 * Runs the client datasets against a real server module and test database: an SDCOMConnection
 * finds the server by its identifiers, an SClientDataSet reads through a provider named on it, and
 * postAndApply() sends changes back. Each test makes its database and applies it to the login
 * globals before anything connects. Opening a dataset or asking for appServer() connects when
 * needed, so most tests do not open the connection themselves. Failures are checked by their
 * message and by the state the dataset is left in, since the user must be able to go on from
 * there.
 */
#include "AppServer.h"
#include "Exceptions.h"
#include "Field.h"
#include "RaisedError.h"
#include "SDCOMConnection.h"
#include "TestDatabase.h"
#include "Ugnlibre.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

namespace {

// A connection to the module's server, as the maintenance form sets it up.
void setUp(SDCOMConnection &connection)
{
    connection.setServerGUID(VNmIcimpDmr::classId());
    connection.setServerName(VNmIcimpDmr::programId());
}

// A rules dataset over the whole table, in key order, taking its fields from the packet.
void setUpRules(SClientDataSet &rules, SDCOMConnection &connection)
{
    rules.setObjectName(QStringLiteral("Reglas"));
    rules.setRemoteServer(&connection);
    rules.setProviderName(QStringLiteral("DtsPNmIcimp"));
    rules.setSMainTable(QStringLiteral("NM_ICIMP"));
    // The four ordering columns are the ones the tests use to locate a single rule.
    rules.setSql({ QStringLiteral("SELECT * FROM NM_ICIMP"),
        QStringLiteral("ORDER BY COD_EMPR, COD_CONC, COD_GAST, TIP_CONC") });
}

QString remarkInDatabase(Database &database, int company, int item, int expense, const char *type)
{
    // Reads the stored row with a query of its own, past the datasets, so a change that was posted
    // but not applied cannot pass for a saved one.
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral(
        "SELECT OBS_ERVA FROM NM_ICIMP WHERE COD_EMPR = ? AND COD_CONC = ? AND COD_GAST = ? AND TIP_CONC = ?"));
    // The placeholders are bound by position, so these calls must keep the order of the WHERE
    // clause.
    query.addBindValue(company);
    query.addBindValue(item);
    query.addBindValue(expense);
    query.addBindValue(QString::fromLatin1(type));
    // A failed query or a missing row gives a text no remark has, so it is not mistaken for an
    // empty remark.
    if (!query.exec() || !query.next())
        return QStringLiteral("<sin fila>");
    return query.value(0).toString();
}

} // namespace

class TestClientDataSet : public QObject {
    Q_OBJECT
private slots:
    void theConnectionFindsItsServer_data();
    void theConnectionFindsItsServer();
    void lateBoundCallsWriteBackReferenceArguments();
    void aDatasetReadsThroughItsProvider_data() { addBackendRows(); }
    void aDatasetReadsThroughItsProvider();
    void aDatasetWithoutConnectionOrProviderSaysWhich_data();
    void aDatasetWithoutConnectionOrProviderSaysWhich();
    void disconnectingClosesTheDatasets();
    void aPostedEditReachesTheDatabase_data() { addBackendRows(); }
    void aPostedEditReachesTheDatabase();
    void theSecondOfTwoEditsIsRefusedAndKeepsTheUsersValues_data() { addBackendRows(); }
    void theSecondOfTwoEditsIsRefusedAndKeepsTheUsersValues();
    void aDuplicateInsertIsRefusedAndStaysToCorrect_data() { addBackendRows(); }
    void aDuplicateInsertIsRefusedAndStaysToCorrect();
    void reConsultarAssignsValuesInParameterOrder_data();
    void reConsultarAssignsValuesInParameterOrder();
    void reConsultarRefusesValuesThatDoNotFit_data();
    void reConsultarRefusesValuesThatDoNotFit();
};

void TestClientDataSet::theConnectionFindsItsServer_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("programId");
    QTest::addColumn<bool>("found");
    QTest::newRow("by both identifiers")
        << VNmIcimpDmr::classId() << VNmIcimpDmr::programId() << true;
    // Either identifier is enough by itself. The connection fails when neither leads to a server.
    QTest::newRow("by the class identifier alone") << VNmIcimpDmr::classId() << QString() << true;
    QTest::newRow("by the program identifier alone")
        << QString() << VNmIcimpDmr::programId() << true;
    QTest::newRow("a class nobody registered") << "{11111111-2222-3333-4444-555555555555}"
                                               << "Nadie.Servidor" << false;
    QTest::newRow("no identifiers at all") << QString() << QString() << false;
}

void TestClientDataSet::theConnectionFindsItsServer()
{
    QFETCH(QString, classId);
    QFETCH(QString, programId);
    QFETCH(bool, found);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    database.applyToLoginGlobals();
    SDCOMConnection connection;
    connection.setServerGUID(classId);
    connection.setServerName(programId);
    // errorOf() runs the call and returns the message of what it throws, or an empty text if
    // nothing is thrown.
    const QString message = errorOf([&] { connection.open(); });
    QCOMPARE(connection.isConnected(), found);
    // A failed connection must also say something: an empty message is right only when the server
    // was found.
    QCOMPARE(message.isEmpty(), found);
}

void TestClientDataSet::lateBoundCallsWriteBackReferenceArguments()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    database.applyToLoginGlobals();
    SDCOMConnection connection;
    setUp(connection);
    // The last argument is an empty slot for the answer. call() takes the list by reference and
    // fills that slot, so the list must be a variable and not a temporary. The first argument is
    // itself a list, passed as an array.
    QVariantList arguments { QVariant(QVariantList { QStringLiteral("\"VNmctaco\"") }),
        QStringLiteral("ADMIN x 1S"), QStringLiteral("S"), QStringLiteral("ADMIN"), QVariant() };
    // Nothing has opened the connection yet; asking for appServer() is enough.
    connection.appServer()->call(QStringLiteral("buscarpathprogramaarreglo"), arguments);
    QCOMPARE(arguments.at(4).toList(),
        QVariantList { QStringLiteral("\"Contabilidad/Maestros/Plan de Cuentas\"") });
}

void TestClientDataSet::aDatasetReadsThroughItsProvider()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    database.applyToLoginGlobals();
    // The connection is declared before the dataset that points to it, here and in the other
    // tests, so it is destroyed after it.
    SDCOMConnection connection;
    setUp(connection);
    SClientDataSet accounts;
    accounts.setRemoteServer(&connection);
    accounts.setProviderName(QStringLiteral("DtsPNmIccco"));
    accounts.setSql({ QStringLiteral("SELECT COD_CUEN, NOM_CUEN"), QStringLiteral("FROM NM_CTACO"),
        QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"),
        QStringLiteral("  AND COD_CUEN = :P_COD_CUEN") });
    // Each line of the statement ends in a carriage return and newline, the last one too, and the
    // blanks that begin a line are kept.
    QCOMPARE(accounts.commandText(),
        QStringLiteral(
            "SELECT COD_CUEN, NOM_CUEN\r\nFROM NM_CTACO\r\nWHERE COD_EMPR = :P_COD_EMPR\r\n  AND COD_CUEN = :P_COD_CUEN\r\n"));
    QCOMPARE(accounts.params().count(), 2);
    // The type is set before ReConsultar() assigns the values, so that the company is converted to
    // a small integer.
    accounts.params().byName(QStringLiteral("P_COD_EMPR")).setDataType(FieldType::SmallInt);
    // Values go to the parameters by position: 2 to P_COD_EMPR and the account to P_COD_CUEN. The
    // call also opens the dataset, and with it the connection.
    DtmGnLibre->ReConsultar(&accounts, { 2, QStringLiteral("520506") });
    QVERIFY(connection.isConnected());
    QCOMPARE(accounts.recordCount(), 1);
    QCOMPARE(accounts.fieldByName(QStringLiteral("NOM_CUEN"))->asString(),
        QStringLiteral("SUELDOS - VENTAS"));
}

void TestClientDataSet::aDatasetWithoutConnectionOrProviderSaysWhich_data()
{
    QTest::addColumn<bool>("withConnection");
    QTest::addColumn<QString>("providerName");
    // A part of the message: the name of the property left unset, or the provider name that was
    // not found.
    QTest::addColumn<QString>("expected");
    QTest::newRow("no connection") << false << "DtsPNmIcimp"
                                   << "RemoteServer";
    QTest::newRow("no provider name") << true << QString() << "ProviderName";
    QTest::newRow("a provider the server lacks") << true << "DtsPNoExiste"
                                                 << "DtsPNoExiste";
}

void TestClientDataSet::aDatasetWithoutConnectionOrProviderSaysWhich()
{
    QFETCH(bool, withConnection);
    QFETCH(QString, providerName);
    QFETCH(QString, expected);
    // An empty schema is enough, since opening has to fail before any row matters.
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::EmptySchema);
    database.applyToLoginGlobals();
    SDCOMConnection connection;
    setUp(connection);
    SClientDataSet dataSet;
    dataSet.setObjectName(QStringLiteral("CdsPrueba"));
    if (withConnection)
        dataSet.setRemoteServer(&connection);
    dataSet.setProviderName(providerName);
    const QString message = errorOf([&] { dataSet.open(); });
    QVERIFY2(message.contains(expected), qPrintable(message));
    // A failed open() leaves the dataset closed, not half open.
    QVERIFY(!dataSet.isActive());
}

void TestClientDataSet::disconnectingClosesTheDatasets()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    database.applyToLoginGlobals();
    SDCOMConnection connection;
    setUp(connection);
    SClientDataSet rules;
    setUpRules(rules, connection);
    rules.open();
    QVERIFY(rules.recordCount() > 0);
    // Closing the connection closes the datasets that read through it, though nothing is called on
    // them.
    connection.close();
    QVERIFY(!rules.isActive());
    // Reopening connects again, with a new server object.
    rules.open();
    QVERIFY(connection.isConnected());
    QVERIFY(rules.recordCount() > 0);
}

void TestClientDataSet::aPostedEditReachesTheDatabase()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    database.applyToLoginGlobals();
    SDCOMConnection connection;
    setUp(connection);
    SClientDataSet rules;
    setUpRules(rules, connection);
    rules.open();
    // The four fields together pick one rule: company 1, item 2, expense 10, type C.
    // remarkInDatabase() is given the same values below.
    QVERIFY(rules.locate(QStringLiteral("COD_EMPR;COD_CONC;COD_GAST;TIP_CONC"),
        QVariantList { 1, 2, 10, QStringLiteral("C") }));
    rules.edit();
    rules.fieldByName(QStringLiteral("OBS_ERVA"))->setAsString(QStringLiteral("REVISADA"));
    // post() alone would keep the change in the dataset. After applying, no change is pending and
    // the stored row has the new remark.
    rules.postAndApply();
    QCOMPARE(rules.changeCount(), 0);
    QCOMPARE(remarkInDatabase(database.database(), 1, 2, 10, "C"), QStringLiteral("REVISADA"));
}

void TestClientDataSet::theSecondOfTwoEditsIsRefusedAndKeepsTheUsersValues()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    database.applyToLoginGlobals();
    // Two connections stand for two users, each with its own server object.
    SDCOMConnection mine;
    SDCOMConnection theirs;
    setUp(mine);
    setUp(theirs);
    SClientDataSet myRules;
    SClientDataSet theirRules;
    setUpRules(myRules, mine);
    setUpRules(theirRules, theirs);
    // Both datasets read the rule before either one changes it, so the second goes on to edit
    // values that have become old. Opening theirRules after the first edit would leave no conflict
    // to test.
    myRules.open();
    theirRules.open();
    const QVariantList key { 1, 2, 10, QStringLiteral("C") };
    const QString keyFields = QStringLiteral("COD_EMPR;COD_CONC;COD_GAST;TIP_CONC");
    QVERIFY(myRules.locate(keyFields, key));
    QVERIFY(theirRules.locate(keyFields, key));

    myRules.edit();
    myRules.fieldByName(QStringLiteral("OBS_ERVA"))->setAsString(QStringLiteral("PRIMERO"));
    myRules.postAndApply();

    theirRules.edit();
    theirRules.fieldByName(QStringLiteral("OBS_ERVA"))->setAsString(QStringLiteral("SEGUNDO"));
    // The stored remark is PRIMERO by now, not the one theirRules read, so its update is refused.
    const QString message = errorOf([&] { theirRules.postAndApply(); });
    QCOMPARE(message,
        QStringLiteral(
            "El registro fue modificado o eliminado por otro usuario. Vuelva a leerlo e intente de nuevo."));
    // The dataset is back in edit with SEGUNDO still typed, so the user loses nothing, and the
    // database keeps the first user's remark.
    QCOMPARE(theirRules.state(), DataSet::State::Edit);
    QCOMPARE(
        theirRules.fieldByName(QStringLiteral("OBS_ERVA"))->asString(), QStringLiteral("SEGUNDO"));
    QCOMPARE(remarkInDatabase(database.database(), 1, 2, 10, "C"), QStringLiteral("PRIMERO"));
}

void TestClientDataSet::aDuplicateInsertIsRefusedAndStaysToCorrect()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    database.applyToLoginGlobals();
    SDCOMConnection connection;
    setUp(connection);
    SClientDataSet rules;
    setUpRules(rules, connection);
    rules.open();
    // Counted before append(), to show at the end that the refused attempt added nothing.
    const int before = rules.recordCount();
    // Fills a whole rule in which only the expense varies, so the expense alone decides whether
    // the key is already taken.
    auto fill = [&rules](int expense) {
        rules.fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(1);
        rules.fieldByName(QStringLiteral("COD_CONC"))->setAsInteger(2);
        rules.fieldByName(QStringLiteral("COD_CUEN"))->setAsString(QStringLiteral("510515"));
        rules.fieldByName(QStringLiteral("COD_GAST"))->setAsInteger(expense);
        rules.fieldByName(QStringLiteral("TIP_CONC"))->setAsString(QStringLiteral("C"));
        rules.fieldByName(QStringLiteral("ACT_USUA"))->setAsString(QStringLiteral("PRUEBA"));
        rules.fieldByName(QStringLiteral("ACT_HORA"))
            ->setAsDateTime(QDateTime(QDate(2024, 5, 2), QTime(9, 0)));
        rules.fieldByName(QStringLiteral("ACT_ESTA"))->setAsString(QStringLiteral("A"));
    };
    rules.append();
    // The demo data already has company 1, item 2, expense 10, type C. The message also names a
    // contra account, 250505, which is not filled in here: it comes from the rule already stored.
    fill(10);
    const QString message = errorOf([&] { rules.postAndApply(); });
    QCOMPARE(message,
        QStringLiteral(
            "Ya existe una regla del concepto 2 (HORAS EXTRAS DIURNAS) con el gasto 10 (GASTOS DE "
            "ADMINISTRACIÓN): cuenta contable 510515 (HORAS EXTRAS Y RECARGOS - ADMINISTRACIÓN), "
            "cuenta contrapartida 250505 (SALARIOS POR PAGAR). Cambie el código o el gasto, o "
            "corrija la regla que ya existe."));
    // The record is still being inserted with its values, so a correction can be posted without
    // typing it again.
    QCOMPARE(rules.state(), DataSet::State::Insert);
    QCOMPARE(rules.fieldByName(QStringLiteral("COD_CUEN"))->asString(), QStringLiteral("510515"));

    // Corrected, it goes through.
    rules.fieldByName(QStringLiteral("COD_GAST"))->setAsInteger(20);
    rules.postAndApply();
    QCOMPARE(rules.recordCount(), before + 1);
}

void TestClientDataSet::reConsultarAssignsValuesInParameterOrder_data()
{
    // The backend column is added first, so each row below must begin with its backend.
    addBackendColumn();
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("name");
    for (Backend backend : availableBackends()) {
        QTest::newRow(rowName("company, code and indicator in order", backend).constData())
            << backend << QVariantList { 1, 3, QStringLiteral("A") } << 1
            << "CAJA DE COMPENSACIÓN FAMILIAR";
        // Code 3 under P names another beneficiary than code 3 under A, so a lost or misplaced
        // indicator would give the wrong name.
        QTest::newRow(rowName("the same code under another indicator", backend).constData())
            << backend << QVariantList { 1, 3, QStringLiteral("P") } << 1 << "PRIMA DE SERVICIOS";
        QTest::newRow(
            rowName("codes given as text convert to their parameters", backend).constData())
            << backend
            << QVariantList { QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("O") } << 1
            << "FONDO DE EMPLEADOS";
        // Finding nothing is not an error: the dataset opens with no rows, and the name is not
        // compared.
        QTest::newRow(rowName("a code nobody has", backend).constData())
            << backend << QVariantList { 1, 99, QStringLiteral("A") } << 0 << QString();
    }
}

void TestClientDataSet::reConsultarAssignsValuesInParameterOrder()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QVariantList, values);
    QFETCH(int, rows);
    QFETCH(QString, name);
    database.applyToLoginGlobals();
    SDCOMConnection connection;
    setUp(connection);
    SClientDataSet beneficiaries;
    beneficiaries.setRemoteServer(&connection);
    beneficiaries.setProviderName(QStringLiteral("DtsPNmBepro"));
    // No statement is set here, so the parameters are declared by hand. Their order of declaration
    // is the order in which ReConsultar() assigns the values.
    beneficiaries.params().add(QStringLiteral("CODEMPR"), FieldType::SmallInt, 0);
    beneficiaries.params().add(QStringLiteral("CODPROV"), FieldType::SmallInt, 0);
    beneficiaries.params().add(QStringLiteral("INDPROV"), FieldType::String);
    // A second run reuses the dataset as the rules do.
    DtmGnLibre->ReConsultar(&beneficiaries, { 1, 1, QStringLiteral("P") });
    // The dataset is already open with the rows of the first call, so this one must read again
    // with the new values and leave nothing of the old result.
    DtmGnLibre->ReConsultar(&beneficiaries, values);
    QCOMPARE(beneficiaries.recordCount(), rows);
    // Without a row there is no name to read.
    if (rows > 0)
        QCOMPARE(beneficiaries.fieldByName(QStringLiteral("NOM_PROV"))->asString(), name);
}

void TestClientDataSet::reConsultarRefusesValuesThatDoNotFit_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");
    // A surplus value is refused, not ignored, and the message gives both counts.
    QTest::newRow("more values than parameters")
        << QVariantList { 1, 2, 3 } << "3 valores para 2 parámetros";
    QTest::newRow("a text that is no number")
        << QVariantList { QStringLiteral("uno"), 2 } << "'uno'";
    // A small integer ends at 32767, so 40000 must be refused, not cut to fit.
    QTest::newRow("a number too big for a small integer") << QVariantList { 1, 40000 } << "40000";
    const QString megabyte(1024 * 1024, u'x');
    // Of 1,048,576 letters the message quotes the first 60 and an ellipsis, and still names the
    // parameter.
    QTest::newRow("a megabyte of letters is quoted cut")
        << QVariantList { 1, megabyte }
        << QStringLiteral("'%1…' no es un valor válido para el parámetro CODGAST.")
               .arg(megabyte.left(60));
}

void TestClientDataSet::reConsultarRefusesValuesThatDoNotFit()
{
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    database.applyToLoginGlobals();
    SDCOMConnection connection;
    setUp(connection);
    SClientDataSet expenses;
    // The name identifies the dataset, and the two parameters below are both numeric, so each bad
    // value in the table has a parameter it cannot fit.
    expenses.setObjectName(QStringLiteral("QryNmIcgco"));
    expenses.setRemoteServer(&connection);
    expenses.setProviderName(QStringLiteral("DtsPNmIcgco"));
    expenses.params().add(QStringLiteral("CODEMPR"), FieldType::SmallInt, 0);
    expenses.params().add(QStringLiteral("CODGAST"), FieldType::SmallInt, 0);
    const QString message = errorOf([&] { DtmGnLibre->ReConsultar(&expenses, values); });
    // The text shown on failure is cut as well, so a message that did quote the megabyte would not
    // flood the test log.
    QVERIFY2(message.contains(expected), qPrintable(message.left(400)));
    // Containing the shortened quote is not enough: the full text could still follow elsewhere in
    // the message, so its whole length is limited too.
    QVERIFY2(message.size() < 400, qPrintable(QString::number(message.size())));
    // A refused value must leave the dataset closed, without rows read for some other value.
    QVERIFY(!expenses.isActive());
}

QTEST_GUILESS_MAIN(TestClientDataSet)
#include "tst_clientdataset.moc"
