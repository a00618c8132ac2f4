/*
 * Exercises the data providers that VNmIcimpDmr hands out by name, reading through execute() and
 * writing through applyUpdates(), against databases built for the tests. A test opens its
 * database, builds a server on that database's settings, asks for a provider and compares the
 * DataPacket or the error text with what it expects. Writes follow a cycle: ruleInsert() makes a
 * new row, execute() reads it back, and ruleChange() turns the packet just read into a
 * modification or deletion whose old values identify the row. The test object has no fields, so
 * tests share only the constants and helpers at the top. Many of the checks read cells by
 * position, so the column order of NM_ICIMP matters throughout.
 */
#include "BrowseStatement.h"
#include "Exceptions.h"
#include "RaisedError.h"
#include "TestDatabase.h"
#include "VNmIcimpDmr.h"

#include <QSqlQuery>
#include <QTest>

using namespace VardelTest;

// Parameter lists are a column of the data tables below, and QTest::addColumn and QFETCH handle a
// column's type through Qt's meta type system.
Q_DECLARE_METATYPE(QList<ParamValue>)

namespace {

// Column order counts here: the browse test reads the account's name as cell 1 of this result.
// Both markers need a value, even when the code is empty.
const QString accountStatement = QStringLiteral(
    "SELECT COD_CUEN, NOM_CUEN\r\nFROM NM_CTACO\r\nWHERE COD_EMPR = :P_COD_EMPR\r\n  AND COD_CUEN = :P_COD_CUEN\r\n");

// Ends inside an open quote. Whoever uses it appends the letter and the closing quote, as in
// generalExpenseStatement + "C'", and without them the SQL is incomplete.
const QString generalExpenseStatement = QStringLiteral(
    " SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC = :P_COD_CONC   AND TIP_CONC = '");
// Also ends inside an open quote. The join keeps only rules whose expense has TIP_GAST 'G', so an
// item may have rules and still give no rows here.
const QString particularExpenseStatement = QStringLiteral(
    " SELECT A.COD_EMPR    FROM NM_ICIMP A, NM_GACON B   WHERE A.COD_EMPR = B.COD_EMPR     AND A.COD_GAST = B.COD_GAST  "
    "   AND B.TIP_GAST = 'G'    AND A.COD_EMPR = :P_COD_EMPR     AND A.COD_CONC = :P_COD_CONC     AND A.TIP_CONC = '");
// Binds all four key values, the letter included, so it needs nothing appended and finds at most
// the one rule with that key.
const QString duplicateStatement = QStringLiteral(
    " SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC = :P_COD_CONC   AND COD_GAST = :P_COD_GAST "
    "  AND TIP_CONC = :P_TIP_CONC");

// The name goes without the colon that marks it in the statement: "P_COD_EMPR" fills :P_COD_EMPR.
ParamValue small(const char *name, int value)
{
    return { QString::fromLatin1(name), FieldType::SmallInt, value };
}

ParamValue text(const char *name, const QString &value)
{
    return { QString::fromLatin1(name), FieldType::String, value };
}

// Compares without regard to case, so a test may name a column however the provider spells it.
// Gives -1 when the column is absent, which a caller must rule out before using the result as an
// index.
int columnIndex(const DataPacket &packet, const QString &name)
{
    for (qsizetype i = 0; i < packet.columns.size(); ++i)
        if (packet.columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Looks one value up with an empty command text, which leaves the statement to the provider. The
// column has to exist, because its index goes straight to at().
QVariant single(DataProvider *provider, const QList<ParamValue> &params, const char *column)
{
    const DataPacket packet = provider->execute({}, params);
    // Anything but exactly one row gives an invalid QVariant, so a lookup that finds two rows
    // compares like one that finds none.
    if (packet.rowCount() != 1)
        return {};
    return packet.row(0).at(columnIndex(packet, QString::fromLatin1(column)));
}

// Values stand in the order of the names in ruleInsert(). The contra account (3), NIT_BENE (6) and
// CAS_CONT (11) start null and the remark (7) empty; tests overwrite cells by these positions
// before inserting. The time has 250 milliseconds so that a loss of the fraction shows.
QVariantList ruleRow(
    int company, int item, const QString &account, int expense, const QString &type)
{
    return { company, item, account, QVariant(), expense, type, QVariant(), QString(),
        QStringLiteral("PRUEBA"), QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30, 250)),
        QStringLiteral("A"), QVariant() };
}

// An insert of a whole NM_ICIMP row, keys flagged as the rule record flags them.
RowUpdate ruleInsert(const QVariantList &values)
{
    // Names, types and the values of ruleRow() are matched by index alone. A column added or moved
    // in one of them must be added or moved in the others, and the loop's limit of 12 and the key
    // positions below must follow.
    static const char *names[] = { "COD_EMPR", "COD_CONC", "COD_CUEN", "COD_CTRP", "COD_GAST",
        "TIP_CONC", "NIT_BENE", "OBS_ERVA", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "CAS_CONT" };
    static const FieldType types[]
        = { FieldType::SmallInt, FieldType::SmallInt, FieldType::String, FieldType::String,
              FieldType::SmallInt, FieldType::String, FieldType::Float, FieldType::String,
              FieldType::String, FieldType::DateTime, FieldType::String, FieldType::Integer };
    RowUpdate update;
    update.kind = UpdateKind::Insert;
    for (int i = 0; i < 12; ++i) {
        UpdateField field;
        field.name = QString::fromLatin1(names[i]);
        field.type = types[i];
        // Positions 0, 1, 4 and 5 are COD_EMPR, COD_CONC, COD_GAST and TIP_CONC. The account at 2
        // is not part of the key, so two rules that differ only in their account collide.
        const bool key = i == 0 || i == 1 || i == 4 || i == 5;
        field.flags = ProviderFlag::InUpdate | ProviderFlag::InWhere;
        if (key)
            field.flags |= ProviderFlag::InKey;
        field.newValue = values.at(i);
        // Set for null values too, so each column of the new row counts as given, not only those
        // with content.
        field.changed = true;
        update.fields << field;
    }
    return update;
}

// The same row as read back, turned into a modification of `column` to `value`.
RowUpdate ruleChange(const DataPacket &packet, int row, const QString &column,
    const QVariant &value, UpdateKind kind = UpdateKind::Modify)
{
    RowUpdate update;
    update.kind = kind;
    for (qsizetype i = 0; i < packet.columns.size(); ++i) {
        UpdateField field;
        field.name = packet.columns.at(i).name;
        field.type = packet.columns.at(i).type;
        // The old value is what the packet held when it was read. If the table has changed since
        // then, applying the update is answered with the conflict message.
        field.oldValue = packet.row(row).at(i);
        // An empty column name matches no column, so nothing is marked as changed. Deletions are
        // built that way: they need only the old values.
        const bool target = field.name.compare(column, Qt::CaseInsensitive) == 0;
        field.newValue = target ? value : field.oldValue;
        field.changed = target;
        update.fields << field;
    }
    return update;
}

// Sorting by the whole key gives each rule a fixed position, so row 0 of two separate reads is the
// same rule as long as no rule is added or removed.
const QString orderedRules
    = QStringLiteral("SELECT * FROM NM_ICIMP ORDER BY COD_EMPR, COD_CONC, COD_GAST, TIP_CONC");

// Compared whole, not by a fragment, so any change of wording in the module has to be repeated
// here.
const QString conflict = QStringLiteral(
    "El registro fue modificado o eliminado por otro usuario. Vuelva a leerlo e intente de nuevo.");

} // namespace

// QtTest runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. Tests that vary only by backend fill that table with addBackendRows();
// the two tests without a _data slot name their backend themselves.
class TestProviders : public QObject {
    Q_OBJECT
private slots:
    void masterProvidersAnswerTheirParameters_data();
    void masterProvidersAnswerTheirParameters();
    void browseStatementNamesEqualTheNameLookups_data() { addBackendRows(); }
    void browseStatementNamesEqualTheNameLookups();
    void columnsAreNamedAsTheStatementNamesThem_data();
    void columnsAreNamedAsTheStatementNamesThem();
    void columnsCarryTheSchemaTypes_data() { addBackendRows(); }
    void columnsCarryTheSchemaTypes();
    void moduleStatementsRunUnchanged_data();
    void moduleStatementsRunUnchanged();
    void parametersAreBoundNeverSpliced_data() { addBackendRows(); }
    void parametersAreBoundNeverSpliced();
    void aMissingParameterIsNamed_data() { addBackendRows(); }
    void aMissingParameterIsNamed();
    void insertModifyAndDeleteReachTheTable_data() { addBackendRows(); }
    void insertModifyAndDeleteReachTheTable();
    void manyInsertedRowsTravelTogetherAsWritten_data() { addBackendRows(); }
    void manyInsertedRowsTravelTogetherAsWritten();
    void aNullWhereFieldStillFindsItsRow_data() { addBackendRows(); }
    void aNullWhereFieldStillFindsItsRow();
    void aDuplicateKeyIsRefusedAndNothingWritten_data() { addBackendRows(); }
    void aDuplicateKeyIsRefusedAndNothingWritten();
    void aLostUpdateIsRefused_data() { addBackendRows(); }
    void aLostUpdateIsRefused();
    void aConflictRollsBackTheWholeBatch_data() { addBackendRows(); }
    void aConflictRollsBackTheWholeBatch();
    void changesGoOnlyToKnownTablesAndColumns_data() { addBackendRows(); }
    void changesGoOnlyToKnownTablesAndColumns();
    void aNullCharacterInATextIsRefusedAndNothingWritten_data() { addBackendRows(); }
    void aNullCharacterInATextIsRefusedAndNothingWritten();
    void aRefusalGivesTheEnginesReasonWithoutTheDriversStatement();
    void textsComeBackAsStored_data() { addBackendRows(); }
    void textsComeBackAsStored();
    void keptLookupValuesHoldOnlyTheirOwnRoom_data() { addBackendRows(); }
    void keptLookupValuesHoldOnlyTheirOwnRoom();
    void aColumnKeepsItsTypeWhetherARunBringsRowsOrNot_data();
    void aColumnKeepsItsTypeWhetherARunBringsRowsOrNot();
    void aNumberInATextColumnReadsAsThePlatformWritesNumbers();
};

void TestProviders::masterProvidersAnswerTheirParameters_data()
{
    // Has to come before the other columns, because the row helper below streams the backend first
    // and QTest matches values to columns by order.
    addBackendColumn();
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<QList<ParamValue>>("params");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<QString>("name"); // empty: no row

    for (Backend backend : availableBackends()) {
        // Gives back the row with its backend already filled in, so a case streams only the
        // columns that follow. The backend is also part of the row's name, which keeps the same
        // case apart from one backend to the next.
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        row("a concept of the company is found")
            << "DtsPNmConce" << QString()
            << QList<ParamValue> { small("CODEMPR", 1), small("CODCONC", 4) } << "NOM_CONC"
            << "AUXILIO DE TRANSPORTE";
        row("a concept of a company that does not exist is not found")
            << "DtsPNmConce" << QString()
            << QList<ParamValue> { small("CODEMPR", 9), small("CODCONC", 4) } << "NOM_CONC"
            << QString();
        row("an expense carries its type")
            << "DtsPNmIcgco" << QString()
            << QList<ParamValue> { small("CODEMPR", 2), small("CODGAST", 1) } << "TIP_GAST"
            << "G";
        // Codes are unique only together with the indicator: the next case asks for the same
        // company and code 4 with another letter and expects nothing.
        row("a beneficiary is found by code and indicator")
            << "DtsPNmBepro" << QString()
            << QList<ParamValue> { small("CODEMPR", 1), small("CODPROV", 4),
                   text("INDPROV", QStringLiteral("P")) }
            << "NOM_PROV"
            << "VACACIONES";
        row("a beneficiary code under another indicator is not found")
            << "DtsPNmBepro" << QString()
            << QList<ParamValue> { small("CODEMPR", 1), small("CODPROV", 4),
                   text("INDPROV", QStringLiteral("A")) }
            << "NOM_PROV" << QString();
        // The parameter is present but its value is null. That differs from leaving it out, which
        // is an error and has its own test.
        row("a beneficiary without indicator is not found")
            << "DtsPNmBepro" << QString()
            << QList<ParamValue> { small("CODEMPR", 1), small("CODPROV", 1),
                   { QStringLiteral("INDPROV"), FieldType::String, {} } }
            << "NOM_PROV" << QString();
        row("an account is found by the module's statement")
            << "DtsPNmIccco" << accountStatement
            << QList<ParamValue> { small("P_COD_EMPR", 1),
                   text("P_COD_CUEN", QStringLiteral("510506")) }
            << "NOM_CUEN"
            << "SUELDOS - ADMINISTRACIÓN";
        // An account nobody has filled in yet is looked up with an empty text, and the answer has
        // to be an empty result and not a failure.
        row("an empty account is not found")
            << "DtsPNmIccco" << accountStatement
            << QList<ParamValue> { small("P_COD_EMPR", 1), text("P_COD_CUEN", QString()) }
            << "NOM_CUEN" << QString();
        row("the report's company row carries its name")
            << "DtsPRptGnEmpre" << QString() << QList<ParamValue> { small("P_COD_EMPR", 2) }
            << "NOM_EMPR"
            << "COMERCIALIZADORA LOS CEDROS LTDA.";
    }
}

void TestProviders::masterProvidersAnswerTheirParameters()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QString, provider);
    QFETCH(QString, commandText);
    QFETCH(QList<ParamValue>, params);
    QFETCH(QString, nameColumn);
    QFETCH(QString, name);

    VNmIcimpDmr server(database.settings());
    const DataPacket packet = server.provider(provider)->execute(commandText, params);
    // An empty expected name stands for no row; otherwise exactly one row must come back, so a
    // lookup that ignored one of its parameters and found several would fail.
    QCOMPARE(packet.rowCount(), name.isEmpty() ? 0 : 1);
    // Checked for empty results as well: a lookup that finds nothing must still describe its
    // columns.
    const int column = columnIndex(packet, nameColumn);
    QVERIFY2(column >= 0, qPrintable(nameColumn));
    if (!name.isEmpty())
        QCOMPARE(packet.row(0).at(column).toString(), name);
}

// The browse statement brings five names along with each rule through one query. This test looks
// the same names up one by one through the other providers and requires equal values, row by row,
// so the two ways of getting a name cannot drift apart.
void TestProviders::browseStatementNamesEqualTheNameLookups()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    const DataPacket packet
        = server.provider(QStringLiteral("DtsPNmIcimp"))->execute(browseStatement, {});

    QStringList names;
    for (const ColumnDescription &column : packet.columns)
        names << column.name;
    // Twelve columns of the table come first and the five names follow at positions 12 to 16. The
    // loop below reads by those positions, so this check also protects it.
    QCOMPARE(names,
        QStringList({ "COD_EMPR", "COD_CONC", "COD_CUEN", "COD_CTRP", "COD_GAST", "TIP_CONC",
            "NIT_BENE", "OBS_ERVA", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "CAS_CONT", "DTFNMBEMPRESA",
            "DTFNMBGASTO", "DTFNMBCUENTA", "DTFNMBCONTRAPA", "DTFNMCONCEPTO" }));
    // Keeps the comparison from passing on an empty or nearly empty result.
    QVERIFY(packet.rowCount() > 20);

    DataProvider *companies = server.provider(QStringLiteral("DtsPRptGnEmpre"));
    DataProvider *expenses = server.provider(QStringLiteral("DtsPNmIcgco"));
    DataProvider *accounts = server.provider(QStringLiteral("DtsPNmIccco"));
    DataProvider *concepts = server.provider(QStringLiteral("DtsPNmConce"));
    DataProvider *beneficiaries = server.provider(QStringLiteral("DtsPNmBepro"));
    // An account that is not found gives an invalid QVariant, which is what a missing name in the
    // browse row is compared with.
    auto accountName = [&](int company, const QVariant &code) {
        const DataPacket found = accounts->execute(accountStatement,
            { small("P_COD_EMPR", company), text("P_COD_CUEN", code.toString()) });
        return found.rowCount() == 0 ? QVariant() : found.row(0).at(1);
    };
    for (const QVariantList &row : packet.rowLists()) {
        const int company = row.at(0).toInt();
        const int item = row.at(1).toInt();
        const QString type = row.at(5).toString();
        QCOMPARE(row.at(12), single(companies, { small("P_COD_EMPR", company) }, "INI_EMPR"));
        QCOMPARE(row.at(13),
            single(expenses, { small("CODEMPR", company), small("CODGAST", row.at(4).toInt()) },
                "NOM_GAST"));
        QCOMPARE(row.at(14), accountName(company, row.at(2)));
        // A rule without a contra account must show no name at all, so no lookup is made for it.
        QCOMPARE(row.at(15), row.at(3).isNull() ? QVariant() : accountName(company, row.at(3)));
        // The letter decides which table the item code belongs to. With company 1 and code 4,
        // letter C is the concept AUXILIO DE TRANSPORTE, while letter P is the beneficiary
        // VACACIONES. For beneficiaries the letter is also the indicator to search by.
        const QVariant itemName = type == QLatin1String("C")
            ? single(concepts, { small("CODEMPR", company), small("CODCONC", item) }, "NOM_CONC")
            : single(beneficiaries,
                { small("CODEMPR", company), small("CODPROV", item), text("INDPROV", type) },
                "NOM_PROV");
        QCOMPARE(row.at(16), itemName);
    }
}

void TestProviders::columnsAreNamedAsTheStatementNamesThem_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QStringList>("names");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        row("a star keeps the schema's upper case")
            << " SELECT * FROM NM_ICIMP N "
            << QStringList { "COD_EMPR", "COD_CONC", "COD_CUEN", "COD_CTRP", "COD_GAST", "TIP_CONC",
                   "NIT_BENE", "OBS_ERVA", "ACT_USUA", "ACT_HORA", "ACT_ESTA", "CAS_CONT" };
        // PostgreSQL folds unquoted names to lower case, so upper case in the packet has to come
        // from the schema and not from the engine's answer.
        row("columns written in lower case keep the schema's name")
            << "select cod_gast, nom_gast, tip_gast\nfrom nm_gacon\nwhere cod_empr = 1\n"
            << QStringList { "COD_GAST", "NOM_GAST", "TIP_GAST" };
        // The mixed case of Codigo would be lost if the name were taken from PostgreSQL, which
        // reports an unquoted alias as codigo. The column beside it has no alias and goes back to
        // the schema's upper case.
        row("an alias keeps its spelling") << "SELECT COD_CUEN AS Codigo, nom_cuen FROM NM_CTACO"
                                           << QStringList { "Codigo", "NOM_CUEN" };
    }
}

void TestProviders::columnsAreNamedAsTheStatementNamesThem()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QString, statement);
    QFETCH(QStringList, names);
    VNmIcimpDmr server(database.settings());
    // This provider is given its whole statement by the caller, which makes it fit for trying
    // arbitrary SQL.
    const DataPacket packet
        = server.provider(QStringLiteral("DtsPTemporal"))->execute(statement, {});
    QStringList reported;
    for (const ColumnDescription &column : packet.columns)
        reported << column.name;
    QCOMPARE(reported, names);
}

// Checks the described type and the type of the value itself, since code that reads a packet
// depends on both, and the answers must be the same on each backend.
void TestProviders::columnsCarryTheSchemaTypes()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    const DataPacket rules = server.provider(QStringLiteral("DtsPNmIcimp"))->execute({}, {});
    QCOMPARE(rules.columns.size(), 12);
    QCOMPARE(rules.columns.at(0).type, FieldType::SmallInt);
    QCOMPARE(rules.columns.at(2).type, FieldType::String);
    QCOMPARE(rules.columns.at(2).size, 16);
    QCOMPARE(rules.columns.at(6).type, FieldType::Float);
    QCOMPARE(rules.columns.at(9).type, FieldType::DateTime);
    QCOMPARE(rules.columns.at(11).type, FieldType::Integer);
    const PacketRow first = rules.row(0);
    // A SmallInt column still delivers a plain int; the narrower type exists only in the column's
    // description.
    QCOMPARE(first.at(0).metaType().id(), QMetaType::Int);
    QCOMPARE(first.at(9).metaType().id(), QMetaType::QDateTime);
    // No padding: the stored text comes back as it was written.
    QCOMPARE(first.at(2).toString(), first.at(2).toString().trimmed());
    QCOMPARE(first.at(5).toString().size(), 1);

    const DataPacket company = server.provider(QStringLiteral("DtsPRptGnEmpre"))
                                   ->execute({}, { small("P_COD_EMPR", 1) });
    QCOMPARE(company.columns.at(4).type, FieldType::Blob);
    // These are the first four bytes of the PNG signature. The hex escape ends at the P, which is
    // not a hex digit, so the literal is the byte 0x89 followed by the letters PNG.
    QVERIFY(company.row(0).at(4).toByteArray().startsWith("\x89PNG"));
    QCOMPARE(company.row(0).at(2).toDouble(), 900123456.0);
}

void TestProviders::moduleStatementsRunUnchanged_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QList<ParamValue>>("params");
    QTest::addColumn<int>("rows");
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        // The letter is appended as text and the other two values are bound, so one statement
        // carries a quoted literal and markers side by side.
        row("the general-expense check finds every rule of the item")
            << generalExpenseStatement + QStringLiteral("C'")
            << QList<ParamValue> { small("P_COD_EMPR", 1), small("P_COD_CONC", 1) } << 3;
        row("the particular-expense check finds only general expenses")
            << particularExpenseStatement + QStringLiteral("C'")
            << QList<ParamValue> { small("P_COD_EMPR", 1), small("P_COD_CONC", 4) } << 1;
        // The same item has three rules in the first case and none here, because none of those
        // three belongs to an expense of type G.
        row("the particular-expense check ignores particular expenses")
            << particularExpenseStatement + QStringLiteral("C'")
            << QList<ParamValue> { small("P_COD_EMPR", 1), small("P_COD_CONC", 1) } << 0;
        row("the duplicate check finds the same four key values")
            << duplicateStatement
            << QList<ParamValue> { small("P_COD_EMPR", 1), small("P_COD_CONC", 1),
                   small("P_COD_GAST", 20), text("P_TIP_CONC", QStringLiteral("C")) }
            << 1;
        // Differs from the case before only in the letter, P instead of C, which shows that the
        // letter takes part in the key.
        row("the duplicate check tells rules apart by their letter")
            << duplicateStatement
            << QList<ParamValue> { small("P_COD_EMPR", 1), small("P_COD_CONC", 1),
                   small("P_COD_GAST", 20), text("P_TIP_CONC", QStringLiteral("P")) }
            << 0;
        // The condition 1=0 is never true, so the statement gives its columns without any row. The
        // line breaks inside the statement are carriage return and line feed, and must be accepted
        // as they are.
        row("an expense lookup run empty")
            << "select cod_gast, nom_gast, tip_gast\r\nfrom nm_gacon\r\nwhere cod_empr = 1\r\n AND 1=0"
            << QList<ParamValue> {} << 0;
        row("a beneficiary lookup lists its indicator only")
            << "select cod_prov, nom_prov\r\nfrom nm_bepro\r\nwhere cod_empr = 1\r\n  and ind_prov = 'A'\r\n"
            << QList<ParamValue> {} << 3;
        row("a lookup without a where clause run empty")
            << "select cod_conc, nom_conc, tip_conc\r\nfrom nm_conce\r\n WHERE 1=0"
            << QList<ParamValue> {} << 0;
    }
}

void TestProviders::moduleStatementsRunUnchanged()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QString, statement);
    QFETCH(QList<ParamValue>, params);
    QFETCH(int, rows);
    VNmIcimpDmr server(database.settings());
    const DataPacket packet
        = server.provider(QStringLiteral("DtsPGeneral"))->execute(statement, params);
    QCOMPARE(packet.rowCount(), rows);
    // Even a run without rows must describe its columns, since the cases with 1=0 are run for
    // nothing else.
    QVERIFY(!packet.columns.isEmpty());
}

// Shows that a value can never become part of the SQL, and that the search for markers leaves
// quoted text alone.
void TestProviders::parametersAreBoundNeverSpliced()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    DataProvider *accounts = server.provider(QStringLiteral("DtsPNmIccco"));
    // Pasted into the statement, this value would close the quote and add a condition that is true
    // for every row. Bound, it is just an account code that no account has, so the result is
    // empty.
    const DataPacket packet = accounts->execute(accountStatement,
        { small("P_COD_EMPR", 1), text("P_COD_CUEN", QStringLiteral("x' OR '1'='1")) });
    QCOMPARE(packet.rowCount(), 0);
    // A marker inside quoted text is text, not a parameter.
    const DataPacket quotedMarker
        = server.provider(QStringLiteral("DtsPTemporal"))
              ->execute(QStringLiteral(
                            "SELECT ':CODEMPR' AS MARCA FROM GN_EMPRE WHERE COD_EMPR = :CODEMPR"),
                  { small("CODEMPR", 1) });
    QCOMPARE(quotedMarker.rowCount(), 1);
    // The same marker stands once inside quotes and once outside. Only the one outside takes the
    // value 1; the quoted one comes back letter for letter.
    QCOMPARE(quotedMarker.row(0).first().toString(), QStringLiteral(":CODEMPR"));
}

void TestProviders::aMissingParameterIsNamed()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    const QString message = errorOf([&] {
        server.provider(QStringLiteral("DtsPNmIccco"))
            ->execute(accountStatement, { small("P_COD_EMPR", 1) });
    });
    // The message must show the marker with its colon, as it is written in the statement, so that
    // a reader can find it there.
    QVERIFY2(message.contains(QLatin1String(":P_COD_CUEN")), qPrintable(message));
}

// Takes one rule through its whole life on an empty table. Each step starts from a fresh read,
// because the old values in a packet must match the stored row.
void TestProviders::insertModifyAndDeleteReachTheTable()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    // The empty first argument leaves the choice of table to the provider; other tests pass a
    // table name there.
    rules->applyUpdates(
        {}, { ruleInsert(ruleRow(1, 5, QStringLiteral("510506"), 10, QStringLiteral("C"))) });

    DataPacket packet = rules->execute({}, {});
    QCOMPARE(packet.rowCount(), 1);
    QCOMPARE(
        packet.row(0).at(9).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30, 250)));

    rules->applyUpdates(
        {}, { ruleChange(packet, 0, QStringLiteral("OBS_ERVA"), QStringLiteral("CAMBIADA")) });
    // Read again before the deletion: the earlier packet still holds the old remark, so a deletion
    // built from it would be refused as a conflict.
    packet = rules->execute({}, {});
    QCOMPARE(packet.row(0).at(7).toString(), QStringLiteral("CAMBIADA"));

    rules->applyUpdates({}, { ruleChange(packet, 0, {}, {}, UpdateKind::Delete) });
    QCOMPARE(rules->execute({}, {}).rowCount(), 0);
}

// On a server across a network the new rows of one apply go a few thousand to a statement (on
// SQLite one each, and the history's seals count there). Either way every value comes back as
// given.
void TestProviders::manyInsertedRowsTravelTogetherAsWritten()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    // Each text is one that careless quoting or encoding would damage: both kinds of quotes and a
    // backslash, characters outside Latin-1, blanks at the ends with a tab and a line break, a
    // null, and braces with a bracket and commas.
    const QVariantList remarks { QStringLiteral("O'NEILL \"EL\" \\ RETIRO"),
        QStringLiteral("AÑO Ü € 😀"), QStringLiteral("  dos\tlíneas\n "), QVariant(),
        QStringLiteral("{\"a\": [1, null]}") };
    const auto rulesOf = [&](int company, int count) {
        QList<RowUpdate> updates;
        for (int item = 1; item <= count; ++item) {
            QVariantList row
                = ruleRow(company, item, QString::number(510000 + item), 10, QStringLiteral("C"));
            // Every third item gets a null. The others get a fraction in eighths, which a double
            // holds exactly: item 1 gives 900000000.125, so the comparison below needs no
            // tolerance.
            row[6] = item % 3 ? QVariant(900000000.0 + item / 8.0) : QVariant();
            // Cycles through the five remarks, so item 3 gets the null one and item 5 starts again
            // with the first.
            row[7] = remarks.at(item % remarks.size());
            row[9] = QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30, item % 1000));
            // Only odd items have a value. They reach 1999000, well beyond what a small integer
            // holds, so the column has to travel as a full integer.
            row[11] = item % 2 ? QVariant(item * 1000) : QVariant();
            updates << ruleInsert(row);
        }
        return updates;
    };
    // Different companies keep the keys of the two batches apart and place the small batch before
    // the large one when sorted.
    const QList<RowUpdate> few = rulesOf(1, 20);
    const QList<RowUpdate> many = rulesOf(2, 2000);
    // The counter keeps running on the server's connection, so the cost of one apply is the
    // difference between the readings before and after it.
    quint64 before = server.database().statementsRun();
    rules->applyUpdates({}, few);
    const quint64 forFew = server.database().statementsRun() - before;
    before = server.database().statementsRun();
    rules->applyUpdates({}, many);
    const quint64 forMany = server.database().statementsRun() - before;
    // On PostgreSQL, 2000 rows may cost no more statements than 20. One statement for each row
    // would make the two counts differ.
    if (database.backend() == Backend::PostgreSQL)
        QCOMPARE(forMany, forFew);

    const DataPacket stored = rules->execute(orderedRules, {});
    QCOMPARE(stored.rowCount(), 2020);
    for (qsizetype row = 0; row < stored.rowCount(); ++row) {
        // Sorted by company and then by item, rows 0 to 19 are the small batch and the rest follow
        // in the order they were built: row 20 is item 1 of company 2, at index 0 of the large
        // batch.
        const RowUpdate &given = row < 20 ? few.at(row) : many.at(row - 20);
        for (const UpdateField &field : given.fields) {
            const QVariant &cell = stored.row(row).at(columnIndex(stored, field.name));
            // Compared apart from the content, because a null and an empty text both read as an
            // empty string.
            QCOMPARE(cell.isNull(), field.newValue.isNull());
            if (field.type == FieldType::Float)
                QCOMPARE(cell.toDouble(), field.newValue.toDouble());
            else if (!field.newValue.isNull())
                QCOMPARE(cell.toString(), field.newValue.toString());
        }
    }
}

// In SQL a comparison with null using = is never true. If the old null of COD_CTRP were compared
// that way, the update would find no row and look like a conflict although nobody had touched the
// rule.
void TestProviders::aNullWhereFieldStillFindsItsRow()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    rules->applyUpdates(
        {}, { ruleInsert(ruleRow(1, 5, QStringLiteral("510506"), 10, QStringLiteral("C"))) });
    const DataPacket packet = rules->execute({}, {});
    // Makes sure the old value really is null, as the test would otherwise prove nothing.
    QVERIFY(packet.row(0).at(3).isNull());
    rules->applyUpdates(
        {}, { ruleChange(packet, 0, QStringLiteral("COD_CTRP"), QStringLiteral("250505")) });
    QCOMPARE(rules->execute({}, {}).row(0).at(3).toString(), QStringLiteral("250505"));
}

void TestProviders::aDuplicateKeyIsRefusedAndNothingWritten()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    rules->applyUpdates(
        {}, { ruleInsert(ruleRow(1, 5, QStringLiteral("510506"), 10, QStringLiteral("C"))) });

    // The same key under another letter is another rule; the same four values are refused.
    const QString message = errorOf([&] {
        // The first rule has letter P and is valid alone; the second repeats the stored key 1, 5,
        // 10, C with another account. With the valid one first, a batch that is not undone as a
        // whole would leave it behind.
        rules->applyUpdates({},
            { ruleInsert(ruleRow(1, 5, QStringLiteral("510530"), 10, QStringLiteral("P"))),
                ruleInsert(ruleRow(1, 5, QStringLiteral("520506"), 10, QStringLiteral("C"))) });
    });
    // The message describes the rule already stored, with account 510506, and not the refused one
    // with 520506, so that the user knows what to correct.
    QCOMPARE(message,
        QStringLiteral(
            "Ya existe una regla del concepto 5 con el gasto 10: cuenta contable 510506, sin cuenta "
            "contrapartida. Cambie el código o el gasto, o corrija la regla que ya existe."));
    const DataPacket packet = rules->execute({}, {});
    // Still one row: the valid rule with letter P went away together with the refused one.
    QCOMPARE(packet.rowCount(), 1);
    QCOMPARE(packet.row(0).at(2).toString(), QStringLiteral("510506"));
}

// Two servers on one database stand for two users. Both read before either writes, so the second
// holds old values that are out of date once the first has saved.
void TestProviders::aLostUpdateIsRefused()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr first(database.settings());
    VNmIcimpDmr second(database.settings());
    DataProvider *mine = first.provider(QStringLiteral("DtsPNmIcimp"));
    DataProvider *theirs = second.provider(QStringLiteral("DtsPNmIcimp"));
    const DataPacket readByMe = mine->execute(orderedRules, {});
    const DataPacket readByThem = theirs->execute(orderedRules, {});

    mine->applyUpdates(
        {}, { ruleChange(readByMe, 0, QStringLiteral("OBS_ERVA"), QStringLiteral("PRIMERO")) });
    QCOMPARE(errorOf([&] {
        theirs->applyUpdates({},
            { ruleChange(readByThem, 0, QStringLiteral("OBS_ERVA"), QStringLiteral("SEGUNDO")) });
    }),
        conflict);
    // A deletion is held to the same rule as a modification: a user may not delete a row whose
    // present content was never read.
    QCOMPARE(errorOf([&] {
        theirs->applyUpdates({}, { ruleChange(readByThem, 0, {}, {}, UpdateKind::Delete) });
    }),
        conflict);
    // The row must still be there with the first user's remark, which rules out both the second
    // change and the deletion.
    const DataPacket after = theirs->execute(orderedRules, {});
    QCOMPARE(after.rowCount(), readByThem.rowCount());
    QCOMPARE(after.row(0).at(7).toString(), QStringLiteral("PRIMERO"));
}

void TestProviders::aConflictRollsBackTheWholeBatch()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    const DataPacket before = rules->execute(orderedRules, {});
    RowUpdate stale = ruleChange(before, 1, QStringLiteral("OBS_ERVA"), QStringLiteral("NUNCA"));
    // Field 7 is OBS_ERVA in the order of the table. An old value that the row does not hold has
    // the same effect as a change by another user, without a second server.
    stale.fields[7].oldValue = QStringLiteral("OTRO TEXTO");
    QCOMPARE(errorOf([&] {
        // The good change goes first, so there is something to undo when the stale one fails. In
        // the opposite order the test could pass without any rollback.
        rules->applyUpdates({},
            { ruleChange(before, 0, QStringLiteral("OBS_ERVA"), QStringLiteral("TAMPOCO")),
                stale });
    }),
        conflict);
    const DataPacket after = rules->execute(orderedRules, {});
    QCOMPARE(after.row(0).at(7), before.row(0).at(7));
    QCOMPARE(after.row(1).at(7), before.row(1).at(7));
}

// Table and column names cannot be bound as parameters, so they have to be checked against known
// names before they enter a statement. Names that carry SQL of their own must be refused as names
// that do not exist.
void TestProviders::changesGoOnlyToKnownTablesAndColumns()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    const DataPacket rules = server.provider(QStringLiteral("DtsPNmIcimp"))->execute({}, {});
    RowUpdate change = ruleChange(rules, 0, QStringLiteral("OBS_ERVA"), QStringLiteral("X"));
    DataProvider *general = server.provider(QStringLiteral("DtsPGeneral"));
    QVERIFY(errorOf([&] {
        general->applyUpdates(QStringLiteral("NM_ICIMP; DROP TABLE GN_EMPRE"), { change });
    }).contains(QLatin1String("no existe")));
    // Placed as it is in the list of assignments, this name would set OBS_ERVA and go on to a
    // second column. It must fail as one unknown name.
    change.fields[7].name = QStringLiteral("OBS_ERVA = 'X', ACT_USUA");
    QVERIFY(errorOf([&] {
        general->applyUpdates(QStringLiteral("NM_ICIMP"), { change });
    }).contains(QLatin1String("no existe")));
    // The provider for free statements gets no table name here and must refuse the change; only
    // the presence of a message is checked, not its wording.
    QVERIFY(!errorOf([&] {
        server.provider(QStringLiteral("DtsPTemporal"))->applyUpdates({}, { change });
    }).isEmpty());
    // The company row can still be read, so the DROP TABLE inside the refused table name never
    // ran.
    QCOMPARE(server.provider(QStringLiteral("DtsPRptGnEmpre"))
                 ->execute({}, { small("P_COD_EMPR", 1) })
                 .rowCount(),
        1);
}

void TestProviders::aNullCharacterInATextIsRefusedAndNothingWritten()
{
    VARDEL_TEST_DATABASE(database, Content::EmptySchema);
    VNmIcimpDmr server(database.settings());
    DataProvider *rules = server.provider(QStringLiteral("DtsPNmIcimp"));
    // Text goes on after the null character: 5 letters, the null and 7 more, 13 in all. Code that
    // treats it as a C string would stop after ANTES and lose the rest without notice.
    const QString withNull = QStringLiteral("ANTES") + QChar(u'\0') + QStringLiteral("DESPUÉS");
    const QString refusal = QStringLiteral("El campo OBS_ERVA de la tabla NM_ICIMP tiene un "
                                           "carácter nulo (U+0000), que no se puede guardar. No "
                                           "se guardó nada.");
    QVariantList typed = ruleRow(1, 5, QStringLiteral("510506"), 10, QStringLiteral("C"));
    typed[7] = withNull;
    // The refusal names the field and the table and says that nothing was saved, which the row
    // count on the next line confirms.
    QCOMPARE(errorOf([&] { rules->applyUpdates({}, { ruleInsert(typed) }); }), refusal);
    QCOMPARE(rules->execute({}, {}).rowCount(), 0);

    // The second half repeats the check for a modification, which needs a good row to start from.
    // The stored remark must come out of the refusal as it was.
    rules->applyUpdates(
        {}, { ruleInsert(ruleRow(1, 5, QStringLiteral("510506"), 10, QStringLiteral("C"))) });
    const DataPacket stored = rules->execute({}, {});
    QCOMPARE(errorOf([&] {
        rules->applyUpdates({}, { ruleChange(stored, 0, QStringLiteral("OBS_ERVA"), withNull) });
    }),
        refusal);
    QCOMPARE(rules->execute({}, {}).row(0).at(7), stored.row(0).at(7));
}

// The driver runs its own "EXECUTE qpsqlpstmt_N (values)" for each prepared statement, and the
// engine quotes that text where it points at a value: none of it is the module's statement.
void TestProviders::aRefusalGivesTheEnginesReasonWithoutTheDriversStatement()
{
    VARDEL_REQUIRE_TEST_CLUSTER();
    VARDEL_TEST_DATABASE_ON(database, Backend::PostgreSQL, Content::EmptySchema);
    VNmIcimpDmr server(database.settings());
    const QString statement
        = QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE WHERE COD_EMPR = :CODEMPR");
    // The parameter is given as text for a SMALLINT column, so the engine itself has to reject the
    // value.
    const QString message = errorOf([&] {
        server.provider(QStringLiteral("DtsPTemporal"))
            ->execute(statement, { text("CODEMPR", QStringLiteral("uno")) });
    });
    // The statement is shown with its own marker :CODEMPR, as the caller wrote it, followed by the
    // engine's reason. The end of the message is left open.
    QVERIFY2(message.startsWith(QStringLiteral("No se pudo ejecutar la sentencia:\n") + statement
                 + QStringLiteral("\nERROR:  invalid input syntax for type smallint: \"uno\"\n")),
        qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("qpsqlpstmt")), qPrintable(message));
    // PostgreSQL puts LINE before the piece of the statement it quotes to point at an error, so
    // the word would betray that the quoted part was kept.
    QVERIFY2(!message.contains(QLatin1String("LINE")), qPrintable(message));
}

void TestProviders::textsComeBackAsStored()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    // Accented letters, a character beyond the basic plane, an empty text, and enough long
    // texts in one row to need more than one block of storage.
    QStringList expected
        = { QStringLiteral("CUENTA NÚMERO ñandú"), QString::fromUtf8("signo \xF0\x9F\x98\x80 fin"),
              QString(), QString(600, QLatin1Char('x')) };
    // Forty long texts, from 325 characters for a one-digit number (8 times 40, plus 5) to 365 for
    // a two-digit one, come to 14200 characters in a single row.
    for (int i = 0; i < 40; ++i)
        expected << QStringLiteral("TEXTO %1 ").arg(i).repeated(40) + QStringLiteral("ÁÉÍÓÚ");
    QStringList selected;
    // Here the texts are written into the statement as literals, so none of them may contain a
    // single quote or a place marker such as %2, which the next arg() would replace.
    for (qsizetype i = 0; i < expected.size(); ++i)
        selected << QStringLiteral("'%1' AS T%2").arg(expected.at(i)).arg(i);
    const DataPacket packet
        = server.provider(QStringLiteral("DtsPTemporal"))
              ->execute(QStringLiteral("SELECT %1 FROM GN_EMPRE WHERE COD_EMPR = :CODEMPR")
                            .arg(selected.join(QStringLiteral(", "))),
                  { small("CODEMPR", 1) });
    QCOMPARE(packet.rowCount(), 1);
    QVariantList row = packet.row(0).toList();
    QCOMPARE(row.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(row.at(i).toString(), expected.at(i));
    // Changing one value leaves the others as they were.
    QString changed = row.at(0).toString();
    changed.append(QStringLiteral(" cambiado"));
    changed[0] = u'K';
    QCOMPARE(changed, QStringLiteral("KUENTA NÚMERO ñandú cambiado"));
    // The packet is read again after the copy was lengthened and its first letter replaced.
    // Neither the value it came from nor its neighbour may show the change.
    QCOMPARE(packet.row(0).at(0).toString(), expected.at(0));
    QCOMPARE(packet.row(0).at(1).toString(), expected.at(1));
    // Dropping the list of copies must not take away the storage that the packet itself still
    // reads from.
    row.clear();
    QCOMPARE(packet.row(0).at(4).toString(), expected.at(4));
}

void TestProviders::keptLookupValuesHoldOnlyTheirOwnRoom()
{
    // A screen keeps the names it looked up, one lookup each, for as long as it shows them: a
    // value must not keep alive storage meant for many rows.
    VARDEL_TEST_DATABASE(database, Content::Demo);
    VNmIcimpDmr server(database.settings());
    DataProvider *provider = server.provider(QStringLiteral("DtsPTemporal"));
    const QString lookup
        = QStringLiteral("SELECT NOM_EMPR, INI_EMPR FROM GN_EMPRE WHERE COD_EMPR = :CODEMPR");
    // The packet of each pass is gone at the end of that pass, so these 200 strings outlive the
    // results they came from.
    QStringList kept;
    for (int i = 0; i < 100; ++i) {
        const DataPacket packet = provider->execute(lookup, { small("CODEMPR", 1) });
        QCOMPARE(packet.rowCount(), 1);
        kept << packet.row(0).at(0).toString() << packet.row(0).at(1).toString();
    }
    for (const QString &value : std::as_const(kept)) {
        QVERIFY(!value.isEmpty());
        // The 64 characters leave room for an allocator's rounding: a name of 30 characters may
        // hold room for at most 94.
        QVERIFY2(value.capacity() <= value.size() + 64,
            qPrintable(QStringLiteral("'%1' holds room for %2 characters")
                           .arg(value)
                           .arg(value.capacity())));
    }
}

namespace {

// A table another tool of the suite keeps, unknown to the module's schema: the engine's own
// description is all there is to type its columns. Its first row holds nulls.
void createThirdParties(Database &database)
{
    QSqlQuery query(database.connection());
    QVERIFY(query.exec(QStringLiteral(
        "CREATE TABLE GN_TERCE (COD_TERC INTEGER NOT NULL, NIT_TERC DOUBLE PRECISION, NOM_TERC VARCHAR(40), "
        "HOR_TERC TIMESTAMP)")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO GN_TERCE VALUES (1, NULL, NULL, NULL)")));
    // This row supplies the first real value of each column that is null in row 1. SQLite has no
    // storage type for time stamps and keeps this one as text, so there only the declared type
    // tells that it is a time.
    QVERIFY(query.exec(QStringLiteral(
        "INSERT INTO GN_TERCE VALUES (2, 899999034, 'SERVICIO NACIONAL', '2024-03-01 10:15:30')")));
}

} // namespace

void TestProviders::aColumnKeepsItsTypeWhetherARunBringsRowsOrNot_data()
{
    addBackendColumn();
    QTest::addColumn<QString>("statement");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<int>("valueType");
    QTest::addColumn<bool>("declared"); // a column of a table, not an expression
    for (Backend backend : availableBackends()) {
        auto row = [backend](const char *caseName) -> QTestData & {
            return QTest::newRow(rowName(caseName, backend).constData()) << backend;
        };
        row("a tax number under an alias is a float")
            << "SELECT NIT_PROV AS NIT FROM NM_BEPRO WHERE COD_EMPR = :DESDE ORDER BY COD_PROV"
            << FieldType::Float << int(QMetaType::Double) << true;
        // Ascending order puts the null row first, so the type cannot be taken from the first
        // value.
        row("a float column the schema does not know is a float though its first value is null")
            << "SELECT NIT_TERC FROM GN_TERCE WHERE COD_TERC >= :DESDE ORDER BY COD_TERC"
            << FieldType::Float << int(QMetaType::Double) << true;
        row("an integer column the schema does not know is an integer")
            << "SELECT COD_TERC FROM GN_TERCE WHERE COD_TERC >= :DESDE ORDER BY COD_TERC DESC"
            << FieldType::Integer << int(QMetaType::Int) << true;
        row("a text column the schema does not know is a text though its first value is null")
            << "SELECT NOM_TERC FROM GN_TERCE WHERE COD_TERC >= :DESDE ORDER BY COD_TERC"
            << FieldType::String << int(QMetaType::QString) << true;
        row("a time stamp column the schema does not know is a time stamp though its first value is null")
            << "SELECT HOR_TERC FROM GN_TERCE WHERE COD_TERC >= :DESDE ORDER BY COD_TERC"
            << FieldType::DateTime << int(QMetaType::QDateTime) << true;
        // Descending order puts 899999034 first. Since an expression has no declared type, the
        // flag is false and the type of the empty run is not checked; the run with rows must still
        // be a float.
        row("an expression is typed by a run that brings rows, not by an earlier empty one")
            << "SELECT NIT_TERC + 0 AS NIT FROM GN_TERCE WHERE COD_TERC >= :DESDE ORDER BY COD_TERC DESC"
            << FieldType::Float << int(QMetaType::Double) << false;
    }
}

void TestProviders::aColumnKeepsItsTypeWhetherARunBringsRowsOrNot()
{
    VARDEL_TEST_DATABASE(database, Content::Demo);
    QFETCH(QString, statement);
    QFETCH(FieldType, type);
    QFETCH(int, valueType);
    QFETCH(bool, declared);
    // Created before the server is built, so the table is already there when the provider first
    // meets it.
    createThirdParties(database.database());
    VNmIcimpDmr server(database.settings());
    DataProvider *provider = server.provider(QStringLiteral("DtsPTemporal"));
    // The same statement, empty first (as a lookup opens for its criteria), then with rows.
    const DataPacket empty = provider->execute(statement, { small("DESDE", 99) });
    QCOMPARE(empty.rowCount(), 0);
    const DataPacket full = provider->execute(statement, { small("DESDE", 1) });
    if (declared)
        QCOMPARE(empty.columns.at(0).type, type);
    QCOMPARE(full.columns.at(0).type, type);
    // Counts the values that are not null, so that the loop cannot pass on nulls alone. For
    // NIT_TERC one of the two rows is null and the count ends at 1.
    int values = 0;
    for (qsizetype r = 0; r < full.rowCount(); ++r) {
        if (full.row(r).at(0).isNull())
            continue;
        QCOMPARE(full.row(r).at(0).typeId(), valueType);
        ++values;
    }
    QVERIFY(values > 0);
}

// SQLite alone: PostgreSQL gives every row of a column the same type, so its text columns hold
// no numbers.
void TestProviders::aNumberInATextColumnReadsAsThePlatformWritesNumbers()
{
    VARDEL_TEST_DATABASE_ON(database, Backend::SQLite, Content::Demo);
    createThirdParties(database.database());
    QSqlQuery query(database.database().connection());
    // Large enough that its plain form would have 21 digits, which brings out the exponent form.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO GN_TERCE VALUES (3, 1.5E20, NULL, NULL)")));
    VNmIcimpDmr server(database.settings());
    // A text first, then numbers: the column is a text, its numbers whole or in a field's
    // exponent form (ValueText), never with the engine's decimal part.
    const DataPacket packet
        = server.provider(QStringLiteral("DtsPTemporal"))
              ->execute(
                  QStringLiteral(
                      "SELECT CASE WHEN NIT_TERC IS NULL THEN 'ninguno' ELSE NIT_TERC END AS NIT FROM "
                      "GN_TERCE ORDER BY COD_TERC"),
                  {});
    QCOMPARE(packet.columns.at(0).type, FieldType::String);
    QStringList texts;
    for (qsizetype r = 0; r < packet.rowCount(); ++r)
        texts << packet.row(r).at(0).toString();
    // Row 1 is null and becomes the word, row 2 shows its number without a trailing .0, and row 3
    // is written 1.5E20, with a capital E and no plus sign.
    QCOMPARE(texts, QStringList({ "ninguno", "899999034", "1.5E20" }));
}

// Runs with a core application only, so no display is needed. The class is declared in a source
// file, which is why the code that moc generates for it is included after it.
QTEST_GUILESS_MAIN(TestProviders)
#include "tst_providers.moc"
