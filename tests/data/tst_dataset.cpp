#include "DataSet.h"
#include "Exceptions.h"
#include "MemoryProvider.h"

#include <QSignalSpy>
#include <QTest>

// A small rule table: company, item code, account, item-type letter, remark; plus one
// calculated name field that counts how often it is computed.
class Rules {
public:
    explicit Rules(int rowCount = 0)
    {
        provider.addColumn(QStringLiteral("COD_EMPR"), FieldType::SmallInt);
        provider.addColumn(QStringLiteral("COD_CONC"), FieldType::SmallInt);
        provider.addColumn(QStringLiteral("COD_CUEN"), FieldType::String, 16);
        provider.addColumn(QStringLiteral("TIP_CONC"), FieldType::String, 1);
        provider.addColumn(QStringLiteral("OBS_ERVA"), FieldType::String, 40);
        provider.addColumn(QStringLiteral("DTFNMCONCEPTO"), FieldType::String, 40); // no field takes it
        for (int i = 1; i <= rowCount; ++i)
            provider.addRow({1, i, QStringLiteral("5105%1").arg(i), QString(QChar(u"CAPO"[i % 4])), QVariant(), QStringLiteral("ignorado")});

        dataSet.setObjectName(QStringLiteral("QryNmIcimp"));
        company = addKey(QStringLiteral("cod_empr"), FieldType::SmallInt, 0, QStringLiteral("Empresa"));
        code = addKey(QStringLiteral("cod_conc"), FieldType::SmallInt, 0, QStringLiteral("Concepto"));
        FieldDefinition accountDefinition = makeField(QStringLiteral("cod_cuen"), FieldType::String, 16, FieldKind::Data,
                                                      QStringLiteral("Cuenta Contable"));
        accountDefinition.required = true;
        accountDefinition.fixedChar = true;
        account = dataSet.addField(accountDefinition);
        FieldDefinition typeDefinition = makeField(QStringLiteral("tip_conc"), FieldType::String, 1);
        typeDefinition.fixedChar = true;
        typeDefinition.providerFlags = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;
        type = dataSet.addField(typeDefinition);
        remark = dataSet.addField(makeField(QStringLiteral("obs_erva"), FieldType::String, 40));
        name = dataSet.addField(makeField(QStringLiteral("DtfNmConcepto"), FieldType::String, 40, FieldKind::Calculated));
        dataSet.setOnCalcFields([this](DataSet *) {
            ++calculations;
            name->setAsString(code->isNull() ? QString() : QStringLiteral("Concepto %1").arg(code->asInteger()));
        });
        dataSet.setProvider(&provider);
    }

    Field *addKey(const QString &fieldName, FieldType fieldType, int size, const QString &label)
    {
        FieldDefinition definition = makeField(fieldName, fieldType, size, FieldKind::Data, label);
        definition.required = true;
        definition.providerFlags = ProviderFlag::InKey | ProviderFlag::InUpdate | ProviderFlag::InWhere;
        return dataSet.addField(definition);
    }

    QList<int> codesShown()
    {
        QList<int> codes;
        for (int row = 0; row < dataSet.recordCount(); ++row)
            codes.append(dataSet.valueAt(row, code->index()).toInt());
        return codes;
    }

    QStringList textsOf(const Field *field)
    {
        QStringList texts;
        for (int row = 0; row < dataSet.recordCount(); ++row)
            texts.append(dataSet.displayTextAt(row, field->index()));
        return texts;
    }

    MemoryProvider provider;
    DataSet dataSet;
    Field *company = nullptr;
    Field *code = nullptr;
    Field *account = nullptr;
    Field *type = nullptr;
    Field *remark = nullptr;
    Field *name = nullptr;
    int calculations = 0;
};

namespace {

// Five rules whose accounts repeat and whose remarks are Spanish words, one missing, written
// in no order at all.
void addUnorderedRules(Rules &rules)
{
    const struct {
        int code;
        const char16_t *account;
        const char16_t *letter;
        const char16_t *remark; // null: none
    } rows[] = {
        {1, u"510506", u"C", u"Zona norte"}, {2, u"110505", u"A", u"ñandú"}, {3, u"510506", u"P", nullptr},
        {4, u"2205", u"C", u"Nube"},         {5, u"130505", u"O", u"árbol"},
    };
    for (const auto &row : rows)
        rules.provider.addRow({1, row.code, QString::fromUtf16(row.account), QString::fromUtf16(row.letter),
                               row.remark ? QVariant(QString::fromUtf16(row.remark)) : QVariant(), QString()});
}

const UpdateField *findUpdateField(const RowUpdate &update, const QString &name)
{
    for (const UpdateField &field : update.fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void opensThroughTheProviderWithItsParameters();
    void mapsColumnsToPersistentFieldsByName();
    void refusesAPacketWithoutAPersistentField();
    void takesFieldsFromColumnsWithoutPersistentFields();
    void placesEveryColumnInItsField_data();
    void placesEveryColumnInItsField();
    void changedRowsLeaveTheirNeighboursAndTheProviderAlone();
    void navigates();
    void recordCountSeesOnlyFilteredRows();
    void refusesBadFilters_data();
    void refusesBadFilters();
    void bookmarksSurviveFilterChanges();
    void bookmarkIsNullWhileInsertingOrEmpty();
    void sortsByOneField_data();
    void sortsByOneField();
    void sortKeepsTheCurrentRowBookmarksAndFilter();
    void postedRowTakesItsPlaceInTheOrder();
    void closingForgetsTheOrder();
    void sortRefusesAClosedDataSetOrAnUnknownField();
    void locates_data();
    void locates();
    void locatesOnSeveralFields();
    void lookupDoesNotMoveTheCursor();
    void keepsOldAndNewValues();
    void beforePostRefusalKeepsValuesAndState_data();
    void beforePostRefusalKeepsValuesAndState();
    void requiredFieldMessageNamesTheLabel();
    void cancelRestoresTheRecord();
    void cancelOfAnInsertRemovesIt();
    void newRecordHandlerRunsBeforeInput();
    void scrollingPostsAModifiedRecord();
    void appliesTheChangeLog();
    void applyFailureKeepsTheLog();
    void refusedPostAndApplyReturnsToEditing_data();
    void refusedPostAndApplyReturnsToEditing();
    void editedCountsOnlyWhatFollowsEditOrInsert_data();
    void editedCountsOnlyWhatFollowsEditOrInsert();
    void deletingAnInsertedRowLogsNothing();
    void calculatedFieldsFollowFieldChanges();
    void calculatedFieldsAreComputedLazily();
    void lookupFieldReadsAnotherDataSet();
    void offersParametersFromTheCommandText_data();
    void offersParametersFromTheCommandText();
    void keepsDeclaredParametersAcrossCommandTexts();
    void holdsNotificationsWhileControlsAreDisabled();
    void showsTheRecordBeingInsertedToViews();
};

void TestDataSet::opensThroughTheProviderWithItsParameters()
{
    Rules rules(2);
    rules.dataSet.setCommandText(QStringLiteral("SELECT * FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR"));
    rules.dataSet.params().byName(QStringLiteral("p_cod_empr")).setAsSmallInt(1);
    int afterOpen = 0;
    rules.dataSet.setAfterOpen([&](DataSet *) { ++afterOpen; });
    rules.dataSet.open();

    QCOMPARE(rules.provider.executeCount, 1);
    QCOMPARE(rules.provider.lastCommandText, rules.dataSet.commandText());
    QCOMPARE(rules.provider.lastParams.size(), 1);
    QCOMPARE(rules.provider.lastParams.first().name, QStringLiteral("P_COD_EMPR"));
    QCOMPARE(rules.provider.lastParams.first().type, FieldType::SmallInt);
    QCOMPARE(rules.provider.lastParams.first().value, QVariant(1));
    QCOMPARE(afterOpen, 1);
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
    QCOMPARE(rules.dataSet.recordCount(), 2);

    rules.dataSet.open(); // already open: nothing happens
    QCOMPARE(rules.provider.executeCount, 1);
    rules.dataSet.close();
    QCOMPARE(rules.dataSet.state(), DataSet::State::Inactive);
    QCOMPARE(rules.dataSet.recordCount(), 0);
}

void TestDataSet::mapsColumnsToPersistentFieldsByName()
{
    Rules rules(1);
    rules.dataSet.open();
    QCOMPARE(rules.dataSet.fieldCount(), 6);
    QCOMPARE(rules.account->asString(), QStringLiteral("51051"));
    // The statement's own name column does not reach the calculated field.
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 1"));
}

void TestDataSet::refusesAPacketWithoutAPersistentField()
{
    Rules rules(1);
    rules.dataSet.addField(makeField(QStringLiteral("act_usua"), FieldType::String, 8));
    try {
        rules.dataSet.open();
        QFAIL("opened without a column for act_usua");
    } catch (const EDatabaseError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("'act_usua'")), qPrintable(error.message()));
    }
    QVERIFY(!rules.dataSet.isActive());
}

void TestDataSet::takesFieldsFromColumnsWithoutPersistentFields()
{
    MemoryProvider provider;
    provider.addColumn(QStringLiteral("COD_CUEN"), FieldType::String, 16, true);
    provider.addColumn(QStringLiteral("NOM_CUEN"), FieldType::String, 60);
    provider.addRow({QStringLiteral("1105"), QStringLiteral("Caja")});
    DataSet accounts;
    accounts.setProvider(&provider);
    accounts.open();
    QCOMPARE(accounts.fieldCount(), 2);
    Field *name = accounts.fieldByName(QStringLiteral("nom_cuen"));
    QCOMPARE(name->asString(), QStringLiteral("Caja"));
    QVERIFY(accounts.fieldByName(QStringLiteral("COD_CUEN"))->isRequired());
    QCOMPARE(accounts.fieldByName(QStringLiteral("COD_CUEN"))->size(), 16);

    // The same columns again: the same fields.
    accounts.close();
    accounts.open();
    QCOMPARE(accounts.fieldByName(QStringLiteral("nom_cuen")), name);

    // Other columns: other fields.
    accounts.close();
    provider.packet.columns.removeLast();
    provider.setRows({{QStringLiteral("1110")}});
    accounts.open();
    QCOMPARE(accounts.fieldCount(), 1);
    QVERIFY(!accounts.findField(QStringLiteral("nom_cuen")));
}

void TestDataSet::placesEveryColumnInItsField_data()
{
    // Persistent fields in order; "=" is a calculated field. Empty: fields from the columns.
    QTest::addColumn<QStringList>("layout");
    QTest::newRow("fields from the columns") << QStringList();
    QTest::newRow("fields in the columns' order") << QStringList{"cod", "cuenta", "tipo"};
    QTest::newRow("calculated fields among them") << QStringList{"=", "cod", "=", "cuenta", "tipo", "="};
    QTest::newRow("fields in another order") << QStringList{"tipo", "=", "cod", "cuenta"};
    QTest::newRow("a column no field takes") << QStringList{"cod", "tipo"};
    QTest::newRow("a column no field takes, a calculated field in its place") << QStringList{"cod", "=", "tipo"};
    QTest::newRow("the first column no field takes") << QStringList{"cuenta", "tipo", "="};
}

void TestDataSet::placesEveryColumnInItsField()
{
    QFETCH(QStringList, layout);
    MemoryProvider provider;
    provider.addColumn(QStringLiteral("cod"), FieldType::Integer);
    provider.addColumn(QStringLiteral("cuenta"), FieldType::String, 16);
    provider.addColumn(QStringLiteral("tipo"), FieldType::String, 1);
    const QList<QVariantList> rows = {{1, QStringLiteral("1105"), QStringLiteral("C")},
                                      {2, QVariant(), QStringLiteral("A")},
                                      {3, QStringLiteral("1110"), QVariant()},
                                      {4, QStringLiteral("2205"), QStringLiteral("P")}};
    provider.setRows(rows);

    DataSet dataSet;
    QList<Field *> calculated;
    for (const QString &name : layout) {
        if (name == u'=')
            calculated << dataSet.addField(makeField(QStringLiteral("calc%1").arg(calculated.size()), FieldType::String, 10,
                                                     FieldKind::Calculated));
        else
            dataSet.addField(makeField(name, name == QLatin1String("cod") ? FieldType::Integer : FieldType::String, 16));
    }
    dataSet.setOnCalcFields([&calculated](DataSet *set) {
        for (Field *field : std::as_const(calculated))
            field->setAsString(field->fieldName() + u':' + set->fieldByName(QStringLiteral("tipo"))->asString());
    });
    dataSet.setProvider(&provider);
    dataSet.open();

    QCOMPARE(dataSet.recordCount(), int(rows.size()));
    const QStringList columns = {QStringLiteral("cod"), QStringLiteral("cuenta"), QStringLiteral("tipo")};
    for (int row = 0; row < int(rows.size()); ++row) {
        for (qsizetype column = 0; column < columns.size(); ++column) {
            if (const Field *field = dataSet.findField(columns.at(column)))
                QCOMPARE(dataSet.valueAt(row, field->index()), rows.at(row).at(column));
        }
        for (const Field *field : std::as_const(calculated))
            QCOMPARE(dataSet.valueAt(row, field->index()).toString(), field->fieldName() + u':' + rows.at(row).at(2).toString());
    }
    // What the dataset did with the packet is its own: the provider's rows are as they were.
    QCOMPARE(provider.packet.rowLists(), rows);
}

void TestDataSet::changedRowsLeaveTheirNeighboursAndTheProviderAlone()
{
    Rules rules(4);
    rules.dataSet.open();
    rules.dataSet.setCurrentRow(1);
    rules.dataSet.edit();
    rules.account->setAsString(QStringLiteral("9999"));
    rules.dataSet.post();
    QCOMPARE(rules.textsOf(rules.account), QStringList({"51051", "9999", "51053", "51054"}));

    rules.dataSet.setCurrentRow(2);
    rules.dataSet.insert();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(7);
    rules.account->setAsString(QStringLiteral("7777"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({1, 2, 7, 3, 4}));
    QCOMPARE(rules.textsOf(rules.account), QStringList({"51051", "9999", "7777", "51053", "51054"}));
    QCOMPARE(rules.textsOf(rules.name),
             QStringList({"Concepto 1", "Concepto 2", "Concepto 7", "Concepto 3", "Concepto 4"}));

    rules.dataSet.first();
    rules.dataSet.deleteRecord();
    QCOMPARE(rules.codesShown(), QList<int>({2, 7, 3, 4}));
    QCOMPARE(rules.textsOf(rules.account), QStringList({"9999", "7777", "51053", "51054"}));
    QCOMPARE(rules.account->asString(), QStringLiteral("9999"));
    QCOMPARE(rules.account->oldValue().toString(), QStringLiteral("51052"));

    // Nothing applied: reopening reads the provider's rows again, untouched by the edits.
    rules.dataSet.close();
    rules.dataSet.open();
    QCOMPARE(rules.codesShown(), QList<int>({1, 2, 3, 4}));
    QCOMPARE(rules.textsOf(rules.account), QStringList({"51051", "51052", "51053", "51054"}));
    QCOMPARE(rules.textsOf(rules.type), QStringList({"A", "P", "O", "C"}));
}

void TestDataSet::navigates()
{
    Rules rules(3);
    rules.dataSet.open();
    QVERIFY(rules.dataSet.bof());
    QVERIFY(!rules.dataSet.eof());
    QCOMPARE(rules.dataSet.recNo(), 1);

    int scrolls = 0;
    rules.dataSet.setAfterScroll([&](DataSet *) { ++scrolls; });
    rules.dataSet.next();
    rules.dataSet.next();
    QCOMPARE(rules.code->asInteger(), 3);
    QVERIFY(!rules.dataSet.eof());
    rules.dataSet.next();
    QVERIFY(rules.dataSet.eof());
    QCOMPARE(rules.code->asInteger(), 3);
    QCOMPARE(scrolls, 2);

    rules.dataSet.first();
    QVERIFY(rules.dataSet.bof());
    rules.dataSet.prior();
    QVERIFY(rules.dataSet.bof());
    QCOMPARE(rules.dataSet.moveBy(5), 2);
    QVERIFY(rules.dataSet.eof());
    QCOMPARE(rules.dataSet.moveBy(-1), -1);
    QCOMPARE(rules.dataSet.recNo(), 2);
    rules.dataSet.last();
    QVERIFY(rules.dataSet.eof());
    QCOMPARE(rules.dataSet.recNo(), 3);

    Rules empty;
    empty.dataSet.open();
    QVERIFY(empty.dataSet.isEmpty());
    QVERIFY(empty.dataSet.bof());
    QVERIFY(empty.dataSet.eof());
    QCOMPARE(empty.dataSet.recNo(), 0);
    QVERIFY(empty.code->isNull());
}

void TestDataSet::recordCountSeesOnlyFilteredRows()
{
    Rules rules(8); // letters by code: A P O C A P O C
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    rules.dataSet.setFiltered(true);
    rules.dataSet.open();
    QCOMPARE(rules.dataSet.recordCount(), 2);
    QCOMPARE(rules.codesShown(), QList<int>({4, 8}));

    rules.dataSet.setFilter(QStringLiteral("TIP_CONC = 'A' or cod_conc > 6"));
    QCOMPARE(rules.codesShown(), QList<int>({1, 5, 7, 8}));
    QCOMPARE(rules.dataSet.recNo(), 1);

    // A posted change that leaves the filter takes the row out of the count.
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    rules.dataSet.edit();
    rules.type->setAsString(QStringLiteral("A"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({8}));
    QCOMPARE(rules.code->asInteger(), 8);
    rules.dataSet.append();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(9);
    rules.account->setAsString(QStringLiteral("1"));
    rules.type->setAsString(QStringLiteral("C"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({8, 9}));

    rules.dataSet.setFiltered(false);
    QCOMPARE(rules.dataSet.recordCount(), 9);
}

void TestDataSet::refusesBadFilters_data()
{
    QTest::addColumn<QString>("expression");
    QTest::newRow("a field the dataset lacks") << "cod_gast > 0";
    QTest::newRow("a calculated field") << "DtfNmConcepto = 'x'";
    QTest::newRow("an expression that does not parse") << "tip_conc = 'C";
}

void TestDataSet::refusesBadFilters()
{
    QFETCH(QString, expression);
    Rules rules(4);
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'A'"));
    rules.dataSet.setFiltered(true);
    rules.dataSet.open();
    try {
        rules.dataSet.setFilter(expression);
        QFAIL("the filter was accepted");
    } catch (const EDatabaseError &error) {
        QVERIFY2(error.message().contains(expression), qPrintable(error.message()));
    }
    QCOMPARE(rules.dataSet.filter(), QStringLiteral("tip_conc = 'A'"));
    QCOMPARE(rules.dataSet.recordCount(), 1);
}

void TestDataSet::bookmarksSurviveFilterChanges()
{
    Rules rules(8);
    rules.dataSet.setFiltered(true);
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    rules.dataSet.open();
    rules.dataSet.last();
    const Bookmark onC = rules.dataSet.bookmark();
    QVERIFY(!onC.isNull());

    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'A'"));
    QVERIFY(!rules.dataSet.bookmarkValid(onC)); // filtered out
    rules.dataSet.next();
    Bookmark onA = rules.dataSet.bookmark();

    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    QCOMPARE(rules.code->asInteger(), 4); // the new filter leaves the first row
    QVERIFY(rules.dataSet.bookmarkValid(onC));
    rules.dataSet.gotoBookmark(onC);
    QCOMPARE(rules.code->asInteger(), 8);
    rules.dataSet.freeBookmark(onA);
    QVERIFY(!onA.isNull());

    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'A'"));
    QVERIFY(rules.dataSet.bookmarkValid(onA));
    rules.dataSet.gotoBookmark(onA);
    QCOMPARE(rules.code->asInteger(), 5);

    // A deleted row's bookmark is no longer valid; the others still are.
    rules.dataSet.setFiltered(false);
    rules.dataSet.gotoBookmark(onC);
    rules.dataSet.deleteRecord();
    QVERIFY(!rules.dataSet.bookmarkValid(onC));
    QVERIFY(rules.dataSet.bookmarkValid(onA));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.gotoBookmark(onC));
    rules.dataSet.gotoBookmark(onA);
    QCOMPARE(rules.code->asInteger(), 5);
}

void TestDataSet::bookmarkIsNullWhileInsertingOrEmpty()
{
    Rules rules(2);
    rules.dataSet.open();
    rules.dataSet.insert();
    QVERIFY(rules.dataSet.bookmark().isNull());
    QVERIFY(!rules.dataSet.bookmarkValid(Bookmark{}));
    rules.dataSet.cancel();

    Rules empty;
    empty.dataSet.open();
    QVERIFY(empty.dataSet.bookmark().isNull());
}

void TestDataSet::sortsByOneField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("text ascending: empty first, accents and case ignored, ñ after n")
        << "obs_erva" << Qt::AscendingOrder << QList<int>{3, 5, 4, 2, 1};
    QTest::newRow("text descending: empty last") << "obs_erva" << Qt::DescendingOrder << QList<int>{1, 2, 4, 5, 3};
    QTest::newRow("equal values keep their order, ascending")
        << "cod_cuen" << Qt::AscendingOrder << QList<int>{2, 5, 4, 1, 3};
    QTest::newRow("equal values keep their order, descending")
        << "cod_cuen" << Qt::DescendingOrder << QList<int>{1, 3, 4, 5, 2};
    QTest::newRow("numbers by value") << "cod_conc" << Qt::DescendingOrder << QList<int>{5, 4, 3, 2, 1};
    QTest::newRow("a calculated field") << "DtfNmConcepto" << Qt::AscendingOrder << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("field names without regard to case") << "OBS_ERVA" << Qt::AscendingOrder << QList<int>{3, 5, 4, 2, 1};
}

void TestDataSet::sortsByOneField()
{
    QFETCH(QString, field);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QList<int>, codes);
    Rules rules;
    addUnorderedRules(rules);
    rules.dataSet.open();
    QSignalSpy layouts(&rules.dataSet, &DataSet::layoutChanged);
    rules.dataSet.setSortOrder(field, order);
    QCOMPARE(rules.codesShown(), codes);
    QCOMPARE(rules.dataSet.sortField().compare(field, Qt::CaseInsensitive), 0);
    QCOMPARE(rules.dataSet.sortOrder(), order);
    QCOMPARE(layouts.count(), 1);

    // An empty name puts the rows back in the order they came.
    rules.dataSet.setSortOrder(QString());
    QCOMPARE(rules.codesShown(), QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(rules.dataSet.sortField(), QString());
}

void TestDataSet::sortKeepsTheCurrentRowBookmarksAndFilter()
{
    Rules rules;
    addUnorderedRules(rules);
    rules.dataSet.setFiltered(true);
    rules.dataSet.open();
    QVERIFY(rules.dataSet.locate(QStringLiteral("cod_conc"), 2));
    const Bookmark onTwo = rules.dataSet.bookmark();
    QVERIFY(rules.dataSet.locate(QStringLiteral("cod_conc"), 4));

    rules.dataSet.setSortOrder(QStringLiteral("obs_erva"));
    QCOMPARE(rules.code->asInteger(), 4);
    QCOMPARE(rules.dataSet.recNo(), 3);
    rules.dataSet.gotoBookmark(onTwo);
    QCOMPARE(rules.code->asInteger(), 2);
    QCOMPARE(rules.dataSet.recNo(), 4);

    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    QCOMPARE(rules.codesShown(), QList<int>({4, 1}));
    rules.dataSet.setFilter(QString());
    QCOMPARE(rules.codesShown(), QList<int>({3, 5, 4, 2, 1}));
    QVERIFY(rules.dataSet.bookmarkValid(onTwo));
}

void TestDataSet::postedRowTakesItsPlaceInTheOrder()
{
    Rules rules;
    addUnorderedRules(rules);
    rules.dataSet.open();
    rules.dataSet.setSortOrder(QStringLiteral("cod_conc"), Qt::DescendingOrder);

    rules.dataSet.last();
    rules.dataSet.insert();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(9);
    rules.account->setAsString(QStringLiteral("5105"));
    rules.type->setAsString(QStringLiteral("C"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({9, 5, 4, 3, 2, 1}));
    QCOMPARE(rules.code->asInteger(), 9);
    QCOMPARE(rules.dataSet.recNo(), 1);

    rules.dataSet.edit();
    rules.code->setAsInteger(0);
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({5, 4, 3, 2, 1, 0}));
    QCOMPARE(rules.code->asInteger(), 0);
    QCOMPARE(rules.dataSet.changeCount(), 1);
}

void TestDataSet::closingForgetsTheOrder()
{
    Rules rules;
    addUnorderedRules(rules);
    rules.dataSet.open();
    rules.dataSet.setSortOrder(QStringLiteral("obs_erva"), Qt::DescendingOrder);
    rules.dataSet.close();
    QCOMPARE(rules.dataSet.sortField(), QString());
    QCOMPARE(rules.dataSet.sortOrder(), Qt::AscendingOrder);
    rules.dataSet.open();
    QCOMPARE(rules.codesShown(), QList<int>({1, 2, 3, 4, 5}));
}

void TestDataSet::sortRefusesAClosedDataSetOrAnUnknownField()
{
    Rules rules;
    addUnorderedRules(rules);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.setSortOrder(QStringLiteral("obs_erva")));
    rules.dataSet.open();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.setSortOrder(QStringLiteral("nom_gast")));
    QCOMPARE(rules.dataSet.sortField(), QString());
    QCOMPARE(rules.codesShown(), QList<int>({1, 2, 3, 4, 5}));
}

void TestDataSet::locates_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("expectedCode"); // 0: not found

    const int none = 0;
    const int caseless = int(LocateOption::CaseInsensitive);
    const int partial = int(LocateOption::PartialKey);
    const int both = caseless | partial;
    QTest::newRow("whole text") << "obs_erva" << QVariant("Caja Menor") << none << 2;
    QTest::newRow("whole text needs the case") << "obs_erva" << QVariant("caja menor") << none << 0;
    QTest::newRow("case-insensitive whole text") << "obs_erva" << QVariant("caja menor") << caseless << 2;
    QTest::newRow("start of text needs the partial option") << "obs_erva" << QVariant("Caja") << none << 0;
    QTest::newRow("partial key finds the first that starts so") << "obs_erva" << QVariant("Caja") << partial << 2;
    QTest::newRow("partial key keeps the case") << "obs_erva" << QVariant("caja") << partial << 0;
    QTest::newRow("partial and case-insensitive") << "obs_erva" << QVariant("CAJA g") << both << 3;
    QTest::newRow("digits typed for a number") << "cod_conc" << QVariant("3") << both << 3;
    QTest::newRow("a number is never partial") << "cod_conc" << QVariant(1) << partial << 1;
    QTest::newRow("fixed text ignores trailing blanks") << "cod_cuen" << QVariant("51052   ") << none << 2;
    QTest::newRow("null finds a null") << "obs_erva" << QVariant() << none << 1;
    QTest::newRow("nothing matches") << "obs_erva" << QVariant("Bancos") << both << 0;
}

void TestDataSet::locates()
{
    QFETCH(QString, field);
    QFETCH(QVariant, key);
    QFETCH(int, options);
    QFETCH(int, expectedCode);

    Rules rules(3);
    rules.provider.packet.cell(1, 4) = QStringLiteral("Caja Menor");
    rules.provider.packet.cell(2, 4) = QStringLiteral("Caja General");
    rules.dataSet.open();
    rules.dataSet.last();
    const bool found = rules.dataSet.locate(field, key, LocateOptions(options));
    QCOMPARE(found, expectedCode != 0);
    QCOMPARE(rules.code->asInteger(), found ? expectedCode : 3);
}

void TestDataSet::locatesOnSeveralFields()
{
    Rules rules(8);
    rules.dataSet.open();
    QVERIFY(rules.dataSet.locate(QStringLiteral("tip_conc;cod_conc"), QVariantList{QStringLiteral("C"), 8}));
    QCOMPARE(rules.code->asInteger(), 8);
    QVERIFY(!rules.dataSet.locate(QStringLiteral("tip_conc;cod_conc"), QVariantList{QStringLiteral("C"), 7}));
    QCOMPARE(rules.code->asInteger(), 8);
    QVERIFY_THROWS_EXCEPTION(EVariantError, rules.dataSet.locate(QStringLiteral("cod_conc"), QStringLiteral("12a")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.locate(QStringLiteral("tip_conc;cod_conc"), QStringLiteral("C")));
}

void TestDataSet::lookupDoesNotMoveTheCursor()
{
    Rules rules(4);
    rules.dataSet.open();
    QCOMPARE(rules.dataSet.lookup(QStringLiteral("cod_conc"), 3, QStringLiteral("cod_cuen")), QVariant(QStringLiteral("51053")));
    QCOMPARE(rules.dataSet.lookup(QStringLiteral("cod_conc"), 3, QStringLiteral("tip_conc;DtfNmConcepto")),
             QVariant(QVariantList{QStringLiteral("O"), QStringLiteral("Concepto 3")}));
    QVERIFY(rules.dataSet.lookup(QStringLiteral("cod_conc"), 99, QStringLiteral("cod_cuen")).isNull());
    QCOMPARE(rules.dataSet.recNo(), 1);
}

void TestDataSet::keepsOldAndNewValues()
{
    Rules rules(2);
    rules.dataSet.open();
    rules.dataSet.edit();
    rules.code->setAsInteger(20);
    QCOMPARE(rules.code->oldValue(), QVariant(1));
    QCOMPARE(rules.code->newValue(), QVariant(20));
    rules.dataSet.post();
    QCOMPARE(rules.code->oldValue(), QVariant(1));
    QCOMPARE(rules.code->value(), QVariant(20));

    // A second edit before applying still compares with what the provider gave.
    rules.dataSet.edit();
    rules.code->setAsInteger(30);
    QCOMPARE(rules.code->oldValue(), QVariant(1));
    rules.dataSet.post();

    rules.dataSet.insert();
    QVERIFY(rules.code->oldValue().isNull());
    rules.dataSet.cancel();

    rules.dataSet.applyUpdates();
    QCOMPARE(rules.code->oldValue(), QVariant(30));
}

void TestDataSet::beforePostRefusalKeepsValuesAndState_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("an edited rule") << false;
    QTest::newRow("a new rule") << true;
}

void TestDataSet::beforePostRefusalKeepsValuesAndState()
{
    QFETCH(bool, inserting);
    Rules rules(2);
    rules.dataSet.setBeforePost([&](DataSet *) {
        rules.type->setAsString(QStringLiteral("A"));
        throw Exception(QStringLiteral("Gasto No Existe en Maestro de Gastos"));
    });
    rules.dataSet.open();
    if (inserting)
        rules.dataSet.append();
    else
        rules.dataSet.edit();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(77);
    rules.account->setAsString(QStringLiteral("2370"));

    try {
        rules.dataSet.post();
        QFAIL("the post went through");
    } catch (const Exception &error) {
        QCOMPARE(error.message(), QStringLiteral("Gasto No Existe en Maestro de Gastos"));
    }
    QCOMPARE(rules.dataSet.state(), inserting ? DataSet::State::Insert : DataSet::State::Edit);
    QCOMPARE(rules.code->asInteger(), 77);
    QCOMPARE(rules.account->asString(), QStringLiteral("2370"));
    QCOMPARE(rules.type->asString(), QStringLiteral("A"));
    QCOMPARE(rules.dataSet.changeCount(), 0);
    QCOMPARE(rules.dataSet.recordCount(), 2);

    rules.dataSet.setBeforePost({});
    rules.dataSet.post();
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
    QCOMPARE(rules.code->asInteger(), 77);
    QCOMPARE(rules.dataSet.changeCount(), 1);
}

void TestDataSet::requiredFieldMessageNamesTheLabel()
{
    Rules rules;
    QStringList order;
    rules.dataSet.setBeforePost([&](DataSet *) { order.append(QStringLiteral("before post")); });
    rules.dataSet.open();
    rules.dataSet.insert();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(5);
    try {
        rules.dataSet.post();
        QFAIL("posted without an account");
    } catch (const EDatabaseError &error) {
        QCOMPARE(error.message(), QStringLiteral("El campo 'Cuenta Contable' es obligatorio"));
    }
    QCOMPARE(order, QStringList({QStringLiteral("before post")}));
    QCOMPARE(rules.dataSet.state(), DataSet::State::Insert);
    QCOMPARE(rules.code->asInteger(), 5);
}

void TestDataSet::cancelRestoresTheRecord()
{
    Rules rules(2);
    rules.dataSet.setAfterEdit([&](DataSet *) { rules.remark->setAsString(QStringLiteral("sello M")); });
    rules.dataSet.open();
    rules.dataSet.edit();
    QCOMPARE(rules.remark->asString(), QStringLiteral("sello M"));
    rules.code->setAsInteger(50);
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 50"));
    rules.dataSet.cancel();

    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
    QVERIFY(rules.remark->isNull());
    QCOMPARE(rules.code->asInteger(), 1);
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 1"));
    QCOMPARE(rules.dataSet.changeCount(), 0);
}

void TestDataSet::cancelOfAnInsertRemovesIt()
{
    Rules rules(3);
    rules.dataSet.open();
    rules.dataSet.next();
    rules.dataSet.insert();
    QCOMPARE(rules.dataSet.currentRow(), 1);
    rules.code->setAsInteger(9);
    rules.dataSet.cancel();
    QCOMPARE(rules.dataSet.recordCount(), 3);
    QCOMPARE(rules.code->asInteger(), 2);
    QCOMPARE(rules.dataSet.changeCount(), 0);
}

void TestDataSet::newRecordHandlerRunsBeforeInput()
{
    Rules rules(1);
    rules.dataSet.setOnNewRecord([&](DataSet *dataSet) {
        QCOMPARE(dataSet->state(), DataSet::State::Insert);
        rules.company->setAsInteger(3);
    });
    rules.dataSet.open();
    rules.dataSet.append();
    QCOMPARE(rules.company->asInteger(), 3);
    QVERIFY(!rules.dataSet.isModified());
    // Nothing typed: moving away drops the record, as the platform does.
    rules.dataSet.first();
    QCOMPARE(rules.dataSet.recordCount(), 1);

    rules.dataSet.setOnNewRecord([](DataSet *) { throw Exception(QStringLiteral("sin empresa")); });
    QVERIFY_THROWS_EXCEPTION(Exception, rules.dataSet.insert());
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
    QCOMPARE(rules.dataSet.recordCount(), 1);
}

void TestDataSet::scrollingPostsAModifiedRecord()
{
    Rules rules(2);
    rules.dataSet.open();
    rules.dataSet.edit();
    rules.remark->setAsString(QStringLiteral("revisado"));
    rules.dataSet.next();
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
    QCOMPARE(rules.dataSet.changeCount(), 1);
    rules.dataSet.first();
    QCOMPARE(rules.remark->asString(), QStringLiteral("revisado"));
}

void TestDataSet::appliesTheChangeLog()
{
    Rules rules(3);
    rules.dataSet.setTableName(QStringLiteral("NM_ICIMP"));
    rules.dataSet.open();
    rules.dataSet.edit();
    rules.account->setAsString(QStringLiteral("2370"));
    rules.dataSet.post();
    rules.dataSet.next();
    rules.dataSet.deleteRecord();
    rules.dataSet.append();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(40);
    rules.account->setAsString(QStringLiteral("1105"));
    rules.dataSet.post();
    QCOMPARE(rules.dataSet.changeCount(), 3);

    rules.dataSet.applyUpdates();
    QCOMPARE(rules.provider.applied.size(), 1);
    const QList<RowUpdate> &updates = rules.provider.applied.first();
    QCOMPARE(updates.size(), 3);

    QCOMPARE(updates[0].kind, UpdateKind::Modify);
    QCOMPARE(updates[0].fields.size(), 5); // the calculated field never travels
    QVERIFY(!findUpdateField(updates[0], QStringLiteral("DtfNmConcepto")));
    const UpdateField *account = findUpdateField(updates[0], QStringLiteral("cod_cuen"));
    QCOMPARE(account->oldValue, QVariant(QStringLiteral("51051")));
    QCOMPARE(account->newValue, QVariant(QStringLiteral("2370")));
    QVERIFY(account->changed);
    const UpdateField *code = findUpdateField(updates[0], QStringLiteral("cod_conc"));
    QVERIFY(!code->changed);
    QCOMPARE(code->oldValue, QVariant(1));
    QVERIFY(code->flags.testFlag(ProviderFlag::InKey));
    QVERIFY(!findUpdateField(updates[0], QStringLiteral("obs_erva"))->flags.testFlag(ProviderFlag::InKey));

    QCOMPARE(updates[1].kind, UpdateKind::Delete);
    QCOMPARE(findUpdateField(updates[1], QStringLiteral("cod_conc"))->oldValue, QVariant(2));

    QCOMPARE(updates[2].kind, UpdateKind::Insert);
    QCOMPARE(findUpdateField(updates[2], QStringLiteral("cod_conc"))->newValue, QVariant(40));
    QVERIFY(findUpdateField(updates[2], QStringLiteral("cod_conc"))->changed);
    QVERIFY(findUpdateField(updates[2], QStringLiteral("cod_conc"))->oldValue.isNull());

    // Merged: nothing pending, and old values are what was applied.
    QCOMPARE(rules.dataSet.changeCount(), 0);
    QCOMPARE(rules.code->oldValue(), QVariant(40));
    rules.dataSet.first();
    QCOMPARE(rules.account->oldValue(), QVariant(QStringLiteral("2370")));
    rules.dataSet.applyUpdates();
    QCOMPARE(rules.provider.applyCount, 1); // an empty log sends nothing
}

void TestDataSet::applyFailureKeepsTheLog()
{
    Rules rules(2);
    rules.dataSet.open();
    rules.dataSet.edit();
    rules.account->setAsString(QStringLiteral("2370"));
    rules.dataSet.post();
    rules.dataSet.last();
    rules.dataSet.deleteRecord();
    rules.provider.refusal = QStringLiteral("El registro fue modificado por otro usuario");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.applyUpdates());
    QCOMPARE(rules.dataSet.changeCount(), 2);
    QCOMPARE(rules.account->oldValue(), QVariant(QStringLiteral("51051")));

    rules.provider.refusal.clear();
    rules.dataSet.applyUpdates();
    QCOMPARE(rules.provider.applied.first().size(), 2);
    QCOMPARE(rules.dataSet.changeCount(), 0);
}

void TestDataSet::editedCountsOnlyWhatFollowsEditOrInsert_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("refusal"); // empty: no post is tried
    QTest::addColumn<bool>("edited");
    QTest::newRow("a new rule the new-record handler filled is not edited") << true << false << "" << false;
    QTest::newRow("a rule the after-edit handler stamped is not edited") << false << false << "" << false;
    QTest::newRow("a new rule with a typed code is edited") << true << true << "" << true;
    QTest::newRow("a stamped rule with a typed account is edited") << false << true << "" << true;
    QTest::newRow("what the before-post handler writes on a refused post does not count")
        << true << false << "before post" << false;
    QTest::newRow("a typed rule the provider refused stays edited") << false << true << "provider" << true;
}

void TestDataSet::editedCountsOnlyWhatFollowsEditOrInsert()
{
    QFETCH(bool, inserting);
    QFETCH(bool, typed);
    QFETCH(QString, refusal);
    QFETCH(bool, edited);
    Rules rules(2);
    rules.dataSet.setOnNewRecord([&](DataSet *) { rules.company->setAsInteger(1); });
    rules.dataSet.setAfterEdit([&](DataSet *) { rules.remark->setAsString(QStringLiteral("SELLO")); });
    rules.dataSet.open();
    QVERIFY(!rules.dataSet.isEdited());
    if (inserting)
        rules.dataSet.append();
    else
        rules.dataSet.edit();
    if (typed) {
        rules.code->setAsInteger(60);
        rules.account->setAsString(QStringLiteral("2370"));
    }
    if (refusal == u"before post") {
        rules.dataSet.setBeforePost([&](DataSet *) {
            rules.type->setAsString(QStringLiteral("C"));
            throw Exception(QStringLiteral("falta la cuenta"));
        });
        QVERIFY_THROWS_EXCEPTION(Exception, rules.dataSet.postAndApply());
    } else if (refusal == u"provider") {
        rules.provider.refusal = QStringLiteral("conflicto");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.postAndApply());
    }
    QCOMPARE(rules.dataSet.state(), inserting ? DataSet::State::Insert : DataSet::State::Edit);
    QCOMPARE(rules.dataSet.isEdited(), edited);
    rules.dataSet.cancel();
    QVERIFY(!rules.dataSet.isEdited());
}

void TestDataSet::refusedPostAndApplyReturnsToEditing_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("an edited rule") << false;
    QTest::newRow("a new rule") << true;
}

void TestDataSet::refusedPostAndApplyReturnsToEditing()
{
    QFETCH(bool, inserting);
    Rules rules(2);
    rules.dataSet.open();
    rules.dataSet.last();
    if (inserting) {
        rules.dataSet.append();
        rules.company->setAsInteger(1);
    } else {
        rules.dataSet.edit();
    }
    rules.code->setAsInteger(60);
    rules.account->setAsString(QStringLiteral("2370"));
    rules.provider.refusal = QStringLiteral("Ya existe la regla 1, 60");

    try {
        rules.dataSet.postAndApply();
        QFAIL("the refused change was accepted");
    } catch (const EDatabaseError &error) {
        QCOMPARE(error.message(), QStringLiteral("Ya existe la regla 1, 60"));
    }
    QCOMPARE(rules.dataSet.state(), inserting ? DataSet::State::Insert : DataSet::State::Edit);
    QCOMPARE(rules.code->asInteger(), 60);
    QCOMPARE(rules.account->asString(), QStringLiteral("2370"));
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 60"));
    QCOMPARE(rules.dataSet.changeCount(), 0);
    QCOMPARE(rules.dataSet.recordCount(), 2);

    // The user corrects and posts again.
    rules.code->setAsInteger(61);
    rules.provider.refusal.clear();
    rules.dataSet.postAndApply();
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
    QCOMPARE(rules.provider.applied.size(), 1);
    QCOMPARE(rules.provider.applied.first().size(), 1);
    QCOMPARE(rules.provider.applied.first().first().kind, inserting ? UpdateKind::Insert : UpdateKind::Modify);
    QCOMPARE(rules.dataSet.recordCount(), inserting ? 3 : 2);

    // Or gives up: cancel brings back the rule as it was.
    if (!inserting) {
        rules.dataSet.edit();
        rules.code->setAsInteger(62);
        rules.provider.refusal = QStringLiteral("conflicto");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.postAndApply());
        rules.dataSet.cancel();
        QCOMPARE(rules.code->asInteger(), 61);
        QCOMPARE(rules.dataSet.changeCount(), 0);
    }
}

void TestDataSet::deletingAnInsertedRowLogsNothing()
{
    Rules rules(1);
    rules.dataSet.open();
    rules.dataSet.append();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(2);
    rules.account->setAsString(QStringLiteral("1"));
    rules.dataSet.post();
    QCOMPARE(rules.dataSet.changeCount(), 1);
    rules.dataSet.deleteRecord();
    QCOMPARE(rules.dataSet.changeCount(), 0);

    // An edited row that is then deleted is sent as a delete of what the provider gave.
    rules.dataSet.edit();
    rules.code->setAsInteger(9);
    rules.dataSet.post();
    rules.dataSet.deleteRecord();
    rules.dataSet.applyUpdates();
    const RowUpdate &update = rules.provider.applied.first().first();
    QCOMPARE(update.kind, UpdateKind::Delete);
    QCOMPARE(findUpdateField(update, QStringLiteral("cod_conc"))->oldValue, QVariant(1));
    QVERIFY(rules.dataSet.isEmpty());
}

void TestDataSet::calculatedFieldsFollowFieldChanges()
{
    Rules rules(1);
    rules.dataSet.open();
    QSignalSpy changes(&rules.dataSet, &DataSet::dataChanged);
    rules.dataSet.edit();
    const int before = rules.calculations;
    rules.code->setAsInteger(12);
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 12"));
    rules.remark->setAsString(QStringLiteral("x"));
    QCOMPARE(rules.calculations, before + 2);
    bool nameNotified = false;
    for (const QList<QVariant> &signal : changes)
        nameNotified = nameNotified || signal.first().value<Field *>() == rules.name;
    QVERIFY(nameNotified);

    rules.dataSet.post();
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 12"));
    QCOMPARE(rules.dataSet.displayTextAt(0, rules.name->index()), QStringLiteral("Concepto 12"));
}

void TestDataSet::calculatedFieldsAreComputedLazily()
{
    Rules rules(100000);
    rules.dataSet.open();
    QCOMPARE(rules.calculations, 0);
    for (int row = 500; row < 520; ++row)
        QCOMPARE(rules.dataSet.valueAt(row, rules.name->index()), QVariant(QStringLiteral("Concepto %1").arg(row + 1)));
    QCOMPARE(rules.calculations, 20);
    for (int row = 500; row < 520; ++row)
        rules.dataSet.displayTextAt(row, rules.name->index());
    QCOMPARE(rules.calculations, 20);
    // Data fields never compute anything.
    rules.dataSet.valueAt(99999, rules.code->index());
    QCOMPARE(rules.calculations, 20);
    // A row becoming current is fetched again, once.
    rules.dataSet.setCurrentRow(510);
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 511"));
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 511"));
    QCOMPARE(rules.calculations, 21);
}

void TestDataSet::lookupFieldReadsAnotherDataSet()
{
    MemoryProvider companyProvider;
    companyProvider.addColumn(QStringLiteral("cod_empr"), FieldType::SmallInt);
    companyProvider.addColumn(QStringLiteral("ini_empr"), FieldType::String, 10);
    companyProvider.addRow({1, QStringLiteral("ACME")});
    companyProvider.addRow({2, QStringLiteral("OTRA")});
    DataSet companies;
    companies.setProvider(&companyProvider);
    companies.open();
    companies.last();

    Rules rules(1);
    Field *initials = rules.dataSet.addField(makeField(QStringLiteral("DtfNmbEmpresa"), FieldType::String, 10, FieldKind::Lookup));
    initials->setLookup(QStringLiteral("cod_empr"), &companies, QStringLiteral("cod_empr"), QStringLiteral("ini_empr"));
    rules.dataSet.open();
    QCOMPARE(initials->asString(), QStringLiteral("ACME"));
    QCOMPARE(companies.recNo(), 2);

    rules.dataSet.edit();
    rules.company->setAsInteger(2);
    QCOMPARE(initials->asString(), QStringLiteral("OTRA"));
    rules.company->setAsInteger(3);
    QVERIFY(initials->isNull());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, initials->setAsString(QStringLiteral("X")));
}

void TestDataSet::offersParametersFromTheCommandText_data()
{
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("markers in order")
        << " SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC = :P_COD_CONC   AND TIP_CONC = 'C'"
        << QStringList{"P_COD_EMPR", "P_COD_CONC"};
    QTest::newRow("a repeated marker is one parameter") << "WHERE A = :X OR B = :x" << QStringList{"X"};
    QTest::newRow("no markers inside quoted text") << "WHERE A = ':NO' AND B = 'it''s :NO' AND C = :SI" << QStringList{"SI"};
    QTest::newRow("no markers inside quoted names") << "SELECT \":NO\" FROM T WHERE C = :SI" << QStringList{"SI"};
    QTest::newRow("a cast is no marker") << "SELECT A::text FROM T WHERE B = :SI" << QStringList{"SI"};
    QTest::newRow("no markers in comments") << "SELECT 1 -- :NO\nFROM T /* :NO */ WHERE B = :SI" << QStringList{"SI"};
    QTest::newRow("a time in text is no marker") << "WHERE H = '10:30'" << QStringList{};
    QTest::newRow("markers across lines") << "SELECT COD_CUEN\r\nWHERE COD_EMPR = :P_COD_EMPR\r\n  AND COD_CUEN = :P_COD_CUEN"
                                          << QStringList{"P_COD_EMPR", "P_COD_CUEN"};
}

void TestDataSet::offersParametersFromTheCommandText()
{
    QFETCH(QString, commandText);
    QFETCH(QStringList, names);
    DataSet dataSet;
    dataSet.setCommandText(commandText);
    QStringList offered;
    for (int i = 0; i < dataSet.params().count(); ++i)
        offered.append(dataSet.params().at(i).name());
    QCOMPARE(offered, names);
}

void TestDataSet::keepsDeclaredParametersAcrossCommandTexts()
{
    DataSet dataSet;
    Param &company = dataSet.params().add(QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, 0);
    dataSet.params().add(QStringLiteral("P_COD_CUEN"), FieldType::String);
    dataSet.setCommandText(QStringLiteral("SELECT * FROM NM_CTACO WHERE COD_EMPR = :p_cod_empr AND COD_CONC = :P_COD_CONC"));
    QCOMPARE(dataSet.params().count(), 2);
    QCOMPARE(&dataSet.params().at(0), &company);
    QCOMPARE(dataSet.params().at(0).dataType(), FieldType::SmallInt);
    QCOMPARE(dataSet.params().at(1).name(), QStringLiteral("P_COD_CONC"));
    QVERIFY(!dataSet.params().find(QStringLiteral("P_COD_CUEN")));

    // The provider's own statement keeps the declared parameters.
    dataSet.setCommandText(QString());
    QCOMPARE(dataSet.params().count(), 2);
    QVERIFY_THROWS_EXCEPTION(EConvertError, company.setAsSmallInt(40000));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dataSet.params().byName(QStringLiteral("NADA")));
}

void TestDataSet::holdsNotificationsWhileControlsAreDisabled()
{
    Rules rules(8);
    rules.dataSet.setFiltered(true);
    rules.dataSet.open();
    QSignalSpy data(&rules.dataSet, &DataSet::dataChanged);
    QSignalSpy layout(&rules.dataSet, &DataSet::layoutChanged);
    QSignalSpy current(&rules.dataSet, &DataSet::currentRowChanged);

    rules.dataSet.disableControls();
    rules.dataSet.disableControls();
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    rules.dataSet.last();
    rules.dataSet.enableControls();
    QVERIFY(rules.dataSet.controlsDisabled());
    QCOMPARE(data.count(), 0);
    QCOMPARE(layout.count(), 0);
    rules.dataSet.enableControls();
    QVERIFY(!rules.dataSet.controlsDisabled());
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.first().first().value<Field *>(), nullptr);
    QCOMPARE(layout.count(), 1);
    QCOMPARE(current.count(), 1);

    rules.dataSet.first();
    QCOMPARE(current.count(), 2);
}

void TestDataSet::showsTheRecordBeingInsertedToViews()
{
    Rules rules(3);
    rules.dataSet.open();
    rules.dataSet.next();
    rules.dataSet.insert();
    QCOMPARE(rules.dataSet.rowCount(), 4);
    QCOMPARE(rules.dataSet.recordCount(), 3);
    QCOMPARE(rules.dataSet.currentRow(), 1);
    rules.code->setAsInteger(99);
    QCOMPARE(rules.dataSet.valueAt(1, rules.code->index()), QVariant(99));
    QCOMPARE(rules.dataSet.valueAt(2, rules.code->index()), QVariant(2));
    rules.company->setAsInteger(1);
    rules.account->setAsString(QStringLiteral("1"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({1, 99, 2, 3}));
    QCOMPARE(rules.dataSet.currentRow(), 1);
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
