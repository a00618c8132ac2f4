/*
 * Checks the path of a change from a field through the log to the provider. A post turns the
 * values of the current record into a log entry; applyUpdates hands the whole log to the provider
 * in one call and, once accepted, empties it and makes the new values the old ones. A refusal
 * leaves the log as it was after applyUpdates but undoes the post after postAndApply. The provider
 * refuses while its refusal text is set, and keeps accepted lists in applied, which the tests read
 * back.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "RuleTableFixture.h"

#include <QTest>

namespace {

// Returns a pointer into update.fields, valid while that list is unchanged, or null when no field
// has exactly this name, case included.
const UpdateField *findUpdateField(const RowUpdate &update, const QString &name)
{
    for (const UpdateField &field : update.fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

} // namespace

// The change log: old and new values, what an apply sends, and what a refused apply leaves.
class TestDataSetChanges : public QObject {
    Q_OBJECT
private slots:
    void keepsOldAndNewValues();
    void appliesTheChangeLog();
    void applyFailureKeepsTheLog();
    void refusedPostAndApplyReturnsToEditing_data();
    void refusedPostAndApplyReturnsToEditing();
    void deletingAnInsertedRowLogsNothing();
};

void TestDataSetChanges::keepsOldAndNewValues()
{
    Rules rules(2);
    rules.dataSet.open();
    rules.dataSet.edit();
    rules.code->setAsInteger(20);
    QCOMPARE(rules.code->oldValue(), QVariant(1));
    QCOMPARE(rules.code->newValue(), QVariant(20));
    rules.dataSet.post();
    // Posting moves the new value into the log, but the old value stays 1 until an apply.
    QCOMPARE(rules.code->oldValue(), QVariant(1));
    QCOMPARE(rules.code->value(), QVariant(20));

    // A second edit before applying still compares with what the provider gave.
    rules.dataSet.edit();
    rules.code->setAsInteger(30);
    QCOMPARE(rules.code->oldValue(), QVariant(1));
    rules.dataSet.post();

    rules.dataSet.insert();
    // A record being inserted has nothing to compare with.
    QVERIFY(rules.code->oldValue().isNull());
    rules.dataSet.cancel();

    rules.dataSet.applyUpdates();
    // The cancelled insert has put the cursor back on the first record, whose applied value 30 is
    // now the old one.
    QCOMPARE(rules.code->oldValue(), QVariant(30));
}

void TestDataSetChanges::appliesTheChangeLog()
{
    Rules rules(3);
    rules.dataSet.setTableName(QStringLiteral("NM_ICIMP"));
    rules.dataSet.open();
    rules.dataSet.edit();
    // Three changes on three rows: the record with code 1 is modified, code 2 deleted and code 40
    // appended. They arrive below in that order.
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
    // One entry in applied is one apply, whatever the number of changes in it.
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
    // Unchanged fields travel too, marked as such, since the old key value 1 is what identifies
    // the row to modify.
    QVERIFY(!code->changed);
    QCOMPARE(code->oldValue, QVariant(1));
    QVERIFY(code->flags.testFlag(ProviderFlag::InKey));
    QVERIFY(!findUpdateField(updates[0], QStringLiteral("obs_erva"))
                 ->flags.testFlag(ProviderFlag::InKey));

    QCOMPARE(updates[1].kind, UpdateKind::Delete);
    QCOMPARE(findUpdateField(updates[1], QStringLiteral("cod_conc"))->oldValue, QVariant(2));

    QCOMPARE(updates[2].kind, UpdateKind::Insert);
    QCOMPARE(findUpdateField(updates[2], QStringLiteral("cod_conc"))->newValue, QVariant(40));
    QVERIFY(findUpdateField(updates[2], QStringLiteral("cod_conc"))->changed);
    QVERIFY(findUpdateField(updates[2], QStringLiteral("cod_conc"))->oldValue.isNull());

    // Merged: nothing pending, and old values are what was applied.
    QCOMPARE(rules.dataSet.changeCount(), 0);
    // The cursor is still on the appended record, hence 40.
    QCOMPARE(rules.code->oldValue(), QVariant(40));
    rules.dataSet.first();
    QCOMPARE(rules.account->oldValue(), QVariant(QStringLiteral("2370")));
    rules.dataSet.applyUpdates();
    QCOMPARE(rules.provider.applyCount, 1); // an empty log sends nothing
}

void TestDataSetChanges::applyFailureKeepsTheLog()
{
    Rules rules(2);
    rules.dataSet.open();
    rules.dataSet.edit();
    rules.account->setAsString(QStringLiteral("2370"));
    rules.dataSet.post();
    // A second change of another kind, so that the refusal must keep both entries.
    rules.dataSet.last();
    rules.dataSet.deleteRecord();
    rules.provider.refusal = QStringLiteral("El registro fue modificado por otro usuario");
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.applyUpdates());
    QCOMPARE(rules.dataSet.changeCount(), 2);
    // The old value is still what the provider gave: a refused apply merges nothing.
    QCOMPARE(rules.account->oldValue(), QVariant(QStringLiteral("51051")));

    rules.provider.refusal.clear();
    rules.dataSet.applyUpdates();
    // Both changes go out again in one list, with nothing retyped.
    QCOMPARE(rules.provider.applied.first().size(), 2);
    QCOMPARE(rules.dataSet.changeCount(), 0);
}

void TestDataSetChanges::refusedPostAndApplyReturnsToEditing_data()
{
    QTest::addColumn<bool>("inserting");
    QTest::newRow("an edited rule") << false;
    QTest::newRow("a new rule") << true;
}

void TestDataSetChanges::refusedPostAndApplyReturnsToEditing()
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
    // The post was taken back: the log is empty, and a refused insert does not leave a third row.
    // After a separate post and applyUpdates the entry would have stayed in the log.
    QCOMPARE(rules.dataSet.changeCount(), 0);
    QCOMPARE(rules.dataSet.recordCount(), 2);

    // The user corrects and posts again.
    rules.code->setAsInteger(61);
    rules.provider.refusal.clear();
    rules.dataSet.postAndApply();
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
    // The refused attempt is not in applied, so its first entry is the corrected one.
    QCOMPARE(rules.provider.applied.size(), 1);
    QCOMPARE(rules.provider.applied.first().size(), 1);
    QCOMPARE(rules.provider.applied.first().first().kind,
        inserting ? UpdateKind::Insert : UpdateKind::Modify);
    QCOMPARE(rules.dataSet.recordCount(), inserting ? 3 : 2);

    // Or gives up: cancel brings back the rule as it was.
    if (!inserting) {
        rules.dataSet.edit();
        rules.code->setAsInteger(62);
        rules.provider.refusal = QStringLiteral("conflicto");
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, rules.dataSet.postAndApply());
        rules.dataSet.cancel();
        // 61 is the value last accepted; the 2 the row was opened with was replaced when that
        // apply was merged.
        QCOMPARE(rules.code->asInteger(), 61);
        QCOMPARE(rules.dataSet.changeCount(), 0);
    }
}

void TestDataSetChanges::deletingAnInsertedRowLogsNothing()
{
    Rules rules(1);
    rules.dataSet.open();
    rules.dataSet.append();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(2);
    rules.account->setAsString(QStringLiteral("1"));
    rules.dataSet.post();
    QCOMPARE(rules.dataSet.changeCount(), 1);
    // The insert was not yet sent, so deleting the row drops its entry instead of adding a delete:
    // 1 goes to 0.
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
    // Code 1 was edited to 9 and posted before the delete, but the provider still holds 1, so the
    // delete carries 1 to find the row.
    QCOMPARE(findUpdateField(update, QStringLiteral("cod_conc"))->oldValue, QVariant(1));
    QVERIFY(rules.dataSet.isEmpty());
}

QTEST_GUILESS_MAIN(TestDataSetChanges)
#include "tst_datasetchanges.moc"
