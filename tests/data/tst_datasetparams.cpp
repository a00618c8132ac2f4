/*
 * Checks how a DataSet gets its parameters from the command text and hands them to its provider.
 * Setting the text scans it for markers: a parameter already declared under a marker's name is
 * kept, one without a marker is dropped, and a new marker adds one. Values are set after that, and
 * open() passes text and parameters to the provider, whose recorded last call the first test
 * inspects.
 */
#include "DataSet.h"
#include "Exceptions.h"
#include "RuleTableFixture.h"

#include <QTest>

// The statement's parameters: offered from its markers, kept across command texts, bound on
// opening.
class TestDataSetParams : public QObject {
    Q_OBJECT
private slots:
    void opensThroughTheProviderWithItsParameters();
    void offersParametersFromTheCommandText_data();
    void offersParametersFromTheCommandText();
    void keepsDeclaredParametersAcrossCommandTexts();
};

void TestDataSetParams::opensThroughTheProviderWithItsParameters()
{
    Rules rules(2);
    rules.dataSet.setCommandText(
        QStringLiteral("SELECT * FROM NM_ICIMP WHERE COD_EMPR = :P_COD_EMPR"));
    // The parameter exists only once the command text is set, so this line must follow it. The
    // name is found without regard to case, yet the provider receives it as the marker spells it.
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

void TestDataSetParams::offersParametersFromTheCommandText_data()
{
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("markers in order")
        << " SELECT *   FROM NM_ICIMP  WHERE COD_EMPR = :P_COD_EMPR    AND COD_CONC = :P_COD_CONC   AND TIP_CONC = 'C'"
        << QStringList { "P_COD_EMPR", "P_COD_CONC" };
    // Names differing only in case are one parameter, and the first spelling is kept: X, not x.
    QTest::newRow("a repeated marker is one parameter")
        << "WHERE A = :X OR B = :x" << QStringList { "X" };
    // The doubled quote in 'it''s :NO' does not end the quoted text, so the marker after it stays
    // hidden.
    QTest::newRow("no markers inside quoted text")
        << "WHERE A = ':NO' AND B = 'it''s :NO' AND C = :SI" << QStringList { "SI" };
    QTest::newRow("no markers inside quoted names")
        << "SELECT \":NO\" FROM T WHERE C = :SI" << QStringList { "SI" };
    QTest::newRow("a cast is no marker")
        << "SELECT A::text FROM T WHERE B = :SI" << QStringList { "SI" };
    // The line comment ends at the newline. Were it to run on, :SI would be lost as well.
    QTest::newRow("no markers in comments")
        << "SELECT 1 -- :NO\nFROM T /* :NO */ WHERE B = :SI" << QStringList { "SI" };
    QTest::newRow("a time in text is no marker") << "WHERE H = '10:30'" << QStringList {};
    // The carriage return ends the name and must not become part of it.
    QTest::newRow("markers across lines")
        << "SELECT COD_CUEN\r\nWHERE COD_EMPR = :P_COD_EMPR\r\n  AND COD_CUEN = :P_COD_CUEN"
        << QStringList { "P_COD_EMPR", "P_COD_CUEN" };
}

void TestDataSetParams::offersParametersFromTheCommandText()
{
    QFETCH(QString, commandText);
    QFETCH(QStringList, names);
    // No provider is set and nothing is opened: setCommandText() alone fills the parameters.
    DataSet dataSet;
    dataSet.setCommandText(commandText);
    QStringList offered;
    for (int i = 0; i < dataSet.params().count(); ++i)
        offered.append(dataSet.params().at(i).name());
    QCOMPARE(offered, names);
}

void TestDataSetParams::keepsDeclaredParametersAcrossCommandTexts()
{
    DataSet dataSet;
    // The reference is used again after the command text changes, so the kept parameter must be
    // the same object and not an equal copy, as the address comparison below checks.
    Param &company = dataSet.params().add(QStringLiteral("P_COD_EMPR"), FieldType::SmallInt, 0);
    dataSet.params().add(QStringLiteral("P_COD_CUEN"), FieldType::String);
    dataSet.setCommandText(QStringLiteral(
        "SELECT * FROM NM_CTACO WHERE COD_EMPR = :p_cod_empr AND COD_CONC = :P_COD_CONC"));
    QCOMPARE(dataSet.params().count(), 2);
    QCOMPARE(&dataSet.params().at(0), &company);
    QCOMPARE(dataSet.params().at(0).dataType(), FieldType::SmallInt);
    QCOMPARE(dataSet.params().at(1).name(), QStringLiteral("P_COD_CONC"));
    // find() gives null for a name that is absent, where byName() throws.
    QVERIFY(!dataSet.params().find(QStringLiteral("P_COD_CUEN")));

    // The provider's own statement keeps the declared parameters.
    dataSet.setCommandText(QString());
    QCOMPARE(dataSet.params().count(), 2);
    // A small integer ends at 32767, so 40000 is refused instead of wrapping round.
    QVERIFY_THROWS_EXCEPTION(EConvertError, company.setAsSmallInt(40000));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, dataSet.params().byName(QStringLiteral("NADA")));
}

QTEST_GUILESS_MAIN(TestDataSetParams)
#include "tst_datasetparams.moc"
