/*
 * Drives a dataset over rows held in memory and checks its state, values, change count and signals
 * after each step. A test builds its own fixture, so nothing carries over, and installs the
 * handlers it needs before the call that fires them. Field objects read and write the current row,
 * so moving the cursor changes what they return, while valueAt and displayTextAt take a row number
 * and leave the cursor alone. Refusals arrive as exceptions; the tests catch them and then look at
 * what the dataset kept.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "RuleTableFixture.h"

#include <QSignalSpy>
#include <QTest>

// The dataset's fields, states and events: opening, editing, posting, handlers, calculated
// fields and the notifications bound controls get.
class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void mapsColumnsToPersistentFieldsByName();
    void refusesAPacketWithoutAPersistentField();
    void takesFieldsFromColumnsWithoutPersistentFields();
    void beforePostRefusalKeepsValuesAndState_data();
    void beforePostRefusalKeepsValuesAndState();
    void requiredFieldMessageNamesTheLabel();
    void cancelRestoresTheRecord();
    void cancelOfAnInsertRemovesIt();
    void newRecordHandlerRunsBeforeInput();
    void scrollingPostsAModifiedRecord();
    void editedCountsOnlyWhatFollowsEditOrInsert_data();
    void editedCountsOnlyWhatFollowsEditOrInsert();
    void calculatedFieldsFollowFieldChanges();
    void calculatedFieldsAreComputedLazily();
    void holdsNotificationsWhileControlsAreDisabled();
};

void TestDataSet::mapsColumnsToPersistentFieldsByName()
{
    Rules rules(1);
    rules.dataSet.open();
    // Six counts the five stored fields and the calculated name.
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
        QVERIFY2(
            error.message().contains(QStringLiteral("'act_usua'")), qPrintable(error.message()));
    }
    // The failed open must leave the dataset closed, not half open with some fields matched.
    QVERIFY(!rules.dataSet.isActive());
}

void TestDataSet::takesFieldsFromColumnsWithoutPersistentFields()
{
    // The dataset works through this provider's address, so the provider is declared first and
    // destroyed last.
    MemoryProvider provider;
    provider.addColumn(QStringLiteral("COD_CUEN"), FieldType::String, 16, true);
    provider.addColumn(QStringLiteral("NOM_CUEN"), FieldType::String, 60);
    provider.addRow({ QStringLiteral("1105"), QStringLiteral("Caja") });
    DataSet accounts;
    accounts.setProvider(&provider);
    accounts.open();
    QCOMPARE(accounts.fieldCount(), 2);
    // Names are looked up without regard to case: the column is NOM_CUEN.
    Field *name = accounts.fieldByName(QStringLiteral("nom_cuen"));
    QCOMPARE(name->asString(), QStringLiteral("Caja"));
    QVERIFY(accounts.fieldByName(QStringLiteral("COD_CUEN"))->isRequired());
    QCOMPARE(accounts.fieldByName(QStringLiteral("COD_CUEN"))->size(), 16);

    // The same columns again: the same fields.
    accounts.close();
    accounts.open();
    // Compares pointers: a reopening with equal columns keeps the field objects, so a pointer
    // taken before the close still serves.
    QCOMPARE(accounts.fieldByName(QStringLiteral("nom_cuen")), name);

    // Other columns: other fields.
    accounts.close();
    provider.packet.columns.removeLast();
    provider.setRows({ { QStringLiteral("1110") } });
    accounts.open();
    QCOMPARE(accounts.fieldCount(), 1);
    QVERIFY(!accounts.findField(QStringLiteral("nom_cuen")));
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
        // Written before the throw, to show that a refusal does not undo what the handler itself
        // wrote.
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
    // Nothing reached the change log, and a record still being inserted is not counted: two rows
    // stay two in both cases.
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
        // The message shows the field's label, not its column name cod_cuen.
        QCOMPARE(error.message(), QStringLiteral("El campo 'Cuenta Contable' es obligatorio"));
    }
    // The one entry shows the order: had the required check come first, its exception would have
    // left the list empty.
    QCOMPARE(order, QStringList({ QStringLiteral("before post") }));
    QCOMPARE(rules.dataSet.state(), DataSet::State::Insert);
    QCOMPARE(rules.code->asInteger(), 5);
}

void TestDataSet::cancelRestoresTheRecord()
{
    Rules rules(2);
    // The stamp is written by the handler, not the user, yet cancel must undo it along with the
    // typed code.
    rules.dataSet.setAfterEdit(
        [&](DataSet *) { rules.remark->setAsString(QStringLiteral("sello M")); });
    rules.dataSet.open();
    rules.dataSet.edit();
    QCOMPARE(rules.remark->asString(), QStringLiteral("sello M"));
    rules.code->setAsInteger(50);
    // The name follows the code already before a post; after cancel it follows the code back to 1.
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
    // The new record takes the place of the current one, at row 1.
    QCOMPARE(rules.dataSet.currentRow(), 1);
    rules.code->setAsInteger(9);
    rules.dataSet.cancel();
    QCOMPARE(rules.dataSet.recordCount(), 3);
    // Codes start at 1, so 2 is the record that stood at row 1 before the insert: the cursor
    // returns to it.
    QCOMPARE(rules.code->asInteger(), 2);
    QCOMPARE(rules.dataSet.changeCount(), 0);
}

void TestDataSet::newRecordHandlerRunsBeforeInput()
{
    Rules rules(1);
    rules.dataSet.setOnNewRecord([&](DataSet *dataSet) {
        // A failed comparison here leaves only the handler: the test is marked as failed but runs
        // on.
        QCOMPARE(dataSet->state(), DataSet::State::Insert);
        rules.company->setAsInteger(3);
    });
    rules.dataSet.open();
    rules.dataSet.append();
    QCOMPARE(rules.company->asInteger(), 3);
    // The company set by the handler does not count as a modification, which is what allows the
    // record to be dropped below.
    QVERIFY(!rules.dataSet.isModified());
    // Nothing typed: moving away drops the record, so an untouched insert leaves no row.
    rules.dataSet.first();
    QCOMPARE(rules.dataSet.recordCount(), 1);

    // A handler that throws aborts the insert: the exception reaches the caller, and the dataset
    // is back in browsing with no row added.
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

void TestDataSet::editedCountsOnlyWhatFollowsEditOrInsert_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("refusal"); // empty: no post is tried
    QTest::addColumn<bool>("edited");
    QTest::newRow("a new rule the new-record handler filled is not edited")
        << true << false << "" << false;
    QTest::newRow("a rule the after-edit handler stamped is not edited")
        << false << false << "" << false;
    QTest::newRow("a new rule with a typed code is edited") << true << true << "" << true;
    QTest::newRow("a stamped rule with a typed account is edited") << false << true << "" << true;
    // Nothing is typed, so the account is empty too; the handler throws before the required check
    // can complain of it.
    QTest::newRow("what the before-post handler writes on a refused post does not count")
        << true << false << "before post" << false;
    QTest::newRow("a typed rule the provider refused stays edited")
        << false << true << "provider" << true;
}

void TestDataSet::editedCountsOnlyWhatFollowsEditOrInsert()
{
    QFETCH(bool, inserting);
    QFETCH(bool, typed);
    QFETCH(QString, refusal);
    QFETCH(bool, edited);
    Rules rules(2);
    // Both handlers write fields while append or edit is still under way; the edited mark starts
    // counting after that.
    rules.dataSet.setOnNewRecord([&](DataSet *) { rules.company->setAsInteger(1); });
    rules.dataSet.setAfterEdit(
        [&](DataSet *) { rules.remark->setAsString(QStringLiteral("SELLO")); });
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
        // The post itself succeeds here and the provider refuses the apply, after which the
        // dataset returns to editing with the typed values still marked.
        rules.provider.refusal = QStringLiteral("conflicto");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.postAndApply());
    }
    QCOMPARE(rules.dataSet.state(), inserting ? DataSet::State::Insert : DataSet::State::Edit);
    QCOMPARE(rules.dataSet.isEdited(), edited);
    rules.dataSet.cancel();
    QVERIFY(!rules.dataSet.isEdited());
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
    // Two writes cost two calculations in all, the reading of the name between them included.
    QCOMPARE(rules.calculations, before + 2);
    bool nameNotified = false;
    // The signal carries the changed field. A write to the code must also announce the name, or
    // controls showing the name would keep the old text.
    for (const QList<QVariant> &signal : changes)
        nameNotified = nameNotified || signal.first().value<Field *>() == rules.name;
    QVERIFY(nameNotified);

    rules.dataSet.post();
    QCOMPARE(rules.name->asString(), QStringLiteral("Concepto 12"));
    QCOMPARE(rules.dataSet.displayTextAt(0, rules.name->index()), QStringLiteral("Concepto 12"));
}

void TestDataSet::calculatedFieldsAreComputedLazily()
{
    // Many rows, so that an opening that calculated them all would show in the count.
    Rules rules(100000);
    rules.dataSet.open();
    QCOMPARE(rules.calculations, 0);
    // Rows count from 0 and codes from 1, so row 500 reads "Concepto 501"; rows 500 to 519 make 20
    // calculations.
    for (int row = 500; row < 520; ++row)
        QCOMPARE(rules.dataSet.valueAt(row, rules.name->index()),
            QVariant(QStringLiteral("Concepto %1").arg(row + 1)));
    QCOMPARE(rules.calculations, 20);
    // The second reading is served from values kept by the first.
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
    // Row 510 was among the twenty, yet becoming current calculates it anew: 20 + 1. The second
    // reading of the name adds nothing.
    QCOMPARE(rules.calculations, 21);
}

void TestDataSet::holdsNotificationsWhileControlsAreDisabled()
{
    Rules rules(8);
    rules.dataSet.setFiltered(true);
    rules.dataSet.open();
    // The spies are attached after opening, so its signals are not counted.
    QSignalSpy data(&rules.dataSet, &DataSet::dataChanged);
    QSignalSpy layout(&rules.dataSet, &DataSet::layoutChanged);
    QSignalSpy current(&rules.dataSet, &DataSet::currentRowChanged);

    // Calls nest: after two disables the first enable releases nothing.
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
    // The filter and the move to the last row are merged into one signal of each kind; a null
    // field means that any field may have changed.
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.first().first().value<Field *>(), nullptr);
    QCOMPARE(layout.count(), 1);
    QCOMPARE(current.count(), 1);

    rules.dataSet.first();
    QCOMPARE(current.count(), 2);
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
