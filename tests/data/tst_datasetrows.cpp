/*
 * Checks the rows a DataSet shows over a MemoryProvider: how packet columns reach fields, how the
 * cursor moves, and how filter, sort order, bookmarks and pending edits act on each other. Most
 * tests fill a Rules fixture, open its dataset, make a change and compare the codes shown in order
 * with the expected list. Edits live in the dataset until they are applied, so the provider's rows
 * stay as they were and reopening brings them back. Row indexes such as setCurrentRow() and
 * valueAt() take count from 0, while recNo() counts from 1.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "RuleTableFixture.h"

#include <QSignalSpy>
#include <QTest>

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
        { 1, u"510506", u"C", u"Zona norte" },
        { 2, u"110505", u"A", u"ñandú" },
        { 3, u"510506", u"P", nullptr },
        { 4, u"2205", u"C", u"Nube" },
        { 5, u"130505", u"O", u"árbol" },
    };
    // The values follow the fixture's column order: company, code, account, letter, remark and one
    // more text left null. A missing remark becomes a null QVariant, not an empty text.
    for (const auto &row : rows)
        rules.provider.addRow(
            { 1, row.code, QString::fromUtf16(row.account), QString::fromUtf16(row.letter),
                row.remark ? QVariant(QString::fromUtf16(row.remark)) : QVariant(), QString() });
}

} // namespace

// The rows as views and the cursor see them: cells, navigation, filter, bookmarks, order and
// the record being inserted.
class TestDataSetRows : public QObject {
    Q_OBJECT
private slots:
    void aRefreshStaysOnTheRecordByItsKey_data();
    void aRefreshStaysOnTheRecordByItsKey();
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
    void showsTheRecordBeingInsertedToViews();
};

void TestDataSetRows::placesEveryColumnInItsField_data()
{
    // Persistent fields in order; "=" is a calculated field. Empty: fields from the columns.
    QTest::addColumn<QStringList>("layout");
    QTest::newRow("fields from the columns") << QStringList();
    QTest::newRow("fields in the columns' order") << QStringList { "cod", "cuenta", "tipo" };
    // Here cod is column 0 but field 1, and tipo is column 2 but field 4, so a column's position
    // cannot serve as its field's position.
    QTest::newRow("calculated fields among them")
        << QStringList { "=", "cod", "=", "cuenta", "tipo", "=" };
    QTest::newRow("fields in another order") << QStringList { "tipo", "=", "cod", "cuenta" };
    QTest::newRow("a column no field takes") << QStringList { "cod", "tipo" };
    // Three fields face three columns, so equal counts do not mean a match by position: cuenta
    // must be dropped, not put in the calculated field.
    QTest::newRow("a column no field takes, a calculated field in its place")
        << QStringList { "cod", "=", "tipo" };
    QTest::newRow("the first column no field takes") << QStringList { "cuenta", "tipo", "=" };
}

void TestDataSetRows::placesEveryColumnInItsField()
{
    QFETCH(QStringList, layout);
    MemoryProvider provider;
    provider.addColumn(QStringLiteral("cod"), FieldType::Integer);
    provider.addColumn(QStringLiteral("cuenta"), FieldType::String, 16);
    provider.addColumn(QStringLiteral("tipo"), FieldType::String, 1);
    // Rows 2 and 3 each hold a null, in different columns, so a value placed in the wrong column
    // or row shows up even where it is missing.
    const QList<QVariantList> rows = { { 1, QStringLiteral("1105"), QStringLiteral("C") },
        { 2, QVariant(), QStringLiteral("A") }, { 3, QStringLiteral("1110"), QVariant() },
        { 4, QStringLiteral("2205"), QStringLiteral("P") } };
    provider.setRows(rows);

    DataSet dataSet;
    QList<Field *> calculated;
    for (const QString &name : layout) {
        // The size is read before the new field is added to the list, so the calculated fields are
        // named calc0, calc1 and so on.
        if (name == u'=')
            calculated << dataSet.addField(
                makeField(QStringLiteral("calc%1").arg(calculated.size()), FieldType::String, 10,
                    FieldKind::Calculated));
        else
            dataSet.addField(makeField(
                name, name == QLatin1String("cod") ? FieldType::Integer : FieldType::String, 16));
    }
    // Each calculated value joins the field's own name to the row's tipo, for example "calc0:C",
    // so the result tells both which field and which row it was worked out for. A null tipo leaves
    // "calc0:". The list is captured by reference and must outlive the opening and the reads
    // below.
    dataSet.setOnCalcFields([&calculated](DataSet *set) {
        for (Field *field : std::as_const(calculated))
            field->setAsString(
                field->fieldName() + u':' + set->fieldByName(QStringLiteral("tipo"))->asString());
    });
    dataSet.setProvider(&provider);
    dataSet.open();

    QCOMPARE(dataSet.recordCount(), int(rows.size()));
    const QStringList columns
        = { QStringLiteral("cod"), QStringLiteral("cuenta"), QStringLiteral("tipo") };
    for (int row = 0; row < int(rows.size()); ++row) {
        for (qsizetype column = 0; column < columns.size(); ++column) {
            // A column that no field of the layout takes has nothing to compare and is skipped.
            // With an empty layout the fields come from the columns, so none is skipped.
            if (const Field *field = dataSet.findField(columns.at(column)))
                QCOMPARE(dataSet.valueAt(row, field->index()), rows.at(row).at(column));
        }
        for (const Field *field : std::as_const(calculated))
            QCOMPARE(dataSet.valueAt(row, field->index()).toString(),
                field->fieldName() + u':' + rows.at(row).at(2).toString());
    }
    // What the dataset did with the packet is its own: the provider's rows are as they were.
    QCOMPARE(provider.packet.rowLists(), rows);
}

void TestDataSetRows::changedRowsLeaveTheirNeighboursAndTheProviderAlone()
{
    Rules rules(4);
    rules.dataSet.open();
    // Row 1 is the second row, code 2.
    rules.dataSet.setCurrentRow(1);
    rules.dataSet.edit();
    rules.account->setAsString(QStringLiteral("9999"));
    rules.dataSet.post();
    QCOMPARE(rules.textsOf(rules.account), QStringList({ "51051", "9999", "51053", "51054" }));

    // insert() puts the new record before the current row, so code 7 lands between 2 and 3.
    rules.dataSet.setCurrentRow(2);
    rules.dataSet.insert();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(7);
    rules.account->setAsString(QStringLiteral("7777"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({ 1, 2, 7, 3, 4 }));
    QCOMPARE(
        rules.textsOf(rules.account), QStringList({ "51051", "9999", "7777", "51053", "51054" }));
    // The names are calculated, so this shows that each one still belongs to its own row after the
    // rows have shifted.
    QCOMPARE(rules.textsOf(rules.name),
        QStringList({ "Concepto 1", "Concepto 2", "Concepto 7", "Concepto 3", "Concepto 4" }));

    // Deleting the first row makes the following one current, code 2 with its edited account. Its
    // old value is still the provider's 51052, since posting alone does not apply the change.
    rules.dataSet.first();
    rules.dataSet.deleteRecord();
    QCOMPARE(rules.codesShown(), QList<int>({ 2, 7, 3, 4 }));
    QCOMPARE(rules.textsOf(rules.account), QStringList({ "9999", "7777", "51053", "51054" }));
    QCOMPARE(rules.account->asString(), QStringLiteral("9999"));
    QCOMPARE(rules.account->oldValue().toString(), QStringLiteral("51052"));

    // Nothing applied: reopening reads the provider's rows again, untouched by the edits.
    rules.dataSet.close();
    rules.dataSet.open();
    QCOMPARE(rules.codesShown(), QList<int>({ 1, 2, 3, 4 }));
    QCOMPARE(rules.textsOf(rules.account), QStringList({ "51051", "51052", "51053", "51054" }));
    QCOMPARE(rules.textsOf(rules.type), QStringList({ "A", "P", "O", "C" }));
}

void TestDataSetRows::navigates()
{
    Rules rules(3);
    rules.dataSet.open();
    QVERIFY(rules.dataSet.bof());
    QVERIFY(!rules.dataSet.eof());
    QCOMPARE(rules.dataSet.recNo(), 1);

    int scrolls = 0;
    // Set after open(), so only the moves below are counted.
    rules.dataSet.setAfterScroll([&](DataSet *) { ++scrolls; });
    rules.dataSet.next();
    rules.dataSet.next();
    QCOMPARE(rules.code->asInteger(), 3);
    // Reaching the last row is not yet the end. eof() turns true when next() is called there and
    // cannot move, and that call counts as no scroll: three calls, two scrolls.
    QVERIFY(!rules.dataSet.eof());
    rules.dataSet.next();
    QVERIFY(rules.dataSet.eof());
    QCOMPARE(rules.code->asInteger(), 3);
    QCOMPARE(scrolls, 2);

    rules.dataSet.first();
    QVERIFY(rules.dataSet.bof());
    rules.dataSet.prior();
    QVERIFY(rules.dataSet.bof());
    // moveBy() returns the rows really moved: from row 1 of 3, asking for 5 gives 2 and sets
    // eof().
    QCOMPARE(rules.dataSet.moveBy(5), 2);
    QVERIFY(rules.dataSet.eof());
    QCOMPARE(rules.dataSet.moveBy(-1), -1);
    QCOMPARE(rules.dataSet.recNo(), 2);
    // Unlike reaching the last row with next(), last() sets eof() at once.
    rules.dataSet.last();
    QVERIFY(rules.dataSet.eof());
    QCOMPARE(rules.dataSet.recNo(), 3);

    // With no rows both ends are true at the same time, the record number is 0 and fields read as
    // null.
    Rules empty;
    empty.dataSet.open();
    QVERIFY(empty.dataSet.isEmpty());
    QVERIFY(empty.dataSet.bof());
    QVERIFY(empty.dataSet.eof());
    QCOMPARE(empty.dataSet.recNo(), 0);
    QVERIFY(empty.code->isNull());
}

void TestDataSetRows::recordCountSeesOnlyFilteredRows()
{
    Rules rules(8); // letters by code: A P O C A P O C
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    rules.dataSet.setFiltered(true);
    rules.dataSet.open();
    QCOMPARE(rules.dataSet.recordCount(), 2);
    QCOMPARE(rules.codesShown(), QList<int>({ 4, 8 }));

    // Letter A gives codes 1 and 5, and codes above 6 add 7 and 8. Field names in the expression
    // may be in either case.
    rules.dataSet.setFilter(QStringLiteral("TIP_CONC = 'A' or cod_conc > 6"));
    QCOMPARE(rules.codesShown(), QList<int>({ 1, 5, 7, 8 }));
    QCOMPARE(rules.dataSet.recNo(), 1);

    // A posted change that leaves the filter takes the row out of the count.
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    // The new filter shows codes 4 and 8 with 4 current. Once 4 takes the letter A it drops out,
    // and the cursor goes to 8.
    rules.dataSet.edit();
    rules.type->setAsString(QStringLiteral("A"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({ 8 }));
    QCOMPARE(rules.code->asInteger(), 8);
    rules.dataSet.append();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(9);
    rules.account->setAsString(QStringLiteral("1"));
    rules.type->setAsString(QStringLiteral("C"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({ 8, 9 }));

    // Eight rules at the start plus the appended one. The row edited out of the filter was hidden,
    // not removed.
    rules.dataSet.setFiltered(false);
    QCOMPARE(rules.dataSet.recordCount(), 9);
}

void TestDataSetRows::refusesBadFilters_data()
{
    QTest::addColumn<QString>("expression");
    QTest::newRow("a field the dataset lacks") << "cod_gast > 0";
    QTest::newRow("a calculated field") << "DtfNmConcepto = 'x'";
    // The closing quote is missing on purpose.
    QTest::newRow("an expression that does not parse") << "tip_conc = 'C";
}

void TestDataSetRows::refusesBadFilters()
{
    QFETCH(QString, expression);
    Rules rules(4);
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'A'"));
    rules.dataSet.setFiltered(true);
    rules.dataSet.open();
    // A plain try block is used because the message has to be read: it must quote the refused
    // expression.
    try {
        rules.dataSet.setFilter(expression);
        QFAIL("the filter was accepted");
    } catch (const EDatabaseError &error) {
        QVERIFY2(error.message().contains(expression), qPrintable(error.message()));
    }
    // A refused filter changes nothing: the former expression is still set, and of four rules only
    // code 1 has the letter A.
    QCOMPARE(rules.dataSet.filter(), QStringLiteral("tip_conc = 'A'"));
    QCOMPARE(rules.dataSet.recordCount(), 1);
}

void TestDataSetRows::bookmarksSurviveFilterChanges()
{
    Rules rules(8);
    rules.dataSet.setFiltered(true);
    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    rules.dataSet.open();
    rules.dataSet.last();
    // The last row with letter C is code 8.
    const Bookmark onC = rules.dataSet.bookmark();
    QVERIFY(!onC.isNull());

    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'A'"));
    QVERIFY(!rules.dataSet.bookmarkValid(onC)); // filtered out
    // The filter shows codes 1 and 5 with 1 current, so this moves to 5, the row that onA marks.
    rules.dataSet.next();
    Bookmark onA = rules.dataSet.bookmark();

    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    QCOMPARE(rules.code->asInteger(), 4); // the new filter leaves the first row
    QVERIFY(rules.dataSet.bookmarkValid(onC));
    rules.dataSet.gotoBookmark(onC);
    QCOMPARE(rules.code->asInteger(), 8);
    // Freeing a bookmark leaves it as it was: it is not null afterwards and still leads to code 5
    // below.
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

// A record being inserted has no bookmark until it is posted, and an empty dataset has no row to
// mark. A default Bookmark counts as invalid, so bookmarkValid() can be asked about one without a
// check first.
void TestDataSetRows::bookmarkIsNullWhileInsertingOrEmpty()
{
    Rules rules(2);
    rules.dataSet.open();
    rules.dataSet.insert();
    QVERIFY(rules.dataSet.bookmark().isNull());
    QVERIFY(!rules.dataSet.bookmarkValid(Bookmark {}));
    rules.dataSet.cancel();

    Rules empty;
    empty.dataSet.open();
    QVERIFY(empty.dataSet.bookmark().isNull());
}

void TestDataSetRows::sortsByOneField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QList<int>>("codes");
    // The remarks read: none, árbol, Nube, ñandú, Zona norte. Comparing bare character codes would
    // put árbol and ñandú after Zona norte, giving 3, 4, 1, 5, 2.
    QTest::newRow("text ascending: empty first, accents and case ignored, ñ after n")
        << "obs_erva" << Qt::AscendingOrder << QList<int> { 3, 5, 4, 2, 1 };
    QTest::newRow("text descending: empty last")
        << "obs_erva" << Qt::DescendingOrder << QList<int> { 1, 2, 4, 5, 3 };
    // Accounts compare as text, so 2205 comes after 130505. Codes 1 and 3 share 510506 and stay in
    // the order they came.
    QTest::newRow("equal values keep their order, ascending")
        << "cod_cuen" << Qt::AscendingOrder << QList<int> { 2, 5, 4, 1, 3 };
    // Not the ascending list turned round, which would begin 3, 1: codes 1 and 3 keep their order
    // in this direction too.
    QTest::newRow("equal values keep their order, descending")
        << "cod_cuen" << Qt::DescendingOrder << QList<int> { 1, 3, 4, 5, 2 };
    QTest::newRow("numbers by value")
        << "cod_conc" << Qt::DescendingOrder << QList<int> { 5, 4, 3, 2, 1 };
    QTest::newRow("a calculated field")
        << "DtfNmConcepto" << Qt::AscendingOrder << QList<int> { 1, 2, 3, 4, 5 };
    QTest::newRow("field names without regard to case")
        << "OBS_ERVA" << Qt::AscendingOrder << QList<int> { 3, 5, 4, 2, 1 };
}

void TestDataSetRows::sortsByOneField()
{
    QFETCH(QString, field);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QList<int>, codes);
    Rules rules;
    addUnorderedRules(rules);
    rules.dataSet.open();
    // The spy is made before sorting and read before the order is cleared, so it counts the
    // signals of one sort: views are told once.
    QSignalSpy layouts(&rules.dataSet, &DataSet::layoutChanged);
    rules.dataSet.setSortOrder(field, order);
    QCOMPARE(rules.codesShown(), codes);
    // Compared without regard to case because one data row asks for "OBS_ERVA".
    QCOMPARE(rules.dataSet.sortField().compare(field, Qt::CaseInsensitive), 0);
    QCOMPARE(rules.dataSet.sortOrder(), order);
    QCOMPARE(layouts.count(), 1);

    // An empty name puts the rows back in the order they came.
    rules.dataSet.setSortOrder(QString());
    QCOMPARE(rules.codesShown(), QList<int>({ 1, 2, 3, 4, 5 }));
    QCOMPARE(rules.dataSet.sortField(), QString());
}

void TestDataSetRows::sortKeepsTheCurrentRowBookmarksAndFilter()
{
    Rules rules;
    addUnorderedRules(rules);
    // Filtering is on with an empty expression, which lets every row through. Only the expression
    // changes later.
    rules.dataSet.setFiltered(true);
    rules.dataSet.open();
    QVERIFY(rules.dataSet.locate(QStringLiteral("cod_conc"), 2));
    const Bookmark onTwo = rules.dataSet.bookmark();
    QVERIFY(rules.dataSet.locate(QStringLiteral("cod_conc"), 4));

    rules.dataSet.setSortOrder(QStringLiteral("obs_erva"));
    // The sorted rows run 3, 5, 4, 2, 1. The cursor stays on code 4, now third, and the bookmark
    // on code 2 leads to the fourth row.
    QCOMPARE(rules.code->asInteger(), 4);
    QCOMPARE(rules.dataSet.recNo(), 3);
    rules.dataSet.gotoBookmark(onTwo);
    QCOMPARE(rules.code->asInteger(), 2);
    QCOMPARE(rules.dataSet.recNo(), 4);

    rules.dataSet.setFilter(QStringLiteral("tip_conc = 'C'"));
    // Codes 1 and 4 have the letter C and appear in the order of their remarks, Nube before Zona
    // norte. Clearing the filter brings the other rows back still sorted.
    QCOMPARE(rules.codesShown(), QList<int>({ 4, 1 }));
    rules.dataSet.setFilter(QString());
    QCOMPARE(rules.codesShown(), QList<int>({ 3, 5, 4, 2, 1 }));
    QVERIFY(rules.dataSet.bookmarkValid(onTwo));
}

void TestDataSetRows::postedRowTakesItsPlaceInTheOrder()
{
    Rules rules;
    addUnorderedRules(rules);
    rules.dataSet.open();
    rules.dataSet.setSortOrder(QStringLiteral("cod_conc"), Qt::DescendingOrder);

    // The record is begun at the bottom, before code 1, so that posting code 9 has to carry it to
    // the top, with the cursor following.
    rules.dataSet.last();
    rules.dataSet.insert();
    rules.company->setAsInteger(1);
    rules.code->setAsInteger(9);
    rules.account->setAsString(QStringLiteral("5105"));
    rules.type->setAsString(QStringLiteral("C"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({ 9, 5, 4, 3, 2, 1 }));
    QCOMPARE(rules.code->asInteger(), 9);
    QCOMPARE(rules.dataSet.recNo(), 1);

    rules.dataSet.edit();
    rules.code->setAsInteger(0);
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({ 5, 4, 3, 2, 1, 0 }));
    QCOMPARE(rules.code->asInteger(), 0);
    // The record was inserted and then edited without being applied in between, and that counts as
    // one change.
    QCOMPARE(rules.dataSet.changeCount(), 1);
}

void TestDataSetRows::closingForgetsTheOrder()
{
    Rules rules;
    addUnorderedRules(rules);
    rules.dataSet.open();
    rules.dataSet.setSortOrder(QStringLiteral("obs_erva"), Qt::DescendingOrder);
    // Closing clears both the field and the direction, so a descending sort does not return when
    // the dataset is opened again.
    rules.dataSet.close();
    QCOMPARE(rules.dataSet.sortField(), QString());
    QCOMPARE(rules.dataSet.sortOrder(), Qt::AscendingOrder);
    rules.dataSet.open();
    QCOMPARE(rules.codesShown(), QList<int>({ 1, 2, 3, 4, 5 }));
}

void TestDataSetRows::sortRefusesAClosedDataSetOrAnUnknownField()
{
    Rules rules;
    addUnorderedRules(rules);
    // Still closed here, so the refusal is about the state; the field itself exists, as other
    // tests sort by it.
    QVERIFY_THROWS_EXCEPTION(
        EDatabaseError, rules.dataSet.setSortOrder(QStringLiteral("obs_erva")));
    rules.dataSet.open();
    QVERIFY_THROWS_EXCEPTION(
        EDatabaseError, rules.dataSet.setSortOrder(QStringLiteral("nom_gast")));
    // The failed call leaves no order set and the rows as they came.
    QCOMPARE(rules.dataSet.sortField(), QString());
    QCOMPARE(rules.codesShown(), QList<int>({ 1, 2, 3, 4, 5 }));
}

void TestDataSetRows::showsTheRecordBeingInsertedToViews()
{
    Rules rules(3);
    rules.dataSet.open();
    rules.dataSet.next();
    rules.dataSet.insert();
    // rowCount() includes the record being inserted and recordCount() does not, so views must use
    // the first to reach the last row.
    QCOMPARE(rules.dataSet.rowCount(), 4);
    QCOMPARE(rules.dataSet.recordCount(), 3);
    // The new record takes row 1 and pushes code 2 down to row 2. Values already typed can be read
    // there before the post.
    QCOMPARE(rules.dataSet.currentRow(), 1);
    rules.code->setAsInteger(99);
    QCOMPARE(rules.dataSet.valueAt(1, rules.code->index()), QVariant(99));
    QCOMPARE(rules.dataSet.valueAt(2, rules.code->index()), QVariant(2));
    rules.company->setAsInteger(1);
    rules.account->setAsString(QStringLiteral("1"));
    rules.dataSet.post();
    QCOMPARE(rules.codesShown(), QList<int>({ 1, 99, 2, 3 }));
    QCOMPARE(rules.dataSet.currentRow(), 1);
}

void TestDataSetRows::aRefreshStaysOnTheRecordByItsKey_data()
{
    QTest::addColumn<QList<int>>("after"); // the codes the rows have when read again
    QTest::addColumn<int>("current"); // the code current after the refresh
    // Code 2 was at row 1 and comes back at row 3, so keeping the position would land on code 8.
    QTest::newRow("rows added before it leave the same rule current")
        << QList<int> { 9, 8, 1, 2, 3 } << 2;
    QTest::newRow("rows removed before it leave the same rule current") << QList<int> { 2, 3 } << 2;
    // Code 2 is gone, so row 1 stays current and now holds code 3.
    QTest::newRow("the rule gone leaves the same position current") << QList<int> { 1, 3, 4 } << 3;
}

void TestDataSetRows::aRefreshStaysOnTheRecordByItsKey()
{
    QFETCH(QList<int>, after);
    QFETCH(int, current);
    Rules rules(3);
    rules.dataSet.open();
    rules.dataSet.next();
    QCOMPARE(rules.code->asInteger(), 2);
    QList<QVariantList> rows;
    // The rows are built as the fixture builds them, with the letter picked by the code's
    // remainder by 4: code 2 gives P again, code 9 gives A. The values of code 2 thus still
    // identify it as the same rule.
    for (int code : std::as_const(after))
        rows.append({ 1, code, QStringLiteral("5105%1").arg(code),
            QString(QChar(u"CAPO"[code % 4])), QVariant(), QString() });
    // The dataset goes on showing its old rows until refresh() reads the provider again.
    rules.provider.setRows(rows);
    rules.dataSet.refresh();
    QCOMPARE(rules.codesShown(), after);
    QCOMPARE(rules.code->asInteger(), current);
    QCOMPARE(rules.dataSet.state(), DataSet::State::Browse);
}

QTEST_GUILESS_MAIN(TestDataSetRows)
#include "tst_datasetrows.moc"
