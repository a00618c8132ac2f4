/*
 * Checks how a DataSet finds rows by key values and what a search leaves behind. A locate() that
 * succeeds moves the cursor to the match, and one that fails leaves it where it was; lookup() and
 * lookup fields read values without moving the cursor of the dataset they search. The rows come
 * from the Rules fixture, whose provider packet can be altered until open() reads it. The lookup
 * field test adds a second DataSet with its own MemoryProvider.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "RuleTableFixture.h"

#include <QTest>

// Finding rows by key values: locate, lookup and lookup fields.
class TestDataSetKeys : public QObject {
    Q_OBJECT
private slots:
    void locates_data();
    void locates();
    void locatesOnSeveralFields();
    void lookupDoesNotMoveTheCursor();
    void lookupFieldReadsAnotherDataSet();
};

void TestDataSetKeys::locates_data()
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
    QTest::newRow("case-insensitive whole text")
        << "obs_erva" << QVariant("caja menor") << caseless << 2;
    QTest::newRow("start of text needs the partial option")
        << "obs_erva" << QVariant("Caja") << none << 0;
    QTest::newRow("partial key finds the first that starts so")
        << "obs_erva" << QVariant("Caja") << partial << 2;
    QTest::newRow("partial key keeps the case") << "obs_erva" << QVariant("caja") << partial << 0;
    // The sixth character decides: "Caja Menor" has an M where the key has a g, so the search goes
    // on to "Caja General", code 3.
    QTest::newRow("partial and case-insensitive") << "obs_erva" << QVariant("CAJA g") << both << 3;
    QTest::newRow("digits typed for a number") << "cod_conc" << QVariant("3") << both << 3;
    QTest::newRow("a number is never partial") << "cod_conc" << QVariant(1) << partial << 1;
    QTest::newRow("fixed text ignores trailing blanks")
        << "cod_cuen" << QVariant("51052   ") << none << 2;
    QTest::newRow("null finds a null") << "obs_erva" << QVariant() << none << 1;
    QTest::newRow("nothing matches") << "obs_erva" << QVariant("Bancos") << both << 0;
}

void TestDataSetKeys::locates()
{
    QFETCH(QString, field);
    QFETCH(QVariant, key);
    QFETCH(int, options);
    QFETCH(int, expectedCode);

    Rules rules(3);
    // Packet rows count from 0, so row 1 is the rule with code 2. The cells are written before
    // open(), which reads them.
    rules.provider.packet.cell(1, 4) = QStringLiteral("Caja Menor");
    rules.provider.packet.cell(2, 4) = QStringLiteral("Caja General");
    rules.dataSet.open();
    // Starting on the last row shows that the search also covers rows before the cursor, and gives
    // a failed search a known place to stay: code 3.
    rules.dataSet.last();
    const bool found = rules.dataSet.locate(field, key, LocateOptions(options));
    QCOMPARE(found, expectedCode != 0);
    QCOMPARE(rules.code->asInteger(), found ? expectedCode : 3);
}

void TestDataSetKeys::locatesOnSeveralFields()
{
    Rules rules(8);
    rules.dataSet.open();
    // Codes 4 and 8 both carry the letter C, so landing on 8 takes both values. Code 7 carries O,
    // so the pair C and 7 below matches nothing.
    QVERIFY(rules.dataSet.locate(
        QStringLiteral("tip_conc;cod_conc"), QVariantList { QStringLiteral("C"), 8 }));
    QCOMPARE(rules.code->asInteger(), 8);
    QVERIFY(!rules.dataSet.locate(
        QStringLiteral("tip_conc;cod_conc"), QVariantList { QStringLiteral("C"), 7 }));
    QCOMPARE(rules.code->asInteger(), 8);
    // A key that cannot become a number throws instead of counting as not found, and so does a
    // single value given for two fields.
    QVERIFY_THROWS_EXCEPTION(
        EVariantError, rules.dataSet.locate(QStringLiteral("cod_conc"), QStringLiteral("12a")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
        rules.dataSet.locate(QStringLiteral("tip_conc;cod_conc"), QStringLiteral("C")));
}

void TestDataSetKeys::lookupDoesNotMoveTheCursor()
{
    Rules rules(4);
    rules.dataSet.open();
    QCOMPARE(rules.dataSet.lookup(QStringLiteral("cod_conc"), 3, QStringLiteral("cod_cuen")),
        QVariant(QStringLiteral("51053")));
    // Several result fields come back as a list in the order named, here with a calculated field
    // of a row that is not current.
    QCOMPARE(rules.dataSet.lookup(
                 QStringLiteral("cod_conc"), 3, QStringLiteral("tip_conc;DtfNmConcepto")),
        QVariant(QVariantList { QStringLiteral("O"), QStringLiteral("Concepto 3") }));
    QVERIFY(
        rules.dataSet.lookup(QStringLiteral("cod_conc"), 99, QStringLiteral("cod_cuen")).isNull());
    QCOMPARE(rules.dataSet.recNo(), 1);
}

void TestDataSetKeys::lookupFieldReadsAnotherDataSet()
{
    MemoryProvider companyProvider;
    companyProvider.addColumn(QStringLiteral("cod_empr"), FieldType::SmallInt);
    companyProvider.addColumn(QStringLiteral("ini_empr"), FieldType::String, 10);
    companyProvider.addRow({ 1, QStringLiteral("ACME") });
    companyProvider.addRow({ 2, QStringLiteral("OTRA") });
    DataSet companies;
    companies.setProvider(&companyProvider);
    companies.open();
    // The cursor is parked on company 2, so reading company 1 through the lookup field would show
    // up in recNo() if it moved the cursor.
    companies.last();

    Rules rules(1);
    Field *initials = rules.dataSet.addField(
        makeField(QStringLiteral("DtfNmbEmpresa"), FieldType::String, 10, FieldKind::Lookup));
    initials->setLookup(QStringLiteral("cod_empr"), &companies, QStringLiteral("cod_empr"),
        QStringLiteral("ini_empr"));
    rules.dataSet.open();
    QCOMPARE(initials->asString(), QStringLiteral("ACME"));
    QCOMPARE(companies.recNo(), 2);

    rules.dataSet.edit();
    // Changing the key field is enough to change the looked-up value, before any post. Company 3
    // does not exist, so the field then becomes null.
    rules.company->setAsInteger(2);
    QCOMPARE(initials->asString(), QStringLiteral("OTRA"));
    rules.company->setAsInteger(3);
    QVERIFY(initials->isNull());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, initials->setAsString(QStringLiteral("X")));
}

QTEST_GUILESS_MAIN(TestDataSetKeys)
#include "tst_datasetkeys.moc"
