/*
 * Tests the datasets of the TDtmNmIcimp data module: their fields, parameters, filters and command
 * texts, and the rows they return from a real database. The layout tests build the data module
 * alone and read its properties without opening a dataset. The row tests first create a test
 * database, insert what they need, and then tie the data module to a server through the Module
 * helper before opening anything. The expected layout, key and parameter order stated in the first
 * tests are also what the row tests rely on when they locate rules and look up codes.
 */
#include "BrowseStatement.h"
#include "DNmIcimp.h"
#include "Field.h"
#include "SDCOMConnection.h"
#include "TestDatabase.h"
#include "Ugnlibre.h"
#include "Usclientdataset.h"
#include "VNmIcimpDmr.h"

#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

namespace {

// A failed QVERIFY2 returns from this helper only, so the calling test carries on, though it is
// already marked as failed. The statement text is the failure message, which shows which insert
// was refused.
void run(Database &database, const QString &statement)
{
    QSqlQuery query(database.connection());
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

// Fills only the required columns and leaves cod_ctrp, nit_bene, obs_erva and CAS_CONT unset.
// Arguments 1, 5, 10, "C" give VALUES (1, 5, '510506', 10, 'C', ...). Company, concept, expense
// and type form the primary index of the dataset, so callers must vary at least one of them
// between rows.
void insertRule(Database &database, int company, int item, int expense, const char *type)
{
    run(database,
        QStringLiteral(
            "INSERT INTO NM_ICIMP (COD_EMPR, COD_CONC, COD_CUEN, COD_GAST, TIP_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) "
            "VALUES (%1, %2, '510506', %3, '%4', 'PRUEBA', '2024-02-01 08:00:00.000', 'A')")
            .arg(company)
            .arg(item)
            .arg(expense)
            .arg(QLatin1String(type)));
}

// The data module tied to a server on `database`, as the maintenance form ties it.
struct Module {
    explicit Module(const TestDatabase &database)
    {
        database.applyToLoginGlobals();
        connection.setServerGUID(VNmIcimpDmr::classId());
        connection.setServerName(VNmIcimpDmr::programId());
        rules.setRemoteServer(&connection);
    }
    // The body runs before the members are destroyed, so the data module lets go of the connection
    // while both still exist.
    ~Module() { rules.setRemoteServer(nullptr); }

    // Declared before rules, so it is built first and destroyed last; rules is given a pointer to
    // it.
    SDCOMConnection connection;
    TDtmNmIcimp rules;
};

// Keeps the dataset's own order and letter case, so comparing two of these lists checks position
// and spelling as well as presence.
QStringList fieldNames(const DataSet &dataSet)
{
    QStringList names;
    for (const Field *field : dataSet.fields())
        names << field->fieldName();
    return names;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after.
class TestRuleDataSets : public QObject {
    Q_OBJECT
private slots:
    void theRuleRecordIsLaidOutAsStored_data();
    void theRuleRecordIsLaidOutAsStored();
    void theMasterDatasetsAskForTheirCodes_data();
    void theMasterDatasetsAskForTheirCodes();
    void theMainDatasetRunsEveryRuleUnderItsAlias();
    void theMainDatasetHidesCompaniesZeroAndBelow_data() { addBackendRows(); }
    void theMainDatasetHidesCompaniesZeroAndBelow();
    void masterRowsWithCodesZeroOrBelowAreNeverFound_data();
    void masterRowsWithCodesZeroOrBelowAreNeverFound();
    void theBrowseStatementYieldsTheSameSeventeenFields_data() { addBackendRows(); }
    void theBrowseStatementYieldsTheSameSeventeenFields();
};

void TestRuleDataSets::theRuleRecordIsLaidOutAsStored_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<FieldKind>("kind");
    // The field name doubles as the row's tag. Labels go through fromUtf8 because some hold
    // accented letters, such as "Contabilización". The streaming order must match the order of the
    // columns added above.
    auto data = [](const char *field, FieldType type, int size, bool required, bool key,
                    const char *label) {
        QTest::newRow(field) << QString::fromLatin1(field) << type << size << required << key
                             << QString::fromUtf8(label) << FieldKind::Data;
    };
    data("cod_empr", FieldType::SmallInt, 0, true, true, "Empresa");
    data("cod_conc", FieldType::SmallInt, 0, true, true, "Concepto");
    data("cod_cuen", FieldType::String, 16, true, false, "Cuenta Contable");
    data("cod_ctrp", FieldType::String, 16, false, false, "Cuenta Contrapartida");
    // With cod_empr, cod_conc and tip_conc this completes the four key fields, the same four as in
    // the primary index. cod_cuen is required too but is not part of the key.
    data("cod_gast", FieldType::SmallInt, 0, true, true, "Gasto");
    data("tip_conc", FieldType::String, 1, true, true, "Tipo Contabilización");
    data("nit_bene", FieldType::Float, 0, false, false, "Beneficiario");
    data("obs_erva", FieldType::String, 40, false, false, "Observaciones");
    data("act_usua", FieldType::String, 8, true, false, "Usuario");
    data("act_hora", FieldType::DateTime, 0, true, false, "Fecha");
    data("act_esta", FieldType::String, 1, true, false, "Operación");
    data("CAS_CONT", FieldType::Integer, 0, false, false, "Secuencial Workflow");
    // Name fields share everything except size, label and kind: strings that are neither required
    // nor in the key.
    auto name = [](const char *field, int size, const char *label, FieldKind kind) {
        QTest::newRow(field) << QString::fromLatin1(field) << FieldType::String << size << false
                             << false << QString::fromUtf8(label) << kind;
    };
    // The one lookup among the name fields; the other four are calculated. The browse test depends
    // on this difference, since a lookup can be filled where the calculation finds nothing.
    name("DtfNmbEmpresa", 10, "Nombre de la Empresa", FieldKind::Lookup);
    name("DtfNmbGasto", 40, "Nombre del Gasto", FieldKind::Calculated);
    name("DtfNmbCuenta", 60, "Nombre de la Cuenta", FieldKind::Calculated);
    name("DtfNmbContrapa", 60, "Nombre de la Cuenta Contrapartida", FieldKind::Calculated);
    name("DtfNmConcepto", 40, "Nombre del Concepto", FieldKind::Calculated);
}

void TestRuleDataSets::theRuleRecordIsLaidOutAsStored()
{
    QFETCH(QString, field);
    QFETCH(FieldType, type);
    QFETCH(int, size);
    QFETCH(bool, required);
    QFETCH(bool, key);
    QFETCH(QString, label);
    QFETCH(FieldKind, kind);
    TDtmNmIcimp module;
    const QStringList order { "cod_empr", "cod_conc", "cod_cuen", "cod_ctrp", "cod_gast",
        "tip_conc", "nit_bene", "obs_erva", "act_usua", "act_hora", "act_esta", "CAS_CONT",
        "DtfNmbEmpresa", "DtfNmbGasto", "DtfNmbCuenta", "DtfNmbContrapa", "DtfNmConcepto" };
    QCOMPARE(fieldNames(*module.QryNmIcimp), order);
    const Field *found = module.QryNmIcimp->fieldByName(field);
    QCOMPARE(found->dataType(), type);
    QCOMPARE(found->size(), size);
    QCOMPARE(found->isRequired(), required);
    QCOMPARE(found->displayLabel(), label);
    QCOMPARE(found->fieldKind(), kind);
    // Only stored strings are fixed-width: true for tip_conc, false for nit_bene, which is a
    // number, and false for DtfNmbGasto, which is a calculated string.
    QCOMPARE(found->isFixedChar(), kind == FieldKind::Data && type == FieldType::String);
    // Three cases: cod_gast, a key field, expects all three flags; cod_cuen, stored but not a key,
    // expects InUpdate and InWhere; DtfNmbGasto, which is calculated, expects none, so it takes no
    // part in updates.
    const ProviderFlags expected = kind != FieldKind::Data ? ProviderFlags()
        : key ? ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere
              : ProviderFlag::InUpdate | ProviderFlag::InWhere;
    QCOMPARE(found->providerFlags(), expected);
}

void TestRuleDataSets::theMasterDatasetsAskForTheirCodes_data()
{
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("auditFields");
    QTest::newRow("concepts") << "QryNmConce"
                              << "DtsPNmConce" << QStringList { "CODEMPR", "CODCONC" }
                              << QStringList { "COD_CONC", "NOM_CONC" } << "cod_conc > 0" << true;
    QTest::newRow("expenses") << "QryNmIcgco"
                              << "DtsPNmIcgco" << QStringList { "CODEMPR", "CODGAST" }
                              << QStringList { "COD_GAST", "NOM_GAST", "TIP_GAST" }
                              << "cod_gast > 0" << true;
    QTest::newRow("beneficiaries")
        << "QryNmBepro"
        << "DtsPNmBepro" << QStringList { "CODEMPR", "CODPROV", "INDPROV" }
        << QStringList { "COD_PROV", "NOM_PROV", "IND_PROV" } << "cod_prov > 0" << true;
    // Accounts differ from the other three masters: prefixed parameter names, no filter and no
    // audit fields.
    QTest::newRow("accounts") << "QryNmIccco"
                              << "DtsPNmIccco" << QStringList { "P_COD_EMPR", "P_COD_CUEN" }
                              << QStringList { "COD_CUEN", "NOM_CUEN" } << QString() << false;
}

void TestRuleDataSets::theMasterDatasetsAskForTheirCodes()
{
    QFETCH(QString, dataSet);
    QFETCH(QString, provider);
    QFETCH(QStringList, params);
    QFETCH(QStringList, fields);
    QFETCH(QString, filter);
    QFETCH(bool, auditFields);
    TDtmNmIcimp module;
    // findChild matches on the object name, so the datasets must be children of the data module
    // named exactly as in the rows. It returns null when nothing matches, hence the check before
    // the first use.
    const auto *found = module.findChild<SClientDataSet *>(dataSet);
    QVERIFY(found);
    QCOMPARE(found->providerName(), provider);
    QStringList names;
    for (int i = 0; i < const_cast<SClientDataSet *>(found)->params().count(); ++i)
        names << const_cast<SClientDataSet *>(found)->params().at(i).name();
    QCOMPARE(names, params);
    QCOMPARE(fieldNames(*found), fields);
    QCOMPARE(found->filter(), filter);
    // A filter must be switched on exactly when it has text: "cod_conc > 0" expects true, the
    // empty accounts filter expects false.
    QCOMPARE(found->isFiltered(), !filter.isEmpty());
    QCOMPARE(found->sAuditFields(), auditFields);
    QCOMPARE(found->company(), 0);
}

void TestRuleDataSets::theMainDatasetRunsEveryRuleUnderItsAlias()
{
    TDtmNmIcimp module;
    // The command text carries the alias N while the sql list checked next does not, so the two
    // are compared separately.
    QCOMPARE(module.QryNmIcimp->commandText(), QStringLiteral(" SELECT * FROM NM_ICIMP N "));
    QCOMPARE(module.QryNmIcimp->sql(), QStringList { QStringLiteral(" SELECT * FROM NM_ICIMP ") });
    QCOMPARE(module.QryNmIcimp->sMainTable(), QStringLiteral("NM_ICIMP"));
    QCOMPARE(module.QryNmIcimp->filter(), QStringLiteral("cod_empr > 0"));
    QVERIFY(module.QryNmIcimp->isFiltered());
    // The comparison is exact, including the \r\n line ends and the one after the last line. The
    // two markers are the parameters expected of the accounts dataset.
    QCOMPARE(module.QryNmIccco->commandText(),
        QStringLiteral(
            "SELECT COD_CUEN, NOM_CUEN\r\nFROM NM_CTACO\r\nWHERE COD_EMPR = :P_COD_EMPR\r\n  AND COD_CUEN = :P_COD_CUEN\r\n"));
    QCOMPARE(module.QryNmIcimp->indexes().size(), 1);
    QCOMPARE(module.QryNmIcimp->indexes().first().fields,
        QStringLiteral("COD_EMPR;COD_CONC;COD_GAST;TIP_CONC"));
    QVERIFY(module.QryNmIcimp->indexes().first().primary);
    QVERIFY(!module.QryNmIcimp->isActive());
}

void TestRuleDataSets::theMainDatasetHidesCompaniesZeroAndBelow()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    insertRule(database.database(), 1, 5, 10, "C");
    insertRule(database.database(), 0, 5, 10, "C");
    insertRule(database.database(), -1, 5, 10, "C");
    Module module(database);
    module.rules.QryNmIcimp->open();
    QCOMPARE(module.rules.QryNmIcimp->recordCount(), 1);
    QCOMPARE(module.rules.QryNmIcimp->fieldByName(QStringLiteral("cod_empr"))->asInteger(), 1);
    // Turning the filter off brings the count from 1 to 3 without reopening, which shows that
    // companies 0 and -1 were fetched and merely hidden.
    module.rules.QryNmIcimp->setFiltered(false);
    QCOMPARE(module.rules.QryNmIcimp->recordCount(), 3);
}

void TestRuleDataSets::masterRowsWithCodesZeroOrBelowAreNeverFound_data()
{
    // The backend column has to come first, because the row helper below streams the backend
    // before the case's own values.
    addBackendColumn();
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("found");
    for (Backend backend : availableBackends()) {
        // Returns the new row by reference so that each case can go on streaming its dataset,
        // values and expected count. Every case is repeated for each available backend.
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        row("a concept coded 0") << "QryNmConce" << QVariantList { 1, 0 } << 0;
        row("a concept coded -1") << "QryNmConce" << QVariantList { 1, -1 } << 0;
        row("a concept coded 1") << "QryNmConce" << QVariantList { 1, 1 } << 1;
        row("an expense coded 0") << "QryNmIcgco" << QVariantList { 1, 0 } << 0;
        row("an expense coded 1") << "QryNmIcgco" << QVariantList { 1, 1 } << 1;
        row("a beneficiary coded 0")
            << "QryNmBepro" << QVariantList { 1, 0, QStringLiteral("A") } << 0;
        row("a beneficiary coded 1")
            << "QryNmBepro" << QVariantList { 1, 1, QStringLiteral("A") } << 1;
        // Account codes are text, so the value is passed as a string, unlike the numeric codes
        // above.
        row("an account coded 0 is found: accounts have no filter")
            << "QryNmIccco" << QVariantList { 1, QStringLiteral("0") } << 1;
    }
}

void TestRuleDataSets::masterRowsWithCodesZeroOrBelowAreNeverFound()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    QFETCH(QString, dataSet);
    QFETCH(QVariantList, values);
    QFETCH(int, found);
    Database &db = database.database();
    // All three codes are stored in all four tables, so a count of 0 comes from the filter and not
    // from a missing row.
    for (int code : { -1, 0, 1 }) {
        // One arg call replaces both markers: code -1 gives (1, -1, 'CONCEPTO -1', 'D'). These
        // inserts name no columns, so the values must follow the column order of the tables.
        run(db,
            QStringLiteral("INSERT INTO NM_CONCE VALUES (1, %1, 'CONCEPTO %1', 'D')").arg(code));
        run(db, QStringLiteral("INSERT INTO NM_GACON VALUES (1, %1, 'GASTO %1', 'P')").arg(code));
        run(db,
            QStringLiteral("INSERT INTO NM_BEPRO VALUES (1, %1, 'BENEFICIARIO %1', 'A', NULL)")
                .arg(code));
        run(db, QStringLiteral("INSERT INTO NM_CTACO VALUES (1, '%1', 'CUENTA %1')").arg(code));
    }
    Module module(database);
    auto *master = module.rules.findChild<SClientDataSet *>(dataSet);
    // The values are listed in the parameter order of each dataset, for example company, code and
    // then "A" for beneficiaries.
    DtmGnLibre->ReConsultar(master, values);
    QCOMPARE(master->recordCount(), found);
}

void TestRuleDataSets::theBrowseStatementYieldsTheSameSeventeenFields()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    Module module(database);
    // Supplies the rows for the company lookup; the expected "CEDROS" comes from its INI_EMPR
    // column.
    SClientDataSet companies;
    companies.setRemoteServer(&module.connection);
    companies.setProviderName(QStringLiteral("DtsPTemporal"));
    companies.setCommandText(QStringLiteral("SELECT COD_EMPR, INI_EMPR FROM GN_EMPRE"));
    companies.open();
    module.rules.setCompanyDataSet(&companies);

    SClientDataSet *rules = module.rules.QryNmIcimp;
    rules->open();
    // Names and count are taken under the default command text first, as the baseline for the
    // browse statement.
    const QStringList plain = fieldNames(*rules);
    const int plainCount = rules->recordCount();
    rules->close();
    rules->setCommandText(browseStatement);
    rules->open();
    QCOMPARE(fieldNames(*rules), plain);
    // Twelve stored fields plus five name fields.
    QCOMPARE(rules->fieldCount(), 17);
    // A browse statement that dropped or repeated rules would change this count.
    QCOMPARE(rules->recordCount(), plainCount);
    // The name columns do not fill the name fields: the lookup and the calculation do. With no
    // current company and no item-type letter, the calculation finds no names at all.
    QVERIFY(rules->locate(QStringLiteral("cod_empr;cod_conc;cod_gast;tip_conc"),
        QVariantList { 2, 1, 10, QStringLiteral("C") }));
    QCOMPARE(
        rules->fieldByName(QStringLiteral("DtfNmbEmpresa"))->asString(), QStringLiteral("CEDROS"));
    QVERIFY(rules->fieldByName(QStringLiteral("DtfNmbGasto"))->isNull());
    QVERIFY(rules->fieldByName(QStringLiteral("DtfNmConcepto"))->isNull());
    // companies is declared after module and so is destroyed before it; the data module must drop
    // its pointer first.
    module.rules.setCompanyDataSet(nullptr);
}

// Runs the tests with a core application only, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRuleDataSets)
#include "tst_datasets.moc"
